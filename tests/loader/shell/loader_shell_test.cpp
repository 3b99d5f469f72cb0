// The loader's rules that need no window: where the test-version buttons go, which message
// each result shows, the game's command line, and a start without a display.
#include <gtest/gtest.h>

#include <string>

#include "common/update_status.h"
#include "loader/shell/loader_texts.h"
#include "loader/shell/test_choice.h"
#include "loader/shell/test_client_dlg.h"
#include "platform/text.h"
#include "tests/loader/shell/loader_process.h"
#include "tests/support/temp_dir.h"

namespace {

struct ChoiceCase {
  const char* name;
  gui::CRect R;
  gui::CSize test;
  gui::CPoint base;
  gui::CSize bitmap;
  gui::CRect expected;
};

class ChoiceButtonTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceButtonTest, Rectangle) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(ChoiceButtonRect(c.R, c.test, c.base, c.bitmap), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, ChoiceButtonTest,
    ::testing::Values(
        // The shipped pictures: the 600 x 300 test picture centred in the 953 x 657 window.
        ChoiceCase{"accept_unscaled", {176, 178, 776, 478}, {600, 300}, {326, 141}, {225, 93}, {502, 319, 727, 412}},
        ChoiceCase{"decline_unscaled", {176, 178, 776, 478}, {600, 300}, {47, 141}, {224, 93}, {223, 319, 447, 412}},
        // Drawn twice as large: everything doubles, the corner included.
        ChoiceCase{"accept_doubled", {0, 0, 1200, 600}, {600, 300}, {326, 141}, {225, 93}, {652, 282, 1102, 468}},
        // Half size: each division truncates (112.5 -> 112, 75.5 -> 75, 46.5 -> 46).
        ChoiceCase{"accept_halved", {10, 10, 310, 160}, {600, 300}, {326, 141}, {225, 93}, {168, 75, 280, 121}},
        // A test picture that did not load: no scale, the bitmap's own size at R + base.
        ChoiceCase{"no_test_picture", {476, 328, 476, 328}, {0, 0}, {47, 141}, {224, 93}, {523, 469, 747, 562}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

struct MessageCase {
  int32_t result;
  const char* utf8;
};

class StatusMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StatusMessageTest, TextIsTheTablesInGbk) {
  const MessageCase& c = GetParam();
  const std::string gbk = UpdateStatusMessage(c.result);
  EXPECT_EQ(plat::WideToUtf8(plat::CodePageToWide(plat::kCodePageGbk, gbk)), c.utf8) << c.result;
  EXPECT_EQ(gbk, plat::WideToCodePage(plat::kCodePageGbk, plat::Utf8ToWide(c.utf8))) << "stored as GBK";
}

INSTANTIATE_TEST_SUITE_P(
    Results, StatusMessageTest,
    ::testing::Values(
        MessageCase{UPDATE_ERR_VERSION, "网络不稳定，无法连上服务器，请您重试或退出再次登录后重试。谢谢！"},
        MessageCase{UPDATE_ERR_PACKAGE, "网络不稳定，无法获取安装包，请您重试或退出再次登录后重试。谢谢！"},
        MessageCase{UPDATE_ERR_INSTALL, "当前游戏还在运行无法安装？请您退出重新登录后再打开。谢谢！"},
        MessageCase{UPDATE_ERR_CONFIG, "安装配置出错，请您删除游戏后再打开。谢谢！"},
        MessageCase{UPDATE_ERR_GAME_RUNNING, "上次异常退出，请到任务管理器中删除vorbek.exe进程，然后再次点击进入。谢谢！"},
        MessageCase{-12345, "安装出错，请您退出重新登录后再打开。谢谢！"},
        MessageCase{-9999, "安装出错，请您退出重新登录后再打开。谢谢！"},
        MessageCase{1, "安装出错，请您退出重新登录后再打开。谢谢！"}));

TEST(LoaderTexts, FixedTextsInGbk) {
  auto utf8 = [](const char* gbk) { return plat::WideToUtf8(plat::CodePageToWide(plat::kCodePageGbk, gbk)); };
  EXPECT_EQ(utf8(kTextBadParameters), "非法启动参数，终止启动游戏!");
  EXPECT_EQ(utf8(kCaptionStartFailed), "启动失败");
  EXPECT_EQ(utf8(kCaptionError), "出错了！");
}

TEST(GameCommandLine, QuotedGamePathOneBlankThenTheTailVerbatim) {
  struct {
    std::string dir, arg, expected;
  } const cases[] = {
      {"C:\\Users\\p\\AppData\\Roaming\\TivoranVORBEK\\", "ID=7,Key=abc,PID=web,PROCPARA=66666",
       "\"C:\\Users\\p\\AppData\\Roaming\\TivoranVORBEK\\vorbek.exe\" ID=7,Key=abc,PID=web,PROCPARA=66666"},
      // GBK bytes, blanks and quotes in the tail pass unchanged.
      {"D:\\TivoranVORBEK\\test\\", "ID=\xD5\xC5,Key= \"a b\" ", "\"D:\\TivoranVORBEK\\test\\vorbek.exe\" ID=\xD5\xC5,Key= \"a b\" "},
      {"", "x", "\"vorbek.exe\" x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CTestClientDlg::BuildGameCommandLine(c.dir, c.arg), c.expected);
}

// Without an X display the loader says so on stderr and ends with a non-zero code, with or
// without a tail, and starts nothing.
TEST(LoaderWithoutDisplay, ExitsNonZeroWithAReason) {
  LoaderInstall install;
  ASSERT_TRUE(install.ok());
  ASSERT_TRUE(install.WriteSettings("version_url=http://127.0.0.1:9/version.xml\npackage_url_format=http://127.0.0.1:9/%d.7z\n"));
  ASSERT_TRUE(install.PlaceGame(""));
  const std::vector<std::vector<std::string>> argsets = {{}, {"ID=1,Key=k,PID=p,PROCPARA=66666"}};
  for (const auto& args : argsets) {
    ChildProcess loader;
    const std::string out = install.Sub("out.txt");
    ASSERT_TRUE(loader.Start(install.Program(), args,
                             {"DISPLAY", "WAYLAND_DISPLAY", "RECORD_ARGS_OUT=" + install.ArgsOut(), "ASAN_OPTIONS=detect_leaks=0"},
                             install.OtherDir(), out));
    EXPECT_EQ(loader.Wait(20000), 1) << ReadHostFile(out);
    EXPECT_NE(ReadHostFile(out).find("X display"), std::string::npos) << ReadHostFile(out);
    EXPECT_FALSE(HostPathExists(install.ArgsOut()));
  }
}

}  // namespace
