#include "loader/update/run_path.h"

#include "common/update_reason.h"
#include "platform/text.h"

RunPath RunPath::Plus(std::string_view suffix) const {
  RunPath path{a + std::string(suffix), {}, useW};
  if (useW) path.w = w + std::u16string(suffix.begin(), suffix.end());
  return path;
}

std::string RunPath::Text() const { return useW ? PathText(w) : PathText(a); }

std::u16string RunPath::Wide() const { return useW ? w : plat::AnsiToWide(a); }

plat::File RunPath::Open(plat::IPlatform& platform, plat::OpenMode mode) const {
  return useW ? platform.OpenFile(std::u16string_view(w), mode) : platform.OpenFile(std::string_view(a), mode);
}

bool RunPath::Delete(plat::IPlatform& platform) const {
  return useW ? platform.DeleteFile(std::u16string_view(w)) : platform.DeleteFile(std::string_view(a));
}

bool RunPath::Size(plat::IPlatform& platform, uint64_t* size) const {
  return useW ? platform.GetFileSize(std::u16string_view(w), size) : platform.GetFileSize(std::string_view(a), size);
}

bool RunPath::Exists(plat::IPlatform& platform) const {
  return useW ? platform.PathFileExists(std::u16string_view(w)) : platform.PathFileExists(std::string_view(a));
}

bool RunPath::MoveTo(plat::IPlatform& platform, const RunPath& to) const {
  return useW ? platform.MoveFileReplace(std::u16string_view(w), std::u16string_view(to.w))
              : platform.MoveFileReplace(std::string_view(a), std::string_view(to.a));
}
