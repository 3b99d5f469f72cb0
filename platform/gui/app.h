// The window layer as a whole: start-up on the display, the message loop helpers, system
// metrics, message boxes and the application object.
//
// InitWindowLayer must succeed before any top-level window is created; everything that only
// draws into images (image.h, canvas.h) works without it. It is the backend's (platform/gtk/,
// chosen by linking): it opens the display and installs the backend's window system
// (window_system.h). All functions here belong to the user-interface thread (the one that
// called InitWindowLayer) unless stated otherwise.
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/geometry.h"
#include "platform/gui/messages.h"

namespace gui {

class CWnd;

// Opens the X display ($DISPLAY). False, with a one-line reason, when there is none; then no
// window can be made and nothing else was started. Safe to call twice.
bool InitWindowLayer(std::string* error);
bool IsWindowLayerReady();

// Ends every running message loop (modal runs, message boxes, menus and RunMessageLoop) with
// `exitCode`, the innermost first. Once the outermost of them has ended the quit is used up:
// a loop started after that runs normally. Posted while no loop runs, it ends the next one.
void PostQuitMessage(int exitCode);
// The code of the last quit message (0 when none came).
int QuitExitCode();
// Runs the message loop until PostQuitMessage; returns its code.
int RunMessageLoop();
// Handles everything that is pending now, without waiting (for start-up and tests).
void PumpMessages();

// Dispatches a message to its window (SendMessage). A key message aimed at a window with a
// native widget is delivered to that widget by the toolkit, as if nobody had looked at it
// (input.h: the key is handed back).
LRESULT DispatchMessage(const MSG* msg);

// GetSystemMetrics for the SM_* values of messages.h (0 for others, or without a display).
int GetSystemMetrics(int index);
// Pointer position on the screen; false without a display.
bool GetCursorPos(CPoint* point);

// A modal message box: text and caption in the ANSI code page (shown converted to UTF-8),
// MB_OK or MB_OKCANCEL (plus an MB_ICON*), centred on the screen (on the owner when given),
// above other windows. Returns IDOK or IDCANCEL (Esc or closing an OK-only box gives IDOK);
// 0 without a display. While it runs, timers and posted messages keep being handled.
// The box window carries its caption as its title and its text in the X property
// "_VORBEK_MESSAGE_TEXT" (UTF-8), so that automation can read what it says.
int MessageBoxA(CWnd* owner, std::string_view ansiText, std::string_view ansiCaption,
                UINT type);

// The application object: one per program, on the stack of main().
// RunApplication: InitInstance; then ExitInstance, whose value is the exit code (InitInstance
// returning false is the usual dialog-program way: its work happened inside it).
class CWinApp {
 public:
  CWinApp(int argc, char** argv);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  int RunApplication();

  // The command line tail: arguments joined by single blanks (plat::JoinCommandLineTail),
  // without the blanks that would follow the program path.
  const std::string& CommandLineTail() const { return m_lpCmdLine; }

  CWnd* m_pMainWnd = nullptr;

 protected:
  virtual bool InitInstance();
  // The base returns the last quit message's code.
  virtual int ExitInstance();

  std::string m_lpCmdLine;
  int m_argc;
  char** m_argv;
};

// The application object of the process (the last CWinApp constructed and not yet gone).
CWinApp* AfxGetApp();

}  // namespace gui
