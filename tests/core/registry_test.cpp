/*
 * Tests the settings registry against a temporary hive file: creating and opening keys under
 * predefined roots, storing typed values, and the exact text the hive is saved as. The fixture's
 * helpers wrap the Reg* calls, and Get turns a failure into text such as "rc2" so one EXPECT_EQ
 * covers both the bytes and the error. SetHivePath selects a hive and also drops the parsed copy,
 * so the next call reads the file again. Later tests write hive files directly, then check how
 * HiveCheck classifies them, where damaged ones are moved, and that a failed save leaves the file
 * and the values as they were.
 */
#include "platform/core/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "tests/support/temp_hive.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  std::string File() { return hive_.Bytes(); }
  // h starts at 0, so a failed create that does not touch it returns 0; the failure is recorded
  // with the subkey in the message.
  RegHandle Create(RegHandle root, const char* subkey) {
    RegHandle h = 0;
    EXPECT_EQ(RegCreateKey(root, subkey, &h), ERROR_SUCCESS) << subkey;
    return h;
  }
  // The size comes from the string, so embedded NULs, such as the terminator in std::string("1\0",
  // 2), are stored as part of the value.
  long Set(RegHandle h, const char* name, uint32_t type, std::string data) {
    return RegSetValueEx(h, name, type, data.data(), static_cast<uint32_t>(data.size()));
  }
  // The value's type and bytes, or the result code as text.
  std::string Get(RegHandle h, const char* name, uint32_t* type = nullptr) {
    // The first call passes a null buffer to learn the size, and the second reads into a buffer of
    // exactly that size.
    uint32_t size = 0;
    long rc = RegQueryValueEx(h, name, type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return "rc" + std::to_string(rc);
    // The buffer is filled with '?' so that any byte the call fails to write shows up as a
    // mismatch.
    std::string data(size, '?');
    rc = RegQueryValueEx(h, name, type, data.data(), &size);
    if (rc != ERROR_SUCCESS) return "rc" + std::to_string(rc);
    return data;
  }
  test::TempHive hive_{"kesrow/registry"};
  // These are initialized from hive_, which only works because hive_ is declared first; members
  // are built in declaration order.
  std::string dir_ = hive_.dir(), path_ = hive_.path();
};

TEST_F(RegistryTest, DefaultHiveLivesInTheConfigFolder) {
  // An empty path returns to the default location, which is derived from the test root's config
  // folder.
  SetHivePath("");
  EXPECT_EQ(HivePath(), test::TestRoot() + "/config/kesrow/registry");
  EXPECT_EQ(ConfigFolder(), test::TestRoot() + "/config/kesrow");
}

