// The calling thread's locale, switched for the length of a scope. Libraries that classify
// characters through the C library (TinyXML's isspace/isalpha, libarchive's name conversion)
// follow the thread's locale; the engine pins it where their results must not depend on the
// process's. Other threads and the process locale are untouched.
#pragma once

namespace plat {

class ThreadLocaleScope {
 public:
  enum class Kind {
    kClassic,    // everything as the "C" locale has it
    kUtf8Text,   // the character types of UTF-8 (multi-byte names convert exactly)
  };
  // When the locale cannot be made the thread's locale stays as it was.
  explicit ThreadLocaleScope(Kind kind);
  ~ThreadLocaleScope();
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  void* own_ = nullptr;       // locale_t made for this scope
  void* previous_ = nullptr;  // locale_t in use before it
};

}  // namespace plat
