// Disks and files that refuse to be written, in ways that root cannot override: a full tmpfs, a
// read-only bind mount, an immutable file, a folder where a file should go. Unpacking must fail,
// say so, and never leave a partial file in place of a good one.
//
// These need mount(2) and the immutable attribute: the cases skip, with the reason, where the
// test runs without those rights or on a file system without that attribute.
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "common/update_status.h"
#include "loader/update/package_extractor.h"
#include "tests/support/fault_sandbox.h"
#include "tests/support/fault_server.h"
#include "tests/support/mount_guard.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Fixture(const std::string& name) {
  return ReadHostFile(std::string(VORBEK_TEST_DATA_DIR) + "/update/fault/" + name);
}

// Sets or clears the immutable attribute; false (errno set) where the file system has none.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

class ImmutableGuard {
 public:
  explicit ImmutableGuard(std::string path) : path_(std::move(path)) {}
  ~ImmutableGuard() { SetImmutable(path_, false); }

 private:
  std::string path_;
};

// No temporary file of the unpacking may stay behind after a failure.
void ExpectNoLeftovers(const TreeSnapshot& tree) {
  for (const auto& [path, content] : tree) {
    EXPECT_EQ(path.find(".unpack"), std::string::npos) << "left behind: " << path;
  }
}

// The install folder as FaultSandbox lays it out, with a good game file already in place.
struct DiskBox {
  FaultSandbox box;
  std::string installWin = "C:\\games\\Vorbek\\";
  std::string archiveWin = "C:\\pkg.7z";
  DiskBox() { mkdir(box.InstallHost().c_str(), 0755); }
  bool Extract(const std::string& archiveBytes) {
    WriteHostFile(box.root() + "/pkg.7z", archiveBytes);
    std::atomic<int32_t> progress{-1};
    const bool ok = ExtractPackage(box.machine(), archiveWin, installWin, &progress);
    EXPECT_EQ(progress.load(), 10000);
    return ok;
  }
};

TEST(FaultDiskTest, FullDiskFailsAndKeepsTheGoodFile) {
  DiskBox d;
  MountGuard mounted;
  const std::string why = MountGuard::Tmpfs(d.box.InstallHost(), "256k", &mounted);
  if (!why.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << why;
  // The good copy of the file the package replaces; the package's 1 MiB does not fit in 256 KiB.
  ASSERT_TRUE(WriteHostFile(d.box.InstallHost("vorbek_Data/big.bin"), "good old data"));

  EXPECT_FALSE(d.Extract(Fixture("fill.7z")));
  EXPECT_EQ(ReadHostFile(d.box.InstallHost("vorbek_Data/big.bin")), "good old data");
  ExpectNoLeftovers(SnapshotTree(d.box.InstallHost()));
}

TEST(FaultDiskTest, FullDiskThroughTheWorkerIsAnInstallError) {
  FaultServer server;
  ASSERT_NE(server.port(), 0);
  FaultSandbox box;
  mkdir(box.InstallHost().c_str(), 0755);
  MountGuard mounted;
  const std::string why = MountGuard::Tmpfs(box.InstallHost(), "16k", &mounted);
  if (!why.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << why;
  // Downloads go to a folder on the real disk; only the unpacking meets the full one.
  mkdir((box.root() + "/dl").c_str(), 0755);
  box.WriteSettings(server.Url("/version.xml"), server.Url("/pkg/%d.7z"), "C:\\dl\\");
  box.Install({{"version.xml", ManifestText(7)}, {"vorbek.exe", "old game v7"}});
  server.Route("/version.xml", FaultResponse::Ok(ManifestText(8)));
  server.Route("/pkg/8.7z", FaultResponse::Ok(Fixture("pkg8.7z")));

  EXPECT_EQ(RunUpdate(box.machine()), UPDATE_ERR_INSTALL);
  const TreeSnapshot after = SnapshotTree(box.InstallHost());
  EXPECT_EQ(after.count("version.xml"), 0u) << "installed manifest kept after a failed install";
  // vorbek.exe is either the old or the complete new file, never a piece of one.
  const std::string exe = ReadHostFile(box.InstallHost("vorbek.exe"));
  EXPECT_TRUE(exe == "old game v7" || exe == "new game v8") << exe;
  if (after.count("vorbek_Data/data.bin")) {
    EXPECT_EQ(after.at("vorbek_Data/data.bin").size(), 24576u);
  }
  ExpectNoLeftovers(after);
  EXPECT_FALSE(HostPathExists(box.root() + "/dl/vesk.7z"));
}

TEST(FaultDiskTest, ReadOnlyInstallFolder) {
  FaultServer server;
  ASSERT_NE(server.port(), 0);
  FaultSandbox box;
  mkdir((box.root() + "/dl").c_str(), 0755);
  box.WriteSettings(server.Url("/version.xml"), server.Url("/pkg/%d.7z"), "C:\\dl\\");
  box.Install({{"version.xml", ManifestText(7)}, {"vorbek.exe", "old game v7"}});
  MountGuard mounted;
  const std::string why = MountGuard::ReadOnlyBind(box.InstallHost(), &mounted);
  if (!why.empty()) GTEST_SKIP() << "cannot bind-mount read-only here: " << why;
  server.Route("/version.xml", FaultResponse::Ok(ManifestText(8)));
  server.Route("/pkg/8.7z", FaultResponse::Ok(Fixture("pkg8.7z")));
  const TreeSnapshot before = SnapshotTree(box.InstallHost());

  EXPECT_EQ(RunUpdate(box.machine()), UPDATE_ERR_INSTALL);
  // Nothing could be written or deleted there; the archive went from the download folder.
  EXPECT_EQ(SnapshotTree(box.InstallHost()), before);
  EXPECT_FALSE(HostPathExists(box.root() + "/dl/vesk.7z"));
}

TEST(FaultDiskTest, ImmutableTargetFile) {
  DiskBox d;
  const std::string exe = d.box.InstallHost("vorbek.exe");
  ASSERT_TRUE(WriteHostFile(exe, "old game v7"));
  ImmutableGuard guard(exe);
  if (!SetImmutable(exe, true)) GTEST_SKIP() << "no immutable attribute here: " << strerror(errno);

  EXPECT_FALSE(d.Extract(Fixture("pkg8.7z")));
  EXPECT_EQ(ReadHostFile(exe), "old game v7");
  ExpectNoLeftovers(SnapshotTree(d.box.InstallHost()));
}

TEST(FaultDiskTest, FolderWhereTheFileGoes) {
  DiskBox d;
  ASSERT_TRUE(WriteHostFile(d.box.InstallHost("vorbek.exe/keep.txt"), "keep"));

  EXPECT_FALSE(d.Extract(Fixture("pkg8.7z")));
  EXPECT_EQ(ReadHostFile(d.box.InstallHost("vorbek.exe/keep.txt")), "keep");
  ExpectNoLeftovers(SnapshotTree(d.box.InstallHost()));
}

}  // namespace
