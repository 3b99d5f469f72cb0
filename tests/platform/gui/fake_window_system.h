// A window system without a display for tests of the toolkit-free window logic: windows are
// objects that record what was asked of them, the "loop" runs queued tasks and pending
// paints when iterated. Install it for a test with ScopedFakeWindowSystem.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/window_system.h"
#include "platform/gui/wnd.h"

class FakeNativeWindow : public gui::NativeWindow {
 public:
  FakeNativeWindow(gui::CWnd* wnd, std::set<FakeNativeWindow*>* windows) : wnd_(wnd), windows_(windows) {
    windows_->insert(this);
  }
  ~FakeNativeWindow() override { windows_->erase(this); }

  void SetTitle(const std::string& utf8) override { title = utf8; }
  void SetIcon(const gui::Image*) override {}
  void SetDecorated(bool) override {}
  void SetTaskbarEntry(bool) override {}
  void Move(int, int) override {}
  void Resize(int width, int height) override { content_ = gui::Image(width, height); }
  void Show(bool) override { shown = true; }
  void Hide() override { shown = false; }
  void Iconify() override { iconified = true; }
  void Deiconify() override { iconified = false; }
  void Activate() override { ++activations; }
  bool IsIconified() const override { return iconified; }
  void Raise() override {}
  void SetOpacity(double) override {}
  void SetProperty(const char* name, const std::string& value) override { properties[name] = value; }
  void SetLayeredPicture(const gui::Image&) override { layered = true; }
  bool HasLayeredPicture() const override { return layered; }
  void SetColorKey(bool, gui::COLORREF) override {}
  void Present() override { ++presents; }
  void SchedulePaint() override { paintPending = true; }
  bool PaintPending() const override { return paintPending; }
  void CancelPaint() override { paintPending = false; }
  void BeginMoveDrag() override {}
  void* Handle() const override { return nullptr; }
  void* WidgetContainer() const override { return nullptr; }
  bool AdoptWidget(void* widget) override { return widget != nullptr; }
  void PlaceWidget(void*, const gui::CRect&, bool) override {}

  // Runs a pending paint the way the toolkit's loop does.
  void RunPendingPaint() {
    if (!paintPending) return;
    paintPending = false;
    gui::WindowEvents::PaintTopLevel(wnd_);
  }

  std::string title;
  bool shown = false;
  bool iconified = false;
  bool layered = false;
  bool paintPending = false;
  int presents = 0;
  int activations = 0;
  std::map<std::string, std::string> properties;

 private:
  gui::CWnd* wnd_;
  std::set<FakeNativeWindow*>* windows_;
};

class FakeWindowSystem : public gui::IWindowSystem {
 public:
  std::unique_ptr<gui::NativeWindow> CreateNativeWindow(gui::CWnd* wnd, const gui::CRect& rect,
                                                        gui::NativeWindow*) override {
    auto native = std::make_unique<FakeNativeWindow>(wnd, &windows_);
    native->Resize(rect.Width(), rect.Height());
    return native;
  }
  unsigned AddTimer(gui::UINT, std::function<bool()> tick) override {
    timers_[++lastSource_] = std::move(tick);
    return lastSource_;
  }
  unsigned AddTask(std::function<void()> task) override {
    tasks_.push_back(std::move(task));
    return ++lastSource_;
  }
  void RemoveSource(unsigned source) override { timers_.erase(source); }
  // Runs every queued task and pending paint once; the timers fire once each.
  bool Iterate(bool) override {
    bool any = !tasks_.empty();
    std::deque<std::function<void()>> now;
    now.swap(tasks_);
    for (auto& task : now) task();
    for (auto it = timers_.begin(); it != timers_.end();) {
      any = true;
      it = it->second() ? std::next(it) : timers_.erase(it);
    }
    for (FakeNativeWindow* w : std::vector<FakeNativeWindow*>(windows_.begin(), windows_.end())) {
      if (windows_.count(w) && w->PaintPending()) {
        any = true;
        w->RunPendingPaint();
      }
    }
    return any;
  }
  void Wakeup() override {}
  void ReleaseNativeWidget(void* widget) override { released.push_back(widget); }
  int GetSystemMetrics(int) override { return 0; }
  bool GetCursorPos(gui::CPoint*) override { return false; }
  int MessageBox(gui::NativeWindow*, const std::string& text, const std::string&, gui::UINT) override {
    boxes.push_back(text);
    return gui::IDOK;
  }
  int TrackPopupMenu(const std::vector<std::string>&, int, int) override { return -1; }
  std::unique_ptr<gui::NativeTrayIcon> CreateTrayIcon(std::function<void(gui::UINT)>) override { return nullptr; }

  size_t LiveTimers() const { return timers_.size(); }
  std::vector<void*> released;
  std::vector<std::string> boxes;

 private:
  std::set<FakeNativeWindow*> windows_;
  std::map<unsigned, std::function<bool()>> timers_;
  std::deque<std::function<void()>> tasks_;
  unsigned lastSource_ = 0;
};

// Installs a fake window system for the scope.
class ScopedFakeWindowSystem {
 public:
  ScopedFakeWindowSystem() { gui::SetWindowSystem(&system_); }
  ~ScopedFakeWindowSystem() { gui::SetWindowSystem(nullptr); }
  FakeWindowSystem& operator*() { return system_; }
  FakeWindowSystem* operator->() { return &system_; }

 private:
  FakeWindowSystem system_;
};
