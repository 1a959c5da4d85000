/*
 * Reads and writes the address book's entries as INI keys, one key at a time. Entries are numbered
 * from 0; the [Index] nickname of each number decides whether it is listed. DeleteEntry rebuilds
 * the tail of the list as one batch of edits. PositionAfterRefresh picks the list row to select
 * once the list has been refilled.
 */
#include "composer/address_book.h"

#include "platform/core/profile.h"
#include "store/globals.h"
#include "store/ini_access.h"

namespace kesrow {
namespace {

constexpr const char* kIndex = "Index";

std::string NickKey(int64_t n) { return "Nick" + std::to_string(n); }

}  // namespace

std::string AddressBookPath() { return DataFolder + kAddressBookFile; }

std::vector<std::string> ReadNicknames() {
  const std::string file = AddressBookPath();
  std::vector<std::string> nicks;
  // Stops at the first empty or "False" nickname, so a gap hides every entry after it.
  for (int64_t n = 0;; ++n) {
    std::string nick = ReadIni(kIndex, NickKey(n), file);
    if (nick.empty() || nick == "False") break;
    nicks.push_back(std::move(nick));
  }
  return nicks;
}

AddressEntry ReadEntry(int64_t n) {
  const std::string file = AddressBookPath();
  const std::string section = NickKey(n);
  AddressEntry e;
  e.name = ReadIni(section, "Name", file);
  e.email = ReadIni(section, "Email", file);
  e.comment = ReadIni(section, "Comment", file);
  e.nick = ReadIni(kIndex, NickKey(n), file);
  e.phone = ReadIni(section, "Phone", file);
  return e;
}

std::string NicknameToSave(const std::string& nick) { return nick.empty() ? kBlankNickname : nick; }

void SaveEntry(int64_t n, const AddressEntry& entry) {
  const std::string file = AddressBookPath();
  const std::string section = NickKey(n);
  WriteIni(section, "Name", entry.name, file);
  WriteIni(section, "Email", entry.email, file);
  WriteIni(section, "Comment", entry.comment, file);
  WriteIni(section, "Phone", entry.phone, file);
  // The nickname is what makes ReadNicknames list an entry, so it is written after the fields.
  WriteIni(kIndex, NickKey(n), NicknameToSave(entry.nick), file);
}

void WriteNickname(int64_t n, const std::string& nick) {
  WriteIni(kIndex, NickKey(n), nick, AddressBookPath());
}

bool DeleteEntry(int64_t k, int64_t count) {
  if (k < 0 || k >= count) return false;
  std::vector<ProfileEdit> edits;
  // Five keys per slot: for k = 1 and count = 3, entry 2 moves to 1 and slot 2 is emptied, giving
  // 10 edits.
  edits.reserve(static_cast<size_t>(count - k) * 5);
  auto put = [&](int64_t n, const AddressEntry& e) {
    const std::string section = NickKey(n);
    edits.push_back({kIndex, NickKey(n), e.nick});
    edits.push_back({section, "Email", e.email});
    edits.push_back({section, "Name", e.name});
    edits.push_back({section, "Comment", e.comment});
    edits.push_back({section, "Phone", e.phone});
  };
  for (int64_t i = k + 1; i < count; ++i) put(i - 1, ReadEntry(i));
  // Its empty nickname ends the list at count - 1.
  put(count - 1, AddressEntry{});
  return WriteProfileBatch(AddressBookPath(), edits);
}

int PositionAfterRefresh(int before, int count) {
  if (count <= 0) return -1;
  if (before < 0) before = 0;
  // before = 5 with count = 3 gives 0; before = 2 gives 2; count = 1 always gives 0.
  return before > count - 1 || count == 1 ? 0 : before;
}

}  // namespace kesrow
