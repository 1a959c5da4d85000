// Options of the sanitizer build's test programs, however they are started (ctest, by hand,
// test discovery). A finding ends the program with a failure and a stack. Leaks are checked
// in the window tests too: the forms' objects all hang from the application, which main()
// deletes. Should a Qt cache ever show up there, ASAN_OPTIONS=detect_leaks=0 in the
// environment wins over these.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:"
         "check_initialization_order=1";
}

extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}