TEST_F(RegistryTest, OpenNeverCreatesAndResultCodesAreThePlatformOnes) {
  // h starts non-zero so the next check proves that a failed open resets the out handle to 0.
  RegHandle h = 123;
  EXPECT_EQ(HiveCheck().status, HiveStatus::Missing);
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wexbury", &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, 0u);
  // A failed open must not create the hive file as a side effect.
  EXPECT_FALSE(FileExists(path_));
  // A value that is neither a predefined root nor an open handle is rejected; closing a predefined
  // root still succeeds.
  EXPECT_EQ(RegOpenKey(0x12345678u, "", &h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(0x999u), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

  // Creating the key is what writes the hive, and that moves the status from Missing to Ok.
  RegHandle w = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wexbury");
  EXPECT_EQ(HiveCheck().status, HiveStatus::Ok);
  // Key paths match without regard to case, and each open returns a new handle that differs from
  // the one Create returned.
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "software\\WEXBURY", &h), ERROR_SUCCESS);
  EXPECT_NE(h, w);
  // "rc2" is the not-found code, the same value RegDeleteValue returns on the next line.
  EXPECT_EQ(Get(h, "Def"), "rc2");
  EXPECT_EQ(RegDeleteValue(h, "Def"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  // A handle closes only once; the second close and a later read both report the invalid-handle
  // code, which Get shows as rc6.
  EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Get(h, "Def"), "rc6");
  EXPECT_EQ(RegCloseKey(w), ERROR_SUCCESS);

  // Opening relative to an open handle.
  RegHandle sw = 0, wx = 0;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", &sw), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(sw, "Wexbury", &wx), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ValuesKeepTypeAndBytesAndMatchNamesWithoutCase) {
  RegHandle h = Create(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command");
  std::string allBytes;
  // The string holds all 256 byte values, to show that binary data passes through the text hive
  // unchanged.
  for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
  // The empty name addresses the key's default value, and the trailing NUL counts in the length
  // and is kept.
  EXPECT_EQ(Set(h, "", REG_SZ, std::string("default\0", 8)), ERROR_SUCCESS);
  EXPECT_EQ(Set(h, "KRBackup", REG_EXPAND_SZ, std::string("%x%\0", 4)), ERROR_SUCCESS);
  EXPECT_EQ(Set(h, "Blob", REG_BINARY, allBytes), ERROR_SUCCESS);
  // Type 4 has no named constant here; an unrecognized type number is stored and returned as it
  // is.
  EXPECT_EQ(Set(h, "Odd", 4, "abcd"), ERROR_SUCCESS);
  EXPECT_EQ(Set(h, "Empty", REG_SZ, ""), ERROR_SUCCESS);

  SetHivePath(path_);  // forget the parsed copy: everything below comes from the file
  RegHandle r = 0;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "MAILTO\\Shell\\Open\\Command", &r), ERROR_SUCCESS);
  // type starts at a value no check expects, so each check proves the query wrote it.
  uint32_t type = 99;
  EXPECT_EQ(Get(r, "", &type), std::string("default\0", 8));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(Get(r, "krbackup", &type), std::string("%x%\0", 4));
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(Get(r, "BLOB", &type), allBytes);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(Get(r, "odd", &type), "abcd");
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(Get(r, "Empty"), "");

  // A buffer too small is refused with the size needed.
  char small[3];
  uint32_t size = sizeof small;
  // The value needs 8 bytes ("default" plus its NUL) but only 3 are offered, so the call fails and
  // writes the needed size back.
  EXPECT_EQ(RegQueryValueEx(r, "", nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);

  // Overwriting with other letter case keeps one value; deleting removes it.
  EXPECT_EQ(Set(r, "BLOB", REG_SZ, "x"), ERROR_SUCCESS);
  EXPECT_EQ(Get(r, "blob", &type), "x");
  EXPECT_EQ(RegDeleteValue(r, "bLoB"), ERROR_SUCCESS);
  EXPECT_EQ(Get(r, "Blob"), "rc2");
}

TEST_F(RegistryTest, HiveFileIsByteExactPrivateAndAtomic) {
  RegHandle w = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wexbury");
  Set(w, "Def", REG_SZ, std::string("1\0", 2));
  Set(w, "", REG_SZ, std::string("say \"hi\"\\\0", 10));
  Set(w, "bin", REG_BINARY, std::string("\x01\0\xff\t", 4));
  Set(w, "E0", REG_SZ, std::string("Outbox\0", 7));
  RegHandle r = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
  Set(r, "Kesrow", REG_EXPAND_SZ, std::string("/usr/bin/kesrow -m\0", 19));
  Create(HKEY_CLASSES_ROOT, "odd\\a%b]c");
  // The saved form has a header line, CRLF line ends and a blank line before each section.
  // Sections are sorted by full path, and every intermediate key gets its own section. @ (the
  // default value) comes first, then names ordered without regard to case: bin, Def, E0. In the
  // data, quotes and backslashes are escaped, NUL becomes \0, and other non-printable bytes, tab
  // included, become \x with two upper-case hex digits. In key names, % and ] are percent-encoded.
  EXPECT_EQ(File(),
            "Kesrow settings hive 1\r\n"
            "\r\n[HKEY_CLASSES_ROOT\\odd]\r\n"
            "\r\n[HKEY_CLASSES_ROOT\\odd\\a%25b%5Dc]\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows]\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
            "\"Kesrow\"=expand_sz:\"/usr/bin/kesrow -m\\0\"\r\n"
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wexbury]\r\n"
            "@=sz:\"say \\\"hi\\\"\\\\\\0\"\r\n"
            "\"bin\"=binary:\"\\x01\\0\\xFF\\x09\"\r\n"
            "\"Def\"=sz:\"1\\0\"\r\n"
            "\"E0\"=sz:\"Outbox\\0\"\r\n");
  struct stat st{};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The hive file is readable by its owner only, and the folder created for it is owner-only as
  // well.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir_ + "/kesrow").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A refused write leaves file and values as they were, and no temporary file.
  std::string before = File();
  // This arms a write fault with a count of 10, and -1 below disarms it; each of the three changes
  // in between must report ERROR_DISK_FULL.
  SetWriteFaultAfter(10);
  EXPECT_EQ(Set(w, "Def", REG_SZ, std::string("2\0", 2)), ERROR_DISK_FULL);
  RegHandle k = 0;
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", &k), ERROR_DISK_FULL);
  EXPECT_EQ(RegDeleteValue(w, "E0"), ERROR_DISK_FULL);
  SetWriteFaultAfter(-1);
  // Neither the file nor the values held in memory changed, and the refused create left no key
  // behind.
  EXPECT_EQ(File(), before);
  EXPECT_EQ(Get(w, "Def"), std::string("1\0", 2));
  EXPECT_EQ(Get(w, "E0"), std::string("Outbox\0", 7));
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", &k), ERROR_FILE_NOT_FOUND);
  // Only the hive itself remains in the folder, so the failed saves left no temporary file.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_ + "/kesrow")) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(RegistryTest, HandWrittenHiveIsReadAndChangesBehindOurBackAreSeen) {
  MakeDirectories(dir_ + "/kesrow");
  // The reader must accept this hand-written hive: bare LF line ends, a comment line starting with
  // ';', no blank lines, and \x2F as an escaped byte.
  ASSERT_TRUE(WriteFileAtomic(path_,
                              "Kesrow settings hive 1\n"
                              "; edited by hand, bare LF\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wexbury]\n"
                              "\"MainPath\"=sz:\"/srv/mail\\x2F\\0\"\n"
                              "\"Path\"=expand_sz:\"%HOME%\\0\"\n"));
  RegHandle h = 0;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wexbury", &h), ERROR_SUCCESS);
  // \x2F decodes to '/', giving 11 bytes with the trailing NUL; the lower-case value name still
  // matches.
  EXPECT_EQ(Get(h, "mainpath"), std::string("/srv/mail/\0", 11));
  EXPECT_EQ(HiveCheck().status, HiveStatus::Ok);

  // Another writer replaces the file: the next read sees it.
  ASSERT_TRUE(WriteFileAtomic(path_,
                              "Kesrow settings hive 1\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wexbury]\r\n"
                              "\"MainPath\"=sz:\"/other\\0\"\r\n"));
  // The handle opened before the rewrite returns the new data, so values are not frozen at open
  // time.
  EXPECT_EQ(Get(h, "MainPath"), std::string("/other\0", 7));
  EXPECT_EQ(Get(h, "Path"), "rc2");
  // The key removed behind the handle: the handle's key is gone.
  ASSERT_TRUE(WriteFileAtomic(path_, "Kesrow settings hive 1\r\n"));
  // With the key itself gone, a read through the still-open handle reports 1018, not the
  // missing-value code 2.
  EXPECT_EQ(Get(h, "MainPath"), "rc1018");
}

