#include "mail/address.h"

#include <algorithm>
#include <utility>

#include "mail/encoded_words.h"
#include "platform/core/ascii.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

bool EndsWord(char c) {
  return IsBlankTabOrLineBreak(c) || c == '(' || c == ')' || c == '"' || c == '<' || c == '>' ||
         c == ',' || c == ';' || c == ':';
}

enum class Kind { Word, Quoted, Comment, Angle, Comma, Semicolon, Colon };

struct Token {
  Kind kind;
  std::string raw;    // Word, Quoted (with its quotes), Angle (the address inside)
  std::string value;  // Quoted and Comment unescaped; Angle's inside as written
  bool spaceBefore = false;
};

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  std::vector<Token> Tokens() {
    std::vector<Token> out;
    bool space = false;
    while (i_ < s_.size()) {
      char c = s_[i_];
      // A stray closing bracket counts as a blank.
      if (IsBlankTabOrLineBreak(c) || c == '>' || c == ')') {
        ++i_;
        space = true;
        continue;
      }
      Token t{Kind::Word, {}, {}, space};
      if (c == '"' || c == '(') {
        bool closed = c == '"' ? Quoted(t.raw, t.value) : Comment(t.value);
        if (!closed) {  // its bracket counts as a blank
          space = true;
          continue;
        }
        t.kind = c == '"' ? Kind::Quoted : Kind::Comment;
        out.push_back(std::move(t));
        space = c == '(';
        continue;
      }
      space = false;
      if (c == '<') {
        t.kind = Kind::Angle;
        Angle(t.raw, t.value);
      } else if (c == ',' || c == ';' || c == ':') {
        t.kind = c == ',' ? Kind::Comma : c == ';' ? Kind::Semicolon : Kind::Colon;
        ++i_;
      } else {
        size_t from = i_;
        while (i_ < s_.size() && !EndsWord(s_[i_])) ++i_;
        t.raw.assign(s_.substr(from, i_ - from));
      }
      out.push_back(std::move(t));
    }
    return out;
  }

 private:
  // At a '"' or a '(' that the field never closes: it is passed as a blank, and so is every
  // later one of its kind. Why every later one: a quote after an unclosed one cannot close
  // either, and giving up on comments too keeps the reading linear.
  bool Unclosed(size_t at, bool& kindOpen) {
    i_ = at + 1;
    kindOpen = false;
    return false;
  }

  // At a '"': the string with its quotes as written and its value; a folded line inside
  // loses its line break. False, with nothing appended, when the field does not close it.
  bool Quoted(std::string& raw, std::string& value) {
    const size_t at = i_;
    if (!quotesOpen_) return Unclosed(at, quotesOpen_);
    std::string r = "\"", v;
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) return Unclosed(at, quotesOpen_);
      char c = s_[i_++];
      if (c == '"') break;
      if (c == '\r' || c == '\n') continue;
      if (c == '\\' && i_ < s_.size()) {
        char e = s_[i_++];
        if (e == '\r' || e == '\n') continue;
        r += '\\';
        r += e;
        v += e;
        continue;
      }
      r += c;
      v += c;
    }
    raw += r;
    raw += '"';
    value += v;
    return true;
  }

  // At a '(': the comment's text, nested comments with their brackets. False, with nothing
  // appended, when the field does not close it.
  bool Comment(std::string& value) {
    const size_t at = i_;
    if (!commentsOpen_) return Unclosed(at, commentsOpen_);
    std::string v;
    int depth = 0;
    for (;;) {
      if (i_ >= s_.size()) return Unclosed(at, commentsOpen_);
      char c = s_[i_++];
      if (c == '\r' || c == '\n') continue;
      if (c == '\\' && i_ < s_.size()) {
        char e = s_[i_++];
        if (e != '\r' && e != '\n') v += e;
        continue;
      }
      if (c == '(' && depth++ == 0) continue;
      if (c == ')' && --depth == 0) break;
      v += c;
    }
    value += v;
    return true;
  }

  // At a '<': the address inside without blanks and comments, the obsolete route dropped;
  // and the inside as written, trimmed, for "address <Name>".
  void Angle(std::string& address, std::string& inside) {
    ++i_;
    size_t from = i_;
    size_t to = s_.size();
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '>') {
        to = i_++;
        break;
      }
      if (IsBlankTabOrLineBreak(c)) {
        ++i_;
      } else if (c == '(') {
        std::string ignored;
        Comment(ignored);
      } else if (c == '"') {
        std::string ignored;
        Quoted(address, ignored);
      } else {
        address += c;
        ++i_;
      }
    }
    if (!address.empty() && address.front() == '@') {
      size_t colon = address.find(':');
      if (colon != std::string::npos && address.find('"') > colon) address.erase(0, colon + 1);
    }
    std::string_view in = s_.substr(from, to - from);
    while (!in.empty() && IsBlankTabOrLineBreak(in.front())) in.remove_prefix(1);
    while (!in.empty() && IsBlankTabOrLineBreak(in.back())) in.remove_suffix(1);
    for (char c : in)
      if (c != '\r' && c != '\n') inside += c;
  }

  std::string_view s_;
  size_t i_ = 0;
  bool quotesOpen_ = true, commentsOpen_ = true;
};

