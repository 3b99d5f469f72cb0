// Install directory selection on fake machines: every drive of the machine is a folder of a
// temporary directory, so the selection really creates its folders and the expected Windows
// paths do not depend on where the test runs.
#include "loader/install/install_directory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// A PosixPlatform whose trace is recorded and whose module path may be a network path (which
// no drive of the table can hold).
class RecordingMachine : public plat::PosixPlatform {
 public:
  RecordingMachine(plat::MachineConfig config, std::optional<std::string> windowsModulePath)
      : plat::PosixPlatform(std::move(config)), windowsModulePath_(std::move(windowsModulePath)) {}

  std::string GetModuleFileNameA() override {
    return windowsModulePath_ ? *windowsModulePath_ : plat::PosixPlatform::GetModuleFileNameA();
  }
  std::u16string GetModuleFileNameW() override {
    return windowsModulePath_ ? plat::AnsiToWide(*windowsModulePath_)
                              : plat::PosixPlatform::GetModuleFileNameW();
  }
  void OutputDebugStringA(std::string_view text) override { trace.emplace_back(text); }

  std::vector<std::string> trace;

 private:
  std::optional<std::string> windowsModulePath_;
};

struct Drive {
  char letter;
  plat::DriveType type;
  uint64_t totalBytes;
};

const std::vector<Drive> kOnlyC = {{'C', plat::DriveType::Fixed, 100 * kGiB}};
const std::vector<Drive> kCAndD = {{'C', plat::DriveType::Fixed, 100 * kGiB},
                                   {'D', plat::DriveType::Fixed, 500 * kGiB}};
// A removable drive, a fixed drive under 1 GiB and an optical drive before the wanted one.
const std::vector<Drive> kCluttered = {{'C', plat::DriveType::Fixed, 100 * kGiB},
                                       {'D', plat::DriveType::Removable, 32 * kGiB},
                                       {'E', plat::DriveType::Fixed, kGiB / 2},
                                       {'F', plat::DriveType::CdRom, 4 * kGiB},
                                       {'G', plat::DriveType::Fixed, 200 * kGiB}};

constexpr plat::OsVersion kWindows7{2, 6, 1};
constexpr plat::OsVersion kWindows10{2, 10, 0};

// A machine: its drives under root/<letter>, the loader at a Windows path, setting.ini beside it.
struct MachineSpec {
  std::vector<Drive> drives = kCAndD;
  plat::OsVersion version = kWindows10;
  std::string loader = "D:\\Zorvane\\vorbekLoader.exe";  // UTF-8 Windows path; "\\\\..." = network
  std::optional<std::string> appData = "C:\\Users\\ann\\AppData\\Roaming";  // UTF-8; none: unavailable
  std::string settings;  // UTF-8 text of setting.ini, stored in the ANSI code page
  std::vector<std::string> gameFiles;  // UTF-8 Windows paths of files of 1 byte to create
};

// Host path of a Windows path (UTF-8) on the fake machine.
std::string HostOf(const TempDir& root, const std::string& windowsPath) {
  std::string host = root.path() + "/" + static_cast<char>(std::tolower(windowsPath[0]));
  for (size_t i = 2; i < windowsPath.size(); ++i) host += windowsPath[i] == '\\' ? '/' : windowsPath[i];
  return host;
}

std::unique_ptr<RecordingMachine> BuildMachine(const TempDir& root, const MachineSpec& desc) {
  plat::MachineConfig config;
  for (const Drive& d : desc.drives) {
    plat::DriveConfig drive;
    drive.letter = d.letter;
    drive.hostDir = root.Sub(std::string(1, static_cast<char>(std::tolower(d.letter))));
    drive.type = d.type;
    drive.totalBytes = d.totalBytes;
    std::filesystem::create_directories(drive.hostDir);
    config.drives.push_back(drive);
  }
  config.version = desc.version;
  std::optional<std::string> networkModule;
  if (desc.loader.rfind("\\\\", 0) == 0) {
    networkModule = plat::Utf8ToAnsi(desc.loader);
  } else {
    config.moduleHostPath = HostOf(root, desc.loader);
    const std::string loaderDir = config.moduleHostPath->substr(0, config.moduleHostPath->rfind('/'));
    EXPECT_TRUE(WriteHostFile(*config.moduleHostPath, "loader"));
    EXPECT_TRUE(WriteHostFile(loaderDir + "/setting.ini", plat::Utf8ToAnsi(desc.settings)));
  }
  if (desc.appData) {
    config.appDataHostDir = HostOf(root, *desc.appData);
    std::filesystem::create_directories(*config.appDataHostDir);
  } else {
    config.appDataAvailable = false;
  }
  for (const std::string& file : desc.gameFiles) EXPECT_TRUE(WriteHostFile(HostOf(root, file), "x"));
  return std::make_unique<RecordingMachine>(std::move(config), networkModule);
}

