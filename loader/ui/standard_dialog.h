// CStandardDialog: the fore dialog frame of the loader's window pair. Its background is a
// colour key, so only its controls and what it draws show over the back window's picture. It
// makes the send-to-tray (123) and minimise (125) picture buttons, runs the notification-area
// icon and its "关闭" menu, forwards drags to the back window (its parent) and closes the pair
// together on OK and Cancel (Esc, Enter, the tray menu). The tray button hides the pair only
// when the icon really shows in a notification area; without one it minimises the pair.
//
// Ownership: the button objects, their pictures and the brush belong to the dialog and go
// when its window is destroyed. User-interface thread only.
#pragma once

#include <memory>

#include "loader/ui/my_button.h"
#include "platform/gui/dialog.h"
#include "platform/gui/image.h"

class CStandardDialog : public gui::CDialog {
 public:
  // The loader passes the key 0xFEFFFF (red 255, green 255, blue 254).
  CStandardDialog(gui::UINT templateId, gui::COLORREF colorKey, gui::CWnd* parent);
  ~CStandardDialog() override;

  gui::COLORREF ColorKey() const { return m_crKey; }

  // The one way picture buttons are made: normal = first, hover = pressed = second,
  // disabled = first, cell = the rectangle's size; caption " ". nullptr when it could not be
  // created.
  CMyButton* CreateImageButton(const gui::Image* first, const gui::Image* second, const gui::CRect& rect,
                               gui::UINT id, bool visible);

  // Button pictures (each pair uses one bitmap for both entries).
  struct BitmapPair {
    gui::Image normal;
    gui::Image alternate;
  };

 protected:
  bool OnInitDialog() override;
  gui::CBrush* OnCtlColor(gui::Canvas* dc, gui::CWnd* wnd, gui::UINT ctlColor) override;
  void OnPaint() override;
  bool OnCommand(gui::WPARAM wParam, gui::LPARAM lParam) override;
  gui::LRESULT WindowProc(gui::UINT message, gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  void OnLButtonDown(gui::UINT flags, gui::CPoint point) override;
  void OnGetMinMaxInfo(gui::MINMAXINFO* info) override;
  void OnDestroy() override;

  // The notification-area callback (message 250).
  gui::LRESULT OnTrayNotify(gui::WPARAM iconId, gui::LPARAM mouseMessage);
  void SendToTray();
  // Minimises this dialog and its parent (the minimise button's command).
  void MinimizePair();

  gui::COLORREF m_crKey;
  gui::CBrush m_brushBackground;
  BitmapPair m_bmpTray;      // 140, button 123
  BitmapPair m_bmpMinimize;  // 142, button 125
  BitmapPair m_bmpTestYes;   // 144, button 126
  BitmapPair m_bmpTestNo;    // 143, button 127
  std::unique_ptr<CMyButton> m_pTrayBtn;
  std::unique_ptr<CMyButton> m_pMinBtn;
  std::unique_ptr<CMyButton> m_pTestYesBtn;
  std::unique_ptr<CMyButton> m_pTestNoBtn;
  bool m_bDragToParent = true;
};