// Words and quoted strings that touch (or meet at an "@"): one address, or one word of a
// name.
struct Chunk {
  std::string raw, value;
  bool hasAt = false;
};

std::vector<Chunk> Chunks(const std::vector<Token>& tokens, size_t from, size_t to) {
  std::vector<Chunk> out;
  for (size_t k = from; k < to; ++k) {
    const Token& t = tokens[k];
    if (t.kind != Kind::Word && t.kind != Kind::Quoted) continue;
    bool joins = !out.empty() && !t.spaceBefore;
    if (!out.empty() && !joins) {
      const std::string& prev = out.back().raw;
      char last = prev.back();
      char first = t.raw.front();
      // Blanks around an address's "@" are allowed (obsolete syntax).
      joins = last == '@' || (t.kind == Kind::Word && first == '@' && !out.back().hasAt);
    }
    if (!joins) out.emplace_back();
    Chunk& c = out.back();
    c.raw += t.raw;
    c.value += t.kind == Kind::Quoted ? t.value : t.raw;
    if (t.kind == Kind::Word && t.raw.find('@') != std::string::npos) c.hasAt = true;
  }
  return out;
}

std::string Joined(const std::vector<Chunk>& chunks, size_t skip) {
  std::string out;
  for (size_t k = 0; k < chunks.size(); ++k) {
    if (k == skip) continue;
    if (!out.empty()) out += ' ';
    out += chunks[k].value;
  }
  return out;
}

std::string CommentsText(const std::vector<Token>& tokens, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) {
    if (tokens[k].kind != Kind::Comment) continue;
    std::string_view v = tokens[k].value;
    while (!v.empty() && IsBlankTabOrLineBreak(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsBlankTabOrLineBreak(v.back())) v.remove_suffix(1);
    if (v.empty()) continue;
    if (!out.empty()) out += ' ';
    out += v;
  }
  return out;
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!IsBlankTabOrLineBreak(c)) out += c;
  return out;
}

// One mailbox: the tokens [from, to) between separators. `found` false when they hold no
// address: a part of a name cut off by an unquoted comma, or nothing.
struct Mailbox {
  MailAddress m;
  bool found = false;
  std::string words;  // when not found: its words, for the name of the next mailbox
};

