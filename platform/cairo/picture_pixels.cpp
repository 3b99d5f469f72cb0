// DecodePictureStraight on gdk-pixbuf, which keeps PNG alpha unpremultiplied.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/gui/picture_pixels.h"

namespace gui {

bool DecodePictureStraight(std::string_view bytes, StraightPicture* out) {
  *out = StraightPicture();
  if (bytes.empty()) return false;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return false;
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  const bool usable = pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
                      gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_width(pixbuf) > 0 &&
                      gdk_pixbuf_get_height(pixbuf) > 0 && gdk_pixbuf_get_width(pixbuf) <= 16384 &&
                      gdk_pixbuf_get_height(pixbuf) <= 16384;
  if (usable) {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    out->width = w;
    out->height = h;
    out->bitsPerPixel = alpha ? 32 : 24;
    out->argb.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const guchar* row = pixels + static_cast<size_t>(y) * stride;
      for (int x = 0; x < w; ++x) {
        const guchar* p = row + static_cast<size_t>(x) * channels;
        const uint32_t a = alpha ? p[3] : 255u;
        out->argb[static_cast<size_t>(y) * w + x] = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      }
    }
  }
  g_object_unref(loader);
  if (!usable) *out = StraightPicture();
  return usable;
}

}  // namespace gui
