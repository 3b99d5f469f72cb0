// CTestClientDlg: the loader's fore dialog. It owns the update engine, polls it every 100 ms
// (timer 1000) on the user-interface thread, draws the progress bar, offers the test version
// with two picture buttons while the worker waits for the answer, and at the end shows the
// one message for a failure or starts the game, then ends the loader (quit message).
//
// Threads: everything here runs on the user-interface thread; the worker only touches the
// engine's atomic fields. Ownership: the engine is destroyed only once its worker has ended;
// a worker still running when the dialog goes (the user closed the loader, or the worker did
// not end within ten ticks of finishing) is left to the end of the process, which then ends
// without waiting for it (WorkerLeftRunning tells main to).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "loader/ui/standard_dialog.h"
#include "loader/update/update_app.h"
#include "platform/gui/image.h"
#include "platform/platform.h"

class CTestClientDlg : public CStandardDialog {
 public:
  static constexpr gui::UINT kStatusTimer = 1000;
  static constexpr gui::UINT kStatusPeriodMs = 100;
  static constexpr int32_t kMaxFinishWaitTicks = 10;
  static constexpr gui::COLORREF kColorKey = 0xFEFFFF;

  // Creates the engine (which selects the install directories) and loads the bar pictures.
  CTestClientDlg(gui::CWnd* parent, plat::IPlatform& platform);
  ~CTestClientDlg() override;

  // Starts "<game directory>vorbek.exe" (quoted), one blank, the game argument.
  void StartGame();
  // That command line.
  static std::string BuildGameCommandLine(const std::string& gameDirectory, const std::string& gameArgument);

  // True once a dialog had to leave a running worker behind.
  static bool WorkerLeftRunning();

 protected:
  bool OnInitDialog() override;
  void OnTimer(gui::UINT_PTR id) override;
  bool OnCommand(gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnDrawItem(int id, gui::DRAWITEMSTRUCT* dis) override;
  void OnPaint() override;
  const gui::Image* OnQueryDragIcon() override;

 private:
  void DrawProgress(int32_t progress);
  void ShowTestChoice();
  void AnswerTestChoice(bool accept);
  void ReleaseEngine();

  plat::IPlatform& m_platform;
  std::unique_ptr<UpdateApp> m_pUpdateApp;
  int32_t m_nProgress = 0;
  int32_t m_nFinishWait = 0;
  std::string m_strGameArg;
  std::string m_strGameDir;
  const gui::Image* m_hIcon = nullptr;
  gui::Image m_imgBarTrack;  // "\res\process_empty.png"
  gui::Image m_imgBarFill;   // "\res\process.png"
  gui::Image m_imgBarFrame;  // "\res\process_bg.png"
};
