// Whole runs of the built vorbekLoader on a private X server (Xvfb; no window manager, or
// openbox where minimising and the notification area matter), with a real HTTP server on
// 127.0.0.1 and real 7z packages, the game being the record_args stand-in. What the user sees
// is read from the X server: window titles and states, the message box's text property, the
// controls list property, and screen pixels; input goes through XTEST.
//
// Set VORBEK_GUI_SCREENSHOT=<file.png> to get a screenshot of the window pair mid-download.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/program_version.h"
#include "platform/gui/image.h"
#include "tests/loader/shell/loader_process.h"
#include "tests/loader/shell/x_session.h"
#include "tests/support/archive_builder.h"
#include "tests/support/http_server.h"
#include "tests/support/record_args.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kCaptionError = "出错了！";
const std::string kTail = "ID=player7,Key=k\xC4\xE3 9=,PID=pc,PROCPARA=66666";  // GBK bytes and a blank

std::string Manifest(int bundle, int test = 0) {
  std::string xml = "<?xml version=\"1.0\"?>\n<update><package><bundleVersionCode>" + std::to_string(bundle) +
                    "</bundleVersionCode>";
  if (test) xml += "<testVersionCode>" + std::to_string(test) + "</testVersionCode>";
  return xml + "</package></update>\n";
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A package for `code`: its version.xml and incompressible data (well above 10000 bytes).
std::string Package(int code, size_t noise = 64 * 1024) {
  SevenZipBuilder b;
  b.File("version.xml", Manifest(code));
  b.File("data/level.bin", Noise(noise, static_cast<unsigned>(code)));
  return b.Bytes();
}

// A server response that stops before `at` body bytes until released (bounded: 30 s).
struct Gate {
  std::atomic<bool> reached{false};
  std::atomic<bool> released{false};

  TestHttpServer::Response Hold(std::string body, size_t at, size_t piece = 8 * 1024) {
    TestHttpServer::Response r;
    r.body = std::move(body);
    r.pieceSize = piece;
    r.beforePiece = [this, at](size_t sent) {
      if (sent < at) return;
      reached = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!released && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    return r;
  }

  bool WaitReached(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reached && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return reached;
  }
};

// "id x y w h" lines of a window's _VORBEK_CONTROLS property.
struct Control {
  int id, x, y, w, h;
  bool operator==(const Control&) const = default;
};

std::vector<Control> ParseControls(const std::string& text) {
  std::vector<Control> out;
  std::istringstream in(text);
  Control c{};
  while (in >> c.id >> c.x >> c.y >> c.w >> c.h) out.push_back(c);
  return out;
}

// What is on the screen of the session, as a PNG file.
void WriteScreenPng(XSession& session, const std::string& path) {
  int w = 0, h = 0;
  const std::vector<unsigned long> screen = session.Screen(&w, &h);
  gui::Image img(w, h);
  ASSERT_FALSE(img.IsNull());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      img.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(screen[static_cast<size_t>(y) * w + x]));
  }
  EXPECT_TRUE(img.SavePngFile(path));
}

bool HasControl(const std::vector<Control>& list, int id) {
  for (const Control& c : list) {
    if (c.id == id) return true;
  }
  return false;
}

class LoaderGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    session_ = std::make_unique<XSession>(x_.display());
    ASSERT_TRUE(session_->ok());
    ASSERT_TRUE(install_.ok());
    ASSERT_TRUE(server_.ok());
  }

  void TearDown() override {
    gate_.released = true;
    server_.Stop();
  }

  void WriteSettings(bool withPackageFormat = true) {
    std::string s = "version_url=" + server_.Url("/version.xml") + "\n";
    if (withPackageFormat) s += "package_url_format=" + server_.Url("/full_%d.7z") + "\n";
    s += "package_test_url_format=" + server_.Url("/test_%d.7z") + "\n";
    ASSERT_TRUE(install_.WriteSettings(s));
  }

  void StartLoader(const std::vector<std::string>& args) {
    ASSERT_TRUE(loader_.Start(install_.Program(), args,
                              {"DISPLAY=" + x_.display(), "RECORD_ARGS_OUT=" + install_.ArgsOut(),
                               "XDG_DATA_HOME=" + install_.Sub("appdata"),  // update.log goes there
                               // GTK keeps caches for the process's life; LSan would report them.
                               "ASAN_OPTIONS=detect_leaks=0", "VORBEK_ACP", "VORBEK_DRIVES"},
                              install_.OtherDir(), install_.Sub("loader-output.txt")));
  }

  std::function<bool(const XWindowInfo&)> Template(const char* id) {
    return [this, id](const XWindowInfo& w) { return session_->Property(w.id, "_VORBEK_TEMPLATE") == id; };
  }

  // Both windows of the pair, mapped, the fore dialog over the back window's corner.
  void WaitForPair(XWindowInfo* back, XWindowInfo* fore) {
    auto b = session_->WaitForWindow(Template("135"), 30000);
    auto f = session_->WaitForWindow(Template("102"), 30000);
    ASSERT_TRUE(b && f) << "window pair not shown";
    EXPECT_EQ(b->title, "Zorvane");
    EXPECT_EQ(std::make_pair(b->x, b->y), std::make_pair(f->x, f->y));
    EXPECT_EQ(std::make_pair(b->width, b->height), std::make_pair(953, 657));
    *back = *b;
    *fore = *f;
  }

  std::vector<Control> Controls(const XWindowInfo& w) { return ParseControls(session_->Property(w.id, "_VORBEK_CONTROLS")); }

  // Waits until the window's controls satisfy `pred`.
  bool WaitControls(const XWindowInfo& w, const std::function<bool(const std::vector<Control>&)>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      if (pred(Controls(w))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  std::string LoaderOutput() { return ReadHostFile(install_.Sub("loader-output.txt")); }
  std::string UpdateLog() { return ReadHostFile(install_.Sub("appdata/vorbekLoader/update.log")); }

  void SaveScreenshot(const std::string& path) { WriteScreenPng(*session_, path); }

  XvfbServer x_;
  std::unique_ptr<XSession> session_;
  LoaderInstall install_;
  TestHttpServer server_;
  Gate gate_;
  ChildProcess loader_;
};

// ---------------------------------------------------------------- no tail

class NoTailTest : public LoaderGuiTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(NoTailTest, RefusalBoxAndNoOtherWindow) {
  WriteSettings();
  ASSERT_TRUE(install_.PlaceGame(""));
  StartLoader(GetParam());
  auto box = session_->WaitForWindow([](const XWindowInfo& w) { return w.title == "启动失败"; }, 30000);
  ASSERT_TRUE(box) << LoaderOutput();
  EXPECT_EQ(session_->Property(box->id, "_VORBEK_MESSAGE_TEXT"), "非法启动参数，终止启动游戏!");
  // The box is all there is: no window pair behind it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto windows = session_->MappedWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].id, box->id);

  session_->FocusAndKey(box->id, "Return");
  EXPECT_EQ(loader_.Wait(20000), 0) << LoaderOutput();
  EXPECT_TRUE(session_->MappedWindows().empty());
  EXPECT_EQ(server_.TotalRequests(), 0);
  EXPECT_FALSE(HostPathExists(install_.ArgsOut()));
}

INSTANTIATE_TEST_SUITE_P(Tails, NoTailTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"   "},
                                           std::vector<std::string>{"", ""}));

// ---------------------------------------------------------------- a whole update

