/*
 * Tests the MIME helpers behind the message view. BoundaryOf and ContentTypeValue read a header.
 * WalkMultipart cuts a multipart body into MimePart spans, each with a list entry. SplitPartFile,
 * AttachmentName and SafeLeafName turn a saved part into header, content and a file name. The walk
 * returns offsets into the body it was given, so Text must be called with that same string.
 */
#include "mail/mime.h"

#include <gtest/gtest.h>

namespace kesrow {
namespace {

// begin and end are byte offsets into body, with end exclusive.
std::string Text(std::string_view body, const MimePart& p) {
  return std::string(body.substr(p.begin, p.end - p.begin));
}

// Only the boundary parameter of the Content-Type field counts. An unquoted value stops at a
// blank. A name that only ends in boundary, or sits inside another quoted value, is skipped. A
// closing quote wrapped onto the next line still ends the value. When both the extended and the
// plain form are present here, the plain value is returned.
TEST(Mime, BoundaryIsAParameterOfTheContentTypeField) {
  struct Case { std::string header, boundary; } cases[] = {
      {"Subject: s\r\nContent-Type: multipart/alternative;\r\n boundary=\"abc\"\r\nX: y", "abc"},
      {"Content-Type: multipart/alternative;\r\n\tboundary=\"tab folded\"", "tab folded"},
      {"Content-Type: multipart/mixed; BOUNDARY=abc; charset=x", "abc"},
      {"Content-Type: multipart/mixed; Boundary=abc def", "abc"},
      // The composer's wrapped line: the closing quote stands alone on the next line.
      {"Content-Type: multipart/alternative;boundary=\"=====806638704==_0\r\n\"\r\nTo: x",
       "=====806638704==_0"},
      {"Content-Type: multipart/mixed; xboundary=no; boundary=yes", "yes"},
      {"Content-Type: multipart/mixed; name=\"a;boundary=x\"; boundary=y", "y"},
      {"Content-Type: multipart/mixed; boundary = \"spaced\"", "spaced"},
      {"Content-Type: multipart/mixed; boundary=\"\"", ""},
      // The RFC 2231 form, quoted as some senders write it, and percent-encoded.
      {"Content-Type: multipart/signed;\r\n\tboundary*=\"ansi-x3.4-1968''EeQf\"", "EeQf"},
      {"Content-Type: multipart/mixed; boundary*=us-ascii'en'a%3Db", "a=b"},
      {"Content-Type: multipart/mixed; boundary*=''x; boundary=plain", "plain"},
      {"Content-Type: multipart/mixed", ""},
      {"Content-Type: multipart/mixed\r\nX-Note: boundary=elsewhere", ""},
      {"X-Note: boundary=nothing", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(BoundaryOf(c.header), c.boundary) << c.header;
}

// Unlike the Subject rule in ParseHeaders, the first Content-Type wins. A fold of TAB, CR LF and a
// blank joins as one blank. IsMultipartType looks only at the type at the start, in any letter
// case.
TEST(Mime, ContentTypeValueAndMultipartTest) {
  EXPECT_EQ(ContentTypeValue("To: a\r\nContent-Type: text/html; charset=x\r\nB: c"),
            "text/html; charset=x");
  // Any blanks after the colon, folds joined; a name that only ends in Content-Type is
  // another field; of two, the first.
  EXPECT_EQ(ContentTypeValue("Content-Type:text/html"), "text/html");
  EXPECT_EQ(ContentTypeValue("Content-Type:\t\r\n text/html;\r\n charset=x"), "text/html; charset=x");
  EXPECT_EQ(ContentTypeValue("X-Original-Content-Type: text/plain\r\nContent-Type: text/html"),
            "text/html");
  EXPECT_EQ(ContentTypeValue("Content-Type: text/html\r\nContent-Type: text/plain"), "text/html");
  EXPECT_EQ(ContentTypeValue("Content-Type : text/html"), "");
  EXPECT_TRUE(IsMultipartType("multipart/mixed; boundary=x"));
  EXPECT_TRUE(IsMultipartType("Multipart/Related;"));
  EXPECT_TRUE(IsMultipartType("MULTIPART/report"));
  EXPECT_FALSE(IsMultipartType("text/plain; x=multipart/mixed"));
  EXPECT_FALSE(IsMultipartType(""));
}

// The preamble and the epilogue are dropped. Each span starts after the delimiter line's CR LF and
// stops before the CR LF that precedes the next delimiter. A part with no Content-Type gets a
// 1-based "MIME Part N" entry; here N is 3.
TEST(Mime, FlatWalkCutsEachPartBetweenItsDelimiters) {
  std::string body =
      "preamble\r\n--b\r\nContent-Type: text/plain\r\n\r\none\r\n"
      "--b\r\nContent-Type: text/html\r\n\r\n<b>two</b>\r\n"
      "--b\r\nX-No-Type: 1\r\n\r\nthree\r\n--b--\r\nepilogue";
  auto parts = WalkMultipart(body, "b");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(Text(body, parts[0]), "Content-Type: text/plain\r\n\r\none");
  EXPECT_EQ(Text(body, parts[1]), "Content-Type: text/html\r\n\r\n<b>two</b>");
  EXPECT_EQ(parts[0].header, "Content-Type: text/plain\r\n");
  EXPECT_EQ(parts[0].entry, "text/plain");
  EXPECT_EQ(parts[1].entry, "text/html");
  EXPECT_EQ(parts[2].entry, "MIME Part 3");
}

TEST(Mime, DelimiterLineRestBeginsThePartText) {
  // Blanks after the delimiter are skipped but the line break after them is not, so the span
  // starts with CR LF and its Content-Type is still read.
  std::string body = "--b  \r\nContent-Type: x/y\r\n\r\nc\r\n--b--\r\n";
  auto parts = WalkMultipart(body, "b");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(Text(body, parts[0]), "\r\nContent-Type: x/y\r\n\r\nc");
  EXPECT_EQ(parts[0].entry, "x/y");
}

// A nested multipart part is not listed itself. Its inner parts take its place, and the outer part
// after it becomes index 2.
TEST(Mime, OneNestedLevelContinuesTheNumbering) {
  std::string body =
      "--outer\r\nContent-Type: multipart/alternative; boundary=\"in\"\r\n\r\n"
      "--in\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
      "--in\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--in--\r\n\r\n"
      "--outer\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n--outer--\r\n";
  auto parts = WalkMultipart(body, "outer");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(Text(body, parts[0]), "Content-Type: text/plain\r\n\r\nplain");
  EXPECT_EQ(Text(body, parts[1]), "Content-Type: text/html\r\n\r\n<p>html</p>");
  EXPECT_EQ(parts[2].entry, "application/octet-stream; name=\"a.bin\"");
  EXPECT_EQ(Text(body, parts[2]).substr(0, 13), "Content-Type:");
}

TEST(Mime, EveryMultipartTypeInAnyLetterCaseIsWalked) {
  for (std::string type : {"Multipart/Alternative", "multipart/related", "MULTIPART/SIGNED"}) {
    std::string body = "--o\r\nContent-Type: " + type + "; boundary=i\r\n\r\n"
                       "--i\r\nContent-Type: text/html\r\n\r\nh\r\n"
                       "--i\r\nContent-Type: image/png\r\n\r\np\r\n--i--\r\n--o--\r\n";
    auto parts = WalkMultipart(body, "o");
    ASSERT_EQ(parts.size(), 2u) << type;
    EXPECT_EQ(parts[0].entry, "text/html");
    EXPECT_EQ(parts[1].entry, "image/png");
  }
}

// After level c closes, level b's next part is listed before level a's.
TEST(Mime, DeeperLevelsAreWalkedAndTheMiddleLevelGoesOn) {
  std::string body =
      "--a\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: multipart/alternative; boundary=c\r\n\r\n"
      "--c\r\nContent-Type: text/plain\r\n\r\nc1\r\n--c--\r\n"
      "--b\r\nContent-Type: text/x-middle\r\n\r\nb2\r\n--b--\r\n"
      "--a\r\nContent-Type: text/x-outer\r\n\r\na2\r\n--a--\r\n";
  auto parts = WalkMultipart(body, "a");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].entry, "text/plain");
  EXPECT_EQ(parts[1].entry, "text/x-middle");
  EXPECT_EQ(parts[2].entry, "text/x-outer");
}

// A delimiter counts only where the boundary ends. Neither the longer abcd boundary nor the text
// line starting with --abcx cuts the abc parts.
TEST(Mime, BoundaryThatBeginsAnotherIsNotTakenForIt) {
  std::string body =
      "--abc\r\nContent-Type: multipart/alternative; boundary=abcd\r\n\r\n"
      "--abcd\r\nContent-Type: text/plain\r\n\r\np\r\n--abcd--\r\n"
      "--abc\r\nContent-Type: text/x-last\r\n\r\n--abcx is text\r\n--abc--\r\n";
  auto parts = WalkMultipart(body, "abc");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].entry, "text/plain");
  EXPECT_EQ(Text(body, parts[1]), "Content-Type: text/x-last\r\n\r\n--abcx is text");
}

