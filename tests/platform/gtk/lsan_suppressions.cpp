// The toolkit and the libraries under it (GLib types, fontconfig, the X connection, the
// accessibility bus) keep what they allocate for the life of the process; LeakSanitizer would
// report it at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
         "leak:libfontconfig.so\nleak:libpango\nleak:libX11.so\nleak:libcairo.so\nleak:libgio-2.0.so\n"
         "leak:libdbus-1.so\nleak:libatk\n";
}
