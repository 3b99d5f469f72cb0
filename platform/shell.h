// Opening a web address in the desktop's default browser (ShellExecute "open").
#pragma once

#include <string_view>

namespace plat {

class IShell {
 public:
  virtual ~IShell() = default;
  // Starts the desktop's opener (xdg-open / GIO) for a UTF-8 address; never through a shell.
  // True when the opener was started.
  virtual bool OpenUrl(std::string_view utf8Url) = 0;
};

}  // namespace plat
