// HTML reduced to the text a reader sees: tags removed, a few entities decoded.
#pragma once

#include <string>
#include <string_view>

namespace kesrow {

// Removes every "<...>" (a "<" without a later ">" stays), decodes &lt; &gt; &nbsp; (three
// blanks) &quot; and, last, &amp; in any letter case, so "&amp;nbsp;" shows as "&nbsp;";
// then drops CR LF pairs at the end and at the start. Nothing else changes.
std::string HtmlToText(std::string_view html);

}  // namespace kesrow
