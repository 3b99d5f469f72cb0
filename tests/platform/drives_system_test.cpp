#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/debug_trace.h"
#include "platform/text.h"
#include "tests/support/fake_machine.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets (or with nullptr unsets) one environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Drives, TheDriveTableAnswersListTypeAndCapacity) {
  FakeMachineOptions options;
  options.drives = {{'E', plat::DriveType::Removable}, {'C'}, {'D', plat::DriveType::Fixed, 512ull << 30}};
  FakeMachine machine(options);
  plat::PosixPlatform& p = machine.platform();
  EXPECT_EQ(p.GetLogicalDriveStringsA(), (std::vector<std::string>{"C:\\", "D:\\", "E:\\"}));
  EXPECT_EQ(p.GetLogicalDriveStringsW(), (std::vector<std::u16string>{u"C:\\", u"D:\\", u"E:\\"}));

  struct Case {
    const char* root;
    plat::DriveType type;
  };
  const Case types[] = {{"C:\\", plat::DriveType::Fixed}, {"d:\\", plat::DriveType::Fixed},
                        {"E:", plat::DriveType::Removable}, {"Q:\\", plat::DriveType::NoRootDir},
                        {"C:\\Windows", plat::DriveType::NoRootDir}, {"", plat::DriveType::NoRootDir}};
  for (const Case& c : types) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(p.GetDriveType(std::string_view(c.root)), c.type);
    EXPECT_EQ(p.GetDriveType(plat::AnsiToWide(c.root)), c.type);
  }

  uint64_t total = 0;
  EXPECT_TRUE(p.GetDiskTotalBytes("D:\\", &total));
  EXPECT_EQ(total, 512ull << 30);
  EXPECT_TRUE(p.GetDiskTotalBytes("C:\\", &total));  // statvfs of the drive's folder
  EXPECT_GT(total, 0u);
  EXPECT_FALSE(p.GetDiskTotalBytes("Q:\\", &total));
}

