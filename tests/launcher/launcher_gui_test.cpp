// Whole runs of the built vesk_pc_lancher on a private X server, showing login pages served by a
// real HTTP server on 127.0.0.1. The loader beside the launcher is the record_args stand-in,
// which writes the command line it was started with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_resources.h"
#include "launcher/login_url.h"
#include "platform/gui/picture_pixels.h"
#include "platform/gui/resources.h"
#include "platform/text.h"
#include "tests/loader/shell/loader_process.h"
#include "tests/loader/shell/x_session.h"
#include "tests/support/archive_builder.h"
#include "tests/support/http_server.h"
#include "tests/support/record_args.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 90000;  // the web engine's first start is slow on a busy machine

// The launcher installed in a temporary folder with the loader stand-in beside it, a setting.ini
// pointing the portal at the test server, a home of its own, and another folder to start from.
// That folder and a folder on PATH each hold a decoy "vorbekLoader.exe", which must never run:
// Windows looks beside the launcher first.
class LauncherInstall {
 public:
  explicit LauncherInstall(const std::string& webHost) {
    std::error_code ec;
    fs::create_directories(AppDir(), ec);
    fs::create_directories(temp_.Sub("elsewhere"), ec);
    for (const char* d : {"home", "home/config", "home/cache", "home/data", "run"}) fs::create_directories(temp_.Sub(d), ec);
    chmod(temp_.Sub("run").c_str(), 0700);
    fs::copy_file(VORBEK_LAUNCHER_PROGRAM, AppDir() + "/vesk_pc_lancher", ec);
    ok_ = !ec;
    fs::copy_file(RecordArgsProgram(), AppDir() + "/vorbekLoader", ec);
    ok_ = ok_ && !ec && WriteHostFile(AppDir() + "/setting.ini", "[portal]\r\nweb_host=" + webHost + "\r\n");
    // The desktop's opener of web addresses: a stand-in that writes down each address.
    ok_ = ok_ && WriteHostFile(temp_.Sub("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$OPENED_OUT\"\n") &&
          chmod(temp_.Sub("bin/xdg-open").c_str(), 0755) == 0;
    for (const std::string& decoy : {OtherDir() + "/vorbekLoader.exe", temp_.Sub("bin/vorbekLoader.exe")}) {
      ok_ = ok_ && WriteHostFile(decoy, "#!/bin/sh\nprintf '%s\\n' \"$0 $*\" >> \"$DECOY_OUT\"\n") &&
            chmod(decoy.c_str(), 0755) == 0;
    }
  }

  bool ok() const { return ok_; }
  std::string AppDir() const { return temp_.Sub("app"); }
  std::string OtherDir() const { return temp_.Sub("elsewhere"); }
  std::string ArgsOut() const { return temp_.Sub("loader-args"); }
  std::string OpenedOut() const { return temp_.Sub("opened"); }
  std::string DecoyOut() const { return temp_.Sub("decoy-started"); }

  bool Start(ChildProcess* child, const std::string& display) const {
    const std::vector<std::string> env = {
        "DISPLAY=" + display,
        "HOME=" + temp_.Sub("home"),
        "XDG_CONFIG_HOME=" + temp_.Sub("home/config"),
        "XDG_CACHE_HOME=" + temp_.Sub("home/cache"),
        "XDG_DATA_HOME=" + temp_.Sub("home/data"),
        "XDG_RUNTIME_DIR=" + temp_.Sub("run"),
        "RECORD_ARGS_OUT=" + ArgsOut(),
        "OPENED_OUT=" + OpenedOut(),
        "DECOY_OUT=" + DecoyOut(),
        "PATH=" + temp_.Sub("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        // Xvfb has no GL; the engine draws in software.
        "WEBKIT_DISABLE_COMPOSITING_MODE=1",
        // The toolkit and the web engine keep caches for the process lifetime.
        "ASAN_OPTIONS=detect_leaks=0",
        "VORBEK_ACP",
    };
    return child->Start(AppDir() + "/vesk_pc_lancher", {}, env, OtherDir(), temp_.Sub("launcher.log"));
  }

  std::string Log() const { return ReadHostFile(temp_.Sub("launcher.log")); }

 private:
  TempDir temp_;
  bool ok_ = false;
};

void SetPage(TestHttpServer& server, const std::string& path, const std::string& html) {
  TestHttpServer::Response r;
  r.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + html + "</body></html>";
  r.contentType = "text/html; charset=utf-8";
  server.Set(path, r);
}

// The first logged request for a path, waiting for it (bounded).
std::optional<TestHttpServer::LoggedRequest> WaitForRequest(const TestHttpServer& server, const std::string& path,
                                                           int timeoutMs, ChildProcess* alive = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    for (const auto& r : server.Log()) {
      if (r.path == path) return r;
    }
    if (alive && !alive->Running()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string QueryValue(const std::string& target, const std::string& name) {
  const size_t q = target.find('?');
  if (q == std::string::npos) return std::string();
  for (const std::u16string& item : SplitString(plat::Utf8ToWide(target.substr(q + 1)), u'&')) {
    const std::string text = plat::WideToUtf8(item);
    if (text.rfind(name + "=", 0) == 0) return UrlDecode(text.substr(name.size() + 1));
  }
  return std::string();
}

bool IsBackWindow(const XWindowInfo& w) { return w.title == "Zorvane"; }

class LauncherGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    ASSERT_TRUE(server_.ok());
    install_.emplace("127.0.0.1:" + std::to_string(server_.port()));
    ASSERT_TRUE(install_->ok());
  }

  std::string Portal(const std::string& path) const { return server_.Url(path); }

  XvfbServer x_;
  TestHttpServer server_;
  std::optional<LauncherInstall> install_;
};

// The names a page script tries on window.external, and what the page must see for each: a
// known name (its first three characters are "xxy", whatever their width) reads as "Wibble";
// any other name, also one that differs only in letter case, throws.
const struct {
  const char* name;  // UTF-8, as the page's script writes it
  const char* seen;
} kExternalNames[] = {
    {"xxyyzz", "string:Wibble"},
    {"xxyab", "string:Wibble"},
    {"xxy", "string:Wibble"},
    {"\uFF58\uFF58\uFF59q", "string:Wibble"},  // fullwidth "xxy"
    {"x\uFF58y", "string:Wibble"},
    {"XXYab", "throws:TypeError"},
    {"XXYYZZ", "throws:TypeError"},
    {"xXy", "throws:TypeError"},
    {"xx", "throws:TypeError"},
    {"x", "throws:TypeError"},
    {"abc", "throws:TypeError"},
    {"xxz", "throws:TypeError"},
    {"toString", "throws:TypeError"},
};

std::string ExpectedExternalReport() {
  std::string out;
  for (const auto& n : kExternalNames) out += std::string(n.name) + ":" + n.seen + "|";
  return out + "set-known:ok:Wibble|set-unknown:throws:TypeError|in:true,false,false|call:TypeError";
}

// The login page reads window.external and reports what it saw, then a form posts to the login
// address with the user id and more items: the windows close, the launcher ends and the loader
// beside it gets the command line, byte for byte, even though the launcher ran from elsewhere.
TEST_F(LauncherGuiTest, LoginFormStartsTheLoaderWithTheAddressFields) {
  std::string names;
  for (const auto& n : kExternalNames) names += std::string(names.empty() ? "" : ",") + "\"" + n.name + "\"";
  SetPage(server_, "/games/plimo/dlq/",
          "<p>login</p><script>\n"
          "var out = [];\n"
          "[" + names + "].forEach(function (n) {\n"
          "  try { var v = window.external[n]; out.push(n + ':' + typeof v + ':' + v); }\n"
          "  catch (e) { out.push(n + ':throws:' + e.name); }\n"
          "});\n"
          "try { window.external.xxyNew = 5; out.push('set-known:ok:' + window.external.xxyNew); }\n"
          "catch (e) { out.push('set-known:throws:' + e.name); }\n"
          "try { window.external.foo = 5; out.push('set-unknown:ok'); } catch (e) { out.push('set-unknown:throws:' + e.name); }\n"
          "out.push('in:' + ('xxyq' in window.external) + ',' + ('foo' in window.external) + ',' +\n"
          "         ('XXYq' in window.external));\n"
          "try { window.external.xxyyzz(); out.push('call:ok'); } catch (e) { out.push('call:' + e.name); }\n"
          "location.href = '/report?r=' + encodeURIComponent(out.join('|'));\n"
          "</script>");
  // %D5%C5 is 张 in GBK; "+" a blank; the token item has a second "="; a second userid; a comma.
  SetPage(server_, "/report",
          "<form id=\"f\" method=\"post\" "
          "action=\"/games/plimo/login?userid=%D5%C5+3&amp;token=a=b&amp;userid=second&amp;k=%2C,x\">"
          "<input name=\"password\" value=\"secret\"></form>"
          "<script>document.getElementById('f').submit();</script>");

  ChildProcess launcher;
  ASSERT_TRUE(install_->Start(&launcher, x_.display()));
  const int exitCode = launcher.Wait(kRunTimeoutMs);
  EXPECT_EQ(exitCode, 0) << install_->Log();

  RecordedArgs args;
  ASSERT_TRUE(WaitForRecordedArgs(install_->ArgsOut(), &args, 10000)) << "the loader was not started\n" << install_->Log();
  EXPECT_EQ(args.tail,
            "ID=\xD5\xC5 3,Key=userid-%D5%C5+3&token-a-b&userid-second&k-%2C,x,PID=ZEXA_,PROCPARA=66666");
  EXPECT_EQ(args.cwd, install_->OtherDir());
  EXPECT_FALSE(HostPathExists(install_->DecoyOut())) << ReadHostFile(install_->DecoyOut());

  const auto page = WaitForRequest(server_, "/games/plimo/dlq/", 0);
  ASSERT_TRUE(page) << "the login page was never requested";
  const auto report = WaitForRequest(server_, "/report", 0);
  ASSERT_TRUE(report) << "the page did not report window.external";
  const std::string seen = QueryValue(report->target, "r");
  EXPECT_EQ(seen, ExpectedExternalReport());
}

// A login address on another host (here the same server under the name "localhost") is only a
// page: the launcher stays, starts nothing, swallows Escape, and leaves only through the exit
// question: Cancel keeps both windows, OK ends the process without a loader.
TEST_F(LauncherGuiTest, ForeignLoginAddressIsIgnoredAndTheExitQuestionDecides) {
  const std::string foreign = "http://localhost:" + std::to_string(server_.port()) + "/games/plimo/login?userid=evil&k=1";
  SetPage(server_, "/games/plimo/dlq/", "<script>location.href = '" + foreign + "';</script>");
  SetPage(server_, "/games/plimo/login", "<script>location.href = '" + Portal("/landing") + "';</script>");
  SetPage(server_, "/landing", "<p style=\"font-size:40px\">landing</p>");

  ChildProcess launcher;
  ASSERT_TRUE(install_->Start(&launcher, x_.display()));
  ASSERT_TRUE(WaitForRequest(server_, "/landing", kRunTimeoutMs, &launcher))
      << "the page never got past the foreign login address\n" << install_->Log();
  const auto login = WaitForRequest(server_, "/games/plimo/login", 0);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->target, "/games/plimo/login?userid=evil&k=1");
  EXPECT_TRUE(launcher.Running());
  EXPECT_FALSE(HostPathExists(install_->ArgsOut()));

  XSession s(x_.display());
  ASSERT_TRUE(s.ok());
  auto back = s.WaitForWindow(IsBackWindow, 10000);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 1044);
  EXPECT_EQ(back->height, 616);
  // Centred on the 1280 x 1024 screen.
  EXPECT_EQ(back->x, (1280 - 1044) / 2);
  EXPECT_EQ(back->y, (1024 - 616) / 2);
  // The fore dialog lies exactly over it.
  const auto fore = s.WaitForWindow([&](const XWindowInfo& w) {
    return w.id != back->id && w.x == back->x && w.y == back->y && w.width == 1044 && w.height == 616;
  }, 10000);
  ASSERT_TRUE(fore);