Mailbox ReadMailbox(const std::vector<Token>& tokens, size_t from, size_t to) {
  Mailbox out;
  size_t angle = to;
  for (size_t k = from; k < to && angle == to; ++k)
    if (tokens[k].kind == Kind::Angle) angle = k;
  if (angle != to) {
    std::vector<Chunk> phrase = Chunks(tokens, from, angle);
    const Token& a = tokens[angle];
    if (a.raw.find('@') == std::string::npos) {
      for (size_t k = 0; k < phrase.size(); ++k) {
        if (!phrase[k].hasAt) continue;  // "address <Name>"
        out.m = {phrase[k].raw, a.value};
        out.found = true;
        return out;
      }
    }
    if (a.raw.empty()) {  // "<>": no mailbox, its words may still name the next one
      out.words = Joined(phrase, phrase.size());
      return out;
    }
    out.m.address = a.raw;
    out.m.name = Joined(phrase, phrase.size());
    if (out.m.name.empty()) out.m.name = CommentsText(tokens, from, to);
    out.found = true;
    return out;
  }
  std::vector<Chunk> chunks = Chunks(tokens, from, to);
  for (size_t k = 0; k < chunks.size(); ++k) {
    if (!chunks[k].hasAt) continue;
    out.m.address = chunks[k].raw;
    out.m.name = Joined(chunks, k);
    if (out.m.name.empty()) out.m.name = CommentsText(tokens, from, to);
    out.found = true;
    return out;
  }
  for (size_t k = from; k < to; ++k) {
    if (tokens[k].kind != Kind::Comment || tokens[k].value.find('@') == std::string::npos)
      continue;
    out.m = {WithoutBlanks(tokens[k].value), Joined(chunks, chunks.size())};  // "Name (address)"
    out.found = true;
    return out;
  }
  out.words = Joined(chunks, chunks.size());
  return out;
}

}  // namespace

std::vector<MailAddress> ParseAddressList(std::string_view field) {
  std::vector<Token> tokens = Scanner(field).Tokens();
  std::vector<MailAddress> out;
  std::string pending;  // words cut off by an unquoted comma, the start of the next name
  std::string lone;     // the field's words when none of it is an address
  size_t from = 0;
  for (size_t k = 0; k <= tokens.size(); ++k) {
    Kind kind = k < tokens.size() ? tokens[k].kind : Kind::Semicolon;
    if (kind == Kind::Colon) {  // a group's name ends: its members follow
      pending.clear();
      from = k + 1;
      continue;
    }
    if (kind != Kind::Comma && kind != Kind::Semicolon) continue;
    Mailbox box = ReadMailbox(tokens, from, k);
    from = k + 1;
    if (!box.found) {
      if (box.words.empty()) continue;
      if (!lone.empty()) lone += ", ";
      lone += box.words;
      if (kind == Kind::Semicolon) {
        pending.clear();
      } else {
        if (!pending.empty()) pending += ", ";
        pending += box.words;
      }
      continue;
    }
    if (!pending.empty())
      box.m.name = box.m.name.empty() ? pending : pending + ", " + box.m.name;
    pending.clear();
    box.m.name = DecodeHeaderText(box.m.name);
    for (char& c : box.m.name)
      if (c == '\r' || c == '\n') c = ' ';
    out.push_back(std::move(box.m));
  }
  if (out.empty() && !lone.empty()) out.push_back({lone, {}});
  return out;
}

std::vector<std::string> AddressListEntries(std::string_view text) {
  std::vector<std::string> out;
  bool quoted = false;
  int comment = 0, angle = 0;
  size_t from = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      if (i < text.size()) continue;
    } else if (c == '"') {
      quoted = true;
      continue;
    } else if (c == '(') {
      ++comment;
    } else if (c == ')' && comment > 0) {
      --comment;
    } else if (c == '<' && comment == 0) {
      ++angle;
    } else if (c == '>' && angle > 0 && comment == 0) {
      --angle;
    }
    if (i < text.size() && (c != ',' || comment > 0 || angle > 0)) continue;
    std::string entry = TrimBlanks(text.substr(from, std::min(i, text.size()) - from));
    if (!entry.empty()) out.push_back(std::move(entry));
    from = i + 1;
  }
  return out;
}

std::string JoinAddresses(const std::vector<MailAddress>& list) {
  std::string out;
  for (const MailAddress& m : list) {
    if (!out.empty()) out += ", ";
    out += m.address;
  }
  return out;
}

}  // namespace kesrow
