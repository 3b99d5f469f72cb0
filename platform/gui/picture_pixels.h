// A picture's stored pixels as decoded, before any premultiplication: what a freshly loaded
// device-independent image holds (ATL CImage::Load), for code that prepares pixels itself.
//
// Pure decoding, no display needed; thread-safe. Never throws: undecodable bytes give false.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gui {

struct StraightPicture {
  int width = 0;
  int height = 0;
  // 32 when the picture has an alpha channel, else 24.
  int bitsPerPixel = 0;
  // Width * height pixels, top row first, 0xAARRGGBB with straight (not premultiplied)
  // colours; alpha is 255 in a 24-bit picture.
  std::vector<uint32_t> argb;
};

// Decodes PNG bytes. False (and *out empty) for anything that is not a readable picture.
bool DecodePictureStraight(std::string_view bytes, StraightPicture* out);

}  // namespace gui
