// Kills a child process at random points while it stores, deletes (one message or several
// at once, rewriting the message file or blanking records in place) and locks, and checks
// after every kill that no mail was lost or mixed up.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "mail/message_record.h"
#include "tests/store/mailbox_fixture.h"

namespace kesrow {
namespace {

// Message k: its subject names it, its body is its own (with bytes that look like
// separators, section lines and lock marks) and its size crosses page boundaries.
std::string HeaderFor(int64_t k) { return "From: crash@example.org\r\nSubject: m" + std::to_string(k); }
std::string BodyFor(int64_t k) {
  std::string b = "body of " + std::to_string(k) + "\r\n[Msg3]\r\n\x05" "ABCDEFGHIJKLMNOP\x06 \x11\r\n";
  size_t len = 100 + static_cast<size_t>((k * 7919) % 9000);
  while (b.size() < len) b += static_cast<char>('a' + (b.size() * 31 + static_cast<size_t>(k)) % 26);
  return b;
}
std::string ContentFor(int64_t k) { return HeaderFor(k) + "\r\n\r\n" + BodyFor(k); }

// The index as an independent reader sees it: sections in file order.
std::map<std::string, std::map<std::string, std::string>> ParseIndex(const std::string& text,
                                                                    int* duplicates) {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::string section;
  size_t pos = 0;
  *duplicates = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
    pos = lf == std::string::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      for (char& c : section) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (out.count(section)) ++*duplicates;
      out[section];
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || section.empty()) continue;
    std::string v = line.substr(eq + 1);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    out[section].emplace(line.substr(0, eq), v);
  }
  return out;
}

[[noreturn]] void RunChild(int reportFd, int64_t firstToken, unsigned seed) {
  std::mt19937 rng(seed);
  // Each run draws identifiers of its own, as every session of the program does: a store
  // into an unread sound mailbox checks a fresh one against the ids its index lists, not
  // against the marker of a record a killed run left unlisted.
  static SequenceRandom ownIds(seed);
  SetRandom(&ownIds);
  MailboxPassword = "pw";
  // Half the children remove records in place, as from a big message file.
  if (seed % 2) SetBlankInPlaceFrom(0);
  auto report = [&](char what, int64_t k) {
    std::string line = what + std::to_string(k) + "\n";
    if (write(reportFd, line.data(), line.size()) < 0) _exit(4);
  };
  int64_t k = firstToken;
  report('R', 0);  // started: the parent's random pause counts from here
  for (;;) {
    int64_t length = GetTocLength(1);
    unsigned r = rng() % 10;
    if (length > 40) r = 6 + r % 4;
    if (r < 6 || length < 3) {
      MsgRecord m;
      m.Header = HeaderFor(k);
      m.Subject = "m" + std::to_string(k);
      m.Body = BodyFor(k);
      if (SaveMsg(1, length, m)) report('S', k);
      ++k;
    } else if (r < 9) {
      // One message, or several at once.
      const unsigned many = r < 7 ? 1 : 2 + rng() % 4;
      std::vector<int64_t> victims, tokens;
      for (unsigned v = 0; v < many; ++v) {
        int64_t victim = static_cast<int64_t>(rng() % static_cast<unsigned>(length));
        if (std::find(victims.begin(), victims.end(), victim) != victims.end()) continue;
        std::string subject = ReadToc("Msg" + std::to_string(victim), "Subject", 1);
        victims.push_back(victim);
        tokens.push_back(std::stoll(subject.substr(1)));
        report('D', tokens.back());
      }
      bool removed = victims.size() == 1
                         ? DeleteMsg(1, victims[0]) == DeleteOutcome::Removed
                         : DeleteMsgs(1, victims).outcome == DeleteOutcome::Removed;
      if (removed)
        for (int64_t token : tokens) report('d', token);
    } else if (MailboxIsLocked(1)) {
      ChangeMailboxLock(1, "pw", "", "");
    } else {
      ChangeMailboxLock(1, "", "pw", "pw");
    }
  }
}

