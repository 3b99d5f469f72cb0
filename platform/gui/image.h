// Pictures of the window layer: 32-bit premultiplied ARGB pixel buffers.
//
// Image takes the place of the GDI+ image, the DIB section and the ATL CImage of the window
// classes. Pixels are uint32_t 0xAARRGGBB in native byte order, colour channels premultiplied
// by alpha (the layout UpdateLayeredWindow expects, and cairo's ARGB32). Rows are Width()
// pixels long, top row first.
//
// Loading never throws: a picture that cannot be read or decoded leaves the image empty
// (IsNull(), 0 x 0), and an empty image draws nothing. No display is needed for any of this,
// so every drawing routine can be tested on images in memory.
// An Image is a value (copyable, movable) and belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/geometry.h"

namespace gui {

class Image {
 public:
  Image() = default;
  // A w x h picture with every pixel 0 (fully transparent); empty when w or h is not positive
  // or the size is absurd (more than 16384 on a side).
  Image(int width, int height);

  // How decoded pixels are stored: premultiplied (the normal form, ready to draw) or with
  // the PNG's straight alpha (for code that premultiplies by its own rule, PremultiplyAlpha).
  enum class AlphaMode { Premultiplied, Straight };

  // Decodes PNG bytes (any PNG colour type; pictures without alpha get alpha 255). False and
  // empty on anything that is not a readable PNG.
  bool LoadPng(std::string_view pngBytes, AlphaMode mode = AlphaMode::Premultiplied);
  // Reads and decodes a PNG file given by its host path. False and empty when missing.
  bool LoadPngFile(const std::string& hostPath, AlphaMode mode = AlphaMode::Premultiplied);
  // Whether the decoded PNG had an alpha channel (a "32-bit" picture); false for 24-bit ones.
  bool HadAlpha() const { return hadAlpha_; }
  // Bits per pixel of the source picture: 32 with alpha, 24 without, 0 when empty.
  int SourceBitsPerPixel() const { return IsNull() ? 0 : (hadAlpha_ ? 32 : 24); }
  // Colour channels := channel * alpha / 255, rounding down (for straight-alpha pixels).
  void PremultiplyAlpha();
  // Encodes as a PNG (straight alpha, as PNG wants). False on an empty image.
  bool SavePngFile(const std::string& hostPath) const;

  bool IsNull() const { return width_ <= 0 || height_ <= 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  CSize Size() const { return {width_, height_}; }

  // 0 outside the picture.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t argb);
  // Sets every pixel to one value (0 = fully transparent).
  void Fill(uint32_t argb);

  uint32_t* Bits() { return pixels_.data(); }
  const uint32_t* Bits() const { return pixels_.data(); }
  // Bytes per row (always Width() * 4).
  int Stride() const { return width_ * 4; }

  bool operator==(const Image&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  bool hadAlpha_ = false;
  std::vector<uint32_t> pixels_;
};

// Helpers for pixels.
constexpr uint32_t ArgbAlpha(uint32_t p) { return p >> 24; }
constexpr uint32_t MakeArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
// The opaque pixel of a COLORREF.
constexpr uint32_t ColorToArgb(COLORREF c) {
  return MakeArgb(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace gui
