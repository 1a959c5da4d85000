// A property a fuzz target expects of every input: when it does not hold, the run stops
// (the fuzzer keeps the input) and says which one broke.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(ok)                                                                    \
  do {                                                                                    \
    if (!(ok)) {                                                                          \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #ok);        \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)
