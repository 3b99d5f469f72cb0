// The message loop on the installed window system: live windows, modal runs and the quit
// message, dispatching, system metrics, message boxes.
#include <map>

#include "platform/gui/app.h"
#include "platform/gui/input.h"
#include "platform/gui/window_system.h"
#include "platform/gui/wnd.h"
#include "platform/text.h"

namespace gui {

namespace {

IWindowSystem* g_system = nullptr;

// The quit message: it ends every loop that runs when it comes, the innermost first (each one
// ending leaves it for the next); once the outermost has ended it is used up, so a loop
// started afterwards (a message box after a dialog's run) runs normally. A quit posted while
// no loop runs ends the next one, as a quit message waiting in the queue does.
struct QuitState {
  int runningLoops = 0;
  bool pending = false;
  int code = 0;
};

QuitState& Quit() {
  static QuitState state;
  return state;
}

}  // namespace

void SetWindowSystem(IWindowSystem* system) { g_system = system; }

IWindowSystem* WindowSystem() { return g_system; }

bool IsWindowLayerReady() { return g_system != nullptr; }

void RunLoopUntil(const std::function<bool()>& done) {
  if (!g_system) return;
  QuitState& quit = Quit();
  ++quit.runningLoops;
  while (!done() && !quit.pending) g_system->Iterate(true);
  --quit.runningLoops;
  if (quit.runningLoops == 0) quit.pending = false;
}

void PostQuitMessage(int exitCode) {
  QuitState& quit = Quit();
  quit.code = exitCode;
  quit.pending = true;
  if (g_system) g_system->Wakeup();
}

int QuitExitCode() { return Quit().code; }

int RunMessageLoop() {
  RunLoopUntil([] { return false; });
  return Quit().code;
}

void PumpMessages() {
  if (!g_system) return;
  for (int i = 0; i < 10000 && g_system->Iterate(false); ++i) {
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (msg->message == WM_KEYDOWN) {
    Input().DeliverKey(*msg);
    return 0;
  }
  return msg->hwnd->SendMessage(msg->message, msg->wParam, msg->lParam);
}

int GetSystemMetrics(int index) { return g_system ? g_system->GetSystemMetrics(index) : 0; }

bool GetCursorPos(CPoint* point) { return g_system && point && g_system->GetCursorPos(point); }

int MessageBoxA(CWnd* owner, std::string_view ansiText, std::string_view ansiCaption, UINT type) {
  if (!g_system) return 0;
  NativeWindow* native = owner && owner->IsWindow() ? owner->GetTopLevelWindow()->Native() : nullptr;
  return g_system->MessageBox(native, plat::AnsiToUtf8(ansiText), plat::AnsiToUtf8(ansiCaption), type);
}

}  // namespace gui