TEST_F(LoaderGuiTest, UpdatesThenStartsTheGameWithTheTailByteForByte) {
  WriteSettings();
  ASSERT_TRUE(install_.PlaceGame(""));
  server_.SetBody("/version.xml", Manifest(5));
  const std::string package = Package(5, 256 * 1024);
  ASSERT_GT(package.size(), 200000u);
  server_.Set("/full_5.7z", gate_.Hold(package, package.size() / 2));
  StartLoader({kTail});

  XWindowInfo back, fore;
  WaitForPair(&back, &fore);
  ASSERT_TRUE(gate_.WaitReached(30000)) << LoaderOutput();
  // Mid-download the fore dialog shows its bar and its two top buttons.
  ASSERT_TRUE(WaitControls(
      fore,
      [](const std::vector<Control>& c) {
        return c.size() == 3 && c[0] == Control{1021, 270, 553, 410, 50} && c[1] == Control{125, 810, 50, 31, 31} &&
               c[2] == Control{123, 853, 50, 31, 31};
      },
      5000))
      << session_->Property(fore.id, "_VORBEK_CONTROLS");
  // Half the package is in: overall progress 1000 + 8000 / 2 = 5000, a fill of 200 of the
  // bar's 400 pixels starting at x 9. On screen: the fill's orange left of that, the dark
  // track right of it (the timer redraws every 100 ms).
  const int barX = fore.x + 270, barY = fore.y + 553 + 24;
  auto orange = [](unsigned long p) { return ((p >> 16) & 0xFF) > 170 && (p & 0xFF) < 120; };
  auto dark = [](unsigned long p) { return ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80; };
  bool seen = false;
  for (int i = 0; i < 50 && !seen; ++i) {
    seen = orange(session_->ScreenPixel(barX + 9 + 150, barY)) && dark(session_->ScreenPixel(barX + 9 + 260, barY));
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(seen) << std::hex << session_->ScreenPixel(barX + 9 + 150, barY) << " "
                    << session_->ScreenPixel(barX + 9 + 260, barY);
  if (const char* shot = std::getenv("VORBEK_GUI_SCREENSHOT")) SaveScreenshot(shot);
  gate_.released = true;

  RecordedArgs got;
  ASSERT_TRUE(WaitForRecordedArgs(install_.ArgsOut(), &got, 30000)) << LoaderOutput();
  EXPECT_EQ(got.tail, kTail);
  EXPECT_EQ(got.cwd, install_.OtherDir()) << "the game runs in the loader's current directory";
  EXPECT_EQ(loader_.Wait(20000), 0) << LoaderOutput();
  EXPECT_TRUE(session_->WaitForNoWindow([](const XWindowInfo&) { return true; }, 5000));
  EXPECT_EQ(ReadHostFile(install_.InstallDir() + "/version.xml"), Manifest(5));
  EXPECT_FALSE(HostPathExists(install_.InstallDir() + "/temp/vesk.7z")) << "the package is deleted";
  // The run's block in update.log, without the user id or the key of the command line.
  const std::string log = UpdateLog();
  EXPECT_EQ(log.rfind("== ", 0), 0u) << log;
  EXPECT_NE(log.find(" vorbekLoader " + std::string(kProgramVersion) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\ndecision: full (R=5, L=0)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nstatus: 0 UPDATE_OK\n"), std::string::npos) << log;
  for (const char* secret : {"player7", "Key=", "k\xC4\xE3", "\xE4\xBD\xA0"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  }
}

// ---------------------------------------------------------------- failures

enum class Fault { kManifestMissing, kPackageMissing, kPackageNot7z, kNoPackageFormat, kGameRunning, kWrongVersion };

struct FailureCase {
  const char* name;
  Fault fault;
  const char* text;
};

class FailureTest : public LoaderGuiTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ShowsTheMessageAndStartsNoGame) {
  const FailureCase& c = GetParam();
  WriteSettings(c.fault != Fault::kNoPackageFormat);
  ASSERT_TRUE(install_.PlaceGame(""));
  if (c.fault != Fault::kManifestMissing) server_.SetBody("/version.xml", Manifest(5));
  if (c.fault == Fault::kPackageNot7z) server_.SetBody("/full_5.7z", Noise(30000, 1));
  if (c.fault == Fault::kWrongVersion) server_.SetBody("/full_5.7z", Package(4));
  ChildProcess game;
  if (c.fault == Fault::kGameRunning) {
    // A process named vorbek.exe that stays a few seconds.
    ASSERT_TRUE(install_.PlaceGame("running"));
    ASSERT_TRUE(game.Start(install_.InstallDir() + "/running/vorbek.exe", {"x"},
                           {"RECORD_ARGS_OUT=" + install_.Sub("running-args"), "RECORD_ARGS_SLEEP_MS=15000"}, "", ""));
    ASSERT_TRUE(WaitForRecordedArgs(install_.Sub("running-args"), nullptr, 10000));
  }
  StartLoader({kTail});

  auto box = session_->WaitForWindow([](const XWindowInfo& w) { return w.title == kCaptionError; }, 40000);
  ASSERT_TRUE(box) << LoaderOutput();
  EXPECT_EQ(session_->Property(box->id, "_VORBEK_MESSAGE_TEXT"), c.text);
  session_->FocusAndKey(box->id, "Return");
  EXPECT_EQ(loader_.Wait(20000), 0) << LoaderOutput();
  EXPECT_TRUE(session_->WaitForNoWindow([](const XWindowInfo&) { return true; }, 5000));
  EXPECT_FALSE(HostPathExists(install_.ArgsOut())) << "no game after a failure";
  // The log says why, in its last line.
  const std::string log = UpdateLog();
  const size_t before = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
  const std::string lastLine = log.substr(before == std::string::npos ? 0 : before + 1);
  EXPECT_EQ(lastLine.rfind("reason: ", 0), 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailureTest,
    ::testing::Values(
        FailureCase{"manifest_404", Fault::kManifestMissing, "网络不稳定，无法连上服务器，请您重试或退出再次登录后重试。谢谢！"},
        FailureCase{"package_404", Fault::kPackageMissing, "网络不稳定，无法获取安装包，请您重试或退出再次登录后重试。谢谢！"},
        FailureCase{"package_not_7z", Fault::kPackageNot7z, "当前游戏还在运行无法安装？请您退出重新登录后再打开。谢谢！"},
        FailureCase{"package_of_another_version", Fault::kWrongVersion, "当前游戏还在运行无法安装？请您退出重新登录后再打开。谢谢！"},
        FailureCase{"no_package_format", Fault::kNoPackageFormat, "安装配置出错，请您删除游戏后再打开。谢谢！"},
        FailureCase{"game_running", Fault::kGameRunning,
                    "上次异常退出，请到任务管理器中删除vorbek.exe进程，然后再次点击进入。谢谢！"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the test-version offer

class TestOfferTest : public LoaderGuiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TestOfferTest, ChoiceButtonsAppearAndAClickLetsTheUpdateFinish) {
  const bool accept = GetParam();
  WriteSettings();
  // The game stand-in only where the chosen version goes: the other one cannot be started.
  ASSERT_TRUE(install_.PlaceGame(accept ? "test" : ""));
  server_.SetBody("/version.xml", Manifest(5, 6));
  server_.SetBody("/full_5.7z", Package(5));
  server_.SetBody("/test_6.7z", Package(6));
  StartLoader({kTail});

  XWindowInfo back, fore;
  WaitForPair(&back, &fore);
  const Control yes{126, 502, 319, 225, 93};
  const Control no{127, 223, 319, 224, 93};
  ASSERT_TRUE(WaitControls(fore, [&](const std::vector<Control>& c) {
    return HasControl(c, 126) && HasControl(c, 127);
  }, 30000)) << LoaderOutput();
  auto controls = Controls(fore);
  EXPECT_NE(std::find(controls.begin(), controls.end(), yes), controls.end());
  EXPECT_NE(std::find(controls.begin(), controls.end(), no), controls.end());
  EXPECT_EQ(server_.RequestCount("/full_5.7z") + server_.RequestCount("/test_6.7z"), 0) << "waiting for the answer";

  const Control& pick = accept ? yes : no;
  session_->Click(fore.x + pick.x + pick.w / 2, fore.y + pick.y + pick.h / 2);

  RecordedArgs got;
  ASSERT_TRUE(WaitForRecordedArgs(install_.ArgsOut(), &got, 30000)) << LoaderOutput();
  EXPECT_EQ(got.tail, kTail);
  EXPECT_EQ(loader_.Wait(20000), 0) << LoaderOutput();
  EXPECT_EQ(server_.RequestCount("/test_6.7z"), accept ? 1 : 0);
  EXPECT_EQ(server_.RequestCount("/full_5.7z"), accept ? 0 : 1);
  EXPECT_EQ(ReadHostFile(install_.InstallDir() + (accept ? "/test/version.xml" : "/version.xml")),
            Manifest(accept ? 6 : 5));
}

INSTANTIATE_TEST_SUITE_P(Answers, TestOfferTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "accept" : "decline"; });

// ---------------------------------------------------------------- closing during the update

TEST_F(LoaderGuiTest, EscapeDuringTheDownloadEndsTheLoaderAndTheNextRunStartsAfresh) {
  WriteSettings();
  ASSERT_TRUE(install_.PlaceGame(""));
  server_.SetBody("/version.xml", Manifest(5));
  const std::string package = Package(5, 128 * 1024);
  server_.Set("/full_5.7z", gate_.Hold(package, 40 * 1024));
  StartLoader({kTail});
  XWindowInfo back, fore;
  WaitForPair(&back, &fore);
  ASSERT_TRUE(gate_.WaitReached(30000));

  session_->FocusAndKey(fore.id, "Escape");
  EXPECT_EQ(loader_.Wait(15000), 0) << LoaderOutput();
  EXPECT_TRUE(session_->WaitForNoWindow([](const XWindowInfo&) { return true; }, 5000));
  EXPECT_FALSE(HostPathExists(install_.ArgsOut()));
  gate_.released = true;

  // Whatever the first run left half-done is not taken for an installation.
  server_.SetBody("/full_5.7z", package);
  StartLoader({kTail});
  RecordedArgs got;
  ASSERT_TRUE(WaitForRecordedArgs(install_.ArgsOut(), &got, 30000)) << LoaderOutput();
  EXPECT_EQ(got.tail, kTail);
  EXPECT_EQ(loader_.Wait(20000), 0);
  EXPECT_EQ(server_.RequestCount("/full_5.7z"), 2);
  EXPECT_EQ(ReadHostFile(install_.InstallDir() + "/version.xml"), Manifest(5));
}

TEST_F(LoaderGuiTest, EnterWhileTheOfferWaitsEndsTheLoader) {
  WriteSettings();
  ASSERT_TRUE(install_.PlaceGame(""));
  server_.SetBody("/version.xml", Manifest(5, 6));
  StartLoader({kTail});
  XWindowInfo back, fore;
  WaitForPair(&back, &fore);
  ASSERT_TRUE(WaitControls(fore, [](const std::vector<Control>& c) { return HasControl(c, 126); }, 30000));
  // The worker waits for the answer without end; closing must not wait for it.
  session_->FocusAndKey(fore.id, "Return");
  EXPECT_EQ(loader_.Wait(15000), 0) << LoaderOutput();
  EXPECT_TRUE(session_->WaitForNoWindow([](const XWindowInfo&) { return true; }, 5000));
  EXPECT_FALSE(HostPathExists(install_.ArgsOut()));
}

// ---------------------------------------------------------------- dragging

struct DragCase {
  const char* name;
  int x, y;  // where the press starts, window coordinates
};

class DragTest : public LoaderGuiTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, ThePairMovesTogether) {
  const DragCase& c = GetParam();
  WriteSettings();
  server_.Set("/version.xml", gate_.Hold(Manifest(5), 0));  // keeps the loader busy
  StartLoader({kTail});
  XWindowInfo back, fore;
  WaitForPair(&back, &fore);
  ASSERT_TRUE(gate_.WaitReached(30000));
  // The fore dialog has been painted and shaped once its controls are published.
  ASSERT_TRUE(WaitControls(fore, [](const std::vector<Control>& c) { return HasControl(c, 1021); }, 10000));

  const int dx = 60, dy = 45;
  session_->MovePointer(back.x + c.x, back.y + c.y);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session_->Button(1, true);
  for (int i = 1; i <= 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    session_->MovePointer(back.x + c.x + dx * i / 5, back.y + c.y + dy * i / 5);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session_->Button(1, false);

  auto movedBack = session_->WaitForWindow([&](const XWindowInfo& w) {
    return w.id == back.id && w.x == back.x + dx && w.y == back.y + dy;
  }, 5000);
  auto movedFore = session_->WaitForWindow([&](const XWindowInfo& w) {
    return w.id == fore.id && w.x == back.x + dx && w.y == back.y + dy;
  }, 5000);
  EXPECT_TRUE(movedBack) << "back window not moved " << LoaderOutput();
  EXPECT_TRUE(movedFore) << "fore dialog not on the back window's corner";

  session_->FocusAndKey(fore.id, "Escape");
  EXPECT_EQ(loader_.Wait(15000), 0) << LoaderOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Points, DragTest,
    ::testing::Values(DragCase{"through_the_colour_key", 120, 300},  // only the back picture there
                      DragCase{"on_the_progress_bar", 470, 585}),  // the fore dialog's own drawing
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the bar's frame

// The whole frame of the bar is on screen, its lowest rows too: the screen shows the frame
// picture's own pixels along its bottom edge.
TEST_F(LoaderGuiTest, TheWholeBarFrameIsOnScreen) {
  WriteSettings();
  server_.Set("/version.xml", gate_.Hold(Manifest(5), 0));  // keeps the loader at its bar
  StartLoader({kTail});
  XWindowInfo back, fore;
  WaitForPair(&back, &fore);
  ASSERT_TRUE(gate_.WaitReached(30000));
  Control bar{};
  ASSERT_TRUE(WaitControls(
      fore,
      [&](const std::vector<Control>& list) {
        for (const Control& c : list) {
          if (c.id == 1021 && c.w > 20) bar = c;
        }
        return bar.id == 1021;
      },
      10000));
  gui::Image frame;
  ASSERT_TRUE(frame.LoadPngFile(install_.ProgramDir() + "/res/process_bg.png"));
  ASSERT_EQ(std::make_pair(bar.w, bar.h), std::make_pair(frame.Width(), frame.Height()));
  // The lowest opaque row of the frame in its middle column.
  const int mid = frame.Width() / 2;
  int row = frame.Height() - 1;
  while (row > 0 && gui::ArgbAlpha(frame.Pixel(mid, row)) != 255) --row;
  ASSERT_GT(row, frame.Height() / 2);
  const unsigned long expected = frame.Pixel(mid, row) & 0xFFFFFFu;
  unsigned long seen = 0;
  for (int i = 0; i < 50 && seen != expected; ++i) {
    seen = session_->ScreenPixel(fore.x + bar.x + mid, fore.y + bar.y + row);
    if (seen != expected) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(seen, expected) << std::hex << "row " << std::dec << row << " of the frame, at y " << bar.y + row
                            << " of a fore dialog " << fore.height << " high";
  if (const char* shot = std::getenv("VORBEK_GUI_SCREENSHOT")) SaveScreenshot(shot);
  session_->FocusAndKey(fore.id, "Escape");
  EXPECT_EQ(loader_.Wait(15000), 0) << LoaderOutput();
}

// ---------------------------------------------------------------- under a window manager

// The loader on a desktop with a window manager (openbox), kept busy at its bar (the manifest
// held back): minimise, restore and the notification area as a player meets them.
class LoaderDesktopTest : public LoaderGuiTest {
 protected:
  void SetUp() override {
    LoaderGuiTest::SetUp();
    wm_ = std::make_unique<WindowManager>(x_.display());
    ASSERT_TRUE(wm_->ok()) << "openbox did not start";
  }

  // Starts the loader and waits for its pair on the screen, the fore dialog on the back
  // window's corner, its buttons published.
  void StartBusy(XWindowInfo* back, XWindowInfo* fore) {
    WriteSettings();
    server_.Set("/version.xml", gate_.Hold(Manifest(5), 0));
    StartLoader({kTail});
    auto b = session_->WaitForWindow(Template("135"), 30000);
    auto f = session_->WaitForWindow(Template("102"), 30000);
    ASSERT_TRUE(b && f) << "window pair not shown " << LoaderOutput();
    *back = *b;
    *fore = *f;
    ASSERT_TRUE(WaitControls(
        *fore, [](const std::vector<Control>& c) { return HasControl(c, 123); }, 10000));
    ASSERT_TRUE(PairTogether(*back, *fore));
  }

  // Both windows on the screen, the fore dialog on the back window's corner.
  bool PairTogether(const XWindowInfo& back, const XWindowInfo& fore) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      XWindowInfo b{}, f{};
      for (const XWindowInfo& w : session_->MappedWindows()) {
        if (w.id == back.id) b = w;
        if (w.id == fore.id) f = w;
      }
      if (b.id && f.id && b.x == f.x && b.y == f.y) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Neither window of the pair on the screen; the back window in the given state.
  bool PairGone(const XWindowInfo& back, const XWindowInfo& fore, WmState backState) {
    return session_->WaitFor(
        back.id,
        [&](unsigned long id) {
          return !session_->IsOnScreen(id) && !session_->IsOnScreen(fore.id) && session_->State(id) == backState;
        },
        10000);
  }

  void Click(const XWindowInfo& fore, int id) {
    for (const Control& c : Controls(fore)) {
      if (c.id == id) session_->Click(fore.x + c.x + c.w / 2, fore.y + c.y + c.h / 2);
    }
  }

  void EndLoader(const XWindowInfo& fore) {
    session_->FocusAndKey(fore.id, "Escape");
    EXPECT_EQ(loader_.Wait(15000), 0) << LoaderOutput();
  }

  std::unique_ptr<WindowManager> wm_;
};

// The minimise button minimises the pair; so does the tray button without a notification area
// (nothing could bring a hidden pair back). Restored from the taskbar (only the back window has
// an entry there), both windows come back together.
class MinimisingButtonTest : public LoaderDesktopTest, public ::testing::WithParamInterface<int> {};

TEST_P(MinimisingButtonTest, MinimisesThePairAndTheTaskbarRestoresIt) {
  XWindowInfo back, fore;
  StartBusy(&back, &fore);
  Click(fore, GetParam());
  ASSERT_TRUE(PairGone(back, fore, WmState::kIconic)) << "the pair was not minimised";
  session_->Activate(back.id);
  EXPECT_TRUE(PairTogether(back, fore)) << "the fore dialog did not come back with the back window";
  EndLoader(fore);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MinimisingButtonTest, ::testing::Values(125, 123),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 125 ? std::string("minimise") : std::string("tray_without_a_tray");
                         });

// With a notification area (trayer) the tray button hides the pair; a click on the icon there
// brings it back.
TEST_F(LoaderDesktopTest, TrayButtonWithANotificationAreaHidesThePairUntilTheIconIsClicked) {
  NotificationArea tray(x_.display());
  ASSERT_TRUE(tray.ok()) << "trayer did not start";
  XWindowInfo back, fore;
  StartBusy(&back, &fore);
  Click(fore, 123);
  ASSERT_TRUE(PairGone(back, fore, WmState::kNone)) << "the pair was not sent to the notification area";
  // The icon is the loader's window inside trayer's panel.
  std::optional<XWindowInfo> icon;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!icon && std::chrono::steady_clock::now() < deadline) {
    icon = session_->FindChildWindow([&](const XWindowInfo& w) {
      return w.width > 8 && w.height > 8 && session_->Property(w.id, "WM_CLASS").rfind("vorbekLoader", 0) == 0;
    });
    if (!icon) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(icon) << "no icon in the notification area";
  session_->Click(icon->x + icon->width / 2, icon->y + icon->height / 2);
  EXPECT_TRUE(PairTogether(back, fore));
  EndLoader(fore);
}

}  // namespace
