// The size check of a downloaded package uses the whole 64-bit size: a package of 4 GiB and a
// little more must not look like a 5000-byte error page.
#include "loader/update/package_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "loader/install/game_files.h"
#include "platform/text.h"
#include "tests/support/fake_machine.h"

namespace {

TEST(PackageArchiveSize, FullSizeInBothPathForms) {
  FakeMachine machine;
  constexpr uint64_t kHuge = (4ull << 30) + 5000;  // sparse: no disk space is used
  const struct {
    const char* path;
    std::optional<uint64_t> size;  // none: the file is not created
    uint64_t expected;
  } cases[] = {
      {"D:\\dl\\huge.7z", kHuge, kHuge},
      {"D:\\dl\\page.7z", 9999, 9999},
      {"D:\\dl\\empty.7z", 0, 0},
      {"D:\\dl\\missing.7z", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    if (c.size) {
      ASSERT_TRUE(machine.WriteFile(c.path, ""));
      std::filesystem::resize_file(machine.Host(c.path), *c.size);
    }
    EXPECT_EQ(PackageArchiveSize(machine.platform(), std::string(c.path)), c.expected) << c.path;
    EXPECT_EQ(PackageArchiveSize(machine.platform(), plat::AnsiToWide(c.path)), c.expected) << c.path;
  }
  // The 32-bit game-file query would have called the huge package small.
  EXPECT_EQ(QueryFileSizeA(machine.platform(), "D:\\dl\\huge.7z"), 5000);
  // A folder is not an archive.
  EXPECT_EQ(PackageArchiveSize(machine.platform(), std::string("D:\\dl")), 0u);
}

}  // namespace
