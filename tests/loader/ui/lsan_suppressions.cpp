// Text drawing goes through Pango, whose font map keeps fontconfig's pattern caches for the
// life of the process; LeakSanitizer would report them at exit. Only fontconfig is excused.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
