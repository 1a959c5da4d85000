/*
 * Tests MimeParameter, which writes one attribute=value item, and ReadMimeParameter, which finds a
 * named parameter in header text and returns its decoded value or nothing. The last test writes
 * with one and reads with the other.
 */
#include "mail/mime_parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/text_charset.h"

namespace kesrow {
namespace {

// Printable ASCII without quotes, backslashes or controls is written quoted. Anything else uses
// the extended form, labelled utf-8 for valid UTF-8, windows-1252 for other 8-bit bytes and
// us-ascii otherwise, with separators such as ; and = percent-escaped.
TEST(MimeParameter, Table) {
  const struct {
    std::string attribute, value, expected;
  } cases[] = {
      {"name", "report 2024.pdf", "name=\"report 2024.pdf\""},
      {"filename", "", "filename=\"\""},
      {"filename", "Gr\xC3\xB6\xC3\x9F" "e.txt", "filename*=utf-8''Gr%C3%B6%C3%9Fe.txt"},
      {"name", "say \"hi\"\\.txt", "name*=us-ascii''say%20%22hi%22%5C.txt"},
      {"name", "caf\xE9;x=1", "name*=windows-1252''caf%E9%3Bx%3D1"},
      {"name", "a\r\nb", "name*=us-ascii''a%0D%0Ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(MimeParameter(c.attribute, c.value), c.expected) << c.value;
}

// Names match in any letter case but only as a whole name, so name never matches filename, nor a
// name inside another quoted value. Blanks around = are skipped, a backslash escapes inside
// quotes, and an unclosed quote runs to the end.
TEST(ReadMimeParameter, Table) {
  const std::string part =
      "Content-Type: application/octet-stream; name=\"n.bin\"\r\n"
      "Content-Disposition: attachment;\r\n"
      "\tfilename=\"f.bin\"\r\n";
  // In the extended form an empty charset reads like iso-8859-1, an unknown one keeps the raw
  // bytes, and broken escapes stay literal. Sections join in index order and stop at a gap. They
  // lose to a plain value when section 0 is missing.
  const struct {
    std::string header, attribute;
    std::optional<std::string> expected;
  } cases[] = {
      {part, "name", "n.bin"},
      {part, "filename", "f.bin"},
      {part, "size", std::nullopt},
      {"Content-Disposition: attachment; filename=\"a.txt\"", "name", std::nullopt},
      {"Content-Type: text/plain; NAME=token.txt ; x=1", "name", "token.txt"},
      {"Content-Type: text/plain; x=\"a;name=b\"", "name", std::nullopt},
      {"Content-Type: text/plain; name=\"a\\\"b;c\"", "name", "a\"b;c"},
      {"attachment; filename = \"spaced.txt\"", "filename", "spaced.txt"},
      {"X: y; name=\"unterminated", "name", "unterminated"},
      // RFC 2231: charset, language, percent escapes; the extended form beats the plain one.
      {"Content-Type: a/b; name*=utf-8''%C3%A9.txt", "name", "\xC3\xA9.txt"},
      {"Content-Type: a/b; name=\"fallback\"; name*=iso-8859-1'en'%E9", "name", "\xC3\xA9"},
      {"Content-Type: a/b; name*=''%E9", "name", "\xC3\xA9"},
      {"Content-Type: a/b; name*=x-none''%C1", "name", "\xC1"},
      {"Content-Type: a/b; name*=koi8-r''%C1", "name", "\xD0\xB0"},
      {"Content-Type: a/b; name*=utf-8''a%zz%4", "name", "a%zz%4"},
      {"Content-Type: a/b; name*=no-quotes%41", "name", "no-quotesA"},
      // Continuations join before the charset applies, so a character may span sections.
      {"Content-Disposition: attachment; filename*0*=utf-8''%C3; filename*1*=%A9;\r\n"
       " filename*2=\".txt\"",
       "filename", "\xC3\xA9.txt"},
      {"Content-Disposition: attachment;\r\n filename*1=\"name.txt\";\r\n filename*0=\"long\"",
       "filename", "longname.txt"},
      {"X: y; name*0=\"a\"; name*2=\"c\"", "name", "a"},
      {"X: y; name*1=\"b\"; name=\"plain\"", "name", "plain"},
      {"X: y; name*x=\"b\"", "name", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadMimeParameter(c.header, c.attribute), c.expected) << c.header;
}

// A value that is not valid UTF-8 comes back converted to UTF-8, so its expected text is given
// outright.
TEST(MimeParameter, ReadsBackWhatItWrites) {
  for (std::string value : {"plain.txt", "Gr\xC3\xB6\xC3\x9F" "e \"x\".txt", "caf\xE9.doc", "%41'*"}) {
    std::string header = "Content-Disposition: attachment; " + MimeParameter("filename", value);
    std::string expected = IsValidUtf8(value) ? value : "caf\xC3\xA9.doc";
    EXPECT_EQ(ReadMimeParameter(header, "filename"), expected) << header;
  }
}
}  // namespace
}  // namespace kesrow
