// Build step: the word file shipped beside the program, made from a words list (Debian's
// wamerican) by the program's own writer. Fails, and writes nothing, when the result would
// break the conditions the spelling commands rely on.
//   make_word_file WORDS_LIST OUTPUT
#include <cstdio>
#include <string>

#include "composer/spelling.h"
#include "platform/core/file_io.h"

int main(int argc, char** argv) {
  using namespace kesrow;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_word_file WORDS_LIST OUTPUT\n");
    return 2;
  }
  std::string list;
  if (!ReadWholeFile(argv[1], list)) {
    std::fprintf(stderr, "make_word_file: cannot read %s (scripts/setup installs wamerican)\n",
                 argv[1]);
    return 1;
  }
  const std::vector<std::string> words = SelectShippedWords(list);
  const std::string bytes = WordFileFromWords(words);
  if (const std::string fault = WordFileFault(bytes); !fault.empty()) {
    std::fprintf(stderr, "make_word_file: %s\n", fault.c_str());
    return 1;
  }
  if (!WriteFileAtomic(argv[2], bytes)) {
    std::fprintf(stderr, "make_word_file: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("make_word_file: %zu words, %zu bytes\n", words.size(), bytes.size());
  return 0;
}