  s.FocusAndKey(fore->id, "Escape");
  s.FocusAndKey(back->id, "Escape");

  // The visible background is a drag handle for the pair (the fore dialog is see-through there).
  const int grabX = back->x + 60, grabY = back->y + 420;
  s.MovePointer(grabX, grabY);
  s.Button(1, true);
  for (int step = 1; step <= 4; ++step) s.MovePointer(grabX + 10 * step, grabY + 8 * step);
  s.Button(1, false);
  const auto moved = s.WaitForWindow([&](const XWindowInfo& w) { return IsBackWindow(w) && w.x == back->x + 40; }, 5000);
  ASSERT_TRUE(moved) << "dragging the background did not move the back window";
  EXPECT_EQ(moved->y, back->y + 32);
  EXPECT_TRUE(s.WaitForWindow([&](const XWindowInfo& w) {
    return w.id == fore->id && w.x == moved->x && w.y == moved->y;
  }, 5000)) << "the fore dialog did not follow";
  back = moved;

  // The pointer over a page button shows its hover picture, leaving it the normal one again:
  // the screen shows the pictures' own pixels.
  RegisterLauncherResources();
  auto pictureColour = [](gui::UINT id, int x, int y) {
    gui::StraightPicture p;
    if (!gui::DecodePictureStraight(gui::FindResource(id, "PNG"), &p)) return 0ul;
    return static_cast<unsigned long>(p.argb[static_cast<size_t>(y) * p.width + x] & 0xFFFFFF);
  };
  const unsigned long normal = pictureColour(IDB_HOME_NORMAL, 20, 30), hover = pictureColour(IDB_HOME_HOVER, 20, 30);
  ASSERT_NE(normal, hover);
  auto screenShows = [&](unsigned long colour) {
    for (int i = 0; i < 100; ++i) {
      if (s.ScreenPixel(back->x + 380 + 20, back->y + 162 + 30) == colour) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  EXPECT_TRUE(screenShows(normal)) << std::hex << s.ScreenPixel(back->x + 400, back->y + 192);
  s.MovePointer(back->x + 380 + 70, back->y + 162 + 20);
  EXPECT_TRUE(screenShows(hover)) << std::hex << s.ScreenPixel(back->x + 400, back->y + 192);
  s.MovePointer(back->x + 380 + 70, back->y + 162 - 30);
  EXPECT_TRUE(screenShows(normal)) << std::hex << s.ScreenPixel(back->x + 400, back->y + 192);

  // Two page buttons open their pages in the desktop's browser; the launcher stays.
  for (const auto& [x, y] : {std::pair{380 + 74, 162 + 22}, std::pair{856 + 74, 162 + 22}}) {
    s.MovePointer(back->x + x - 3, back->y + y);
    s.Click(back->x + x, back->y + y);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto lines = [&] {
    const std::string text = ReadHostFile(install_->OpenedOut());
    return std::count(text.begin(), text.end(), '\n');
  };
  while (lines() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ReadHostFile(install_->OpenedOut()),
            "http://game.zorvane.com/games/plimo/\n" + Portal("/kf/") + "\n");

  const int closeX = back->x + 990 + 16, closeY = back->y + 22 + 16;
  ASSERT_TRUE(launcher.Running());
  auto isQuestion = [](const XWindowInfo& w) { return w.title == "Zorvane 微端"; };
  for (const char* answer : {"Escape", "Return"}) {
    ASSERT_TRUE(launcher.Running()) << "the launcher ended before its exit question";
    s.MovePointer(closeX - 5, closeY - 5);
    s.Click(closeX, closeY);
    const auto box = s.WaitForWindow(isQuestion, 20000);
    ASSERT_TRUE(box) << "no exit question after a click on the close button";
    EXPECT_EQ(s.Property(box->id, "_VORBEK_MESSAGE_TEXT"), "您确定要退出游戏么？");
    s.FocusAndKey(box->id, answer);
    ASSERT_TRUE(s.WaitForNoWindow(isQuestion, 10000));
    if (std::string(answer) == "Escape") {
      // Cancel: both windows stay where they were.
      EXPECT_TRUE(launcher.Running());
      const auto still = s.WaitForWindow(IsBackWindow, 2000);
      ASSERT_TRUE(still);
      EXPECT_EQ(still->x, back->x);
      EXPECT_TRUE(s.WaitForWindow([&](const XWindowInfo& w) { return w.id == fore->id; }, 2000));
    }
  }
  EXPECT_EQ(launcher.Wait(20000), 0) << install_->Log();
  EXPECT_FALSE(WaitForRecordedArgs(install_->ArgsOut(), nullptr, 1000)) << "a loader was started";
}

// Escape never reaches the page, other keys and Enter do; Enter submits the form to the login
// address, which has no user id: the launcher closes and starts nothing.
TEST_F(LauncherGuiTest, EnterReachesThePageAndALoginWithoutUserIdStartsNothing) {
  SetPage(server_, "/games/plimo/dlq/",
          "<form action=\"/games/plimo/login\" method=\"get\"><input name=\"nick\" value=\"abc\" autofocus></form>"
          "<script>\n"
          "document.addEventListener('keydown', function (e) { new Image().src = '/key?k=' + e.key; });\n"
          "window.addEventListener('load', function () { document.querySelector('input').focus();"
          " new Image().src = '/ready'; });\n"
          "</script>");

  ChildProcess launcher;
  ASSERT_TRUE(install_->Start(&launcher, x_.display()));
  ASSERT_TRUE(WaitForRequest(server_, "/ready", kRunTimeoutMs, &launcher)) << install_->Log();
  XSession s(x_.display());
  ASSERT_TRUE(s.ok());
  const auto back = s.WaitForWindow(IsBackWindow, 10000);
  ASSERT_TRUE(back);
  const auto fore = s.WaitForWindow([&](const XWindowInfo& w) {
    return w.id != back->id && w.x == back->x && w.y == back->y && w.width == back->width;
  }, 10000);
  ASSERT_TRUE(fore);
  s.MovePointer(back->x + 353 + 300, back->y + 209 + 300);

  s.FocusAndKey(fore->id, "Escape");
  s.FocusAndKey(fore->id, "d");
  ASSERT_TRUE(WaitForRequest(server_, "/key", 20000, &launcher)) << "keys do not reach the page";
  std::string keys;
  for (const auto& r : server_.Log()) {
    if (r.path == "/key") keys += QueryValue(r.target, "k") + " ";
  }
  EXPECT_EQ(keys, "d ") << "Escape must be swallowed before the page";
  EXPECT_TRUE(launcher.Running());

  s.FocusAndKey(fore->id, "Return");
  EXPECT_EQ(launcher.Wait(30000), 0) << install_->Log();
  const auto login = WaitForRequest(server_, "/games/plimo/login", 0);
  // The launcher may end before the engine sends the request; the address is what counts.
  if (login) {
    EXPECT_EQ(login->target, "/games/plimo/login?nick=abcd");
  }
  EXPECT_FALSE(WaitForRecordedArgs(install_->ArgsOut(), nullptr, 1000)) << "a loader was started";
}

// ---------------------------------------------------------------- the keyboard under a window manager

// What the player did before typing.
enum class Before { kNothing, kDrag, kPageButton };

class LauncherKeyboardTest : public LauncherGuiTest, public ::testing::WithParamInterface<Before> {};

// On a desktop with a window manager (openbox), as a player does it: nobody points the keyboard
// anywhere, the window manager decides. Typed letters reach the login form and Enter submits
// it, after start, after a drag on the background and after a page button: the launcher hands
// the typed user id to the loader (it never ends through a default button without one).
TEST_P(LauncherKeyboardTest, TypingIntoTheLoginFormAndEnterLogsIn) {
  WindowManager wm(x_.display());
  ASSERT_TRUE(wm.ok()) << "openbox did not start";
  SetPage(server_, "/games/plimo/dlq/",
          "<form action=\"/games/plimo/login\" method=\"get\"><input name=\"userid\" autofocus></form>"
          "<script>window.addEventListener('load', function () { document.querySelector('input').focus();"
          " new Image().src = '/ready'; });</script>");
  SetPage(server_, "/games/plimo/login", "<p>welcome</p>");

  ChildProcess launcher;
  ASSERT_TRUE(install_->Start(&launcher, x_.display()));
  ASSERT_TRUE(WaitForRequest(server_, "/ready", kRunTimeoutMs, &launcher)) << install_->Log();
  XSession s(x_.display());
  ASSERT_TRUE(s.ok());
  auto back = s.WaitForWindow(IsBackWindow, 10000);
  ASSERT_TRUE(back);

  switch (GetParam()) {
    case Before::kNothing: break;
    case Before::kDrag: {
      const int grabX = back->x + 60, grabY = back->y + 420;
      s.MovePointer(grabX, grabY);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      s.Button(1, true);
      for (int step = 1; step <= 4; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        s.MovePointer(grabX + 10 * step, grabY + 8 * step);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      s.Button(1, false);
      ASSERT_TRUE(s.WaitForWindow([&](const XWindowInfo& w) { return IsBackWindow(w) && w.x == back->x + 40; }, 5000))
          << "the drag did not move the pair";
      break;
    }
    case Before::kPageButton: {
      s.MovePointer(back->x + 380 + 70, back->y + 162 + 20);
      s.Click(back->x + 380 + 74, back->y + 162 + 22);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (ReadHostFile(install_->OpenedOut()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ASSERT_FALSE(ReadHostFile(install_->OpenedOut()).empty()) << "the page button did nothing";
      break;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  s.Type("player7");
  s.Key("Return");

  EXPECT_EQ(launcher.Wait(30000), 0) << install_->Log();
  RecordedArgs args;
  ASSERT_TRUE(WaitForRecordedArgs(install_->ArgsOut(), &args, 10000))
      << "no loader: the typed login never reached the page\n"
      << install_->Log();
  EXPECT_EQ(args.tail, "ID=player7,Key=userid-player7,PID=ZEXA_,PROCPARA=66666");
}

INSTANTIATE_TEST_SUITE_P(Moments, LauncherKeyboardTest,
                         ::testing::Values(Before::kNothing, Before::kDrag, Before::kPageButton),
                         [](const ::testing::TestParamInfo<Before>& info) {
                           return info.param == Before::kNothing ? std::string("after_start")
                                  : info.param == Before::kDrag  ? std::string("after_a_drag")
                                                                 : std::string("after_a_page_button");
                         });

// ---------------------------------------------------------------- hand-over to the real loader

std::string Manifest(int bundle) {
  return "<?xml version=\"1.0\"?>\n<update><package><bundleVersionCode>" + std::to_string(bundle) +
         "</bundleVersionCode></package></update>\n";
}

// A full package for `code`: its version.xml and incompressible data (above the 10000-byte floor).
std::string Package(int code) {
  std::mt19937 random(static_cast<unsigned>(code));
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  SevenZipBuilder b;
  b.File("version.xml", Manifest(code));
  b.File("data/level.bin", noise);
  return b.Bytes();
}

// One whole player's run: login page in the launcher, the launcher starts the real loader
// beside it, the loader updates from the local server and starts the game with the launcher's
// command line.
TEST(LauncherToLoader, LoginUpdatesAndStartsTheGameWithTheLaunchersCommandLine) {
  XvfbServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  TestHttpServer server;
  ASSERT_TRUE(server.ok());
  LoaderInstall install;
  ASSERT_TRUE(install.ok());
  std::error_code ec;
  fs::copy_file(VORBEK_LAUNCHER_PROGRAM, install.ProgramDir() + "/vesk_pc_lancher", ec);
  ASSERT_FALSE(ec);
  // Launcher and loader share the setting.ini of their folder.
  ASSERT_TRUE(install.WriteSettings("version_url=" + server.Url("/version.xml") + "\npackage_url_format=" +
                                    server.Url("/full_%d.7z") + "\n[portal]\nweb_host=127.0.0.1:" +
                                    std::to_string(server.port()) + "\n"));
  ASSERT_TRUE(install.PlaceGame(""));
  SetPage(server, "/games/plimo/dlq/",
          "<script>location.href = '/games/plimo/login?userid=player7&token=t0k3n&from=pc';</script>");
  server.SetBody("/version.xml", Manifest(5));
  server.SetBody("/full_5.7z", Package(5));
  for (const char* d : {"home", "home/config", "home/cache", "home/data"}) fs::create_directories(install.Sub(d), ec);

  ChildProcess launcher;
  ASSERT_TRUE(launcher.Start(install.ProgramDir() + "/vesk_pc_lancher", {},
                             {"DISPLAY=" + x.display(), "HOME=" + install.Sub("home"),
                              "XDG_CONFIG_HOME=" + install.Sub("home/config"),
                              "XDG_CACHE_HOME=" + install.Sub("home/cache"), "XDG_DATA_HOME=" + install.Sub("home/data"),
                              "RECORD_ARGS_OUT=" + install.ArgsOut(), "WEBKIT_DISABLE_COMPOSITING_MODE=1",
                              "ASAN_OPTIONS=detect_leaks=0", "VORBEK_ACP", "VORBEK_DRIVES"},
                             install.OtherDir(), install.Sub("launcher.log")));
  EXPECT_EQ(launcher.Wait(kRunTimeoutMs), 0) << ReadHostFile(install.Sub("launcher.log"));

  RecordedArgs game;
  ASSERT_TRUE(WaitForRecordedArgs(install.ArgsOut(), &game, 60000)) << "the game was not started";
  EXPECT_EQ(game.tail, "ID=player7,Key=userid-player7&token-t0k3n&from-pc,PID=ZEXA_,PROCPARA=66666");
  EXPECT_EQ(ReadHostFile(install.InstallDir() + "/version.xml"), Manifest(5));
  EXPECT_EQ(server.RequestCount("/full_5.7z"), 1);
  // The loader ends after starting the game: no window is left.
  XSession s(x.display());
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s.WaitForNoWindow([](const XWindowInfo&) { return true; }, 20000));
}

}  // namespace
