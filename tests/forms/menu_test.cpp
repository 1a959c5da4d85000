/*
 * Tests menus built as form members. They cover captions, shortcuts, ticks and clicks; the
 * shortcuts of hidden items; an array of items rebuilt in place under a submenu; and items
 * unloaded just before their window. They also cover pop-ups answered by a scripted handler, and
 * which of a menu item or a focused text box gets a key. frmMenus appends each Click's caption to
 * events, and frmKeys appends each item's shortcut text, so every test checks what ran, and in
 * what order, through that one vector.
 */
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/menu.h"
#include "tests/forms/forms_fixture.h"

namespace kesrow::test {
namespace {

using namespace kesrow::forms;

class frmMenus : public Form {
 public:
  frmMenus() {
    for (Menu* m : {&mnuFile, &mnuRemove, &mnuQuit, &mnuAct, &mnuHelp, &mnuHide})
      m->Click = [this, m] { events.push_back(m->Caption()); };
    mnuRemove.SetVisible(false);
    // The setup is applied to the array's elements. Each element's Click reports its Index minus
    // one, so the element at index 2 reports "copy to 1".
    mnuSep2.SetUp([this](Menu& m) {
      m.Click = [this, &m] { events.push_back("copy to " + std::to_string(m.Index() - 1)); };
    });
  }
  Menu mnuFile{*this, "&File"};
  Menu mnuRemove{mnuFile, "&Disable Tray", "Ctrl+Y"};
  Menu mnuSep{mnuFile, "-"};
  Menu mnuQuit{mnuFile, "&Quit", "Ctrl+F4"};
  Menu mnuAct{*this, "&Actions"};
  Menu mnuMove{mnuAct, "&Copy Selected"};
  ControlArray<Menu, Menu> mnuSep2{mnuMove};
  Menu mnuHide{mnuAct, "&Hide", "Ctrl+J"};
  Menu mnuHelp{*this, "Help"};
  std::vector<std::string> events;

