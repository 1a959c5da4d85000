#include "viewer/html_text.h"

#include "store/text_helpers.h"

namespace kesrow {

std::string HtmlToText(std::string_view html) {
  std::string text = StripTags(html);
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
