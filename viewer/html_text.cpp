#include "viewer/html_text.h"

#include "store/text_helpers.h"

namespace kesrow {

std::string HtmlToText(std::string_view html) {
  // One pass: each tag runs from the first "<" to the first ">" after it.
  std::string text;
  text.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    size_t lt = html.find('<', i);
    size_t gt = lt == std::string_view::npos ? lt : html.find('>', lt + 1);
    if (gt == std::string_view::npos) {
      text.append(html.substr(i));
      break;
    }
    text.append(html.substr(i, lt - i));
    i = gt + 1;
  }
  text = ReplaceText(text, "&lt;", "<");
  text = ReplaceText(text, "&gt;", ">");
  text = ReplaceText(text, "&nbsp;", "   ");
  text = ReplaceText(text, "&quot;", "\"");
  text = ReplaceText(text, "&amp;", "&");  // last, so an escaped entity stays an entity
  size_t end = text.size();
  while (end >= 2 && text.compare(end - 2, 2, "\r\n") == 0) end -= 2;
  size_t begin = 0;
  while (begin + 2 <= end && text.compare(begin, 2, "\r\n") == 0) begin += 2;
  return text.substr(begin, end - begin);
}

}  // namespace kesrow
