// Canvas: pixel fills and copies done directly, scaled pictures with cairo (nearest pixel),
// text with Pango on cairo.
#include "platform/gui/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "platform/text.h"

namespace gui {

namespace {

// A CJK-capable family first, so Chinese texts render whatever the desktop default is.
constexpr const char* kFontFamilies = "WenQuanYi Micro Hei,Noto Sans CJK SC,Droid Sans Fallback,sans";

cairo_surface_t* SurfaceFor(Image& img) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(img.Bits()),
                                             CAIRO_FORMAT_ARGB32, img.Width(), img.Height(),
                                             img.Stride());
}

cairo_surface_t* SurfaceFor(const Image& img) {
  // cairo only reads a source surface.
  return SurfaceFor(const_cast<Image&>(img));
}

}  // namespace

Canvas::Canvas(Image& target) : target_(&target), clip_(0, 0, target.Width(), target.Height()) {}

Canvas::Canvas(Image& target, CPoint origin, const CRect& clip)
    : target_(&target), origin_(origin), clip_(clip) {}

COLORREF Canvas::SetTextColor(COLORREF color) {
  COLORREF old = textColor_;
  textColor_ = color;
  return old;
}

void Canvas::FillArgb(const CRect& rect, uint32_t argb) {
  CRect r = CRect::Intersect(rect, clip_);
  r.OffsetRect(origin_.x, origin_.y);
  r = CRect::Intersect(r, CRect(0, 0, target_->Width(), target_->Height()));
  if (r.IsRectEmpty()) return;
  uint32_t* bits = target_->Bits();
  for (int y = r.top; y < r.bottom; ++y) {
    std::fill(bits + static_cast<size_t>(y) * target_->Width() + r.left,
              bits + static_cast<size_t>(y) * target_->Width() + r.right, argb);
  }
}

void Canvas::FillSolidRect(const CRect& rect, COLORREF color) { FillArgb(rect, ColorToArgb(color)); }

void Canvas::CopyImage(const Image& picture, CPoint at, const CRect& src) {
  if (picture.IsNull() || target_->IsNull()) return;
  CRect s = CRect::Intersect(src, CRect(0, 0, picture.Width(), picture.Height()));
  if (s.IsRectEmpty()) return;
  // Destination of the clipped source part, in canvas coordinates.
  CRect d(at.x + (s.left - src.left), at.y + (s.top - src.top), 0, 0);
  d.right = d.left + s.Width();
  d.bottom = d.top + s.Height();
  CRect dc = CRect::Intersect(d, clip_);
  if (dc.IsRectEmpty()) return;
  for (int y = dc.top; y < dc.bottom; ++y) {
    int ty = y + origin_.y;
    if (ty < 0 || ty >= target_->Height()) continue;
    for (int x = dc.left; x < dc.right; ++x) {
      int tx = x + origin_.x;
      if (tx < 0 || tx >= target_->Width()) continue;
      target_->SetPixel(tx, ty, picture.Pixel(s.left + (x - d.left), s.top + (y - d.top)));
    }
  }
}

void Canvas::DrawImage(const Image& picture, const CRect& dst) {
  DrawImage(picture, CRect(0, 0, picture.Width(), picture.Height()), dst);
}

void Canvas::DrawImage(const Image& picture, const CRect& src, const CRect& dst) {
  if (picture.IsNull() || target_->IsNull() || src.IsRectEmpty() || dst.IsRectEmpty()) return;
  CRect visible = CRect::Intersect(dst, clip_);
  if (visible.IsRectEmpty()) return;
  cairo_surface_t* target = SurfaceFor(*target_);
  cairo_surface_t* source = SurfaceFor(picture);
  cairo_t* cr = cairo_create(target);
  cairo_translate(cr, origin_.x, origin_.y);
  cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  cairo_scale(cr, static_cast<double>(dst.Width()) / src.Width(),
              static_cast<double>(dst.Height()) / src.Height());
  cairo_set_source_surface(cr, source, -src.left, -src.top);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, src.left, src.top, src.Width(), src.Height());
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(source);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}

void Canvas::DrawTextA(std::string_view ansiText, const CRect& rect, UINT format) {
  DrawTextUtf8(plat::AnsiToUtf8(ansiText), rect, format);
}

void Canvas::DrawTextUtf8(std::string_view utf8Text, const CRect& rect, UINT format) {
  if (utf8Text.empty() || target_->IsNull() || rect.IsRectEmpty()) return;
  CRect visible = CRect::Intersect(rect, clip_);
  if (visible.IsRectEmpty()) return;
  cairo_surface_t* target = SurfaceFor(*target_);
  cairo_t* cr = cairo_create(target);
  cairo_translate(cr, origin_.x, origin_.y);
  cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
  cairo_clip(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(kFontFamilies);
  pango_font_description_set_absolute_size(font, fontPixels_ * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  std::string text(utf8Text);
  if (format & DT_SINGLELINE) std::replace(text.begin(), text.end(), '\n', ' ');
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  int x = rect.left;
  int y = rect.top;
  if (format & DT_CENTER) x = rect.left + (rect.Width() - w) / 2;
  if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) y = rect.top + (rect.Height() - h) / 2;
  cairo_set_source_rgb(cr, GetRValue(textColor_) / 255.0, GetGValue(textColor_) / 255.0,
                       GetBValue(textColor_) / 255.0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}

}  // namespace gui
