// The toolkit-free window logic on a window system without a display (fake_window_system.h):
// what the controls do with the mouse and the dialog keys, focus and capture after their
// windows go, the one way a window goes, keys handed back to the toolkit, and the drawing
// objects handlers hand out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/input.h"
#include "platform/gui/native.h"
#include "platform/gui/resources.h"
#include "platform/gui/window_pair.h"
#include "tests/platform/gui/fake_window_system.h"

namespace {

using namespace gui;

constexpr UINT kTemplate = 9001;  // 200 x 200 dialog units: 300 x 325 pixels
constexpr UINT kButtonId = 40;

void RegisterTemplate() {
  DialogTemplate t;
  t.id = kTemplate;
  t.rect = CRect(0, 0, 200, 200);
  t.style = WS_POPUP;
  RegisterDialogTemplate(t);
}

// A dialog that writes down what reaches it.
class RecordingDialog : public CDialog {
 public:
  RecordingDialog() : CDialog(kTemplate) {}
  std::vector<std::string> events;
  std::vector<int> commands;
  CBrush* brush = nullptr;
  const Image* dragIcon = nullptr;

 protected:
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kButtonId) {
      commands.push_back(static_cast<int>(LOWORD(wParam)));
      return true;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnLButtonDown(UINT flags, CPoint point) override {
    events.push_back("dialog down " + std::to_string(point.x) + "," + std::to_string(point.y));
    CDialog::OnLButtonDown(flags, point);
  }
  void OnDestroy() override {
    events.push_back("destroy dialog");
    CDialog::OnDestroy();
  }
  CBrush* OnCtlColor(Canvas* dc, CWnd* wnd, UINT ctlColor) override {
    if (brush && wnd == this && ctlColor == CTLCOLOR_DLG) return brush;
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
  }
  const Image* OnQueryDragIcon() override { return dragIcon ? dragIcon : CDialog::OnQueryDragIcon(); }
};

class RecordingButton : public CButton {
 public:
  explicit RecordingButton(std::vector<std::string>* log) : log_(log) {}

 protected:
  void OnDestroy() override {
    log_->push_back("destroy button");
    CButton::OnDestroy();
  }
  void OnLButtonDown(UINT flags, CPoint point) override {
    log_->push_back("button down");
    CButton::OnLButtonDown(flags, point);
  }

 private:
  std::vector<std::string>* log_;
};

class WindowLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTemplate();
    ASSERT_TRUE(dialog_.Create(kTemplate));
  }

  void Mouse(UINT message, CPoint at, UINT flags = 0) { WindowEvents::Mouse(&dialog_, message, flags, at); }

  ScopedFakeWindowSystem system_;
  RecordingDialog dialog_;
};

// ---------------------------------------------------------------- the push button's click

struct ClickCase {
  const char* name;
  std::vector<std::pair<UINT, CPoint>> input;  // in dialog client coordinates
  bool disabled;
  bool captureTakenAway;
  size_t commands;
};

class ButtonClickTest : public WindowLogicTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClickTest, ClicksWhenPressedAndReleasedInside) {
  const ClickCase& c = GetParam();
  CButton button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &dialog_, kButtonId));
  if (c.disabled) button.EnableWindow(false);
  for (size_t i = 0; i < c.input.size(); ++i) {
    const auto& [message, at] = c.input[i];
    Mouse(message, at, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
    // Someone takes the mouse away during the press.
    if (i == 0 && c.captureTakenAway) CWnd::ReleaseCapture();
  }
  EXPECT_EQ(dialog_.commands.size(), c.commands);
  EXPECT_FALSE(button.IsPushed()) << "the press is over";
  EXPECT_EQ(CWnd::GetCapture(), nullptr) << "the mouse is free again";
}

