// CMyButton: the loader's owner-drawn picture button (tray, minimise, test-version choice).
//
// It shows one picture per state (normal, hover, pressed, disabled) unscaled in a cell of
// its own size on a background colour, with its caption centred over it, and reports clicks
// to its parent as WM_COMMAND with its id (the push button's own logic).
// The pictures are not owned: they belong to the dialog that made the button and must outlive
// it. User-interface thread only.
#pragma once

#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/image.h"

class CMyButton : public gui::CButton {
 public:
  CMyButton() = default;

  // The four state pictures (nullptr: none) and the cell drawn from them.
  void SetImages(const gui::Image* normal, const gui::Image* hover, const gui::Image* pressed,
                 const gui::Image* disabled, gui::CSize cell);

  // The picture for an owner-draw item state with the current hover/pressed flags:
  // disabled, then selected or hover+pressed, then hover, then normal; a missing state
  // picture falls back to the normal one.
  const gui::Image* SelectImage(gui::UINT itemState) const;

  void DrawItem(gui::DRAWITEMSTRUCT* dis) override;

  // State, kept as the button's own fields.
  const gui::Image* m_pNormal = nullptr;
  const gui::Image* m_pHover = nullptr;
  const gui::Image* m_pPressed = nullptr;
  const gui::Image* m_pDisabled = nullptr;
  int m_nCellWidth = 0;
  int m_nCellHeight = 0;
  gui::COLORREF m_crBackground = 0xC2C2C2;
  bool m_bHover = false;
  bool m_bPressed = false;
  std::string m_strCaption;  // last caption drawn

 protected:
  void PreSubclassWindow() override;
  void OnMouseMove(gui::UINT flags, gui::CPoint point) override;
  void OnLButtonDown(gui::UINT flags, gui::CPoint point) override;
  void OnLButtonUp(gui::UINT flags, gui::CPoint point) override;
  bool OnEraseBkgnd(gui::Canvas* dc) override;
  void OnMove(int x, int y) override;
};
