// The window layer on its GTK backend, in this process, on a private X server: modal loops and
// the quit message. A helper thread looks at the server the way a player would and answers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/resources.h"
#include "platform/gui/tray.h"
#include "tests/loader/shell/x_session.h"

namespace {

using namespace gui;

constexpr UINT kTemplate = 9101;
constexpr UINT kQuitLater = WM_USER + 7;

// A dialog that runs Started() once its modal run is under way.
class StartingDialog : public CDialog {
 public:
  StartingDialog() : CDialog(kTemplate) {}

 protected:
  virtual void Started() = 0;
  bool OnInitDialog() override {
    PostMessage(kQuitLater);
    return CDialog::OnInitDialog();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kQuitLater) return CDialog::WindowProc(message, wParam, lParam);
    Started();
    return 0;
  }
};

// Posts a quit message with code 3 during its modal run.
class QuittingDialog : public StartingDialog {
 protected:
  void Started() override { PostQuitMessage(3); }
};

class GtkWindowSystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new XvfbServer();
    if (!server_->ok()) return;
    setenv("DISPLAY", server_->display().c_str(), 1);
    std::string error;
    ready_ = InitWindowLayer(&error);
    DialogTemplate t;
    t.id = kTemplate;
    t.rect = CRect(0, 0, 100, 60);
    t.style = WS_POPUP | WS_VISIBLE;
    RegisterDialogTemplate(t);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(ready_) << "no X server for the window layer"; }

  // Looks on another connection for a window `match` accepts, then presses `key` on it.
  struct Answerer {
    std::atomic<bool> seen{false};
    std::thread thread;
    Answerer(const std::function<bool(XSession&, const XWindowInfo&)>& match, const char* key)
        : thread([this, match, key] {
            XSession s(server_->display());
            auto w = s.WaitForWindow([&](const XWindowInfo& info) { return match(s, info); }, 10000);
            seen = w.has_value();
            if (w) s.FocusAndKey(w->id, key);
          }) {}
    ~Answerer() { thread.join(); }
  };

  static inline XvfbServer* server_ = nullptr;
  static inline bool ready_ = false;
};

// A quit message ends the modal run it comes in; loops started after that (a message box, a
// menu) are shown and wait for their answer.
TEST_F(GtkWindowSystemTest, AQuitEndsTheRunningLoopAndLeavesLaterOnesAlone) {
  QuittingDialog dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(QuitExitCode(), 3);

  int answer = 0;
  bool shown = false;
  {
    Answerer box([](XSession& s, const XWindowInfo& w) { return s.Property(w.id, "_VORBEK_MESSAGE_TEXT") == "later"; },
                 "Return");
    answer = MessageBoxA(nullptr, "later", "after the quit", MB_OKCANCEL);
    shown = box.seen;
  }
  EXPECT_TRUE(shown) << "the message box was never shown";
  EXPECT_EQ(answer, static_cast<int>(IDOK)) << "the box did not wait for its answer";

  // A popup menu, opened by a click as the tray's menu is.
  class MenuOnClick : public CDialog {
   public:
    MenuOnClick() : CDialog(kTemplate) {}
    bool tracked = false;

   protected:
    void OnLButtonDown(UINT, CPoint) override {
      CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenuA(MF_STRING, 77, "item");
      menu.TrackPopupMenu(TPM_LEFTALIGN, 10, 10, this);
      tracked = true;
      EndDialog(IDOK);
    }
  } clicked;
  std::thread clicker([] {
    XSession s(server_->display());
    auto w = s.WaitForWindow([&](const XWindowInfo& info) { return s.Property(info.id, "_VORBEK_TEMPLATE") == "9101"; },
                             10000);
    if (w) s.Click(w->x + 20, w->y + 20);
  });
  {
    Answerer popup([](XSession& s, const XWindowInfo& w) { return s.Property(w.id, "_VORBEK_MENU_ITEMS") == "item\n"; },
                   "Escape");
    EXPECT_EQ(clicked.DoModal(), static_cast<intptr_t>(IDOK));
    clicker.join();
    shown = popup.seen;
  }
  EXPECT_TRUE(clicked.tracked);
  EXPECT_TRUE(shown) << "the menu was never shown";
}

// A quit posted while a message box runs inside a modal run ends both, innermost first.
TEST_F(GtkWindowSystemTest, AQuitEndsNestedLoopsTogether) {
  class BoxInRun : public StartingDialog {
   public:
    int boxAnswer = -5;

   protected:
    void Started() override {
      // The quit comes while the box runs (its loop handles the timer).
      SetTimer(1, 50);
      boxAnswer = MessageBoxA(this, "inner", "nested", MB_OKCANCEL);
    }
    void OnTimer(UINT_PTR) override {
      KillTimer(1);
      PostQuitMessage(4);
    }
  } dialog;
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.boxAnswer, static_cast<int>(IDCANCEL)) << "the box ended by the quit, unanswered";
  EXPECT_EQ(QuitExitCode(), 4);
}

}  // namespace
