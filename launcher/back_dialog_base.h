// CBackDialogBase: the back window of a layered window pair. It shows the background picture
// (resource 162, "PNG", with per-pixel alpha) as its whole content, creates the fore dialog
// that holds the controls, keeps it exactly over itself on every move and size (and off the
// screen while minimised), and starts the system drag when the visible background is pressed.
// It holds no control: the keyboard it is given goes on to the fore dialog (a window manager
// activates the back window when the pair appears and when its background is dragged), and
// neither Escape nor Enter does anything on it.
//
// The object owns the picture and the fore dialog object (deleted in the destructor).
// Subclasses say which fore dialog to make (CreateForeDialog). User-interface thread only.
#pragma once

#include <memory>

#include "platform/gui/dialog.h"
#include "platform/gui/image.h"

class CForeDialogBase;

class CBackDialogBase : public gui::CDialog {
 public:
  // Loads the background picture; a missing picture leaves it empty (0 x 0, nothing drawn).
  explicit CBackDialogBase(gui::UINT templateId);
  ~CBackDialogBase() override;

  CForeDialogBase* ForeDialog() const { return m_pForeDialog; }
  const gui::Image& BackgroundPicture() const { return m_background; }

  bool PreTranslateMessage(gui::MSG* msg) override;

 protected:
  // A new fore dialog object (its window not yet created) whose parent is this window, or
  // nullptr for none.
  virtual CForeDialogBase* CreateForeDialog() = 0;

  int OnCreate(gui::CREATESTRUCT* cs) override;
  bool OnInitDialog() override;
  bool OnEraseBkgnd(gui::Canvas* dc) override;
  void OnMove(int x, int y) override;
  void OnSize(gui::UINT type, int cx, int cy) override;
  void OnLButtonDown(gui::UINT flags, gui::CPoint point) override;
  void OnSetFocus(gui::CWnd* oldFocus) override;

  // Pushes the picture to the screen as the window's layered content (done once, at the end
  // of the initialisation: moving needs no redraw).
  void PushPicture();

 private:
  // Puts the fore dialog over this window, at the top, and shows it.
  void AlignForeDialog();

  gui::Image m_background;
  CForeDialogBase* m_pForeDialog = nullptr;
};
