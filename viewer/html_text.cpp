/*
 * Chains tag removal, entity decoding and CR LF trimming into HtmlToText.
 */
#include "viewer/html_text.h"

#include "store/text_helpers.h"

namespace kesrow {

std::string HtmlToText(std::string_view html) {
  return std::string(TrimCrLfAtEnds(DecodeEntitiesPassByPass(StripTags(html))));
}

}  // namespace kesrow