  // Rebuilds the account items as the window does each time the menu opens.
  void RebuildAccounts(const std::vector<std::string>& accounts) {
    // Unloads from the top down to 1. Element 0, the separator, is kept, and the accounts are then
    // loaded at indexes 1 and up.
    for (int i = mnuSep2.UBound(); i >= 1; --i) mnuSep2.Unload(i);
    for (size_t j = 0; j < accounts.size(); ++j)
      mnuSep2.Load(static_cast<int>(j) + 1).SetCaption(accounts[j]);
  }
  std::vector<std::string> Shown(Menu& m) {
    std::vector<std::string> out;
    // Reads the native submenu, so the tests see what is really shown. Separators come out as "-".
    for (QAction* a : m.SubMenu()->actions())
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  }
};

using MenuTest = FormsTest;

TEST_F(MenuTest, ItemsCarryCaptionsShortcutsTicksAndClicks) {
  frmMenus& f = Single<frmMenus>();
  // The three bar entries are File, Actions and Help.
  EXPECT_EQ(f.MenuBar()->actions().size(), 3);
  EXPECT_EQ(f.mnuQuit.Action()->shortcut(), QKeySequence("Ctrl+F4"));
  // A separator carries no text of its own, which the style would draw above the line.
  EXPECT_TRUE(f.mnuSep.Action()->isSeparator());
  EXPECT_EQ(f.mnuSep.Action()->text(), "");
  EXPECT_EQ(f.mnuSep.Caption(), "-");
  f.mnuHide.SetChecked(true);
  EXPECT_TRUE(f.mnuHide.Action()->isChecked());
  f.mnuQuit.Action()->trigger();
  f.mnuHelp.Action()->trigger();  // a menu-bar entry without items is a command itself
  // A disabled item's PerformClick runs nothing, so "&Quit" appears only once in events.
  f.mnuQuit.SetEnabled(false);
  f.mnuQuit.PerformClick();
  emit f.mnuAct.SubMenu()->aboutToShow();  // opening a menu is its Click
  EXPECT_EQ(f.events, (std::vector<std::string>{"&Quit", "Help", "&Actions"}));
}

TEST_F(MenuTest, AHiddenItemsShortcutStillWorks) {
  frmMenus& f = Single<frmMenus>();
  EXPECT_FALSE(f.mnuRemove.Action()->isVisible());
  QShortcut* key = nullptr;
  // The hidden item's key is carried by a QShortcut on the window, found by its key sequence.
  for (QShortcut* s : f.Window()->findChildren<QShortcut*>())
    if (s->key() == QKeySequence("Ctrl+Y")) key = s;
  ASSERT_NE(key, nullptr);
  emit key->activated();
  EXPECT_EQ(f.events, (std::vector<std::string>{"&Disable Tray"}));
  f.mnuRemove.SetVisible(true);  // shown, the item's own shortcut serves
  // Once the item is visible, no window shortcut carries Ctrl+Y any longer.
  for (QShortcut* s : f.Window()->findChildren<QShortcut*>()) EXPECT_NE(s->key(), QKeySequence("Ctrl+Y"));
}

TEST_F(MenuTest, MenuArraysGrowAndShrinkInPlace) {
  frmMenus& f = Single<frmMenus>();
  f.mnuSep2[0].SetCaption("-");
  // As with mnuSep, a "-" caption turns the action into a separator with no text.
  EXPECT_EQ(f.mnuSep2[0].Action()->text(), "");
  f.RebuildAccounts({" Outbox", " MyEmails", " Work"});
  EXPECT_EQ(f.Shown(f.mnuMove), (std::vector<std::string>{"-", " Outbox", " MyEmails", " Work"}));
  f.mnuSep2[2].PerformClick();
  EXPECT_EQ(f.events, (std::vector<std::string>{"copy to 1"}));
  f.RebuildAccounts({" Outbox", " Renamed"});
  EXPECT_EQ(f.Shown(f.mnuMove), (std::vector<std::string>{"-", " Outbox", " Renamed"}));
  // Collecting between rebuilds, and reloading afterwards, grows the array back to four elements,
  // indexes 0 to 3.
  CollectUnloadedForms();
  f.RebuildAccounts({" Outbox", " Renamed", " New"});
  EXPECT_EQ(f.mnuSep2.Count(), 4);
  EXPECT_EQ(f.Shown(f.mnuMove).back(), " New");
  // The array's items live under Copy Selected's submenu, so the Actions menu itself still lists
  // only two entries.
  EXPECT_EQ(f.Shown(f.mnuAct), (std::vector<std::string>{"&Copy Selected", "&Hide"}));
}

TEST_F(MenuTest, ItemsUnloadedJustBeforeTheirWindowGoWithIt) {
  // As at quit after the account submenus were rebuilt: nothing was collected in between.
  frmMenus& f = Single<frmMenus>();
  f.RebuildAccounts({" Outbox", " Work"});
  // QPointer turns null when the action is deleted, so it shows whether the item unloaded at 579
  // was really freed along with the window.
  QPointer<QAction> gone = f.mnuSep2[2].Action();
  f.RebuildAccounts({" Outbox"});
  f.Unload();
  CollectUnloadedForms();
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(Forms().empty());
}

TEST_F(MenuTest, PopUpMenusRunTheChosenItem) {
  frmMenus& f = Single<frmMenus>();
  f.RebuildAccounts({" Outbox", " MyEmails"});
  std::vector<std::string> offered;
  SetPopupHandler([&](Menu& m) -> Menu* {
    // The handler is offered only the direct items of Actions, not the account items under Copy
    // Selected. The item it returns is then run.
    for (Menu* item : m.Items()) offered.push_back(item->Caption());
    return &f.mnuHide;
  });
  f.PopupMenu(f.mnuAct, QPoint(10, 10));
  EXPECT_EQ(offered, (std::vector<std::string>{"&Copy Selected", "&Hide"}));
  // Opening the pop-up counts as the Actions menu's Click, so "&Actions" comes before the chosen
  // item.
  EXPECT_EQ(f.events, (std::vector<std::string>{"&Actions", "&Hide"}));

  SetPopupHandler(nullptr);  // unscripted and offscreen: nothing is chosen, nothing waits
  f.events.clear();
  f.PopupMenu(f.mnuAct);
  EXPECT_TRUE(f.events.empty());
}

class frmKeys : public Form {
 public:
  frmKeys() {
    for (Menu* m : {&mnuDel, &mnuUnr, &mnuRead, &mnuQueue, &mnuHead, &mnuInfo, &mnuQuit, &mnuAddr,
                    &mnuTray, &mnuCopy, &mnuCut, &mnuPaste, &mnuUndo})
      m->Click = [this, m] { events.push_back(m->Shortcut()); };
    // With this set, the keys of the Message Options items stay with a focused text box, as the
    // test below expects.
    for (Menu* m : mnuMsg.Items()) m->SetShortcutOutsideText(true);
    txtPass.Move(0, 0, 1500, 300);
    cmdGo.Move(0, 600, 1500, 300);
    cboTo.Move(0, 1200, 1500, 300);
  }
  Menu in{*this, ""};
  Menu mnuMsg{in, "Message Options"};
  Menu mnuDel{mnuMsg, "&Delete Selected", "Del"};
  Menu mnuUnr{mnuMsg, "M&ark as Unread", "Ctrl+U"};
  Menu mnuRead{mnuMsg, "&Mark as Read/Unqueued", "Ctrl+R"};
  Menu mnuQueue{mnuMsg, "Ma&rk as Queued", "Alt+Backspace"};
  Menu mnuHead{mnuMsg, "&View Header", "Ctrl+H"};
  Menu mnuInfo{mnuMsg, "V&iew Message Info", "Ctrl+I"};
  Menu mnuFile{*this, "&File"};
  Menu mnuQuit{mnuFile, "&Quit", "Ctrl+Q"};
  Menu mnuAddr{mnuFile, "&Address Book", "Ctrl+A"};  // a text box's select-all key
  Menu mnuTray{mnuFile, "&Disable Tray", "Ctrl+Y"};  // its redo key
  Menu mnuCopy{mnuFile, "&Copy", "Ctrl+C"};
  Menu mnuCut{mnuFile, "Cu&t", "Ctrl+X"};
  Menu mnuPaste{mnuFile, "&Paste", "Ctrl+V"};
  Menu mnuUndo{mnuFile, "&Undo", "Ctrl+Z"};
  TextBox txtPass{*this};
  CommandButton cmdGo{*this};
  ComboBox cboTo{*this, vbComboDropDown};  // its line is a single-line box too
  std::vector<std::string> events;
};

TEST_F(MenuTest, TextKeysStayInTheTextBoxWhereItemsSaySo) {
  frmKeys& f = Single<frmKeys>();
  f.Show();
  f.Window()->activateWindow();
  Pump();
  f.txtPass.SetText("abc");
  f.txtPass.Native()->setFocus();
  f.txtPass.SetSelStart(0);
  const std::pair<int, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Delete, Qt::KeypadModifier},
      {Qt::Key_U, Qt::ControlModifier}, {Qt::Key_R, Qt::ControlModifier},
      {Qt::Key_Backspace, Qt::AltModifier}, {Qt::Key_H, Qt::ControlModifier},
      {Qt::Key_I, Qt::ControlModifier}};
  // With "abc" and the cursor at 0, Delete removes "a" and keypad Delete removes "b", leaving "c".
  TypeKey(f.txtPass.Native(), Qt::Key_Delete);
  TypeKey(f.txtPass.Native(), Qt::Key_Delete, Qt::KeypadModifier);
  EXPECT_EQ(f.txtPass.Text(), "c");
  // While the text box has focus, none of the Message Options keys reach their items.
  for (auto [key, mods] : keys) TypeKey(f.txtPass.Native(), key, mods);
  EXPECT_TRUE(f.events.empty());
  // Other items' keys win over the text box's own editing keys...
  const std::string before = f.txtPass.Text();
  f.txtPass.SetSelStart(0);
  // Ctrl+Q and Ctrl+Y go to their items; Ctrl+Y would otherwise be the box's redo. The text stays
  // as it was.
  TypeKey(f.txtPass.Native(), Qt::Key_Q, Qt::ControlModifier);
  TypeKey(f.txtPass.Native(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(f.events, (std::vector<std::string>{"Ctrl+Q", "Ctrl+Y"}));
  EXPECT_EQ(f.txtPass.Text(), before);
  // ...but a single-line box keeps select all, copy, cut, paste and undo.
  f.events.clear();
  f.txtPass.SetText("Ann Lee");
  TypeKey(f.txtPass.Native(), Qt::Key_A, Qt::ControlModifier);
  // Ctrl+A selected all seven characters of "Ann Lee".
  EXPECT_EQ(f.txtPass.SelLength(), 7);
  TypeKey(f.txtPass.Native(), Qt::Key_C, Qt::ControlModifier);
  TypeKey(f.txtPass.Native(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(f.txtPass.Text(), "");
  TypeKey(f.txtPass.Native(), Qt::Key_V, Qt::ControlModifier);
  TypeKey(f.txtPass.Native(), Qt::Key_V, Qt::ControlModifier);
  // Cut emptied the box through the clipboard, and two pastes put the text in twice.
  EXPECT_EQ(f.txtPass.Text(), "Ann LeeAnn Lee");
  TypeKey(f.txtPass.Native(), Qt::Key_Z, Qt::ControlModifier);
  // Undo takes back only the last paste.
  EXPECT_EQ(f.txtPass.Text(), "Ann Lee");
  EXPECT_TRUE(f.events.empty());
  // The line of an editable combo box keeps them as well; other items' keys still win.
  f.cboTo.SetText("Ann Lee");
  f.cboTo.Native()->setFocus();
  QLineEdit* line = f.cboTo.Native()->lineEdit();
  line->setCursorPosition(0);
  TypeKey(f.cboTo.Native(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(line->selectedText(), "Ann Lee");
  TypeKey(f.cboTo.Native(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(f.events, std::vector<std::string>{"Ctrl+Y"});
  // An item that keeps its key everywhere wins there too.
  f.events.clear();
  // With this item set to keep its key over line boxes, Ctrl+A reaches the item from both the
  // combo's line and the text box.
  f.mnuAddr.SetShortcutOverLineBox(true);
  TypeKey(f.cboTo.Native(), Qt::Key_A, Qt::ControlModifier);
  f.txtPass.Native()->setFocus();
  TypeKey(f.txtPass.Native(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(f.events, (std::vector<std::string>{"Ctrl+A", "Ctrl+A"}));
  // A disabled item leaves the key to the text box.
  f.events.clear();
  f.mnuAddr.SetEnabled(false);
  TypeKey(f.txtPass.Native(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(f.events.empty());

  // Outside a text box the same keys run the items.
  f.events.clear();
  f.cmdGo.Widget()->setFocus();
  // With the button focused, every key runs its item. That includes the editing keys a text box
  // would keep, and Delete both plain and from the keypad.
  for (auto [key, mods] : keys) TypeKey(f.cmdGo.Widget(), key, mods);
  for (int key : {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z})
    TypeKey(f.cmdGo.Widget(), key, Qt::ControlModifier);
  EXPECT_EQ(f.events, (std::vector<std::string>{"Del", "Del", "Ctrl+U", "Ctrl+R", "Alt+Backspace",
                                                "Ctrl+H", "Ctrl+I", "Ctrl+C", "Ctrl+X", "Ctrl+V",
                                                "Ctrl+Z"}));
}

}  // namespace
}  // namespace kesrow::test
