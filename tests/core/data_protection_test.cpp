/*
 * Checks the sealing helpers. ProtectData makes a 32-byte key file with mode 0600 under
 * XDG_CONFIG_HOME/kesrow on first use, and reuses that file afterwards. Sealed text starts with
 * kProtectedMarker and holds no NUL. UnprotectData returns any input bytes unchanged, but fails on
 * altered, cut or unsealed text and on a wrong, short or absent key. The fixture deletes the key
 * before and after each test, so each one starts without a key.
 */
#include "platform/core/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/file_io.h"

namespace kesrow {
namespace {

class DataProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveFile(DataProtectionKeyPath()); }
  void TearDown() override { RemoveFile(DataProtectionKeyPath()); }
};

TEST_F(DataProtectionTest, KeyIsMadeOnFirstUseAsAPrivateFileBesideTheSettings) {
  const std::string path = DataProtectionKeyPath();
  EXPECT_EQ(path, std::string(getenv("XDG_CONFIG_HOME")) + "/kesrow/protect.key");
  EXPECT_FALSE(FileExists(path));
  std::string sealed;
  ASSERT_TRUE(ProtectData("pw", sealed));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  std::string key1;
  ReadWholeFile(path, key1);
  // The second seal reuses the key made by the first, so the file's bytes are the same both times.
  ASSERT_TRUE(ProtectData("pw", sealed));
  std::string key2;
  ReadWholeFile(path, key2);
  EXPECT_EQ(key1, key2);
}

TEST_F(DataProtectionTest, RoundTripOfEveryByteAndTheTextForm) {
  std::string all;
  // The plaintexts are the empty string, one letter, and every byte value from 0 to 255, including
  // NUL and high bytes.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  for (const std::string& plain : {std::string(), std::string("x"), all}) {
    std::string sealed, back;
    ASSERT_TRUE(ProtectData(plain, sealed));
    EXPECT_TRUE(sealed.starts_with(kProtectedMarker));
    EXPECT_TRUE(IsProtectedText(sealed));
    EXPECT_EQ(sealed.find('\0'), std::string::npos);
    ASSERT_TRUE(UnprotectData(sealed, back));
    EXPECT_EQ(back, plain);
  }
  std::string a, b;
  ProtectData("same", a);
  ProtectData("same", b);
  EXPECT_NE(a, b);  // a fresh nonce each time
}

TEST_F(DataProtectionTest, MissingChangedOrDamagedKeyAndAlteredTextFailCleanly) {
  std::string sealed, back = "untouched", why;
  ASSERT_TRUE(ProtectData("secret", sealed));

  std::string altered = sealed;
  // The last character is switched between '0' and '1', so it changes whatever it was.
  altered.back() = altered.back() == '0' ? '1' : '0';
  EXPECT_FALSE(UnprotectData(altered, back, &why));
  EXPECT_FALSE(UnprotectData(sealed.substr(0, 20), back));
  EXPECT_FALSE(UnprotectData("KP1:zz", back));
  EXPECT_FALSE(UnprotectData("plain", back));
  // None of the failed calls wrote into back.
  EXPECT_EQ(back, "untouched");

  const std::string path = DataProtectionKeyPath();
  // A key of the right length but other bytes still fails, and it fills in why.
  ASSERT_TRUE(WriteFileAtomic(path, std::string(32, 'k')));
  why.clear();
  EXPECT_FALSE(UnprotectData(sealed, back, &why));
  EXPECT_FALSE(why.empty());

  ASSERT_TRUE(WriteFileAtomic(path, "short"));
  EXPECT_FALSE(UnprotectData(sealed, back));
  EXPECT_FALSE(ProtectData("x", sealed, &why));  // a damaged key is never replaced
  std::string kept;
  ReadWholeFile(path, kept);
  EXPECT_EQ(kept, "short");

  RemoveFile(path);
  EXPECT_FALSE(UnprotectData(sealed, back, &why));
  EXPECT_FALSE(FileExists(path));  // reading never makes a key
}

}  // namespace
}  // namespace kesrow
