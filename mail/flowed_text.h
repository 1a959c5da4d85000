// Flowed plain text (RFC 3676, delsp=no): how the composer sends its text and how a viewer
// reads it back, so that paragraphs show as typed at any window width and no word is cut.
#pragma once

#include <string>
#include <string_view>

namespace kesrow {

// The width a flowed line is broken to, its trailing blank and a stuffing blank included.
inline constexpr size_t kFlowedLineWidth = 78;
// The Content-Type parameters that say so.
inline constexpr std::string_view kFlowedParameters = "; format=flowed; delsp=no";

// Text with CR LF line breaks (the user's own, which stay hard) as flowed lines: a line
// longer than kFlowedLineWidth is broken after a blank, the blank kept at the end of the
// line before CR LF (a soft break); a word longer than the line stands whole on a line of
// its own. A line that begins with ">" is a quote: its leading run of ">" and blanks is
// written as that many contiguous marks and one blank ("> > x" as ">> x"), on each line it
// is broken into. Another line that begins with a blank or "From ", or a continuation that
// begins with ">", gets one blank in front (stuffing). Blanks before a hard break go, since
// they would make it soft; the signature separator "-- " keeps its blank. Lines are never
// cut inside a word, so a very long word makes a line past 998 bytes: the entity's
// encoding then carries it (MakeTextEntity).
std::string FlowText(std::string_view text);

// Flowed text read back: a line's quote depth is its leading run of ">" marks; stuffing
// removed, each line that ends in a blank (other than the signature separator "-- ")
// joined with the next line of the same depth; with delsp the blank goes too. A quoted
// line shows as "> " a level and its text, as a reply quotes, so a quote typed that way
// reads back as typed. Lines end CR LF (a bare LF is taken as one).
std::string UnflowText(std::string_view text, bool delsp);

// Whether a part's head lines declare flowed text/plain, and with delsp=yes.
struct FlowedForm {
  bool flowed = false;
  bool delsp = false;
};
FlowedForm FlowedFormOf(std::string_view header);

}  // namespace kesrow