const CPoint kIn(20, 20), kOut(200, 200);
INSTANTIATE_TEST_SUITE_P(
    Presses, ButtonClickTest,
    ::testing::Values(
        ClickCase{"inside", {{WM_LBUTTONDOWN, kIn}, {WM_LBUTTONUP, kIn}}, false, false, 1},
        ClickCase{
            "released_outside", {{WM_LBUTTONDOWN, kIn}, {WM_MOUSEMOVE, kOut}, {WM_LBUTTONUP, kOut}}, false, false, 0},
        ClickCase{"back_inside_before_release",
                  {{WM_LBUTTONDOWN, kIn}, {WM_MOUSEMOVE, kOut}, {WM_MOUSEMOVE, kIn}, {WM_LBUTTONUP, kIn}},
                  false,
                  false,
                  1},
        ClickCase{"capture_taken_away", {{WM_LBUTTONDOWN, kIn}, {WM_LBUTTONUP, kIn}}, false, true, 0},
        ClickCase{"disabled", {{WM_LBUTTONDOWN, kIn}, {WM_LBUTTONUP, kIn}}, true, false, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(WindowLogicTest, APressedButtonIsDrawnSelected) {
  struct OwnerDraw : CButton {
    std::vector<UINT> states;
    void DrawItem(DRAWITEMSTRUCT* dis) override { states.push_back(dis->itemState & ODS_SELECTED); }
  } button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &dialog_, kButtonId));
  button.SendMessage(WM_PAINT);
  Mouse(WM_LBUTTONDOWN, kIn, MK_LBUTTON);
  button.SendMessage(WM_PAINT);
  EXPECT_EQ(button.states, (std::vector<UINT>{0, ODS_SELECTED}));
  Mouse(WM_LBUTTONUP, kIn);
}

// ---------------------------------------------------------------- hit-testing

TEST_F(WindowLogicTest, AStaticLetsTheMouseThroughUnlessItNotifies) {
  CStatic quiet, notifying;
  ASSERT_TRUE(quiet.Create("", WS_VISIBLE, CRect(0, 0, 50, 50), &dialog_, 1));
  ASSERT_TRUE(notifying.Create("", WS_VISIBLE | SS_NOTIFY, CRect(100, 0, 150, 50), &dialog_, 2));
  Mouse(WM_LBUTTONDOWN, CPoint(10, 10), MK_LBUTTON);
  Mouse(WM_LBUTTONDOWN, CPoint(110, 10), MK_LBUTTON);
  EXPECT_EQ(dialog_.events, std::vector<std::string>{"dialog down 10,10"});
}

// ---------------------------------------------------------------- focus, capture, teardown

TEST_F(WindowLogicTest, FocusAndCaptureDoNotOutliveTheirWindows) {
  {
    CButton a, b;
    ASSERT_TRUE(a.Create("", WS_VISIBLE, CRect(0, 0, 10, 10), &dialog_, 1));
    ASSERT_TRUE(b.Create("", WS_VISIBLE, CRect(20, 0, 30, 10), &dialog_, 2));
    a.SetFocus();
    b.SetCapture();
    EXPECT_EQ(CWnd::GetFocus(), &a);
    EXPECT_EQ(CWnd::GetCapture(), &b);
  }
  EXPECT_EQ(CWnd::GetFocus(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // A new window, even one that happens to sit where the old object was, is neither.
  CButton c;
  ASSERT_TRUE(c.Create("", WS_VISIBLE, CRect(0, 0, 10, 10), &dialog_, 3));
  EXPECT_EQ(CWnd::GetFocus(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

class TeardownTest : public ::testing::TestWithParam<bool> {};

TEST_P(TeardownTest, ChildrenGoFirstAndTimersStop) {
  const bool byDestructor = GetParam();
  RegisterTemplate();
  ScopedFakeWindowSystem system;
  std::vector<std::string> log;
  auto dialog = std::make_unique<RecordingDialog>();
  ASSERT_TRUE(dialog->Create(kTemplate));
  RecordingButton button(&log);
  ASSERT_TRUE(button.Create("", WS_VISIBLE, CRect(0, 0, 10, 10), dialog.get(), kButtonId));
  dialog->SetTimer(1, 100);
  button.SetTimer(2, 100);
  EXPECT_EQ(system->LiveTimers(), 2u);
  if (byDestructor) {
    dialog.reset();
  } else {
    EXPECT_TRUE(dialog->DestroyWindow());
    log.insert(log.end(), dialog->events.begin(), dialog->events.end());
    EXPECT_TRUE(dialog->Children().empty());
  }
  EXPECT_FALSE(button.IsWindow());
  EXPECT_EQ(system->LiveTimers(), 0u);
  // The object of a dialog destroyed by its destructor has no handler left to record with.
  const std::vector<std::string> expected = byDestructor ? std::vector<std::string>{"destroy button"}
                                                         : std::vector<std::string>{"destroy button", "destroy dialog"};
  EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, TeardownTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "destructor" : "DestroyWindow";
                         });

TEST_F(WindowLogicTest, APostedMessageForAWindowThatWentIsDropped) {
  auto button = std::make_unique<RecordingButton>(&dialog_.events);
  ASSERT_TRUE(button->Create("", WS_VISIBLE, CRect(0, 0, 10, 10), &dialog_, 1));
  button->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  dialog_.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  button.reset();
  (*system_).Iterate(false);
  EXPECT_EQ(dialog_.events, std::vector<std::string>{"dialog down 3,4"});
}

// ---------------------------------------------------------------- keys

TEST_F(WindowLogicTest, KeysOfANativeWidgetGoBackToTheToolkit) {
  CWnd page;
  CButton button;
  ASSERT_TRUE(page.CreateControl("", WS_VISIBLE, CRect(0, 0, 50, 50), &dialog_, 7));
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, CRect(60, 0, 90, 20), &dialog_, kButtonId));
  int widget = 0;
  ASSERT_TRUE(AttachNativeWidget(page, &widget));
  EXPECT_FALSE(AttachNativeWidget(page, &widget)) << "one widget per control";

  page.SetFocus();
  EXPECT_FALSE(WindowEvents::Key(&dialog_, 'A')) << "the page's key is the toolkit's";
  MSG enter{&page, WM_KEYDOWN, VK_RETURN, 0};
  Input().BeginKey();
  DispatchMessage(&enter);
  EXPECT_TRUE(Input().KeyHandedBack());

  button.SetFocus();
  EXPECT_TRUE(WindowEvents::Key(&dialog_, 'A')) << "a button's key stays with the window logic";
  EXPECT_TRUE(dialog_.commands.empty());
  // Enter presses the focused push button (it says so through WM_GETDLGCODE).
  EXPECT_TRUE(WindowEvents::Key(&dialog_, VK_RETURN));
  EXPECT_EQ(dialog_.commands, std::vector<int>{static_cast<int>(kButtonId)});

  page.DestroyWindow();
  EXPECT_EQ(system_->released, std::vector<void*>{&widget}) << "the widget goes with its window";
}

TEST_F(WindowLogicTest, FocusInAnInactiveWindowAsksForItsKeyboardFromAnotherOfOurs) {
  CDialog other(kTemplate);
  ASSERT_TRUE(other.Create(kTemplate));
  auto& native = static_cast<FakeNativeWindow&>(*dialog_.Native());
  CButton button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE, CRect(0, 0, 10, 10), &dialog_, 1));
  const int before = native.activations;

  WindowEvents::FocusGained(&other);
  WindowEvents::FocusLost(&other);  // another program has the keyboard now: nothing is taken
  button.SetFocus();
  EXPECT_EQ(native.activations, before);

  WindowEvents::FocusGained(&other);  // another of our windows has it
  button.SetFocus();
  EXPECT_EQ(native.activations, before + 1);

  WindowEvents::FocusGained(&dialog_);  // this window has it already
  dialog_.SetFocus();
  button.SetFocus();
  EXPECT_EQ(native.activations, before + 1);
}

// ---------------------------------------------------------------- window pairs

TEST_F(WindowLogicTest, TheForeWindowFollowsItsBackWindowThroughMinimiseAndRestore) {
  CDialog fore(kTemplate);
  ASSERT_TRUE(fore.Create(kTemplate, &dialog_));
  dialog_.ShowWindow(SW_SHOW);
  fore.ShowWindow(SW_SHOW);
  auto& native = static_cast<FakeNativeWindow&>(*fore.Native());

  // The launcher: only the back window is minimised.
  EXPECT_TRUE(FollowBackWindowSize(dialog_, &fore, SIZE_MINIMIZED));
  EXPECT_FALSE(fore.IsWindowVisible());
  EXPECT_FALSE(FollowBackWindowSize(dialog_, &fore, SIZE_RESTORED));
  EXPECT_TRUE(fore.IsWindowVisible());
  EXPECT_TRUE(native.shown);

  // The loader: both windows are minimised.
  fore.ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(fore.IsIconic());
  EXPECT_TRUE(FollowBackWindowSize(dialog_, &fore, SIZE_MINIMIZED));
  EXPECT_FALSE(FollowBackWindowSize(dialog_, &fore, SIZE_RESTORED));
  EXPECT_FALSE(fore.IsIconic());
  EXPECT_TRUE(fore.IsWindowVisible());

  // A pair sent to the notification area (the back window hidden) stays away.
  fore.ShowWindow(SW_HIDE);
  dialog_.ShowWindow(SW_HIDE);
  EXPECT_FALSE(FollowBackWindowSize(dialog_, &fore, SIZE_RESTORED));
  EXPECT_FALSE(fore.IsWindowVisible());
}

// ---------------------------------------------------------------- drawing objects

TEST_F(WindowLogicTest, TheBrushAHandlerHandsOutPaintsTheBackground) {
  auto& native = static_cast<FakeNativeWindow&>(*dialog_.Native());
  WindowEvents::PaintTopLevel(&dialog_);
  EXPECT_EQ(native.Content().Pixel(5, 5), ColorToArgb(RGB(0xF0, 0xF0, 0xF0))) << "the dialog face by default";
  CBrush red(RGB(200, 0, 0));
  dialog_.brush = &red;
  WindowEvents::PaintTopLevel(&dialog_);
  EXPECT_EQ(native.Content().Pixel(5, 5), ColorToArgb(RGB(200, 0, 0)));
}

TEST_F(WindowLogicTest, TheDragIconTravelsInItsRecord) {
  DragIconRecord none;
  EXPECT_EQ(dialog_.SendMessage(WM_QUERYDRAGICON, 0, RecordParam(&none)), 0);
  EXPECT_EQ(none.icon, nullptr);
  const Image icon(32, 32);
  dialog_.dragIcon = &icon;
  DragIconRecord record;
  EXPECT_EQ(dialog_.SendMessage(WM_QUERYDRAGICON, 0, RecordParam(&record)), 1);
  EXPECT_EQ(record.icon, &icon);
}

}  // namespace
