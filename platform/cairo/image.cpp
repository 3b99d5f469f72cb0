// Image: PNG decoding (gdk-pixbuf, which needs no display) and encoding (cairo).
#include "platform/gui/image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace gui {

namespace {

constexpr int kMaxSide = 16384;

}  // namespace

Image::Image(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
}

bool Image::LoadPng(std::string_view pngBytes, AlphaMode mode) {
  *this = Image();
  if (pngBytes.size() < 8) return false;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  if (!loader) {
    if (error) g_error_free(error);
    return false;
  }
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(pngBytes.data()),
                                    pngBytes.size(), &error);
  if (error) {
    g_error_free(error);
    error = nullptr;
  }
  // Close even after a failed write, so the loader does not complain when it goes.
  bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_error_free(error);
  GdkPixbuf* pixbuf = ok && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  bool loaded = false;
  if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
      gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
    int w = gdk_pixbuf_get_width(pixbuf);
    int h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    Image img(w, h);
    if (!img.IsNull() && src && (channels == 3 || channels == 4)) {
      for (int y = 0; y < h; ++y) {
        const guchar* row = src + static_cast<size_t>(y) * rowstride;
        for (int x = 0; x < w; ++x) {
          const guchar* p = row + static_cast<size_t>(x) * channels;
          unsigned a = alpha ? p[3] : 255u;
          img.pixels_[static_cast<size_t>(y) * w + x] = MakeArgb(a, p[0], p[1], p[2]);
        }
      }
      img.hadAlpha_ = alpha;
      if (alpha && mode == AlphaMode::Premultiplied) {
        // Rounded premultiplication for drawing (PremultiplyAlpha is the truncating rule).
        for (uint32_t& px : img.pixels_) {
          unsigned a = px >> 24;
          auto mul = [a](unsigned c) { return (c * a + 127) / 255; };
          px = MakeArgb(a, mul((px >> 16) & 0xFF), mul((px >> 8) & 0xFF), mul(px & 0xFF));
        }
      }
      *this = std::move(img);
      loaded = true;
    }
  }
  g_object_unref(loader);
  return loaded;
}

bool Image::LoadPngFile(const std::string& hostPath, AlphaMode mode) {
  *this = Image();
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadPng(bytes, mode);
}

bool Image::SavePngFile(const std::string& hostPath) const {
  if (IsNull()) return false;
  // cairo wants premultiplied ARGB32 and writes straight alpha, as PNG wants.
  std::vector<uint32_t> copy(pixels_);
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(copy.data()), CAIRO_FORMAT_ARGB32, width_, height_, Stride());
  bool ok = cairo_surface_write_to_png(s, hostPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

void Image::PremultiplyAlpha() {
  for (uint32_t& px : pixels_) {
    unsigned a = px >> 24;
    px = MakeArgb(a, ((px >> 16) & 0xFF) * a / 255, ((px >> 8) & 0xFF) * a / 255, (px & 0xFF) * a / 255);
  }
}

uint32_t Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Image::SetPixel(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = argb;
}

void Image::Fill(uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

}  // namespace gui
