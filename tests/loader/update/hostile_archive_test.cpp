// Package archives built to attack the unpacking: names that climb out of the install folder,
// links and special files, duplicates, and sheer size. Whatever the archive holds, nothing may
// appear outside the output folder, nothing but regular files and folders inside it, and a
// refused entry fails the whole extraction.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "loader/update/package_extractor.h"
#include "tests/support/fault_archive.h"
#include "tests/support/fault_sandbox.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORBEK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORBEK_TEST_SANITIZED 1
#endif
#endif
#ifndef VORBEK_TEST_SANITIZED
#define VORBEK_TEST_SANITIZED 0
#endif

namespace {

// Output folder C:\a\b\out\ three levels below the drive root, so names that climb one, two or
// three levels, and absolute names (C:\abs is the drive root), all land somewhere we can see.
class ExtractionBox {
 public:
  ExtractionBox() {
    machine_ = std::make_unique<FaultMachine>(DriveCOnly(dir_.path()));
    mkdir(dir_.Sub("a").c_str(), 0755);
    mkdir(dir_.Sub("a/b").c_str(), 0755);
    mkdir(Out().c_str(), 0755);
  }
  std::string Root() const { return dir_.path(); }
  std::string Out() const { return dir_.Sub("a/b/out"); }
  std::string Archive() const { return dir_.Sub("pkg.7z"); }

  bool Extract(std::atomic<int32_t>* progress) {
    return ExtractPackage(*machine_, std::string("C:\\pkg.7z"), std::string("C:\\a\\b\\out\\"), progress);
  }

