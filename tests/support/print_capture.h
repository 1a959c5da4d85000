// What window tests need to see a print and a saved file: a sink that keeps what SelPrint
// handed over, one that fails as a missing printer does, and the output of the command-line
// readers (pdftotext, unrtf) where they are installed.
#pragma once

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/forms/rich_text_box.h"
#include "platform/core/app_error.h"

namespace kesrow::test {

// What a command prints to; empty when the tool is not installed.
inline std::string ToolOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}
inline bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}
// The blank-separated words: pdftotext drops double blanks, so prints compare by words.
inline std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Keeps what SelPrint handed over: the text, and the format of its first and last character.
class RecordingSink : public forms::PrintSink {
 public:
  void Print(QTextDocument& doc) override {
    ++prints;
    text = doc.toPlainText().toStdString();
    QTextCursor c(&doc);
    c.setPosition(1);
    firstBold = c.charFormat().fontWeight() >= QFont::Bold;
    firstPoints = c.charFormat().fontPointSize();
    c.movePosition(QTextCursor::End);
    lastBold = c.charFormat().fontWeight() >= QFont::Bold;
    lastPoints = c.charFormat().fontPointSize();
  }
  int prints = 0;
  std::string text;
  bool firstBold = false, lastBold = true;
  double firstPoints = 0, lastPoints = 0;
};

class NoPrinterSink : public forms::PrintSink {
 public:
  void Print(QTextDocument&) override { throw AppError(482, "Printer error"); }
};

}  // namespace kesrow::test