TEST(Mime, DepthAndPartCaps) {
  // 40 nested levels: from level 32 on the multipart part is listed as one part.
  std::string body;
  for (int i = 1; i <= 40; ++i)
    body += "--b" + std::to_string(i) + "\r\nContent-Type: multipart/mixed; boundary=b" +
            std::to_string(i + 1) + "\r\n\r\n";
  body += "--b41\r\nContent-Type: text/plain\r\n\r\ndeep\r\n--b41--\r\n";
  for (int i = 40; i >= 1; --i) body += "--b" + std::to_string(i) + "--\r\n";
  // The part cut by --b32 declares boundary=b33 and is the 32nd nesting level, so it is listed
  // whole and the text part under b41 never appears.
  auto deep = WalkMultipart(body, "b1");
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_EQ(deep[0].entry, "multipart/mixed; boundary=b33");

  // Every part is cut; only the listed ones carry their entry.
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "--m\r\nContent-Type: text/plain\r\n\r\nx\r\n";
  many += "--m--\r\n";
  // All 1500 parts come back, but indexes from kMaxListedParts on carry an empty entry.
  auto all = WalkMultipart(many, "m");
  ASSERT_EQ(all.size(), 1500u);
  EXPECT_EQ(all[kMaxListedParts - 1].entry, "text/plain");
  EXPECT_EQ(all[kMaxListedParts].entry, "");
}