TEST_F(RegistryTest, DamagedHiveIsMovedAsideAndNeverTakenForAFirstStart) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a hive", "hello\r\n"},
      {"cut off", "Kesrow settings hive 1\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=sz:\"x"},
      {"bad escape", "Kesrow settings hive 1\r\n[HKEY_USERS\\x]\r\n\"a\"=sz:\"\\q\"\r\n"},
      {"unknown root", "Kesrow settings hive 1\r\n[HKEY_NOWHERE\\x]\r\n"},
      {"value twice", "Kesrow settings hive 1\r\n[HKEY_USERS\\x]\r\n\"a\"=sz:\"\"\r\n\"A\"=sz:\"\"\r\n"},
      {"value outside a key", "Kesrow settings hive 1\r\n\"a\"=sz:\"\"\r\n"},
      {"bad type", "Kesrow settings hive 1\r\n[HKEY_USERS\\x]\r\n\"a\"=word:\"\"\r\n"},
      {"empty key name", "Kesrow settings hive 1\r\n[HKEY_USERS\\\\x]\r\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own temp folder so aside files from one case cannot collide with the
    // next.
    std::string dir = test::MakeTempDir();
    std::string path = dir + "/registry";
    ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
    SetHivePath(path);
    // For a damaged hive, HiveCheck reports status Damaged, a reason text and the path the file
    // was renamed to.
    HiveState s = HiveCheck();
    EXPECT_EQ(s.status, HiveStatus::Damaged);
    // The expected suffix is the same constant in every case, so this relies on the tests' clock
    // always returning the same instant.
    EXPECT_EQ(s.asidePath, path + ".damaged-20240203-040506");
    EXPECT_FALSE(s.reason.empty());
    std::string kept;
    // The aside file keeps the damaged bytes unchanged, and the original path is left free.
    ASSERT_TRUE(ReadWholeFile(s.asidePath, kept));
    EXPECT_EQ(kept, c.bytes);
    EXPECT_FALSE(FileExists(path));
    // The run goes on with an empty hive; writing it does not end the damaged state.
    RegHandle h = 0;
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wexbury", &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wexbury", &h), ERROR_SUCCESS);
    // Damaged stays set for the rest of the run, even after a successful save.
    EXPECT_EQ(HiveCheck().status, HiveStatus::Damaged);
  }

  // A second damaged file in the same second gets its own aside name.
  std::string dir = test::MakeTempDir();
  // This occupies the first aside name, so the rename must take the next one, which appends -2.
  ASSERT_TRUE(WriteFileAtomic(dir + "/registry.damaged-20240203-040506", "older"));
  ASSERT_TRUE(WriteFileAtomic(dir + "/registry", "junk\r\n"));
  SetHivePath(dir + "/registry");
  EXPECT_EQ(HiveCheck().asidePath, dir + "/registry.damaged-20240203-040506-2");
}

TEST_F(RegistryTest, DamagedHiveThatCannotMoveAsideRefusesEveryWrite) {
  // A folder where the hive should be cannot be read; every aside name is taken.
  std::string path = dir_ + "/registry";
  // A directory stands where the hive file should be, so the hive cannot be read.
  ASSERT_TRUE(MakeDirectories(path));
  ASSERT_TRUE(WriteFileAtomic(dir_ + "/registry.damaged-20240203-040506", "x"));
  // With the bare aside name and -2 through -100 all taken, HiveCheck finds no free name to move
  // the hive to.
  for (int i = 2; i <= 100; ++i)
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/registry.damaged-20240203-040506-" + std::to_string(i), "x"));
  SetHivePath(path);
  HiveState s = HiveCheck();
  EXPECT_EQ(s.status, HiveStatus::Damaged);
  // An empty asidePath means nothing was moved.
  EXPECT_EQ(s.asidePath, "");
  RegHandle h = 0;
  // With nowhere to move the damaged hive, saves are refused with ERROR_REGISTRY_CORRUPT and the
  // directory stays in place.
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wexbury", &h), ERROR_REGISTRY_CORRUPT);
  EXPECT_TRUE(IsDirectory(path));
}

}  // namespace
}  // namespace kesrow