 private:
  TempDir dir_;
  std::unique_ptr<FaultMachine> machine_;
};

struct HostileCase {
  const char* name;
  std::vector<ArchiveEntrySpec> entries;
  bool ok;                   // ExtractPackage's answer
  TreeSnapshot out;          // exactly what the output folder holds afterwards
};

std::vector<HostileCase> Cases() {
  const ArchiveEntrySpec good{"good.txt", AE_IFREG, "good"};
  return {
      {"parent_component", {{"../x", AE_IFREG, "x"}}, false, {}},
      {"parent_after_folder", {{"sub/../../x", AE_IFREG, "x"}}, false, {}},
      {"absolute_slash", {{"/abs", AE_IFREG, "x"}}, false, {}},
      {"drive_letter", {{"C:\\x", AE_IFREG, "x"}}, false, {}},
      {"drive_relative", {{"C:x", AE_IFREG, "x"}}, false, {}},
      {"parent_backslashes", {{"..\\..\\x", AE_IFREG, "x"}}, false, {}},
      // A refused entry fails the package: the good entry before it is not put in place either.
      {"good_then_parent", {good, {"..\\..\\..\\x", AE_IFREG, "x"}}, false, {}},
      {"symlink_absolute_then_file_through_it",
       {{"ln", AE_IFLNK, "", "@ROOT@/target"}, {"ln/f", AE_IFREG, "through"}}, false, {}},
      {"symlink_escaping_then_file_through_it",
       {{"ln", AE_IFLNK, "", "../../../target"}, {"ln/f", AE_IFREG, "through"}}, false, {}},
      {"symlink_to_fifo_then_file_over_it",
       {{"ln", AE_IFLNK, "", "@ROOT@/fifo"}, {"ln", AE_IFREG, "into the fifo"}}, false, {}},
      // 7z has no hard links: libarchive's writer stores the entry as an empty file.
      {"hard_link", {good, {"hl", AE_IFREG, "", "", "good.txt"}}, true, {{"good.txt", "good"}, {"hl", ""}}},
      {"char_device", {good, {"dev", AE_IFCHR}}, false, {}},
      {"fifo_entry", {{"p", AE_IFIFO}}, false, {}},
      {"duplicate_names_last_wins", {{"a.txt", AE_IFREG, "one"}, {"a.txt", AE_IFREG, "two"}}, true, {{"a.txt", "two"}}},
      {"file_over_folder_of_same_name", {{"d", AE_IFDIR}, {"d/in", AE_IFREG, "in"}, {"d", AE_IFREG, "file"}}, false,
       {{"d/", "<dir>"}}},
      {"empty_archive", {}, true, {}},
  };
}

void ReplaceRoot(std::vector<ArchiveEntrySpec>* entries, const std::string& root) {
  for (ArchiveEntrySpec& e : *entries) {
    const size_t at = e.symlink.find("@ROOT@");
    if (at != std::string::npos) e.symlink.replace(at, 6, root);
  }
}

TEST(HostileArchiveTest, RefusesEscapesLinksAndSpecialFiles) {
  for (HostileCase c : Cases()) {
    SCOPED_TRACE(c.name);
    ExtractionBox box;
    ReplaceRoot(&c.entries, box.Root());
    ASSERT_TRUE(WriteSevenZip(box.Archive(), c.entries));
    // Targets a link could reach: a folder and a FIFO outside the output folder. The FIFO is
    // held open for reading and writing here, so a write through a link cannot block; whatever
    // reaches it is detected below.
    mkdir((box.Root() + "/target").c_str(), 0755);
    ASSERT_EQ(mkfifo((box.Root() + "/fifo").c_str(), 0644), 0);
    const int fifo = open((box.Root() + "/fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const TreeSnapshot before = SnapshotTree(box.Root());

    std::atomic<int32_t> progress{-1};
    EXPECT_EQ(box.Extract(&progress), c.ok);
    EXPECT_EQ(progress.load(), 10000);

    char byte;
    EXPECT_EQ(read(fifo, &byte, 1), -1) << "data was written into the FIFO";
    close(fifo);

    // Exactly the expected output, and nothing else anywhere under the drive.
    EXPECT_EQ(SnapshotTree(box.Out()), c.out);
    TreeSnapshot outside = SnapshotTree(box.Root());
    for (auto it = outside.begin(); it != outside.end();) {
      const bool below = it->first.size() > 8 && it->first.rfind("a/b/out/", 0) == 0;
      it = below ? outside.erase(it) : std::next(it);
    }
    EXPECT_EQ(outside, before);
    // A hard link would show as a second name for one inode.
    struct stat st {};
    if (lstat((box.Out() + "/hl").c_str(), &st) == 0) {
      EXPECT_EQ(st.st_nlink, 1u);
    }
  }
}

TEST(HostileArchiveTest, TenThousandEntries) {
  ExtractionBox box;
  std::vector<ArchiveEntrySpec> entries;
  for (int i = 0; i < 10000; ++i) {
    entries.push_back({"d" + std::to_string(i % 100) + "/f" + std::to_string(i), AE_IFREG, std::to_string(i * 7)});
  }
  ASSERT_TRUE(WriteSevenZip(box.Archive(), entries));
  std::atomic<int32_t> progress{-1};
  ASSERT_TRUE(box.Extract(&progress));
  EXPECT_EQ(progress.load(), 10000);
  const TreeSnapshot out = SnapshotTree(box.Out());
  EXPECT_EQ(out.size(), 10000u + 100u);  // files and their 100 folders
  for (const ArchiveEntrySpec& e : entries) {
    auto it = out.find(e.name);
    ASSERT_TRUE(it != out.end()) << e.name;
    EXPECT_EQ(it->second, e.data) << e.name;
  }
}

long PeakRssKiB() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// 1 GiB of zeros packed into about 150 KB: the entry is streamed to disk in blocks, so the
// process's peak memory grows by far less than the file (the LZMA2 dictionary dominates).
TEST(HostileArchiveTest, HugeEntryStreamsThroughBoundedMemory) {
#if VORBEK_TEST_SANITIZED
  // A sanitizer keeps freed memory in quarantine (so peak memory says nothing about the
  // engine) and takes minutes over the gigabyte; the entry's code paths are covered by the
  // smaller archives above in those builds.
  GTEST_SKIP() << "memory bound of a 1 GiB entry: measured in the build without sanitizers";
#endif
  ExtractionBox box;
  const std::string fixture = std::string(VORBEK_TEST_DATA_DIR) + "/update/hostile/zeros_1gib.7z";
  ASSERT_TRUE(WriteHostFile(box.Archive(), ReadHostFile(fixture)));
  const long before = PeakRssKiB();
  std::atomic<int32_t> progress{-1};
  ASSERT_TRUE(box.Extract(&progress));
  const long grown = PeakRssKiB() - before;
  EXPECT_LT(grown, 256 * 1024) << "peak memory grew by " << grown << " KiB";

  const std::string out = box.Out() + "/zeros.bin";
  struct stat st {};
  ASSERT_EQ(lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 1073741824);
  // Every byte is zero.
  const int fd = open(out.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<char> block(1 << 20);
  bool allZero = true;
  for (ssize_t n; (n = read(fd, block.data(), block.size())) > 0 && allZero;) {
    for (ssize_t i = 0; i < n; ++i) allZero = allZero && block[i] == 0;
  }
  close(fd);
  EXPECT_TRUE(allZero);
  unlink(out.c_str());
}

}  // namespace