TEST(Mime, MalformedBodiesGiveNoPartsAndNoNegativeLengths) {
  // A cut-off message keeps its last part; delimiters with nothing after them give none.
  auto cut = WalkMultipart("--b\r\nContent-Type: text/plain\r\n\r\ncut\r\n", "b");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].end - cut[0].begin, std::string_view("Content-Type: text/plain\r\n\r\ncut").size());
  // The delimiter is followed only by an empty line, so there is no part text.
  EXPECT_TRUE(WalkMultipart("--b\r\n\r\n", "b").empty());
  EXPECT_TRUE(WalkMultipart("no delimiter at all", "b").empty());
  EXPECT_TRUE(WalkMultipart("--b\r\n--b--", "").empty());
  // A nested part whose boundary never comes inside it is one part; the rest is cut.
  auto gone = WalkMultipart("--o\r\nContent-Type: multipart/mixed; boundary=gone\r\n\r\n"
                            "x\r\n--o\r\nContent-Type: text/plain\r\n\r\ny\r\n--o--",
                            "o");
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].entry, "multipart/mixed; boundary=gone");
  EXPECT_EQ(gone[1].entry, "text/plain");
  // A nested boundary that occurs once cuts nothing there; the rest is listed.
  auto once = WalkMultipart("--o\r\nContent-Type: multipart/mixed; boundary=i\r\n\r\n--i\r\n"
                            "--o\r\nContent-Type: text/plain\r\n\r\ny\r\n--o--",
                            "o");
  // The lone --i opens a part that nothing closes before --o, so nothing from the nested part is
  // listed.
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0].entry, "text/plain");
  // Degenerate runs of delimiters must still give spans inside the body.
  for (std::string body : {"--b--b--b", "--b\r\n--b\r\n--b--", "--b\r--b\n--b", "--b--b"}) {
    for (const MimePart& p : WalkMultipart(body, "b")) {
      EXPECT_LE(p.begin, p.end) << body;
      EXPECT_LE(p.end, body.size()) << body;
    }
  }
}

// The header drops the separating CR LF pair, and the content drops its final CR LF. Without an
// empty line the whole text minus its last break is content, and hasBlankLine is false.
TEST(Mime, PartFileSplitsAtTheFirstBlankLine) {
  PartText t = SplitPartFile("Content-Type: a\r\nX: b\r\n\r\nline1\r\n\r\nline2\r\n");
  EXPECT_TRUE(t.hasBlankLine);
  EXPECT_EQ(t.header, "Content-Type: a\r\nX: b");
  EXPECT_EQ(t.content, "line1\r\n\r\nline2");
  // The header of an empty part ends at the file's final CR LF.
  PartText empty = SplitPartFile("Content-Type: a\r\n\r\n");
  EXPECT_TRUE(empty.hasBlankLine);
  EXPECT_EQ(empty.header, "Content-Type: a");
  EXPECT_EQ(empty.content, "");
  PartText none = SplitPartFile("all header\r\n");
  EXPECT_FALSE(none.hasBlankLine);
  EXPECT_EQ(none.content, "all header");
  EXPECT_EQ(SplitPartText("H: 1\r\n").header, "H: 1");
}

