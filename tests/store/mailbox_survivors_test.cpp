// Damaged copies of a mailbox of 3,000 messages: whatever the damage, listing, storing,
// searching and removing messages leave every message that survived in the files
// reachable, and nothing of one written over. The files are written and checked here by
// a reader of their formats of its own, not by the store's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mail/message_record.h"
#include "platform/core/file_io.h"
#include "platform/core/profile.h"
#include "store/mailbox_batch.h"
#include "store/mailbox_index.h"
#include "store/mailbox_search.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

// Message k's section is "Msg" k, its subject "m" k and its record is found by Id(k); ReadMailbox
// and the expected rows rely on these three matching.
constexpr int kMessages = 3000;
const std::string kFrom = "Ann <ann@example.org>";

std::string Subject(int k) { return "m" + std::to_string(k); }
// Bodies differ in length by k % 50 trailing x's, and only message 2500 holds "needle", so a
// record carrying another message's bytes cannot pass for this one.
std::string Body(int k) {
  return "body of " + Subject(k) + (k == 2500 ? " holds the needle" : "") + "\r\n" +
         std::string(static_cast<size_t>(k % 50), 'x');
}
// Always 16 characters: "Id", then 'A's padding the digits to 14, so 7 gives "Id", thirteen 'A's
// and "7". With the two marker bytes, every record's prefix is 18 bytes, the offset ReadMailbox
// skips.
std::string Id(int k) {
  const std::string digits = std::to_string(k);
  return "Id" + std::string(14 - digits.size(), 'A') + digits;
}

// The two files of the mailbox, as the formats define them: [Main] first, Length padded.
struct Files {
  std::string dat, idx;
};
// Built once; each run copies it before damaging it. Length is padded to 10 characters so each
// damage can replace the exact text "3000      ". MsgLen counts the header and body bytes after
// the 18-byte prefix.
const Files& Sound() {
  static const Files files = [] {
    Files f;
    f.idx = "[Main]\r\nLength=3000      \r\n";
    for (int k = 0; k < kMessages; ++k) {
      const std::string data = "From: " + kFrom + "\r\nSubject: " + Subject(k) + "\r\n\r\n" + Body(k);
      f.dat += '\x05' + Id(k) + '\x06' + data;
      f.idx += "[Msg" + std::to_string(k) + "]\r\nSubject=" + Subject(k) +
               "\r\nFlag=U\r\nUIDL=u" + std::to_string(k) + "\r\nMsgID=" + Id(k) +
               "\r\nMsgLen=" + std::to_string(data.size()) + "\r\nFrom=" + kFrom +
               "\r\nDate=03-27-1999 14:05:09\r\n";
    }
    return f;
  }();
  return files;
}

