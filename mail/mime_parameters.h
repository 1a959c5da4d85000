// MIME parameters of part heads, both ways, with their RFC 2231 forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kesrow {

// A MIME parameter for a part head: printable ASCII without '"' or '\' gives name="N";
// anything else gives the RFC 2231 form name*=utf-8''%XX... (charset as ChooseCharset).
std::string MimeParameter(std::string_view attribute, std::string_view value);

// Reads a parameter from a header's text: attribute*= (with continuations *0*, *1 ...),
// else attribute="..." or attribute=token; the value as UTF-8 (RFC 2231 charsets as in
// DecodeHeaderText; an unknown charset or a bad %XX gives the value's bytes as they
// stand). Parameters are the ";"-separated pieces after the field value, folded lines
// included; the attribute in any letter case. nullopt when absent.
std::optional<std::string> ReadMimeParameter(std::string_view header, std::string_view attribute);
// The same for the RFC 2231 forms only (attribute*= or its continuations); nullopt when
// the header has neither.
std::optional<std::string> ReadExtendedMimeParameter(std::string_view header, std::string_view attribute);

}  // namespace kesrow