// The real machine: C: is a folder of the user's own under the application data, the host's
// root is Z:, and VORBEK_DRIVES adds (or replaces) drives; bad entries are skipped.
TEST(MachineFromEnvironment, DrivesAppDataAndVersion) {
  struct Case {
    const char* name;
    const char* drives;  // VORBEK_DRIVES
    const char* xdg;     // XDG_DATA_HOME
    const char* home;    // HOME
    std::vector<std::string> roots;
    std::vector<std::pair<std::string, std::string>> paths;  // Windows path, host path
    const char* appData;  // expected Windows form; nullptr: none
  };
  const Case cases[] = {
      {"default", nullptr, nullptr, "/home/ann", {"C:\\", "Z:\\"},
       {{"C:\\TivoranVORBEK", "/home/ann/.local/share/vorbek/drive_c/TivoranVORBEK"},
        {"\\x", "/home/ann/.local/share/vorbek/drive_c/x"},
        {"Z:\\etc\\hosts", "/etc/hosts"}},
       "Z:\\home\\ann\\.local\\share"},
      {"XDG data folder", nullptr, "/data/ann/", "/home/ann", {"C:\\", "Z:\\"},
       {{"C:\\a", "/data/ann/vorbek/drive_c/a"}}, "Z:\\data\\ann"},
      {"relative XDG is ignored", nullptr, "relative/dir", "/home/ann/", {"C:\\", "Z:\\"},
       {{"C:\\a", "/home/ann/.local/share/vorbek/drive_c/a"}}, "Z:\\home\\ann\\.local\\share"},
      {"extra drives", "d=/mnt/games;bad;E=relative;F=/srv/x/;D=/second", "/srv/x/data", "/home/ann",
       {"C:\\", "D:\\", "F:\\", "Z:\\"},
       {{"D:\\v.xml", "/mnt/games/v.xml"}, {"C:\\a", "/srv/x/data/vorbek/drive_c/a"}},
       // The deepest drive holding the folder names it.
       "F:\\data"},
      {"C: and Z: set by the operator", "C=/;Z=/srv/zv", nullptr, "/home/ann", {"C:\\", "Z:\\"},
       {{"C:\\etc", "/etc"}, {"Z:\\a", "/srv/zv/a"}}, "C:\\home\\ann\\.local\\share"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv d("VORBEK_DRIVES", c.drives);
    ScopedEnv x("XDG_DATA_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    plat::PosixPlatform p(plat::MachineConfig::FromEnvironment());
    EXPECT_EQ(p.GetLogicalDriveStringsA(), c.roots);
    for (const auto& [windows, host] : c.paths) EXPECT_EQ(p.ToHostPath(std::string_view(windows)), host) << windows;
    std::u16string appData;
    EXPECT_TRUE(p.GetAppDataFolderW(&appData));
    EXPECT_EQ(plat::WideToAnsi(appData), c.appData);
    plat::OsVersion version = p.GetVersionEx();
    EXPECT_EQ(version.platformId, 2u);
    EXPECT_EQ(version.major, 10u);
    EXPECT_EQ(version.minor, 0u);
  }
}

// C: is made when it is first used, not before; Z: is no disk to install on, and its root folder
// (the host's root) never gets a new file or folder, whoever runs the program.
TEST(MachineFromEnvironment, DriveCIsMadeOnFirstUseAndTheHostRootIsNeverWritten) {
  TempDir home;
  ScopedEnv d("VORBEK_DRIVES", nullptr);
  ScopedEnv x("XDG_DATA_HOME", nullptr);
  ScopedEnv h("HOME", home.path().c_str());
  plat::PosixPlatform p(plat::MachineConfig::FromEnvironment());
  const std::string driveC = home.Sub(".local/share/vorbek/drive_c");
  EXPECT_FALSE(HostPathExists(driveC));
  EXPECT_EQ(p.GetDriveType(std::string_view("C:\\")), plat::DriveType::Fixed);
  EXPECT_EQ(p.GetDriveType(std::string_view("Z:\\")), plat::DriveType::Remote);
  EXPECT_TRUE(p.CreateDirectory("C:\\TivoranVORBEK"));
  EXPECT_TRUE(std::filesystem::is_directory(driveC + "/TivoranVORBEK"));
  EXPECT_EQ(std::filesystem::status(driveC).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // A name nobody uses, so that the test never touches what is there.
  const std::string probe = "vorbek-root-probe-" + std::to_string(getpid());
  const std::string windows = "Z:\\" + probe;
  EXPECT_FALSE(p.CreateDirectory(windows));
  EXPECT_FALSE(p.OpenFile(windows, plat::OpenMode::WriteNew).IsOpen());
  EXPECT_FALSE(p.OpenFile(std::u16string_view(plat::AnsiToWide(windows)), plat::OpenMode::WriteTruncate).IsOpen());
  ASSERT_TRUE(WriteHostFile(home.Sub("file"), "x"));
  EXPECT_FALSE(p.MoveFileReplace(p.FromHostPathA(home.Sub("file")), windows));
  EXPECT_FALSE(HostPathExists("/" + probe));
  // Below the root the host's folders are as writable as the host makes them.
  EXPECT_TRUE(p.CreateDirectory(p.FromHostPathA(home.Sub("sub"))));
  EXPECT_TRUE(std::filesystem::is_directory(home.Sub("sub")));
  // The searches for a second disk pass Z: by.
  EXPECT_EQ(p.GetLogicalDriveStringsA(), (std::vector<std::string>{"C:\\", "Z:\\"}));
}

TEST(SystemInfo, ModulePathAndAppDataInWindowsForm) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The tests run outside the user's drive C:, so their path is on Z:, the host's root.
  std::string expected = "Z:" + self;
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(plat::DefaultPlatform().GetModuleFileNameA(), expected);

  FakeMachineOptions options;
  options.version = {2, 5, 1};
  FakeMachine xp(options);
  EXPECT_EQ(xp.platform().GetModuleFileNameA(), "D:\\games\\vorbekLoader\\vorbekLoader");
  EXPECT_EQ(xp.platform().GetModuleFileNameW(), u"D:\\games\\vorbekLoader\\vorbekLoader");
  EXPECT_EQ(xp.platform().GetVersionEx().major, 5u);
  std::string appData;
  EXPECT_TRUE(xp.platform().GetAppDataFolderA(&appData));
  EXPECT_EQ(appData, "C:\\Users\\player\\AppData\\Roaming");
  EXPECT_TRUE(xp.platform().PathFileExists(appData));

  options.appDataPath = "";
  FakeMachine noAppData(options);
  EXPECT_FALSE(noAppData.platform().GetAppDataFolderA(&appData));
}

TEST(Trace, SilentUnlessEnabledThenUtf8OnStderr) {
  FakeMachine machine;
  const std::string gbk = plat::Utf8ToAnsi("安装目录");
  {
    ScopedEnv off("VORBEK_TRACE", nullptr);
    testing::internal::CaptureStderr();
    DebugTrace(machine.platform(), "UpdateApp %s", gbk.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  {
    ScopedEnv on("VORBEK_TRACE", "1");
    testing::internal::CaptureStderr();
    DebugTrace(machine.platform(), "UpdateApp %s m_bUseW=%d", gbk.c_str(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "UpdateApp 安装目录 m_bUseW=1\n");
  }
}

}  // namespace
