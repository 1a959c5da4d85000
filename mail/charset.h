// The charsets of MIME text: the one a text to send is labelled with, and the ones read
// into UTF-8 from encoded-words and MIME parameters.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/text_charset.h"

namespace kesrow {

enum class TextCharset { UsAscii, Utf8, Windows1252 };
// us-ascii: only bytes 1..127 and no line longer than 998 bytes (CR LF not counted);
// else utf-8 when the bytes are valid UTF-8, else windows-1252.
TextCharset ChooseCharset(std::string_view text);
std::string_view CharsetName(TextCharset);  // "us-ascii", "utf-8", "windows-1252"

// A text entity's head lines and content: us-ascii text keeps its bytes
// ("Content-Type: text/plain;charset=us-ascii"); other text gets charset=utf-8 or
// windows-1252 and quoted-printable. `subtype` is "plain" unless the caller says;
// `parameters` (each with its "; " in front) follow the charset.
struct TextEntity {
  std::string headLines;  // each ends CR LF
  std::string content;
};
TextEntity MakeTextEntity(std::string_view text, std::string_view subtype = "plain",
                          std::string_view parameters = {});

// The readable charset (platform/core/text_charset.h) a label names, in any letter case, a
// language suffix ("utf-8*en") aside: utf-8 (utf8); the labels of
// US-ASCII (us-ascii, ascii, ansi_x3.4-1968 ...); iso-8859-15; and every label the
// Encoding Standard gives windows-1252 but the ASCII ones (iso-8859-1, latin1, l1, cp819,
// iso_8859-1:1987 ...): mail labelled ISO-8859-1 means windows-1252, as readers take it.
// None for any other name.
ReadableCharset ReadableCharsetNamed(std::string_view name);
// Whether `name` (a language suffix aside) names a charset read into UTF-8: the five
// readable ones, or any charset or alias the system's iconv knows (windows-125x, ISO-8859-x,
// KOI8-R, Shift_JIS, ISO-2022-JP, GB2312, Big5, EUC-KR, "utf8", "latin1" ...), and the
// mail aliases "x-sjis", "x-euc-jp" and the like. Names holding anything but letters,
// digits and "-_.:+()" are no charset, so a label never steers the conversion itself.
bool IsKnownCharset(std::string_view name);
// Appends bytes of the charset `name` as UTF-8; false, nothing appended, when IsKnownCharset
// is false. A byte sequence the charset does not define gives U+FFFD and the reading goes
// on after its first byte, so no text after it is lost. UTF-16 without a byte order mark
// is read big-endian, as MIME has it (RFC 2781 4.3).
bool AppendCharsetAsUtf8(std::string& out, std::string_view bytes, std::string_view name);
// The same, saying how well the label describes the bytes: Unknown (nothing appended),
// Fits, or Misfits (8-bit bytes under an ASCII label, invalid UTF-8, bytes the charset does
// not define; what was appended then is the reading above).
enum class LabelFit { Unknown, Fits, Misfits };
LabelFit AppendLabelledAsUtf8(std::string& out, std::string_view bytes, std::string_view name);
// The text of a part labelled `charset` as UTF-8: read in that charset when it is known;
// when it is missing or unknown, valid UTF-8 stays and anything else is windows-1252.
std::string TextAsUtf8(std::string_view bytes, std::string_view charset);

}  // namespace kesrow