// The NAME parameter matches in any letter case. Content-Disposition's filename is preferred over
// Content-Type's name whatever their order. The result is empty only when neither field gives a
// name.
TEST(Mime, AttachmentNameAndItsSafeLeaf) {
  EXPECT_EQ(AttachmentName("Content-Type: a/b; NAME=\"Report.PDF\""), "Report.PDF");
  EXPECT_EQ(AttachmentName("Content-Disposition: attachment; filename=\"x.txt\""), "x.txt");
  EXPECT_EQ(AttachmentName("Content-Type: a/b; name=plain"), "plain");
  EXPECT_EQ(AttachmentName("Content-Type: a/b\r\nContent-Disposition: attachment; filename=report.pdf"),
            "report.pdf");
  EXPECT_EQ(AttachmentName("Content-Type: a/b; name=\"type.pdf\"\r\nContent-Disposition: attachment;"
                           " filename=\"file.pdf\""),
            "file.pdf");
  EXPECT_EQ(AttachmentName("Content-Type: a/b; name=\"unclosed"), "unclosed");  // to the line end
  // Names today's senders write: RFC 2231 (before a plain fallback) and encoded-words.
  const std::pair<std::string, std::string> encoded[] = {
      {"Content-Type: a/b; name=\"fallback.txt\"\r\nContent-Disposition: attachment;\r\n"
       " filename*=utf-8''Gr%C3%BC%C3%9Fe.txt",
       "Gr\xC3\xBC\xC3\x9F" "e.txt"},
      {"Content-Type: a/b;\r\n name*0*=iso-8859-1''caf%E9; name*1=\".doc\"", "caf\xC3\xA9.doc"},
      {"Content-Type: a/b; name=\"=?utf-8?B?0J/RgNC40LLQtdGC?=.txt\"", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt"},
      {"Content-Type: a/b; name=\"=?koi8-r?Q?=C1?=.txt\"", "\xD0\xB0.txt"},
      {"Content-Type: a/b; name=\"=?x-none?Q?=C1?=.txt\"", "=?x-none?Q?=C1?=.txt"},
  };
  // An encoded-word with an unknown charset is returned as written.
  for (const auto& [header, name] : encoded) EXPECT_EQ(AttachmentName(header), name) << header;
  // Decoded names are reduced like any other.
  EXPECT_EQ(SafeLeafName(AttachmentName("Content-Disposition: attachment; filename*=utf-8''..%2F..%2F.bashrc%0A")
                             .value_or("")),
            ".bashrc");
  EXPECT_EQ(SafeLeafName(AttachmentName("Content-Type: a/b; name=\"=?utf-8?Q?C=3A=5Cevil.exe?=\"").value_or("")),
            "evil.exe");
  // Only the two fields that name a file name it, in any form a field takes.
  EXPECT_EQ(AttachmentName("X-Note: a; filename=\"no.txt\"; name=\"nor.txt\""), std::nullopt);
  EXPECT_EQ(AttachmentName("Content-Disposition:attachment;\r\n\tfilename=\"folded.txt\""), "folded.txt");

  // Only the text after the last slash or backslash is kept. A leaf of ".", ".." or nothing gives
  // an empty name. Control bytes such as CR, LF, NUL, TAB and DEL are removed, not replaced.
  struct Case { std::string name, leaf; } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Windows\\evil.exe", "evil.exe"},
      {"..\\..\\Start Menu/evil.bat", "evil.bat"},
      {"dir/", ""},
      {".", ""},
      {"..", ""},
      {"a/..", ""},
      {"", ""},
      {"long\r\nname.txt", "longname.txt"},   // a name broken by the composer's line wrap
      {std::string("nul\0.txt", 8), "nul.txt"},
      {"tab\there\x7F.txt", "tabhere.txt"},
  };
  for (auto& c : cases) EXPECT_EQ(SafeLeafName(c.name), c.leaf) << c.name;
  EXPECT_EQ(SafeLeafName(std::string(300, 'x')).size(), 255u);
  // A UTF-8 name is not cut inside a character; other bytes count one each.
  std::string utf8;
  // The 200 two-byte characters make 400 bytes. A 255-byte cut would keep the first byte of the
  // 128th character, so the cut falls back to 254 bytes.
  for (int i = 0; i < 200; ++i) utf8 += "\xC3\xA9";  // byte 255 is inside a character
  EXPECT_EQ(SafeLeafName(utf8).size(), 254u);
  // These bytes are not valid UTF-8, so each counts alone and the cut falls at 255.
  EXPECT_EQ(SafeLeafName(std::string(300, '\xE9')).size(), 255u);
}

// Only "HM" in capitals counts, once surrounding blanks and line breaks are trimmed.
TEST(Mime, PlaceholderMark) {
  EXPECT_TRUE(IsWebMailPlaceholder("HM"));
  EXPECT_TRUE(IsWebMailPlaceholder("  HM \r\n"));
  EXPECT_FALSE(IsWebMailPlaceholder("HMRC wrote to you"));
  EXPECT_FALSE(IsWebMailPlaceholder("hm"));
  EXPECT_FALSE(IsWebMailPlaceholder(""));
}

}  // namespace
}  // namespace kesrow