// Runs the selection with the process's current directory inside the fake machine, so that a
// relative base never touches the directory the tests were started from.
InstallDirectories SelectIn(RecordingMachine& machine, const std::string& cwdHost) {
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::create_directories(cwdHost);
  std::filesystem::current_path(cwdHost);
  InstallDirectories dirs = SelectInstallDirectory(machine);
  std::filesystem::current_path(saved);
  return dirs;
}

struct SelectionCase {
  const char* name;
  MachineSpec machine;
  std::string appPath;                // expected strAppPath (UTF-8)
  bool useW;
  std::string wideAppPath;            // expected wstrAppPath (UTF-8), empty unless useW
  std::vector<std::string> trace;     // expected trace lines (UTF-8)
  std::vector<std::string> created;   // Windows paths (UTF-8) of folders that must exist after
};

MachineSpec With(MachineSpec desc, void (*edit)(MachineSpec&)) {
  edit(desc);
  return desc;
}

const std::string kZhangSan = "C:\\Users\\张三\\AppData\\Roaming";

std::vector<SelectionCase> SelectionCases() {
  return {
      {"LoaderOnD", MachineSpec{},
       "D:\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=D:\\TivoranVORBEK\\ m_bUseW=0"},
       {"D:\\TivoranVORBEK", "D:\\TivoranVORBEK\\test"}},
      {"LoaderAndAppDataOnC",
       With({}, [](MachineSpec& m) { m.loader = "C:\\Games\\Zorvane\\vorbekLoader.exe"; }),
       "C:\\Users\\ann\\AppData\\Roaming\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=C:\\Users\\ann\\AppData\\Roaming\\TivoranVORBEK\\ m_bUseW=0"},
       {"C:\\Users\\ann\\AppData\\Roaming\\TivoranVORBEK\\test"}},
      // The base becomes the bare relative "Program Files\", which cannot be created one level
      // deep here, so the fixed-drive fallback takes over.
      {"LoaderOnCAppDataOnD",
       With({}, [](MachineSpec& m) {
         m.loader = "C:\\Games\\vorbekLoader.exe";
         m.appData = "D:\\Profiles\\ann";
       }),
       "D:\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=Program Files\\TivoranVORBEK\\ m_bUseW=0",
        "AppPath=Program Files\\TivoranVORBEK create direction falied, use new AppPath=D:\\TivoranVORBEK\\"},
       {"D:\\TivoranVORBEK\\test"}},
      {"LoaderOnCWithoutAppDataOnlyC",
       With({}, [](MachineSpec& m) {
         m.drives = kOnlyC;
         m.loader = "C:\\Games\\vorbekLoader.exe";
         m.appData.reset();
       }),
       "C:\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=Program Files\\TivoranVORBEK\\ m_bUseW=0",
        "AppPath=Program Files\\TivoranVORBEK create direction falied, use new AppPath=C:\\TivoranVORBEK\\"},
       {"C:\\TivoranVORBEK\\test"}},
      {"NonAsciiBaseWindows7MovesToSecondDrive",
       With({}, [](MachineSpec& m) {
         m.loader = "C:\\Games\\vorbekLoader.exe";
         m.appData = kZhangSan;
         m.version = kWindows7;
       }),
       "D:\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=D:\\TivoranVORBEK\\ m_bUseW=0"},
       {"D:\\TivoranVORBEK\\test"}},
      {"NonAsciiBaseWindows10WithoutGameUsesWidePaths",
       With({}, [](MachineSpec& m) {
         m.loader = "C:\\Games\\vorbekLoader.exe";
         m.appData = kZhangSan;
       }),
       kZhangSan + "\\TivoranVORBEK\\", true, kZhangSan + "\\TivoranVORBEK\\",
       {"UpdateApp strAppPath=" + kZhangSan + "\\TivoranVORBEK\\ m_bUseW=1"},
       {kZhangSan + "\\TivoranVORBEK\\test"}},
      {"NonAsciiBaseWindows10WithGameOnSecondDrive",
       With({}, [](MachineSpec& m) {
         m.loader = "C:\\Games\\vorbekLoader.exe";
         m.appData = kZhangSan;
         m.gameFiles = {"D:\\TivoranVORBEK\\vorbek.exe"};
       }),
       "D:\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=D:\\TivoranVORBEK\\ m_bUseW=0"},
       {"D:\\TivoranVORBEK\\test"}},
      {"NonAsciiBaseOnlyC",
       With({}, [](MachineSpec& m) {
         m.drives = kOnlyC;
         m.loader = "C:\\Games\\vorbekLoader.exe";
         m.appData = kZhangSan;
       }),
       "C:\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=C:\\TivoranVORBEK\\ m_bUseW=0"},
       {"C:\\TivoranVORBEK\\test"}},
      // The narrow search skips the removable, the small and the optical drive.
      {"NonAsciiBaseSkipsRemovableAndSmallDrives",
       With({}, [](MachineSpec& m) {
         m.drives = kCluttered;
         m.loader = "C:\\Games\\vorbekLoader.exe";
         m.appData = kZhangSan;
         m.version = kWindows7;
       }),
       "G:\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=G:\\TivoranVORBEK\\ m_bUseW=0"},
       {"G:\\TivoranVORBEK\\test"}},
      {"ConfiguredBaseWithMissingParentFallsBack",
       With({}, [](MachineSpec& m) {
         m.drives = kCluttered;
         m.loader = "G:\\Zorvane\\vorbekLoader.exe";
         m.settings = "[vorbek]\napp_path=C:\\missing\\deeper\\\napp_dir_name=Zv\n";
       }),
       "G:\\Zv\\", false, "",
       {"UpdateApp strAppPath=C:\\missing\\deeper\\Zv\\ m_bUseW=0",
        "AppPath=C:\\missing\\deeper\\Zv create direction falied, use new AppPath=G:\\Zv\\"},
       {"G:\\Zv\\test"}},
      // The wide fallback has no capacity test: the small fixed drive E: is good enough for it.
      {"WideBaseThatCannotBeCreatedFallsBackToAnyFixedDrive",
       With({}, [](MachineSpec& m) {
         m.drives = kCluttered;
         m.loader = "G:\\Zorvane\\vorbekLoader.exe";
         m.settings = "[vorbek]\napp_path=C:\\缺少\\目录\\\n";
       }),
       // The narrow paths follow the move: the game is started from strAppPath.
       "E:\\TivoranVORBEK\\", true, "E:\\TivoranVORBEK\\",
       {"UpdateApp strAppPath=C:\\缺少\\目录\\TivoranVORBEK\\ m_bUseW=1",
        "create direction falied, use new AppPath"},
       {"E:\\TivoranVORBEK\\test"}},
      {"ConfiguredAsciiBase",
       With({}, [](MachineSpec& m) {
         m.settings = "[vorbek]\napp_path=D:\\Zorvane\\\n";
       }),
       "D:\\Zorvane\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=D:\\Zorvane\\TivoranVORBEK\\ m_bUseW=0"},
       {"D:\\Zorvane\\TivoranVORBEK\\test"}},
      // The base of a loader on a network share is the single leading backslash: the root of
      // the current drive.
      {"NetworkPathLoader",
       With({}, [](MachineSpec& m) { m.loader = "\\\\fileserver\\games\\vorbekLoader.exe"; }),
       "\\TivoranVORBEK\\", false, "",
       {"UpdateApp strAppPath=\\TivoranVORBEK\\ m_bUseW=0"},
       {"C:\\TivoranVORBEK\\test"}},
  };
}

class SelectInstallDirectoryTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectInstallDirectoryTest, ChoosesAndCreatesTheDirectories) {
  const SelectionCase& c = GetParam();
  TempDir root;
  std::unique_ptr<RecordingMachine> machine = BuildMachine(root, c.machine);

  const InstallDirectories dirs = SelectIn(*machine, root.Sub("c/cwd"));

  EXPECT_EQ(plat::AnsiToUtf8(dirs.strAppPath), c.appPath);
  EXPECT_EQ(plat::AnsiToUtf8(dirs.strTestPath), c.appPath + "test\\");
  EXPECT_EQ(dirs.m_bUseW, c.useW);
  EXPECT_EQ(plat::WideToUtf8(dirs.wstrAppPath), c.wideAppPath);
  EXPECT_EQ(plat::WideToUtf8(dirs.wstrTestPath), c.wideAppPath.empty() ? "" : c.wideAppPath + "test\\");
  std::vector<std::string> trace;
  for (const std::string& line : machine->trace) trace.push_back(plat::AnsiToUtf8(line));
  EXPECT_EQ(trace, c.trace);
  // A fallback also says which folder could not be made, why, and what is used instead.
  const bool fellBack = c.trace.size() > 1;
  EXPECT_EQ(dirs.fallback.failed(), fellBack) << dirs.fallback.Text();
  if (fellBack) {
    EXPECT_EQ(dirs.fallback.cause(), UpdateCause::kInstallFolder);
    EXPECT_EQ(dirs.fallback.detail(), "using " + (c.useW ? c.wideAppPath : c.appPath) + " instead");
    EXPECT_EQ(dirs.fallback.os(), std::errc::no_such_file_or_directory) << dirs.fallback.Text();
  }
  for (const std::string& folder : c.created) {
    EXPECT_TRUE(std::filesystem::is_directory(HostOf(root, folder))) << folder;
  }
  // Nothing lands in the current directory except where "Program Files" exists.
  EXPECT_TRUE(std::filesystem::is_empty(root.Sub("c/cwd")));
}

