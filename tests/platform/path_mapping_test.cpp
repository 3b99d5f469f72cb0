#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/path_rules.h"
#include "platform/text.h"
#include "tests/support/fake_machine.h"

namespace {

std::vector<plat::DriveConfig> Drives() {
  std::vector<plat::DriveConfig> drives(3);
  drives[0].letter = 'C';
  drives[0].hostDir = "/";
  drives[1].letter = 'D';
  drives[1].hostDir = "/mnt/games";
  drives[2].letter = 'E';
  drives[2].hostDir = "/srv/x/";
  return drives;
}

TEST(PathMapping, WindowsPathsToHostPaths) {
  struct Case {
    std::string windows;
    std::string host;
  };
  const Case cases[] = {
      {"C:\\a\\b", "/a/b"},
      {"c:/a//b\\", "/a/b/"},           // "/" separators, repeats collapse, trailing kept
      {"D:\\x\\.\\y.txt", "/mnt/games/x/y.txt"},
      {"D:\\x\\..\\..\\..\\y", "/mnt/games/y"},  // ".." stops at the drive root
      {"D:\\", "/mnt/games"},
      {"D:", "/mnt/games"},
      {"D:rel\\f", "/mnt/games/rel/f"},  // drive-relative: from the root
      {"E:\\f.txt", "/srv/x/f.txt"},
      {"\\a\\b", "/a/b"},                // rooted without a drive: C:
      {"rel\\f", "/home/ann/work/rel/f"},
      {"..\\..\\..\\..\\x", "/x"},       // relative, stops at C:'s root
      {"Q:\\x", ""},                     // unknown drive
      {"\\\\server\\share\\x", ""},      // UNC
      {"", ""},
      {std::string("C:\\a\0b", 6), ""},  // a NUL would cut the host name short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(plat::posix::WindowsToHost(Drives(), c.windows, "/home/ann/work"), c.host);
  }
}

TEST(PathMapping, HostPathsToWindowsPathsByLongestPrefix) {
  struct Case {
    std::string host;
    std::string cwd;
    std::string windows;
  };
  const Case cases[] = {
      {"/", "/", "C:\\"},
      {"/home/ann/.local/share", "/", "C:\\home\\ann\\.local\\share"},
      {"/mnt/games/v/x", "/", "D:\\v\\x"},
      {"/mnt/games", "/", "D:\\"},
      {"/mnt/gamesX/a", "/", "C:\\mnt\\gamesX\\a"},  // a prefix must end at a name
      {"/srv/x/./y/../z/", "/", "E:\\z"},
      {"a/b", "/mnt/games/w", "D:\\w\\a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(plat::posix::HostToWindows(Drives(), c.host, c.cwd), c.windows);
  }
  // Without a drive holding it, a host path has no Windows form.
  std::vector<plat::DriveConfig> onlyD{Drives()[1]};
  EXPECT_EQ(plat::posix::HostToWindows(onlyD, "/tmp/x", "/"), "");
}

TEST(PathMapping, NarrowAndWidePathsOnAFakeMachine) {
  FakeMachine machine;
  plat::PosixPlatform& p = machine.platform();
  const std::string cDir = machine.root() + "/C";
  const std::string gbkName = plat::Utf8ToAnsi("C:\\游戏\\存档.txt");

  EXPECT_EQ(p.ToHostPath(std::string_view(gbkName)), cDir + "/游戏/存档.txt");
  EXPECT_EQ(p.ToHostPath(std::u16string_view(u"C:\\游戏\\存档.txt")), cDir + "/游戏/存档.txt");
  EXPECT_EQ(p.FromHostPathA(cDir + "/游戏/存档.txt"), gbkName);
  EXPECT_EQ(p.FromHostPathW(cDir + "/游戏"), u"C:\\游戏");
  // A host name the ANSI code page cannot hold reaches the narrow form with "?".
  EXPECT_EQ(p.FromHostPathA(cDir + "/\U0001F600a"), "C:\\?a");
  EXPECT_EQ(p.FromHostPathW(cDir + "/\U0001F600a"), u"C:\\\U0001F600a");
  // The machine's real host root belongs to no drive.
  EXPECT_EQ(p.FromHostPathA("/etc/passwd"), "");
}

}  // namespace
