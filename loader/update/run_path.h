// A file of an update run in the form the run's path mode uses: the narrow (ANSI) form always,
// the wide form in wide-path mode, where every operation takes it. Worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

struct RunPath {
  std::string a;
  std::u16string w;
  bool useW = false;

  // The same path with an ASCII suffix appended ("vesk.7z" -> "vesk.7z.part").
  RunPath Plus(std::string_view suffix) const;
  // The form in use, in UTF-8, for reasons and the log.
  std::string Text() const;
  // The wide form: the wide path in wide-path mode, the narrow one converted otherwise.
  std::u16string Wide() const;

  plat::File Open(plat::IPlatform& platform, plat::OpenMode mode) const;
  // Failures (most often: nothing there) are the caller's to ignore.
  bool Delete(plat::IPlatform& platform) const;
  // False when the file is missing or cannot be read.
  bool Size(plat::IPlatform& platform, uint64_t* size) const;
  bool Exists(plat::IPlatform& platform) const;
  bool MoveTo(plat::IPlatform& platform, const RunPath& to) const;
};
