#include "platform/forms/menu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/qt_text.h"

namespace kesrow::forms {

namespace {

// The box the keys are typed into: an editable combo box has the focus for its line, whose
// focus proxy it is, and passes the keys on to it.
QObject* TypedInto(QObject* o) {
  if (auto* combo = qobject_cast<QComboBox*>(o); combo && combo->lineEdit()) return combo->lineEdit();
  return o;
}

bool EditsText(QObject* o) {
  return qobject_cast<QLineEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) ||
         qobject_cast<QTextEdit*>(o);
}

// The editing keys every single-line box on the desktop answers, whatever a menu says.
bool LineBoxKey(QObject* o, const QKeyEvent& key) {
  if (!qobject_cast<QLineEdit*>(o)) return false;
  for (QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Copy,
                                      QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo})
    if (key.matches(k)) return true;
  return false;
}

// Before a key becomes a shortcut, the focused widget is asked whether it wants the key.
// Qt's text boxes claim some keys for editing (Ctrl+A, Ctrl+Y, Ctrl+K, ...); a menu item's
// key wins over them, as the menus promise, except for the items that leave their keys to
// text and for a single-line box's own editing keys (a text box then answers yes).
class TextKeyFilter final : public QObject {
 public:
  explicit TextKeyFilter(QObject* parent) : QObject(parent) {}
  std::vector<Menu*> items;  // every item with a key

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::ShortcutOverride || items.empty()) return false;
    QObject* box = TypedInto(o);
    if (!EditsText(box)) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const QKeySequence typed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier,
                                             static_cast<Qt::Key>(key->key())));
    QWidget* window = static_cast<QWidget*>(o)->window();
    for (Menu* m : items) {
      if (m->Parent().Window() != window || m->Shortcut().empty() || !m->Enabled()) continue;
      if (!m->Action() || m->Action()->shortcut() != typed) continue;
      if (m->ShortcutOutsideText() || (LineBoxKey(box, *key) && !m->ShortcutOverLineBox()))
        e->accept();
      // Not accepted: the key goes on to the item's shortcut.
      return true;
    }
    return false;
  }
};

TextKeyFilter* TextKeys(bool create) {
  static QPointer<TextKeyFilter> filter;
  if (!filter && create && qApp) {
    filter = new TextKeyFilter(qApp);
    qApp->installEventFilter(filter);
  }
  return filter;
}

}  // namespace

Menu::Menu(Form& form, const std::string& caption) : form_(&form) {
  action_ = new QAction(form.Window());
  QObject::connect(action_, &QAction::triggered, action_, [this] { Click(); });
  Attach(nullptr);
  SetCaption(caption);
}

Menu::Menu(Menu& parent, const std::string& caption, const std::string& shortcut)
    : form_(parent.form_), parent_(&parent) {
  action_ = new QAction(form_->Window());
  QObject::connect(action_, &QAction::triggered, action_, [this] { Click(); });
  Attach(nullptr);
  SetCaption(caption);
  SetShortcut(shortcut);
}

