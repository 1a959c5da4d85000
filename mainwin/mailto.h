// The "mailto:" command line the desktop starts the program with.
#pragma once

#include <optional>
#include <string>

namespace kesrow {

struct MailtoRequest {
  std::string to;
  std::string subject;
  std::string body;
};

// True when the trimmed command line begins with "mailto:" in any letter case.
bool IsMailtoCommandLine(const std::string& commandLine);

// Parses a mailto URL: the address up to "?", percent-decoded, and the subject and body
// fields of the query. nullopt when it is no mailto URL or a decoded address or subject
// holds control characters (the body may hold line breaks, which become CR LF).
std::optional<MailtoRequest> ParseMailto(const std::string& commandLine);

}  // namespace kesrow