// The index as this reader sees it: the first section of each name, the first of each key.
using Sections = std::map<std::string, std::map<std::string, std::string>>;
// Lines split on CR LF, the last one possibly without it. Keys and values are trimmed of blanks
// and tabs, so "Length=3000      " reads as "3000". Lines before any section, every line of a
// repeated section and a repeated key are ignored.
Sections ParseIndex(const std::string& text) {
  Sections out;
  std::map<std::string, std::string>* current = nullptr;
  bool fresh = false;
  size_t pos = 0;
  auto trim = [](std::string s) {
    const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    if (!line.empty() && line[0] == '[') {
      // A header line without ']' takes the rest of the line as its name, since substr clamps the
      // count that rfind's npos gives.
      const std::string name = line.substr(1, line.rfind(']') - 1);
      fresh = !out.count(name);
      current = &out[name];
    } else if (current && fresh && line.find('=') != std::string::npos) {
      const size_t eq = line.find('=');
      current->emplace(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
  }
  return out;
}

struct Listed {
  int64_t length = -1;
  std::vector<std::string> rows;  // per message: its subject when its record holds the
                                  // right message whole, else "<unreadable>" or "<none>"
  Sections sections;
};
Listed ReadMailbox(const std::string& datPath, const std::string& idxPath,
                   const std::map<std::string, std::string>& bodies) {
  std::string dat, idx;
  ReadWholeFile(datPath, dat);
  ReadWholeFile(idxPath, idx);
  Listed l;
  l.sections = ParseIndex(idx);
  // operator[] yields an empty string when Main or Length is missing, read as -1, so no rows are
  // listed.
  const std::string length = l.sections["Main"]["Length"];
  l.length = length.empty() ? -1 : std::stoll(length);
  // 100000 caps the rows however large a Length the index claims.
  for (int64_t m = 0; m < l.length && m < 100000; ++m) {
    auto s = l.sections.find("Msg" + std::to_string(m));
    if (s == l.sections.end()) {
      l.rows.push_back("<none>");
      continue;
    }
    auto& keys = s->second;
    // The record is found by its marker bytes anywhere in the message file, not by its position.
    const size_t p = dat.find('\x05' + keys["MsgID"] + '\x06');
    const size_t len = keys["MsgLen"].empty() ? 0 : std::stoul(keys["MsgLen"]);
    const std::string subject = keys["Subject"];
    // Empty when the marker is missing or the record would run past the end. With the file cut by
    // 10 bytes, message 2999's p + 18 + MsgLen exceeds the size.
    std::string record = p == std::string::npos || p + 18 + len > dat.size()
                             ? std::string()
                             : dat.substr(p + 18, len);
    const size_t b = record.find("\r\n\r\n");
    auto want = bodies.find(subject);
    // Needs the text after the first blank line to equal the body expected for the section's
    // subject, and the record to hold that Subject line. A record of another message, or a
    // shortened one, reads as "<unreadable>".
    const bool whole = want != bodies.end() && b != std::string::npos &&
                       record.substr(b + 4) == want->second &&
                       record.find("Subject: " + subject + "\r\n") != std::string::npos;
    l.rows.push_back(whole ? subject : "<unreadable>");
  }
  return l;
}

class MailboxSurvivorsTest : public test::MailboxTest {
 protected:
  // Puts back what the ops change (the view handler and the 8 << 20 threshold) and drops deferred
  // saves before the fixture's own teardown.
  void TearDown() override {
    SetViewHandler(nullptr);
    SetBlankInPlaceFrom(int64_t{8} << 20);
    DiscardDeferredSaves();
    MailboxTest::TearDown();
  }
};

TEST_F(MailboxSurvivorsTest, EverySurvivorStaysReachableWhateverTheDamage) {
  // Numbered beyond any Length, and its MsgID names no record.
  const std::string stray = "[Msg99999999]\r\nSubject=stray\r\nMsgID=IdZZZZZZZZZZZZZZ\r\nMsgLen=5\r\n";
  struct Damage {
    const char* name;
    std::function<void(Files&)> apply;
    bool told;        // the damage is told, once
    bool lastIsCut;   // message 2999's record lost its end
    int64_t rebuiltFrom;  // messages from here on were listed again (Flag "R", no UIDL)
  };
  // Only whether rebuiltFrom is below kMessages is checked. kMessages means no message was listed
  // again.
  const std::vector<Damage> damages = {
      {"Length -1", [](Files& f) { f.idx.replace(f.idx.find("3000      "), 10, "-1"); }, true,
       false, kMessages},
      {"Length 0 over every section",
       [](Files& f) { f.idx.replace(f.idx.find("3000      "), 10, "0"); }, true, false, kMessages},
      {"Length blank and a stray section",
       [&](Files& f) {
         // Leaves "Length=" with an empty value, which ReadMailbox reads as -1.
         f.idx.replace(f.idx.find("3000      "), 10, "");
         f.idx += stray;
       },
       true, false, kMessages},
      {"index cut in half", [](Files& f) { f.idx.resize(f.idx.size() / 2); }, true, false,
       kMessages / 2},
      {"index lost", [](Files& f) { f.idx.clear(); }, true, false, 0},
      {"message file cut short", [](Files& f) { f.dat.resize(f.dat.size() - 10); }, false, true,
       kMessages},
  };
  std::vector<int64_t> everyThird;  // 2, 5, ... 2999: a thousand, the last among them
  for (int64_t m = 2; m < kMessages; m += 3) everyThird.push_back(m);
  ASSERT_EQ(everyThird.size(), 1000u);

  // gone(k) tells whether the op removes original message k. stores marks an op that appends one
  // message, "new", at the end.
  struct Op {
    const char* name;
    std::function<void()> run;
    std::function<bool(int64_t)> gone;  // of the original messages
    bool stores;
  };
  int64_t viewedAt = -1;
  std::string viewedBody;
  const std::vector<Op> ops = {
      {"list", [] { ReadTocList(1, {"Subject", "Flag"}); }, [](int64_t) { return false; }, false},
      {"store", [] { ASSERT_TRUE(SaveMsg(1, GetTocLength(1), [] {
           MsgRecord m;
           m.Subject = "new";
           m.From = kFrom;
           m.Header = "Subject: new";
           m.Body = "the new one";
           return m;
         }())); },
       [](int64_t) { return false; }, true},
      {"search",
       [&] {
         // Records where and what the search showed. The checks expect message 2500, the only body
         // with the needle.
         SetViewHandler([&](const MsgRecord& msg, int64_t i, int64_t) {
           viewedAt = i;
           viewedBody = msg.Body;
         });
         FindInMail("needle", false, -1, 1, nullptr);
       },
       [](int64_t) { return false; }, false},
      {"delete 1", [] { ASSERT_EQ(DeleteMsg(1, 0), DeleteOutcome::Removed); },
       [](int64_t k) { return k == 0; }, false},
      {"delete 1000",
       [&] {
         // Removes 1000 messages in one call, including 2999, which is the cut record under
         // "message file cut short".
         const DeleteResult r = DeleteMsgs(1, everyThird);
         ASSERT_EQ(r.outcome, DeleteOutcome::Removed);
         EXPECT_EQ(r.removed, 1000);
       },
       [](int64_t k) { return k % 3 == 2; }, false},
      {"delete 1000 in place",
       [&] {
         // The threshold is 0 for this call only. It is restored before any assertion, since a
         // failed ASSERT returns from the lambda and would skip the reset.
         SetBlankInPlaceFrom(0);
         const DeleteResult r = DeleteMsgs(1, everyThird);
         SetBlankInPlaceFrom(int64_t{8} << 20);
         ASSERT_EQ(r.outcome, DeleteOutcome::Removed);
         EXPECT_EQ(r.removed, 1000);
       },
       [](int64_t k) { return k % 3 == 2; }, false},
  };

  // The expected body of each subject, "new" included, for ReadMailbox's whole-record check.
  std::map<std::string, std::string> bodies;
  for (int k = 0; k < kMessages; ++k) bodies[Subject(k)] = Body(k);
  bodies["new"] = "the new one";

  // 6 damages times 6 ops gives 36 runs, each starting from a fresh copy of the sound files.
  for (const Damage& d : damages) {
    for (const Op& op : ops) {
      SCOPED_TRACE(testing::Message() << d.name << ", " << op.name);
      Files f = Sound();
      d.apply(f);
      // Removed first, so under "index lost" no index from an earlier run remains.
      RemoveFile(IndexFilePath(1));
      ASSERT_TRUE(WriteFileAtomic(MessageFilePath(1), f.dat));
      if (!f.idx.empty()) {
        ASSERT_TRUE(WriteFileAtomic(IndexFilePath(1), f.idx));
      }
      ForgetMessageFile(1);
      IndexFileReplaced(IndexFilePath(1));
      // Cleared so that only this run's "damaged" texts are counted.
      prompter_.shown.clear();
      viewedAt = -1;

      op.run();

      // Expected rows in order: the survivors, a cut 2999 as "<unreadable>", and "new" last. Under
      // a cut message file, "delete 1" gives 2999 rows with "<unreadable>" at row 2998.
      std::vector<std::string> want;
      for (int64_t k = 0; k < kMessages; ++k)
        if (!op.gone(k)) want.push_back(d.lastIsCut && k == kMessages - 1 ? "<unreadable>" : Subject(static_cast<int>(k)));
      if (op.stores) want.push_back("new");
      const Listed got = ReadMailbox(MessageFilePath(1), IndexFilePath(1), bodies);
      EXPECT_EQ(got.length, static_cast<int64_t>(want.size()));
      ASSERT_EQ(got.rows.size(), want.size());
      // Only the first differing row is reported, so one shifted row does not produce thousands of
      // failures.
      for (size_t m = 0; m < want.size(); ++m) {
        if (got.rows[m] != want[m]) {
          ADD_FAILURE() << "message " << m << ": " << got.rows[m] << ", not " << want[m];
          break;
        }
      }
      // The store agrees, and reads no cut record with another's bytes.
      EXPECT_EQ(GetTocLength(1), static_cast<int64_t>(want.size()));
      // want holds at most one "<unreadable>" row, the cut message 2999.
      if (d.lastIsCut && !op.gone(kMessages - 1)) {
        MsgRecord r;
        const auto at = static_cast<int64_t>(
            std::find(want.begin(), want.end(), "<unreadable>") - want.begin());
        EXPECT_EQ(ReadMsg(1, at, r, false), ReadOutcome::Unreadable);
      }
      if (op.stores) {
        MsgRecord r;
        ASSERT_EQ(ReadMsg(1, static_cast<int64_t>(want.size()) - 1, r, false), ReadOutcome::Read);
        EXPECT_EQ(r.Body, "the new one");
      }
      // The search removes nothing, so the needle message stays at row 2500 under every damage.
      if (std::string(op.name) == "search") {
        EXPECT_EQ(viewedAt, 2500);
        EXPECT_EQ(viewedBody, Body(2500));
      }
      // Listed again from the record: read, and without the server's identifier.
      if (d.rebuiltFrom < kMessages && !op.gone(kMessages - 1)) {
        // op.stores counts as 0 or 1, so this is the last original message's section, just before
        // "new" when one was stored. at throws on a missing section or key, failing the run, so
        // UIDL must be present and empty.
        const auto& last = got.sections.at("Msg" + std::to_string(want.size() - 1 - op.stores));
        EXPECT_EQ(last.at("Flag"), "R");
        EXPECT_EQ(last.at("UIDL"), "");
        EXPECT_EQ(last.at("From"), kFrom);
      }
      if (std::string(d.name).find("stray") != std::string::npos) {
        std::string idx;
        ReadWholeFile(IndexFilePath(1), idx);
        // The stray section must stay in the index byte for byte.
        EXPECT_NE(idx.find(stray), std::string::npos);
      }
      int told = 0;
      for (const std::string& t : prompter_.MsgBoxTexts())
        told += t.find("damaged") != std::string::npos ? 1 : 0;
      // Exactly one "damaged" text when the damage is told, none otherwise. The next check allows
      // no other message box.
      EXPECT_EQ(told, d.told ? 1 : 0);
      EXPECT_EQ(prompter_.MsgBoxTexts().size(), static_cast<size_t>(told));
    }
  }
}

}  // namespace
}  // namespace kesrow
