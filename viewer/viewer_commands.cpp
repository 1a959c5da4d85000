#include "viewer/viewer_commands.h"

#include "platform/core/file_io.h"
#include "store/app_error.h"
#include "store/text_helpers.h"
#include "store/value_text.h"
#include "viewer/reply_forward.h"

namespace kesrow {
namespace {

std::string Banner(std::string_view opening, std::string_view subject, std::string_view from,
                   const LocalTime& now) {
  std::string b(opening);
  b += LocaleDateTimeText(now);
  b += "\r\nSubject: ";
  b += subject;
  b += "\r\nFrom: ";
  b += from;
  b += "\r\n\r\n";
  return b;
}

std::optional<int64_t> MessageNumber(std::string_view text) {
  if (!IsNumber(text)) return std::nullopt;
  return WholeNumberFromText(text);
}

}  // namespace

std::string SaveBanner(std::string_view subject, std::string_view from, const LocalTime& now) {
  return Banner("Saved from Kesrow Mail at ", subject, from, now);
}

std::string PrintBanner(std::string_view subject, std::string_view from, const LocalTime& now) {
  return Banner("Printed from Kesrow Mail  at ", subject, from, now);
}

bool IsRtfFileName(std::string_view path) { return path.ends_with("rtf"); }

std::string PlainSaveContent(std::string_view banner, std::string_view text) {
  return std::string(banner) + WordWrap(std::string(text));
}

void SetUpSaveDialog(FileDialogRequest& dialog) {
  dialog.save = true;
  dialog.filter = kSaveMessageFilter;
  dialog.filterIndex = 3;
  dialog.title = kSaveMessageTitle;
  dialog.fileName.clear();
  dialog.confirmOverwrite = true;
}

void WriteSavedMessage(const std::string& path, std::string_view content) {
  std::string data(content);
  data += "\r\n";
  int e = 0;
  if (!WriteFileAtomic(path, data, &e)) throw ErrorFromErrno(e);
}

std::optional<int64_t> PrevMessageNumber(std::string_view msgNumb) {
  std::optional<int64_t> n = MessageNumber(msgNumb);
  if (!n || *n <= 0) return std::nullopt;
  return *n - 1;
}

std::optional<int64_t> NextMessageNumber(std::string_view msgNumb, int64_t tocLength) {
  std::optional<int64_t> n = MessageNumber(msgNumb);
  if (!n || *n < 0 || *n + 1 >= tocLength) return std::nullopt;
  return *n + 1;
}

std::string AddSenderPrompt(std::string_view address) {
  return "Nickname for address book entry with the email address " + std::string(address) + "?";
}

std::string AddSenderAddress(std::string_view replyTo, std::string_view from) {
  if (std::optional<std::string> a = ReplyAddress(replyTo, from)) return *a;
  return std::string(from.substr(0, from.empty() ? 0 : from.size() - 1));
}

}  // namespace kesrow
