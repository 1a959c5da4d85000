// The address book kradd.ini in DataFolder, read and written key by key.
//
// [Index] holds one key per entry, Nick<n> = the entry's nickname; [Nick<n>] holds its
// fields Name, Email, Comment and Phone (missing reads as empty). Entries are numbered
// densely from 0, and the list ends at the first number whose nickname reads empty or
// "False": nothing after it is listed, whatever the file holds. A deleted entry leaves the
// keys of the last number in use with empty values. Values read back cut to 999 characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesrow {

inline constexpr const char* kAddressBookFile = "kradd.ini";
// Stands for an empty nickname, so that no entry the window saves ends the list.
inline constexpr const char* kBlankNickname = "Blank";

std::string AddressBookPath();  // DataFolder + kradd.ini

struct AddressEntry {
  std::string nick, name, email, comment, phone;
  bool operator==(const AddressEntry&) const = default;
};

// The nicknames of entries 0, 1, ... up to the end of the list. Its size is the number at
// which the next entry is added.
std::vector<std::string> ReadNicknames();
// Entry n as the file holds it.
AddressEntry ReadEntry(int64_t n);
// The nickname under which an entry with this nickname box is saved.
std::string NicknameToSave(const std::string& nick);
// Writes entry n's four fields, then its nickname (NicknameToSave of it).
void SaveEntry(int64_t n, const AddressEntry& entry);
// Writes only entry n's nickname.
void WriteNickname(int64_t n, const std::string& nick);
// Removes entry k of `count` listed ones: every later entry moves down by one, and the
// last number in use is left with empty values. One rewrite of the file, so that a failure
// never leaves an entry listed twice; false when it was refused (the file as it was).
bool DeleteEntry(int64_t k, int64_t count);

// Which list position the window selects after it fills its list of `count` entries, given
// the position selected before (-1 for none, taken as 0): the one before when it is still
// there, else 0; -1 when the list is empty. A list of one entry always selects it.
int PositionAfterRefresh(int before, int count);

}  // namespace kesrow
