#include "platform/forms/toolbar_designs.h"

#include <QLayout>
#include <QToolBar>

#include "platform/forms/pictures.h"

namespace kesrow::forms {
namespace {

constexpr ToolbarEntry kGap{"", tbrPlaceholder, nullptr, nullptr};
constexpr ToolbarEntry kSeparator{"", tbrSeparator, nullptr, nullptr};

constexpr ToolbarEntry kMain[] = {
    {"Delete", tbrDefault, "edit-delete", nullptr},
    {"Check Mail", tbrDefault, "mail-send-receive", nullptr},
    {"Help", tbrDefault, "help-contents", nullptr},
    {"Save", tbrDefault, "document-save", nullptr},
    {"Send Mail", tbrDefault, "mail-message-new", nullptr},
    {"Play Sound", tbrDefault, "media-playback-start", nullptr},
    {"About", tbrDefault, "help-about", nullptr},
    {"Hide", tbrDefault, "kesrow-hide", nullptr},
};

constexpr ToolbarEntry kComposer[] = {
    {"Save", tbrDefault, "document-save", nullptr},
    {"Open", tbrDefault, "document-open", nullptr},
    {"Send", tbrDefault, "mail-send", nullptr},
    {"Print", tbrDefault, "document-print", nullptr},
    kGap,
    {"Bold", tbrCheck, "format-text-bold", nullptr},
    {"Italic", tbrCheck, "format-text-italic", nullptr},
    {"Underline", tbrCheck, "format-text-underline", nullptr},
    kGap,
    {"Left", tbrButtonGroup, "format-justify-left", nullptr},
    {"Center", tbrButtonGroup, "format-justify-center", nullptr},
    {"Right", tbrButtonGroup, "format-justify-right", nullptr},
    kGap,
    {"Colour", tbrDefault, "format-text-color", nullptr},
    kGap,
    {"RTF", tbrCheck, "kesrow-rich-text", nullptr},
    {"Signature", tbrCheck, "kesrow-signature", nullptr},
    kSeparator,
    {"Attach", tbrDefault, "mail-attachment", "Attach file to email"},
    {"Flush", tbrDefault, "edit-clear", "Flush all attachments"},
};

constexpr ToolbarEntry kViewer[] = {
    {"Save", tbrDefault, "document-save", nullptr},
    {"Redo", tbrDefault, "mail-reply-sender", nullptr},
    {"Forward", tbrDefault, "mail-forward", nullptr},
    {"Print", tbrDefault, "document-print", nullptr},
    {"Headers", tbrDefault, "document-properties", "View Headers"},
    {"Add", tbrDefault, "contact-new", "Add sender to address book"},
    kSeparator,
    {"Prev", tbrDefault, "go-up", "Open previous email"},
    {"Next", tbrDefault, "go-down", "Open next email"},
    kSeparator,
    {"GoBack", tbrDefault, "go-previous", "Go Back"},
    {"GoForward", tbrDefault, "go-next", "Go Forward"},
    {"Stop", tbrDefault, "process-stop", nullptr},
    {"Go Home", tbrDefault, "go-home", "Go Home"},
};

constexpr ToolbarEntry kAddressBook[] = {
    {"Delete", tbrDefault, "edit-delete", nullptr},
    {"New", tbrDefault, "contact-new", nullptr},
    kSeparator,
    {"Save", tbrDefault, "document-save", nullptr},
};

constexpr ToolbarEntry kSignature[] = {
    {"Save", tbrDefault, "document-save", nullptr},
    {"Open", tbrDefault, "document-open", nullptr},
    {"Print", tbrDefault, "document-print", nullptr},
    kSeparator,
    {"Bold", tbrCheck, "format-text-bold", nullptr},
    {"Italic", tbrCheck, "format-text-italic", nullptr},
    {"Underline", tbrCheck, "format-text-underline", nullptr},
    kSeparator,
    {"Left", tbrButtonGroup, "format-justify-left", nullptr},
    {"Center", tbrButtonGroup, "format-justify-center", nullptr},
    {"Right", tbrButtonGroup, "format-justify-right", nullptr},
    kGap,
    {"Colour", tbrDefault, "format-text-color", nullptr},
};

constexpr ToolbarEntry kSticky[] = {
    kSeparator,
    {"Save", tbrDefault, "document-save", "Save this sticky"},
    {"Open", tbrDefault, "document-open", "Open an existing sticky"},
    {"Print", tbrDefault, "document-print", "Print this sticky"},
    kSeparator,
    {"Bold", tbrCheck, "format-text-bold", "Bold the selected text"},
    {"Italic", tbrCheck, "format-text-italic", "Italicize the selected text"},
    {"Underline", tbrCheck, "format-text-underline", "Underline the selected text"},
    kSeparator,
    {"Left", tbrButtonGroup, "format-justify-left", "Left justify the selected text"},
    {"Center", tbrButtonGroup, "format-justify-center", "Center the selected text"},
    {"Right", tbrButtonGroup, "format-justify-right", "Right justify the selected text"},
    kSeparator,
    {"Colour", tbrDefault, "format-text-color", "Change the colour of the selected text"},
};

}  // namespace

std::span<const ToolbarEntry> ToolbarEntries(WindowToolbar window) {
  switch (window) {
    case WindowToolbar::Main:
      return kMain;
    case WindowToolbar::Composer:
      return kComposer;
    case WindowToolbar::Viewer:
      return kViewer;
    case WindowToolbar::AddressBook:
      return kAddressBook;
    case WindowToolbar::Signature:
      return kSignature;
    case WindowToolbar::Sticky:
      return kSticky;
  }
  return {};
}

void FillToolbar(Toolbar& bar, ImageList& images, WindowToolbar window, int size) {
  images.SetImageSize(size, size);
  for (const ToolbarEntry& e : ToolbarEntries(window)) {
    int image = e.icon ? images.Add(ToolbarPicture(e.icon, size), e.key) : 0;
    ToolbarButton& button = bar.AddButton(e.key, e.style, image);
    if (e.tip) button.SetToolTipText(e.tip);
  }
  bar.SetImageList(&images);
}

void PackToolbar(Toolbar& bar, WindowToolbar window) {
  QToolBar* native = bar.Native();
  auto widgetOf = [&](int i) { return native->widgetForAction(bar.Button(i).Action()); };
  if (window == WindowToolbar::Composer) {
    native->layout()->setSpacing(0);
    for (int i = 1; i <= bar.ButtonCount(); ++i)
      if (QWidget* b = widgetOf(i);
          b && bar.Button(i).Style() != tbrSeparator && bar.Button(i).Style() != tbrPlaceholder)
        b->setFixedSize(19, 20);
  } else if (window == WindowToolbar::Sticky) {
    for (int i = 1; i <= bar.ButtonCount(); ++i)
      if (bar.Button(i).Style() == tbrSeparator)
        if (QWidget* w = widgetOf(i)) w->setFixedWidth(5);
    native->setStyleSheet(
        "QToolBar { spacing: 0px; padding: 0px; border: none; }"
        "QToolButton { padding: 1px; margin: 0px; }");
  }
}

}  // namespace kesrow::forms
