// Drawing onto an Image: the device context / GDI+ Graphics of the window classes.
//
// A Canvas draws into an Image it does not own (the image must outlive it). It has an origin
// (the point of the image that the canvas calls (0, 0)) and a clip rectangle in canvas
// coordinates; nothing is drawn outside the clip or the image. A window hands its paint and
// client canvases out this way (see wnd.h); tests make canvases on images of their own.
//
// Scaled drawing never smooths (nearest pixel), the "smoothing mode none" look. Drawing an
// empty image draws nothing and is not an error. Text is drawn with a CJK-capable font so
// Chinese texts render; text given to DrawTextA is in the ANSI code page (plat::AnsiCodePage).
// User-interface thread or any single thread; a canvas is not shared between threads.
#pragma once

#include <string_view>

#include "platform/gui/geometry.h"
#include "platform/gui/image.h"

namespace gui {

// DrawText format flags (the ones the window classes use).
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_SINGLELINE = 0x20;

class Canvas {
 public:
  // Whole image, origin (0, 0).
  explicit Canvas(Image& target);
  // Canvas whose (0, 0) is `origin` of the image, clipped to `clip` (canvas coordinates).
  Canvas(Image& target, CPoint origin, const CRect& clip);

  Image& Target() { return *target_; }
  CPoint Origin() const { return origin_; }
  const CRect& ClipBox() const { return clip_; }

  // Sets every pixel of the rectangle to the opaque colour (GDI FillSolidRect / a brush fill).
  void FillSolidRect(const CRect& rect, COLORREF color);
  // Sets every pixel of the rectangle to the given ARGB value (0 clears to transparent).
  void FillArgb(const CRect& rect, uint32_t argb);

  // GDI+ DrawImage: the whole picture scaled into dst, blended over what is there (source
  // over). Empty picture or empty dst: nothing.
  void DrawImage(const Image& picture, const CRect& dst);
  // The part src of the picture scaled into dst, blended over.
  void DrawImage(const Image& picture, const CRect& src, const CRect& dst);
  // BitBlt SRCCOPY: the part src of the picture copied unscaled to `at`, replacing the pixels
  // (alpha included).
  void CopyImage(const Image& picture, CPoint at, const CRect& src);

  // Text in the ANSI code page, in the rectangle, with the given DT_* format; transparent
  // background (the only mode the window classes use).
  void DrawTextA(std::string_view ansiText, const CRect& rect, UINT format);
  // The same with UTF-8 text.
  void DrawTextUtf8(std::string_view utf8Text, const CRect& rect, UINT format);
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return textColor_; }
  // Font pixel size for text (default 12).
  void SetFontPixelSize(int pixels) { fontPixels_ = pixels; }

 private:
  Image* target_;
  CPoint origin_;
  CRect clip_;
  COLORREF textColor_ = 0;
  int fontPixels_ = 12;
};

}  // namespace gui
