// How often unpacking goes back to the archive file: a package with one block per file (here
// BCJ2 blocks, whose four packed streams are read out of order) must not cost a fresh open per
// block; the file is opened once, for the counting pass and the unpacking alike.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "loader/update/package_extractor.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/fault_sandbox.h"
#include "tests/support/temp_dir.h"

namespace {

// Drive C: in a temporary folder; counts the opens for reading of one watched path.
class CountingMachine : public plat::PosixPlatform {
 public:
  explicit CountingMachine(const TempDir& temp) : plat::PosixPlatform(DriveCOnly(temp.path())) {}

  plat::File OpenFile(std::string_view path, plat::OpenMode mode) override {
    if (mode == plat::OpenMode::Read && path == watched) ++reads;
    return plat::PosixPlatform::OpenFile(path, mode);
  }
  using plat::PosixPlatform::OpenFile;

  std::string watched;
  int reads = 0;
};

// The bytes the fixture recipe writes into f/NN.dll.
std::string EntryBytes(int n) {
  char line[16];
  std::snprintf(line, sizeof line, "entry %02d ", n);
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(line) + std::string("\xE8\x10\0\0\0", 5);
  return text;
}

TEST(ArchiveReaderTest, ManyBlocksAreReadWithoutReopeningTheArchivePerBlock) {
  TempDir temp;
  const std::string fixture = std::string(VORBEK_TEST_DATA_DIR) + "/update/reader/many-blocks.7z";
  const std::string data = ReadHostFile(fixture);
  ASSERT_FALSE(data.empty()) << fixture;
  ASSERT_TRUE(WriteHostFile(temp.Sub("vesk.7z"), data));

  CountingMachine machine(temp);
  machine.watched = "C:\\vesk.7z";
  std::atomic<int32_t> progress{0};
  ASSERT_TRUE(ExtractPackage(machine, std::string("C:\\vesk.7z"), std::string("C:\\game\\"), &progress));

  for (int n = 0; n < 48; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "game/f/%02d.dll", n);
    EXPECT_EQ(ReadHostFile(temp.Sub(name)), EntryBytes(n)) << name;
  }
  // Every seek (to the header at the end, back into a block, to the next packed stream) moves
  // within the open file, which both passes share.
  EXPECT_EQ(machine.reads, 1);
}

}  // namespace
