/*
 * Checks two viewer helpers. MergeUrlHistory adds new addresses to a stored history list, skipping
 * ones already listed and files in the data folder. DroppedTarget turns dropped text into
 * something the viewer may open: an http, https or ftp address, or an existing plain file;
 * anything else gives an empty target.
 */
#include "viewer/link_targets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/file_io.h"
#include "store/globals.h"
#include "tests/support/test_env.h"

namespace kesrow {
namespace {

TEST(UrlHistoryTest, MergeAddsOnlyNewEntriesAndNeverTheViewersOwnPage) {
  // DataFolder is global, so it is saved here and put back at the end; a failing EXPECT does not
  // stop the test, so the restore still runs.
  std::string saved = DataFolder;
  DataFolder = test::MakeTempDir() + "/";
  // Entries are stored as CR LF then each entry followed by CR LF. A path inside the data folder
  // is dropped, so only "a" is added.
  EXPECT_EQ(MergeUrlHistory("", {"a", DataFolder + "~krhttex.tmp"}), "\r\na\r\n");
  // "a" is already listed, so only "b" is appended.
  EXPECT_EQ(MergeUrlHistory("\r\na\r\n", {"a", "b"}), "\r\na\r\nb\r\n");
  DataFolder = saved;
}

TEST(DroppedTargetTest, OnlyAddressesAndPlainFilesAreOpened) {
  std::string dir = test::MakeTempDir();
  std::string notes = dir + "/notes.txt", script = dir + "/run.sh", entry = dir + "/app.desktop";
  std::string hidden = dir + "/entry.txt";
  ASSERT_TRUE(WriteFileAtomic(notes, "hello"));
  ASSERT_TRUE(WriteFileAtomic(script, "#!/bin/sh\n"));
  // Makes the script executable, so the file exists and is plain but must still be refused.
  chmod(script.c_str(), 0700);
  ASSERT_TRUE(WriteFileAtomic(entry, "[Desktop Entry]\nExec=x\n"));
  // A ".txt" name holding a desktop entry is refused too, so the check reads the content as well
  // as the extension.
  ASSERT_TRUE(WriteFileAtomic(hidden, "# launcher\n[Desktop Entry]\nExec=x\n"));
  struct Case {
    std::string dropped, target;
  };
  // Blanks around the text are trimmed, a CR LF inside a name is removed, and the scheme is
  // matched without regard to case. Mailto and file addresses, folders, missing files, blank input
  // and names that start or end with a dot give no target.
  for (const Case& c : std::vector<Case>{
           {"  http://example.org/page.html ", "http://example.org/page.html"},
           {"HTTPS://example.org", "HTTPS://example.org"},
           {"ftp://files.example.net/a.zip", "ftp://files.example.net/a.zip"},
           {notes, notes},
           {dir + "/no\r\ntes.txt", notes},  // a name split over two lines is one name
           {"mailto:someone@example.org", ""},
           {"file:///etc/passwd.x", ""},
           {script, ""},
           {entry, ""},
           {hidden, ""},
           {dir + "/missing.txt", ""},
           {dir, ""},
           {"notes.", ""},
           {".profile", ""},
           {"a.b.", ""},
           {"   ", ""},
       })
    EXPECT_EQ(DroppedTarget(c.dropped), c.target) << c.dropped;
}

}  // namespace
}  // namespace kesrow
