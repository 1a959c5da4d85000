// A value handed to WriteSetting, WriteValue or WriteIni, converted to the text that is
// stored: text as it is, whole numbers in decimal, a Boolean as "True" or "False".
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace kesrow {

class AnyValue {
 public:
  AnyValue(const std::string& s) : text_(s) {}
  AnyValue(std::string&& s) : text_(std::move(s)) {}
  AnyValue(std::string_view s) : text_(s) {}
  AnyValue(const char* s) : text_(s) {}
  AnyValue(bool b) : text_(b ? "True" : "False") {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  AnyValue(T v) : text_(std::to_string(v)) {}
  // No silent conversions: a character, a fraction or a null pointer must be made text first.
  AnyValue(char) = delete;
  AnyValue(float) = delete;
  AnyValue(double) = delete;
  AnyValue(std::nullptr_t) = delete;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace kesrow