class MailboxCrashTest : public test::MailboxTest {
 protected:
  // Every check of one state of the files; returns the tokens the index lists.
  std::set<int64_t> Check(const std::set<int64_t>& mustHave, int trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    std::set<int64_t> listed;
    std::string dat = Dat(), idx = Idx();
    if (!mustHave.empty()) {
      EXPECT_FALSE(dat.empty());
      EXPECT_FALSE(idx.empty());
    }
    size_t start = RecordsStartOf(dat);
    EXPECT_NE(start, std::string::npos) << "lock without its end";
    if (start == std::string::npos) return listed;
    if (start > 0) {
      EXPECT_TRUE(LockMatches(*LockTextOf(dat), "pw"));
    }
    int duplicates = 0;
    auto sections = ParseIndex(idx, &duplicates);
    EXPECT_EQ(duplicates, 0);
    const std::string& lengthText = sections["main"]["Length"];
    int64_t length = lengthText.empty() ? 0 : std::stoll(lengthText);
    for (int64_t m = 0; m < length; ++m) {
      auto it = sections.find("msg" + std::to_string(m));
      if (it == sections.end()) {
        ADD_FAILURE() << "no section " << m;
        continue;
      }
      auto& keys = it->second;
      const std::string& id = keys["MsgID"];
      size_t p = dat.find("\x05" + id + "\x06", start);
      if (id.size() != 16 || p == std::string::npos) {
        ADD_FAILURE() << "section " << m << " points at no record";
        continue;
      }
      int64_t token = std::stoll(keys["Subject"].substr(1));
      size_t msgLen = std::stoul(keys["MsgLen"]);
      EXPECT_EQ(dat.substr(p + 18, msgLen), ContentFor(token)) << "foreign record at " << m;
      size_t end = p + 18 + msgLen;
      while (end < dat.size() && (dat[end] == '\r' || dat[end] == '\n')) ++end;
      EXPECT_TRUE(end >= dat.size() || dat[end] == '\x05') << "record " << m << " overruns";
      EXPECT_TRUE(listed.insert(token).second) << "listed twice: " << token;
    }
    for (int64_t k : mustHave) EXPECT_TRUE(listed.count(k)) << "lost message " << k;
    return listed;
  }
};

TEST_F(MailboxCrashTest, KilledAtRandomPointsWhileStoringDeletingAndLocking) {
  SetLockHashIterations(10);
  std::mt19937 rng(20240601);
  // Must survive: reported stored, or listed after the last kill; not since handed to a
  // delete (what a killed delete did is taken as the files say).
  std::set<int64_t> stored;
  constexpr int kTrials = 300;
  int killedMidway = 0;
  // On a loaded machine a short pause may end every child before its first step; the
  // pause grows while trials make no progress, so every run exercises real work.
  long maxPauseUs = 15000;
  int trialsRun = 0;
  int storesReported = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int trial = 0; trial < kTrials && !HasFailure(); ++trial) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunChild(fds[1], int64_t{trial} * 100000, static_cast<unsigned>(rng()));
    }
    close(fds[1]);
    char started = 0;
    ASSERT_EQ(read(fds[0], &started, 1), 1);
    std::string reports(1, started);
    ASSERT_EQ(started, 'R');
    // Every other trial waits for the child's first finished step before its pause, so
    // the files move on however slow the disk is; the others may kill before any step.
    if (trial % 2 == 1) {
      const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (reports.find_first_of("Sd") == std::string::npos &&
             std::chrono::steady_clock::now() < waitUntil) {
        pollfd pfd{fds[0], POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got <= 0) break;
        reports.append(buf, static_cast<size_t>(got));
      }
    }
    timespec pause{0, static_cast<long>(rng() % static_cast<unsigned long>(maxPauseUs)) * 1000};
    nanosleep(&pause, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killedMidway;
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) reports.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    for (size_t pos = 0; pos < reports.size();) {
      size_t lf = reports.find('\n', pos);
      if (lf == std::string::npos) break;
      int64_t k = std::stoll(reports.substr(pos + 1, lf - pos - 1));
      if (reports[pos] == 'S') {
        stored.insert(k);
        ++storesReported;
      }
      if (reports[pos] == 'D') stored.erase(k);
      pos = lf + 1;
    }
    bool progressed = reports.find_first_of("Sd") != std::string::npos;
    if (!progressed && maxPauseUs < 500000) maxPauseUs *= 2;
    if (progressed && maxPauseUs > 15000) maxPauseUs /= 2;
    ++trialsRun;
    // Bounded in time as well as in count, whatever the load of the machine.
    if (trialsRun >= 30 && std::chrono::steady_clock::now() > deadline) break;
    stored = Check(stored, trial);
  }
  EXPECT_EQ(killedMidway, trialsRun);
  // The mailbox may be empty at the end; what matters is that stores happened.
  EXPECT_GT(storesReported, 0);
}

}  // namespace
}  // namespace kesrow
