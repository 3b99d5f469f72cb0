#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/debug_trace.h"
#include "platform/text.h"
#include "tests/support/fake_machine.h"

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

TEST(MachineFromEnvironment, DrivesAppDataAndVersion) {
  ScopedEnv drives("VORBEK_DRIVES", "d=/mnt/games;bad;E=relative;C=/elsewhere;F=/srv/x/;D=/second");
  ScopedEnv xdg("XDG_DATA_HOME", "/srv/x/data");
  plat::MachineConfig config = plat::MachineConfig::FromEnvironment();
  plat::PosixPlatform p(config);
  EXPECT_EQ(p.GetLogicalDriveStringsA(), (std::vector<std::string>{"C:\\", "D:\\", "F:\\"}));
  EXPECT_EQ(p.ToHostPath(std::string_view("C:\\etc")), "/etc");
  EXPECT_EQ(p.ToHostPath(std::string_view("D:\\v.xml")), "/mnt/games/v.xml");
  std::string appData;
  EXPECT_TRUE(p.GetAppDataFolderA(&appData));
  EXPECT_EQ(appData, "F:\\data");
  plat::OsVersion version = p.GetVersionEx();
  EXPECT_EQ(version.platformId, 2u);
  EXPECT_EQ(version.major, 10u);
  EXPECT_EQ(version.minor, 0u);

  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case appDataCases[] = {
      {nullptr, "/home/ann", "C:\\home\\ann\\.local\\share"},
      {"relative/dir", "/home/ann/", "C:\\home\\ann\\.local\\share"},  // XDG: relative is ignored
      {"/data/", "/home/ann", "C:\\data"},
  };
  for (const Case& c : appDataCases) {
    SCOPED_TRACE(c.expected);
    ScopedEnv x("XDG_DATA_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    plat::PosixPlatform machine(plat::MachineConfig::FromEnvironment());
    std::u16string wide;
    EXPECT_TRUE(machine.GetAppDataFolderW(&wide));
    EXPECT_EQ(plat::WideToAnsi(wide), c.expected);
  }
}

TEST(SystemInfo, ModulePathAndAppDataInWindowsForm) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string expected = "C:" + self;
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
