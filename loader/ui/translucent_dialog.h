// CTranslucentDialog: the back window of a window pair — a borderless layered window whose
// whole appearance is a per-pixel-alpha picture (the back picture, optionally with the test
// picture centred over it). It creates and owns the fore dialog, keeps it on its top-left
// corner when moved, takes it off the screen while minimised and brings it back when
// restored, and drags the pair when clicked.
//
// A concrete back window supplies MakeForeDialog (the fore dialog object, not yet its
// window) and PrepareChildren (a hook before the first rendering).
// Ownership: the fore dialog object and both pictures belong to this object and go with it.
// User-interface thread only.
#pragma once

#include <memory>

#include "loader/ui/standard_dialog.h"
#include "platform/gui/dialog.h"
#include "platform/gui/image.h"
#include "platform/platform.h"

// The back picture for a w x h window: the back image scaled over all of it, and when
// showTest is set the test picture scaled by the window-to-back-image ratio and centred; its
// rectangle goes to *testRect (left unchanged when showTest is false). A back image without
// size leaves the test picture at its own size (there is no ratio to scale by).
gui::Image ComposeBackPicture(int w, int h, const gui::Image& back, const gui::Image& test, bool showTest,
                              gui::CRect* testRect);

class CTranslucentDialog : public gui::CDialog {
 public:
  // Loads "\res\bg.png" and "\res\test_bg.png" from the loader directory.
  CTranslucentDialog(gui::UINT templateId, gui::CWnd* parent, plat::IPlatform& platform);
  ~CTranslucentDialog() override;

  // Draws the current picture and pushes it to the screen.
  void RenderLayered();
  // Shows or hides the test picture (re-rendering only when that changes); the test picture's
  // rectangle (client coordinates) goes to *rect when given, also when nothing changed.
  void SetTestPictureVisible(bool show, gui::CRect* rect = nullptr);

  CStandardDialog* ForeDialog() const { return m_pForeDlg.get(); }
  const gui::Image& TestPicture() const { return m_imgTest; }

 protected:
  virtual CStandardDialog* MakeForeDialog() = 0;
  virtual void PrepareChildren() {}

  int OnCreate(gui::CREATESTRUCT* cs) override;
  bool OnInitDialog() override;
  void OnMove(int x, int y) override;
  void OnSize(gui::UINT type, int cx, int cy) override;
  void OnLButtonDown(gui::UINT flags, gui::CPoint point) override;
  void OnGetMinMaxInfo(gui::MINMAXINFO* info) override;
  bool OnEraseBkgnd(gui::Canvas* dc) override;
  void OnDestroy() override;

  plat::IPlatform& m_platform;
  gui::Image m_imgBack;
  gui::Image m_imgTest;
  std::unique_ptr<CStandardDialog> m_pForeDlg;
  bool m_bEnableDrag = true;
  gui::BLENDFUNCTION m_blend;
  bool m_bShowTest = false;
  gui::CRect m_rcTest;
};

// The maximised and minimum sizes both windows of the pair answer.
void FillPairMinMaxInfo(gui::MINMAXINFO* info);
