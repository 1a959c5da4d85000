// The program's text is 8-bit bytes. A byte string that is valid UTF-8 means those
// characters; any other byte string means Windows-1252, one character a byte. These
// helpers turn such bytes into code points and back, for formats that carry characters
// (RTF) and for the screen layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesrow {

bool IsValidUtf8(std::string_view bytes);
// Where the run of ASCII bytes from `from` ends.
size_t AsciiRunEnd(std::string_view bytes, size_t from);
// The length of the longest start of `bytes` made of whole valid UTF-8 sequences.
size_t ValidUtf8Prefix(std::string_view bytes);

// Decodes one UTF-8 sequence at s[i] (i < s.size()); returns its length (1 for ASCII), or 0
// when it is not a valid (shortest-form, non-surrogate, at most U+10FFFF) sequence.
size_t DecodeUtf8At(std::string_view s, size_t i, char32_t& cp);

// The characters the program's bytes stand for (UTF-8 when valid, else Windows-1252).
std::u32string DecodeProgramText(std::string_view bytes);

// Appends the UTF-8 form of cp; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view text);

// Windows-1252: the five bytes the code page leaves undefined map to U+0081 and so on,
// as the system's own conversion does.
char32_t CodePointFromCp1252(uint8_t byte);
// The Windows-1252 byte for cp, or -1 when the code page has none.
int Cp1252FromCodePoint(char32_t cp);

// The charsets whose text is read into UTF-8 (which label names which: mail/charset.h).
enum class ReadableCharset { None, Utf8, Ascii, Latin9, Cp1252 };
// Appends bytes of a readable charset as UTF-8. Invalid UTF-8 gives U+FFFD per bad byte;
// text with 8-bit bytes under an ASCII label is read as if it had none (valid UTF-8 stays,
// else windows-1252): such a label describes no 8-bit byte.
void AppendAsUtf8(std::string& out, std::string_view bytes, ReadableCharset cs);
// Appends program text (valid UTF-8, else windows-1252) as UTF-8.
void AppendProgramTextAsUtf8(std::string& out, std::string_view bytes);

}  // namespace kesrow
