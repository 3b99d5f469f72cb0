// CTraButton: the launcher's owner-drawn picture button with four state pictures (normal,
// hover, pressed, disabled) and an optional centred caption.
//
// It sits on the colour-keyed fore dialog, so it never paints a background of its own: parts
// of it that its picture does not cover keep what the parent painted there, and it asks the
// parent to repaint the area under it whenever its look changes. Pictures come from the
// program's resources (gui::FindResource). The button owns its four slot images.
// User-interface thread only; LoadStateImage and DrawItem also work on a button without a
// window (nothing in them needs a display).
#pragma once

#include <memory>
#include <string_view>

#include "platform/gui/controls.h"
#include "platform/gui/image.h"

class CTraButton : public gui::CButton {
 public:
  enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  struct StateSlot {
    int nWidth = 0;   // recorded when the slot was loaded
    int nHeight = 0;
    std::unique_ptr<gui::Image> pImage;  // premultiplied; null: nothing drawn for the state
  };

  CTraButton();
  ~CTraButton() override;

  // Prepares the picture of one state from resource (nID, type). The slot is width x height;
  // both 0: the picture's size; only height 0: the given width and the picture's height;
  // otherwise as given. A 32-bit "PNG" has its colours premultiplied by its alpha
  // (byte * alpha / 255, rounded down); any other picture is copied with its colours unchanged,
  // opaque. The picture is copied unscaled from its top-left corner. A state outside 0-3 does
  // nothing; a missing or undecodable resource leaves the slot as it was; a slot of zero width
  // or height records its size and holds no picture.
  void LoadStateImage(gui::UINT nID, int nState, int nWidth, int nHeight, std::string_view type);

  const StateSlot& Slot(int nState) const { return m_images[nState & 3]; }

  // The state DrawItem shows: disabled -> 3; selected -> 2; not hovering -> 0; hovering and
  // pressed -> 2; hovering -> 1.
  static int ChooseState(gui::UINT itemState, bool bHover, bool bPressed);

  // Owner draw: the state picture over the whole item rectangle (m_bStretch) or centred at its
  // slot size, then the caption if it has anything but blanks.
  void DrawItem(gui::DRAWITEMSTRUCT* dis) override;

  gui::BYTE m_bHover = 0;
  gui::BYTE m_bPressed = 0;
  gui::BYTE m_bStretch = 1;

 protected:
  void PreSubclassWindow() override;
  void OnMouseMove(gui::UINT flags, gui::CPoint point) override;
  void OnLButtonDown(gui::UINT flags, gui::CPoint point) override;
  void OnLButtonUp(gui::UINT flags, gui::CPoint point) override;
  bool OnEraseBkgnd(gui::Canvas* dc) override;

 private:
  // Repaints the parent's area under the button (the button has no background of its own).
  void InvalidateParentArea();

  StateSlot m_images[4];
};
