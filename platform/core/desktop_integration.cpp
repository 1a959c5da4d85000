/*
 * Reads and writes the freedesktop files that make the program start at login and handle mailto
 * links: an autostart desktop entry, the mailto default in mimeapps.list, and the program's own
 * desktop file. A small key-file editor splits text into lines, finds a key within a named group
 * and rewrites only that line, keeping the rest. Missing values come back as the text "False", and
 * ReadSystemEntries compares what is stored with the commands built for the given program path.
 */
#include "platform/core/desktop_integration.h"

#include <cerrno>

#include <stdlib.h>

#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/profile.h"

namespace kesrow {
namespace {

std::string AutoStartPath() { return XdgConfigHome() + "/autostart/" + kDesktopId; }
std::string MimeAppsPath() { return XdgConfigHome() + "/mimeapps.list"; }
// WindowsFolder() is the desktop's data home ($XDG_DATA_HOME, else ~/.local/share).
std::string DesktopFilePath() { return WindowsFolder() + "/applications/" + kDesktopId; }

// Splits on LF and drops a CR before it; a final newline adds no empty line, so "a\n\nb\n" gives
// "a", "", "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

bool IsGroupLine(const std::string& line) {
  std::string_view t = TrimBlanksAndTabs(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// The key of a "key=value" line, or "" for comments and other lines.
std::string KeyOf(const std::string& line) {
  std::string_view t = TrimBlanksAndTabs(line);
  // A line starting with '#' is a comment and has no key.
  if (t.empty() || t[0] == '#') return {};
  size_t eq = t.find('=');
  if (eq == std::string::npos) return {};
  return std::string(TrimBlanksAndTabs(t.substr(0, eq)));
}

// Key-file values escape \s \n \t \r and \\ (freedesktop).
std::string EscapeValue(const std::string& v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// An unknown escape keeps its backslash, and a backslash at the very end stays as it is.
std::string UnescapeValue(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      switch (n) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += n;
      }
    } else {
      out += v[i];
    }
  }
  return out;
}

// A missing or unreadable file reads as empty text.
std::string ReadText(const std::string& path) {
  std::string s;
  if (!ReadWholeFile(path, s)) return {};
  return s;
}

// For a file rewritten with one value changed: a missing file is empty, but one that is
// there and cannot be read must not be replaced by a file holding only our line.
bool ReadTextToEdit(const std::string& path, std::string& out) {
  int err = 0;
  out.clear();
  if (ReadWholeFile(path, out, &err)) return true;
  return err == ENOENT;
}

bool WriteText(const std::string& path, const std::string& text) {
  // The folder is made first, since the autostart and applications folders need not exist yet.
  if (!MakeDirectories(DirName(path))) return false;
  return WriteFileAtomic(path, text);
}

std::string DesktopEntry(const std::string& exec, bool forMailto) {
  std::string s = "[Desktop Entry]\nType=Application\nName=Kesrow Mail\nComment=E-mail client\n";
  s += "Exec=" + EscapeValue(exec) + "\n";
  // Only the entry registered for mailto declares the scheme handler; the autostart entry carries
  // the autostart flag instead.
  if (forMailto) s += "MimeType=x-scheme-handler/mailto;\nCategories=Network;Email;\nTerminal=false\n";
  else s += "X-GNOME-Autostart-enabled=true\nTerminal=false\n";
  return s;
}

}  // namespace

// Wraps the argument in double quotes, puts a backslash before " ` $ and \, and doubles % since %
// begins a field code in Exec lines: a%b becomes "a%%b".
std::string QuoteExecArgument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string AutoStartCommand(const std::string& program, bool minimized) {
  // -m is the option added for a minimized start; ReadSystemEntries matches stored commands
  // against these exact texts.
  return QuoteExecArgument(program) + (minimized ? " -m" : "");
}

// %u is the field code the desktop replaces with the mailto URL.
std::string MailtoCommand(const std::string& program) { return QuoteExecArgument(program) + " %u"; }

std::string ReadKeyFileValue(const std::string& text, const std::string& group, const std::string& key) {
  bool inGroup = false;
  for (const std::string& line : SplitLines(text)) {
    if (IsGroupLine(line)) {
      // A header matches only when it reads exactly [group] after trimming; any other header ends
      // the group.
      inGroup = TrimBlanksAndTabs(line) == "[" + group + "]";
      continue;
    }
    if (inGroup && KeyOf(line) == key) {
      std::string_view t = TrimBlanksAndTabs(line);
      return UnescapeValue(std::string(TrimBlanksAndTabs(t.substr(t.find('=') + 1))));
    }
  }
  // The first matching key wins; a missing file, group or key gives "False", which callers test
  // for.
  return "False";
}

std::string SetKeyFileValue(const std::string& text, const std::string& group, const std::string& key,
                            const std::string& value, bool remove) {
  std::vector<std::string> lines = SplitLines(text);
  std::string entry = key + "=" + EscapeValue(value);
  bool inGroup = false, groupSeen = false, done = false;
  size_t insertAt = lines.size();
  // Only the first group with this header is searched; the loop stops at the next header after it.
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    if (IsGroupLine(lines[i])) {
      if (inGroup) {
        insertAt = i;  // end of our group
        break;
      }
      inGroup = TrimBlanksAndTabs(lines[i]) == "[" + group + "]";
      if (inGroup) groupSeen = true;
      continue;
    }
    if (inGroup && KeyOf(lines[i]) == key) {
      // Removing a key that is absent leaves the lines as they were.
      if (remove) lines.erase(lines.begin() + static_cast<long>(i));
      else lines[i] = entry;
      done = true;
    }
  }
  if (!done && !remove) {
    if (!groupSeen) {
      // A new group is set off from earlier content by one blank line.
      if (!lines.empty() && !TrimBlanksAndTabs(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + group + "]");
      lines.push_back(entry);
    } else {
      // Keep the new key before any blank lines that close the group.
      while (insertAt > 0 && TrimBlanksAndTabs(lines[insertAt - 1]).empty()) --insertAt;
      // Example: for "[A]\nx=1\n\n[B]" and key y, insertAt starts at the [B] line, moves back over
      // the blank line, and y=2 lands right after x=1.
      lines.insert(lines.begin() + static_cast<long>(insertAt), entry);
    }
  }
  std::string out;
  // Each line gets an LF, so CRLF input is written back with LF endings and a final newline.
  for (auto& l : lines) out += l + "\n";
  return out;
}

std::string ReadAutoStart() {
  std::string text = ReadText(AutoStartPath());
  if (text.empty()) return "False";
  // Hidden=true switches the entry off, so it counts as no autostart.
  if (ReadKeyFileValue(text, "Desktop Entry", "Hidden") == "true") return "False";
  return ReadKeyFileValue(text, "Desktop Entry", "Exec");
}

bool WriteAutoStart(const std::string& execText) {
  // An empty command turns autostart off by deleting the entry; a missing entry already counts as
  // success.
  if (execText.empty()) return !FileExists(AutoStartPath()) || RemoveFile(AutoStartPath());
  return WriteText(AutoStartPath(), DesktopEntry(execText, false));
}

std::string ReadMailtoHandlers() {
  std::string v = ReadKeyFileValue(ReadText(MimeAppsPath()), "Default Applications",
                                   "x-scheme-handler/mailto");
  return TrimBlanksAndTabs(v).empty() ? "False" : v;
}

std::string FirstDesktopId(const std::string& handlers) {
  if (handlers == "False") return handlers;
  // A list of ids: the first one is the default.
  std::string v = handlers.substr(0, handlers.find(';'));
  // Example: "a.desktop;b.desktop;" gives "a.desktop".
  v = std::string(TrimBlanksAndTabs(v));
  return v.empty() ? "False" : v;
}

std::string ReadMailtoHandler() { return FirstDesktopId(ReadMailtoHandlers()); }

bool WriteMailtoHandler(const std::string& desktopIds) {
  std::string text;
  if (!ReadTextToEdit(MimeAppsPath(), text)) return false;
  std::string next = SetKeyFileValue(text, "Default Applications", "x-scheme-handler/mailto",
                                     desktopIds, desktopIds.empty());
  return WriteText(MimeAppsPath(), next);
}

bool InstallDesktopFile(const std::string& program) {
  return WriteText(DesktopFilePath(), DesktopEntry(MailtoCommand(program), true));
}

bool IsDefaultMailClient(const std::string& program) {
  if (ReadMailtoHandler() != kDesktopId) return false;
  // Both the mailto default and the Exec line of the program's desktop file must match, so a
  // desktop file written for another path does not count as the default.
  return ReadKeyFileValue(ReadText(DesktopFilePath()), "Desktop Entry", "Exec") == MailtoCommand(program);
}

SystemEntries ReadSystemEntries(const std::string& program) {
  SystemEntries e;
  std::string run = ReadAutoStart();
  // The minimized command is tested first; any other stored command leaves autoStart as the struct
  // starts it.
  if (run == AutoStartCommand(program, true))
    e.autoStart = AutoStartMode::Minimized;
  else if (run == AutoStartCommand(program, false))
    e.autoStart = AutoStartMode::Maximized;
  e.defaultMailClient = IsDefaultMailClient(program);
  return e;
}

}  // namespace kesrow
