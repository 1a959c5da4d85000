// Menus: entries of a window's menu bar and the items under them, as members of the window.
// A caption with "&" before a letter gives that letter as the accelerator; the caption "-"
// makes a separator. Click runs when the item is chosen (by the mouse, its shortcut key or
// from code); for an item that holds items, when it is about to open. The shortcut of an
// item that is not visible still works, as long as the item is enabled.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/event.h"

class QShortcut;

namespace kesrow::forms {

class Control;
class Form;

class Menu {
 public:
  Menu(Form& form, const std::string& caption = {});  // an entry of the menu bar
  explicit Menu(Menu& parent, const std::string& caption = {}, const std::string& shortcut = {});
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  Form& Parent() const { return *form_; }
  Menu* ParentMenu() const { return parent_; }
  int Index() const { return index_; }  // the element number in a menu array, else -1

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  const std::string& Shortcut() const { return shortcut_; }
  // "Ctrl+A", "Ctrl+F4", "F12", "Del", "Alt+Backspace"; empty for none.
  void SetShortcut(const std::string& keys);
  // When on, the item's shortcut is left to a focused text box of the window, where the key
  // edits the text (Del deletes a character); elsewhere in the window it runs the item.
  bool ShortcutOutsideText() const { return outsideText_; }
  void SetShortcutOutsideText(bool on);
  // A single-line text box keeps its own editing keys (select all, copy, cut, paste, undo:
  // Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z) over any item's; when on, this item's key wins
  // there too, as a window whose menu gives Ctrl+A another meaning everywhere wants.
  bool ShortcutOverLineBox() const { return overLineBox_; }
  void SetShortcutOverLineBox(bool on);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // Runs Click as the user's choice would (nothing when the item is disabled).
  void PerformClick();

  // The items under this one, in the order shown.
  std::vector<Menu*> Items() const;

  Event<> Click;

  QAction* Action() const { return action_; }
  QMenu* SubMenu() const { return subMenu_; }  // nullptr until an item is added
  // Runs `f` at the next turn of the loop or, when this menu's list is open then, at the
  // turn after it has closed; nothing once `context` is gone. A box shown while a menu is
  // opening would sit under it or close it.
  void RunWhenClosed(Control& context, std::function<void()> f);

  // For menu arrays.
  void CopyDesignFrom(const Menu& other);
  void SetArrayIndex(int index) { index_ = index; }
  void PlaceInArray(Menu* before, Menu* after);
  void DetachFromArray();

 private:
  QMenu* EnsureSubMenu();
  void Attach(QAction* before);
  void UpdateHiddenShortcut();
  void RegisterKey();  // joins or leaves the list of keyed items that text boxes defer to

  Form* form_;
  Menu* parent_ = nullptr;
  QPointer<QAction> action_;
  QPointer<QMenu> subMenu_;
  QPointer<QShortcut> hiddenShortcut_;
  std::vector<Menu*> children_;
  int index_ = -1;
  std::string caption_;
  std::string shortcut_;
  std::string tag_;
  bool checked_ = false, enabled_ = true, visible_ = true, outsideText_ = false,
       overLineBox_ = false, dying_ = false;
};

}  // namespace kesrow::forms