INSTANTIATE_TEST_SUITE_P(FakeMachines, SelectInstallDirectoryTest, ::testing::ValuesIn(SelectionCases()),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// With a "Program Files" folder in the current directory the relative base works as it is.
TEST(SelectInstallDirectory, RelativeProgramFilesBaseWhenItExists) {
  TempDir root;
  MachineSpec desc;
  desc.loader = "C:\\Games\\vorbekLoader.exe";
  desc.appData = "D:\\Profiles\\ann";
  std::unique_ptr<RecordingMachine> machine = BuildMachine(root, desc);
  std::filesystem::create_directories(root.Sub("c/cwd/Program Files"));

  const InstallDirectories dirs = SelectIn(*machine, root.Sub("c/cwd"));

  EXPECT_EQ(dirs.strAppPath, "Program Files\\TivoranVORBEK\\");
  EXPECT_TRUE(std::filesystem::is_directory(root.Sub("c/cwd/Program Files/TivoranVORBEK/test")));
  EXPECT_EQ(machine->trace, std::vector<std::string>{"UpdateApp strAppPath=Program Files\\TivoranVORBEK\\ m_bUseW=0"});
}

// The real machine (C: is "/"): a configured app_path in a real temporary folder.
TEST(SelectInstallDirectory, RealMachineConfiguredBase) {
  TempDir root;
  plat::MachineConfig config = plat::MachineConfig::FromEnvironment();
  config.moduleHostPath = root.Sub("loader/vorbekLoader");
  plat::PosixPlatform machine(config);
  ASSERT_TRUE(WriteHostFile(*config.moduleHostPath, "loader"));
  ASSERT_TRUE(std::filesystem::create_directories(root.Sub("games")));
  const std::string base = machine.FromHostPathA(root.Sub("games")) + "\\";
  ASSERT_TRUE(WriteHostFile(root.Sub("loader/setting.ini"), "[vorbek]\napp_path=" + base + "\n"));

  const InstallDirectories dirs = SelectInstallDirectory(machine);

  EXPECT_EQ(dirs.strAppPath, base + "TivoranVORBEK\\");
  EXPECT_EQ(dirs.strTestPath, base + "TivoranVORBEK\\test\\");
  EXPECT_FALSE(dirs.m_bUseW);
  EXPECT_TRUE(std::filesystem::is_directory(root.Sub("games/TivoranVORBEK/test")));
}

TEST(FindFixedDrive, NarrowNeedsOneGiBWideTakesAnyFixedDrive) {
  struct Case {
    const char* name;
    std::vector<Drive> drives;
    std::string narrow;
    std::u16string wide;
  };
  const Case cases[] = {
      {"only C", kOnlyC, "C:\\", u"C:\\"},
      {"C and D", kCAndD, "D:\\", u"D:\\"},
      {"removable, small, optical before G", kCluttered, "G:\\", u"E:\\"},
      {"only non-fixed besides C",
       {{'C', plat::DriveType::Fixed, 100 * kGiB},
        {'D', plat::DriveType::Remote, 100 * kGiB},
        {'E', plat::DriveType::RamDisk, 100 * kGiB}},
       "C:\\",
       u"C:\\"},
      {"exactly 1 GiB counts",
       {{'C', plat::DriveType::Fixed, 100 * kGiB}, {'H', plat::DriveType::Fixed, kGiB}},
       "H:\\",
       u"H:\\"},
  };
  for (const Case& c : cases) {
    TempDir root;
    MachineSpec desc;
    desc.drives = c.drives;
    desc.loader = "C:\\vorbekLoader.exe";
    std::unique_ptr<RecordingMachine> machine = BuildMachine(root, desc);
    EXPECT_EQ(FindFixedDriveA(*machine), c.narrow) << c.name;
    EXPECT_EQ(FindFixedDriveW(*machine), c.wide) << c.name;
  }
}

TEST(GetDriveSizeGB, WholeGiBOfTheTotalCapacity) {
  TempDir root;
  MachineSpec desc;
  desc.drives = {{'C', plat::DriveType::Fixed, 3 * kGiB - 1}, {'D', plat::DriveType::Fixed, 7 * kGiB}};
  desc.loader = "C:\\vorbekLoader.exe";
  std::unique_ptr<RecordingMachine> machine = BuildMachine(root, desc);
  EXPECT_EQ(GetDriveSizeGB(*machine, "C:\\"), 2u);
  EXPECT_EQ(GetDriveSizeGB(*machine, "D:\\"), 7u);
  EXPECT_EQ(GetDriveSizeGB(*machine, "Q:\\"), 0u);  // no such drive
}

TEST(GetWindowsVersionCode, MapsTheReportedVersion) {
  const struct {
    plat::OsVersion version;
    int code;
  } cases[] = {
      {{1, 4, 10}, 0}, {{2, 5, 0}, 0}, {{2, 5, 1}, 2},  {{2, 5, 2}, 3},   {{2, 6, 0}, 4},
      {{2, 6, 1}, 7},  {{2, 6, 2}, 8}, {{2, 6, 3}, 0},  {{2, 10, 0}, 10}, {{2, 10, 1}, 11},
      {{2, 11, 0}, 11}, {{1, 10, 0}, 0},
  };
  for (const auto& c : cases) {
    plat::MachineConfig config;
    config.drives.push_back(plat::DriveConfig{});
    config.version = c.version;
    plat::PosixPlatform machine(config);
    EXPECT_EQ(GetWindowsVersionCode(machine), c.code)
        << c.version.platformId << " " << c.version.major << "." << c.version.minor;
  }
}

TEST(IsAsciiPath, AnyByteAbove7FIsNotAscii) {
  EXPECT_TRUE(IsAsciiPath(""));
  EXPECT_TRUE(IsAsciiPath("C:\\Users\\ann\\\x7f"));
  EXPECT_FALSE(IsAsciiPath("C:\\Users\\\x80"));
  EXPECT_FALSE(IsAsciiPath(plat::Utf8ToAnsi("C:\\Users\\张三")));
}

}  // namespace
