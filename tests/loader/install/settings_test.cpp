#include "loader/install/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/text.h"
#include "tests/support/fake_machine.h"

namespace {

// Runs the body with another current directory that holds a decoy setting.ini.
class OtherCurrentDirectory {
 public:
  OtherCurrentDirectory() {
    char buffer[4096];
    old_ = getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "/";
    WriteHostFile(dir_.Sub("setting.ini"), "[vorbek]\nversion_url=http://decoy/\napp_dir_name=Decoy\n");
    ok_ = chdir(dir_.path().c_str()) == 0;
  }
  ~OtherCurrentDirectory() {
    if (chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_;
  }
  bool ok() const { return ok_; }

 private:
  TempDir dir_;
  std::string old_;
  bool ok_ = false;
};

TEST(Settings, ReadBesideTheLoaderNotInTheCurrentDirectory) {
  FakeMachine machine;
  const std::string appPath = plat::Utf8ToAnsi("E:\\网络游戏\\");
  ASSERT_TRUE(machine.WriteSettings(
      "; deployment settings\r\n"
      "[other]\r\nversion_url=http://wrong/\r\n"
      "[vorbek]\r\n"
      "version_url = http://127.0.0.1:8080/version.xml\r\n"
      "package_url_format=http://127.0.0.1:8080/full_%d.7z\r\n"
      "app_path=" + appPath + "\r\n"
      "app_dir_name=\r\n"
      "download_path=\"D:\\dl\\\"\r\n"
      "token_report_url=" + std::string(300, 'u') + "\r\n"));
  OtherCurrentDirectory elsewhere;
  ASSERT_TRUE(elsewhere.ok());
  plat::IPlatform& p = machine.platform();
  EXPECT_EQ(SettingsFilePathA(p), "D:\\games\\vorbekLoader\\setting.ini");

  struct Case {
    const char* key;
    std::string narrow;
  };
  const Case cases[] = {
      {"version_url", "http://127.0.0.1:8080/version.xml"},
      {"package_url_format", "http://127.0.0.1:8080/full_%d.7z"},
      {"app_path", appPath},
      {"app_dir_name", "fallback"},  // present but empty: the default
      {"download_path", "D:\\dl\\"},
      {"token_report_url", std::string(259, 'u')},
      {"package_inc_url_format", "fallback"},  // absent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ReadSettingA(p, "vorbek", c.key, "fallback"), c.narrow);
    EXPECT_EQ(ReadSettingW(p, u"vorbek", plat::AnsiToWide(c.key), u"fallback"), plat::AnsiToWide(c.narrow));
  }
  EXPECT_EQ(ReadSettingW(p, u"vorbek", u"app_path", u""), u"E:\\网络游戏\\");
}

TEST(Settings, EveryCallReadsTheFileAfresh) {
  FakeMachine machine;
  plat::IPlatform& p = machine.platform();
  EXPECT_EQ(ReadSettingA(p, "vorbek", "version_url", ""), "");  // no file yet
  ASSERT_TRUE(machine.WriteSettings("[vorbek]\nversion_url=http://a/\n"));
  EXPECT_EQ(ReadSettingA(p, "vorbek", "version_url", ""), "http://a/");
  ASSERT_TRUE(machine.WriteSettings("[vorbek]\nversion_url=http://b/\n"));
  EXPECT_EQ(ReadSettingA(p, "vorbek", "version_url", ""), "http://b/");
  EXPECT_EQ(ReadSettingW(p, u"vorbek", u"version_url", u""), u"http://b/");
}

TEST(Settings, ModuleOutsideEveryDriveReadsNoFileAtAll) {
  // The program's own file is not on any drive of this machine, so it has no directory; the
  // decoy in the current directory must not be read in its place.
  plat::MachineConfig config;
  config.drives.push_back(plat::DriveConfig{'C', "/nonexistent-drive-root", plat::DriveType::Fixed, {}});
  config.moduleHostPath = "/opt/elsewhere/vorbekLoader";
  plat::PosixPlatform p(config);
  OtherCurrentDirectory elsewhere;
  ASSERT_TRUE(elsewhere.ok());
  EXPECT_EQ(SettingsFilePathA(p), "");
  EXPECT_EQ(ReadSettingA(p, "vorbek", "version_url", ""), "");
  EXPECT_EQ(ReadSettingW(p, u"vorbek", u"app_dir_name", u""), u"");
}

}  // namespace

namespace {

// A folder setting written as a host path ("/srv/zorvane") is that host folder, in its drive
// form and ending with a backslash; Windows paths are used as written. Z: is the host's root
// here as on the real machine.
TEST(Settings, HostFoldersInFolderSettingsAreReadAsThoseFolders) {
  TempDir temp;
  plat::MachineConfig config;
  plat::DriveConfig c;
  c.letter = 'C';
  c.hostDir = temp.Sub("drive_c");
  plat::DriveConfig z;
  z.letter = 'Z';
  z.hostDir = "/";
  config.drives = {c, z};
  config.moduleHostPath = temp.Sub("drive_c/loader/vorbekLoader");
  ASSERT_TRUE(WriteHostFile(*config.moduleHostPath, "loader"));
  plat::PosixPlatform p(config);
  const struct {
    std::string value;  // UTF-8, as written in setting.ini
    std::string read;   // UTF-8
  } cases[] = {
      {"/srv/zorvane", "Z:\\srv\\zorvane\\"},
      {"/srv/zorvane/", "Z:\\srv\\zorvane\\"},
      {"/srv/./old/../游戏", "Z:\\srv\\游戏\\"},
      {"/", "Z:\\"},
      {temp.Sub("drive_c/games"), "C:\\games\\"},  // the drive that holds it names it
      {"D:\\games\\", "D:\\games\\"},
      {"\\games\\", "\\games\\"},
      {"games", "games"},
      {"", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    ASSERT_TRUE(WriteHostFile(temp.Sub("drive_c/loader/setting.ini"),
                              "[vorbek]\napp_path=" + plat::Utf8ToAnsi(k.value) + "\n"));
    EXPECT_EQ(plat::AnsiToUtf8(ReadFolderSettingA(p, "vorbek", "app_path")), k.read);
    EXPECT_EQ(plat::WideToUtf8(ReadFolderSettingW(p, u"vorbek", u"app_path")), k.read);
  }
}

}  // namespace