Menu::~Menu() {
  dying_ = true;
  RegisterKey();
  if (parent_) {
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  delete hiddenShortcut_.data();
  delete subMenu_.data();
  delete action_.data();
}

void Menu::Attach(QAction* before) {
  if (parent_) {
    QMenu* m = parent_->EnsureSubMenu();
    m->insertAction(before, action_);
    auto& c = parent_->children_;
    if (before) {
      auto it = std::find_if(c.begin(), c.end(), [&](Menu* x) { return x->action_ == before; });
      c.insert(it, this);
    } else {
      c.push_back(this);
    }
  } else {
    form_->MenuBar()->insertAction(before, action_);
  }
}

QMenu* Menu::EnsureSubMenu() {
  if (!subMenu_) {
    subMenu_ = new QMenu(form_->Window());
    subMenu_->setTitle(action_->text());
    QObject::connect(subMenu_, &QMenu::aboutToShow, subMenu_, [this] { Click(); });
    action_->setMenu(subMenu_.data());
  }
  return subMenu_;
}

void Menu::RunWhenClosed(Control& context, std::function<void()> f) {
  QWidget* w = context.Widget();
  QTimer::singleShot(0, w, [this, w, f = std::move(f)] {
    QMenu* menu = SubMenu();
    if (menu && menu->isVisible()) {
      QObject::connect(
          menu, &QMenu::aboutToHide, w, [w, f] { QTimer::singleShot(0, w, f); },
          Qt::SingleShotConnection);
      return;
    }
    f();
  });
}

std::vector<Menu*> Menu::Items() const { return children_; }

void Menu::SetCaption(const std::string& caption) {
  caption_ = caption;
  // A separator is the line alone: styles draw a separator's text as a heading above it.
  const bool separator = caption == "-";
  action_->setSeparator(separator);
  action_->setText(separator ? QString() : ToQString(caption));
  if (subMenu_) subMenu_->setTitle(action_->text());
}

void Menu::SetChecked(bool on) {
  checked_ = on;
  action_->setCheckable(true);
  action_->setChecked(on);
}

void Menu::SetEnabled(bool on) {
  enabled_ = on;
  action_->setEnabled(on);
}

void Menu::SetVisible(bool on) {
  visible_ = on;
  action_->setVisible(on);
  UpdateHiddenShortcut();
}

void Menu::SetShortcut(const std::string& keys) {
  shortcut_ = keys;
  RegisterKey();
  action_->setShortcut(QKeySequence::fromString(QString::fromStdString(keys)));
  action_->setShortcutContext(Qt::WindowShortcut);
  UpdateHiddenShortcut();
}

void Menu::SetShortcutOutsideText(bool on) { outsideText_ = on; }

void Menu::SetShortcutOverLineBox(bool on) { overLineBox_ = on; }

void Menu::RegisterKey() {
  const bool keyed = !shortcut_.empty() && !dying_;
  TextKeyFilter* filter = TextKeys(keyed);
  if (!filter) return;
  auto& v = filter->items;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (keyed) v.push_back(this);
}

void Menu::UpdateHiddenShortcut() {
  // A hidden action has no shortcut in Qt; the item's key keeps working through a shortcut
  // of the window.
  delete hiddenShortcut_.data();
  if (visible_ || shortcut_.empty() || !form_) return;
  hiddenShortcut_ =
      new QShortcut(QKeySequence::fromString(QString::fromStdString(shortcut_)), form_->Window());
  QObject::connect(hiddenShortcut_, &QShortcut::activated, hiddenShortcut_,
                   [this] { PerformClick(); });
}

void Menu::PerformClick() {
  if (!enabled_) return;
  Click();
}

void Menu::CopyDesignFrom(const Menu& other) {
  SetCaption(other.caption_);
  SetEnabled(other.enabled_);
  SetVisible(other.visible_);
  if (other.action_->isCheckable()) SetChecked(other.checked_);
}

void Menu::PlaceInArray(Menu* before, Menu* after) {
  // A new element stands after the element below its number (or before the one above it).
  QWidget* holder = parent_ ? static_cast<QWidget*>(parent_->EnsureSubMenu())
                            : static_cast<QWidget*>(form_->MenuBar());
  holder->removeAction(action_);
  if (parent_) {
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  QAction* next = nullptr;
  if (before) {
    QList<QAction*> actions = holder->actions();
    int i = static_cast<int>(actions.indexOf(before->action_));
    if (i >= 0 && i + 1 < actions.size()) next = actions[i + 1];
  } else if (after) {
    next = after->action_;
  }
  Attach(next);
}

void Menu::DetachFromArray() {
  if (parent_ && parent_->subMenu_) parent_->subMenu_->removeAction(action_);
  if (!parent_) form_->MenuBar()->removeAction(action_);
  if (parent_) {
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  shortcut_.clear();
  visible_ = false;
  UpdateHiddenShortcut();
}

}  // namespace kesrow::forms
