// Text drawing loads fontconfig's configuration and font cache once and keeps them for the
// process; LeakSanitizer would report them at exit. Only fontconfig's own allocations are
// excused.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
