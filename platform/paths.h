// Windows-form paths over the host file system.
//
// Every path above the platform layer is a Windows path: "X:\a\b" on a drive of the drive
// table, "\a\b" rooted on drive C:, or relative to the current directory; "/" is accepted as
// a separator as well as "\". Only the backend turns them into host paths (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace plat {

class IPathMapper {
 public:
  virtual ~IPathMapper() = default;

  // Host path for a narrow (ANSI) or wide Windows path; empty when the path names a drive
  // that is not in the drive table.
  virtual std::string ToHostPath(std::string_view ansiPath) const = 0;
  virtual std::string ToHostPath(std::u16string_view widePath) const = 0;

  // Windows form of a host path: the drive whose directory is the longest prefix, its
  // letter, a colon and the rest with backslashes. Empty when no drive holds the path.
  virtual std::string FromHostPathA(std::string_view hostPath) const = 0;
  virtual std::u16string FromHostPathW(std::string_view hostPath) const = 0;
};

}  // namespace plat
