// "Address Book": lists the entries of kradd.ini, shows, creates, saves and deletes them;
// the shown address can be dragged out of the list into a composer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "accessories/ui/font_change.h"
#include "composer/address_book.h"
#include "platform/forms/common_controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace kesrow {

// The question the address book asks before edits not saved in its boxes go: at its close,
// and before another entry or a new one is shown; Yes lets them go, No keeps the edited
// entry selected with its boxes as they are.
inline constexpr const char* kDiscardEntryText = "Discard the changes to this entry?";

// Toolbar1's buttons by position (a separator stands at 3); commands go by key.
enum class AddressBookButton { Delete = 1, New, Save = 4 };

class frmAddressBook : public forms::Form, public StyledWindow {
 public:
  frmAddressBook();

  forms::Toolbar Toolbar1{*this};
  forms::Line Line1{*this};
  forms::ListBox List1{*this};
  forms::Label lblNick{*this};
  forms::TextBox txtNick{*this};
  forms::Label lblName{*this};
  forms::TextBox txtName{*this};
  forms::Label lblPhone{*this};
  forms::TextBox txtPhone{*this};
  forms::Label lblEmail{*this};
  forms::TextBox txtEmail{*this};
  forms::Label lblComment{*this};
  forms::TextBox txtComment{*this};

  // The list from the file, keeping the selection while that entry is still listed.
  void RefreshList();
  // Entry n into the boxes; entry n from the boxes into the file.
  void ShowEntry(int64_t n);
  void SaveEntry(int64_t n);
  // What the boxes hold now.
  AddressEntry EntryInBoxes() const;
  // True when the boxes may be refilled or closed: no edit since they were filled or saved,
  // or the user answered Yes.
  bool MayDiscard();

  // StyledWindow
  void StyleLabelColor(uint32_t color) override;
  void StyleBackColor(uint32_t color) override;
  void StyleFontName(const std::string& name) override;
  void StyleFontSize(double points) override;

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void Form_Unload(int& cancel) override;

 private:
  void Toolbar1_ButtonClick(forms::ToolbarButton& button);
  void List1_Click();
  // Selects entry n and shows it, without a question (the caller asked already).
  void SelectEntry(int n);
  // New's question for a nickname; none for Cancel or an empty answer.
  std::optional<std::string> AskNickname();
  void NewEntry();
  // Saves the selected entry; with none, boxes typed in an empty book become a new entry.
  void SaveSelected();
  void DeleteSelected();

  forms::ImageList toolbarImages_;
  AddressEntry kept_;      // the boxes as shown or saved last
  int shown_ = -1;         // the entry the boxes belong to; -1 for none
  bool choosing_ = false;  // the list's selection is being set by the window itself
};

}  // namespace kesrow
