// Draws the loader's pictures: the loose ones under res/ (bg.png, test_bg.png, the three bar
// pictures) and the embedded ones under rc/ (tray and minimise buttons, the two test-version
// choice buttons, the application icon).
//
//   make_pictures <res-dir> <rc-dir>
//
// A designer may replace any of the PNGs by hand; the sizes are what the code relies on:
// bg.png is the back window's size (953 x 657), the small buttons 31 x 31, the choice buttons
// 225 x 93 (accept) and 224 x 93 (decline), drawn over test_bg.png (600 x 300) at (326, 141)
// and (47, 141). Button pictures are 24-bit: they are cut from the pictures they sit on, so
// they blend in.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kBackW = 953, kBackH = 657;   // template 135 in pixels
constexpr int kTestW = 600, kTestH = 300;   // test-version panel
constexpr int kBarW = 410, kBarH = 50;      // bar frame
constexpr int kTrayX = 853, kMinX = 810, kSmallY = 50, kSmall = 31;  // fore dialog 1023 wide
constexpr int kAcceptX = 326, kDeclineX = 47, kChoiceY = 141, kChoiceH = 93;

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Text(cairo_t* cr, const std::string& utf8, double x, double y, double px, bool bold, double r,
          double g, double b, bool centred = false, double width = 0) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei");
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  if (centred) x += (width - w) / 2;
  cairo_set_source_rgb(cr, r, g, b);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

// A panel with soft alpha edges: a fading glow outside, then the rounded body.
void Panel(cairo_t* cr, double x, double y, double w, double h, double radius, int glow) {
  for (int i = glow; i > 0; --i) {
    double a = 0.22 * (1.0 - static_cast<double>(i) / (glow + 1));
    RoundedRect(cr, x - i, y - i, w + 2 * i, h + 2 * i, radius + i);
    cairo_set_source_rgba(cr, 0.0, 0.02, 0.06, a * 0.6);
    cairo_fill(cr);
  }
  cairo_pattern_t* body = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(body, 0.0, 0.11, 0.14, 0.21);
  cairo_pattern_add_color_stop_rgb(body, 0.55, 0.07, 0.09, 0.14);
  cairo_pattern_add_color_stop_rgb(body, 1.0, 0.05, 0.06, 0.10);
  RoundedRect(cr, x, y, w, h, radius);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgba(cr, 0.85, 0.68, 0.32, 0.75);
  cairo_stroke(cr);
}

bool Save(cairo_surface_t* s, const std::string& path) {
  if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// A 24-bit cut of `from` at (x, y), w x h, with a glyph drawn on it by `draw`.
template <typename Draw>
bool Cut(cairo_surface_t* from, int x, int y, int w, int h, const std::string& path, Draw draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.07, 0.09, 0.14);
  cairo_paint(cr);
  cairo_set_source_surface(cr, from, -x, -y);
  cairo_paint(cr);
  draw(cr);
  cairo_destroy(cr);
  // The fore dialog's colour key (255, 255, 254) must not occur in a button: it would be a hole.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int row = 0; row < h; ++row) {
    auto* px = reinterpret_cast<uint32_t*>(data + row * stride);
    for (int col = 0; col < w; ++col) {
      if ((px[col] & 0xFFFFFF) == 0xFFFFFE) px[col] |= 0xFFFFFF;
    }
  }
  cairo_surface_mark_dirty(s);
  bool ok = Save(s, path);
  cairo_surface_destroy(s);
  return ok;
}

void ChoiceButton(cairo_t* cr, int w, int h, bool accept, const std::string& label) {
  double x = 10, y = 18, bw = w - 20, bh = h - 36;
  cairo_pattern_t* face = cairo_pattern_create_linear(0, y, 0, y + bh);
  if (accept) {
    cairo_pattern_add_color_stop_rgb(face, 0, 0.98, 0.80, 0.40);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.78, 0.52, 0.16);
  } else {
    cairo_pattern_add_color_stop_rgb(face, 0, 0.36, 0.44, 0.58);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.20, 0.25, 0.36);
  }
  RoundedRect(cr, x, y, bw, bh, 10);
  cairo_set_source(cr, face);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(face);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgb(cr, accept ? 1.0 : 0.55, accept ? 0.92 : 0.62, accept ? 0.70 : 0.75);
  cairo_stroke(cr);
  if (accept) {
    Text(cr, label, x, y + 14, 22, true, 0.23, 0.13, 0.02, true, bw);
  } else {
    Text(cr, label, x, y + 14, 22, true, 0.92, 0.94, 0.98, true, bw);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pictures <res-dir> <rc-dir>\n");
    return 2;
  }
  std::string res = argv[1], rc = argv[2];
  bool ok = true;

  // ---- bg.png: the back window.
  cairo_surface_t* bg = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBackW, kBackH);
  {
    cairo_t* cr = cairo_create(bg);
    Panel(cr, 18, 18, kBackW - 36, kBackH - 36, 20, 16);
    // A soft light behind the title and a glow in the middle, like a game's splash.
    cairo_pattern_t* glow = cairo_pattern_create_radial(476, 300, 10, 476, 300, 330);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.95, 0.65, 0.25, 0.30);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.95, 0.65, 0.25, 0.0);
    RoundedRect(cr, 18, 18, kBackW - 36, kBackH - 36, 20);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    Text(cr, "Zorvane", 52, 36, 44, true, 0.97, 0.82, 0.48);
    Text(cr, "游戏更新程序", 56, 94, 16, false, 0.70, 0.74, 0.82);
    cairo_set_source_rgba(cr, 0.85, 0.68, 0.32, 0.35);
    cairo_rectangle(cr, 40, 128, kBackW - 80, 1);
    cairo_fill(cr);
    // An emblem in the middle.
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, 476, 300, 92, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.97, 0.82, 0.48, 0.55);
    cairo_stroke(cr);
    cairo_arc(cr, 476, 300, 78, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.97, 0.82, 0.48, 0.25);
    cairo_stroke(cr);
    Text(cr, "Z", 426, 232, 120, true, 0.97, 0.82, 0.48, true, 100);
    Text(cr, "正在为您准备最新的游戏内容，请稍候……", 0, 520, 16, false, 0.78, 0.80, 0.86, true, kBackW);
    Text(cr, "Zorvane © 2024", 0, 612, 12, false, 0.45, 0.48, 0.55, true, kBackW);
    cairo_destroy(cr);
  }
  ok &= Save(bg, res + "/bg.png");

  // ---- test_bg.png: the test-version offer, drawn centred over bg.
  cairo_surface_t* test = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTestW, kTestH);
  {
    cairo_t* cr = cairo_create(test);
    Panel(cr, 6, 6, kTestW - 12, kTestH - 12, 14, 6);
    Text(cr, "发现新的测试版本", 0, 28, 26, true, 0.97, 0.82, 0.48, true, kTestW);
    Text(cr, "测试版包含最新的内容，但可能还不够稳定。", 0, 78, 16, false, 0.85, 0.87, 0.92, true, kTestW);
    Text(cr, "您要体验测试版吗？", 0, 104, 16, false, 0.85, 0.87, 0.92, true, kTestW);
    cairo_destroy(cr);
  }
  ok &= Save(test, res + "/test_bg.png");

  // ---- the bar: track, fill, frame.
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 32);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 32);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.03, 0.04, 0.06);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.10, 0.12, 0.17);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    ok &= Save(s, res + "/process_empty.png");
    cairo_surface_destroy(s);
  }
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 32);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 32);
    cairo_pattern_add_color_stop_rgb(p, 0.0, 1.00, 0.86, 0.50);
    cairo_pattern_add_color_stop_rgb(p, 0.45, 0.96, 0.64, 0.20);
    cairo_pattern_add_color_stop_rgb(p, 1.0, 0.70, 0.38, 0.08);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    ok &= Save(s, res + "/process.png");
    cairo_surface_destroy(s);
  }
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBarW, kBarH);
    cairo_t* cr = cairo_create(s);
    // A ring around the channel (9..401, 10..40); the channel itself stays transparent so the
    // track and the fill show through.
    RoundedRect(cr, 2, 4, kBarW - 4, 42, 12);
    RoundedRect(cr, 9, 10, kBarW - 18, 30, 6);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 4, 0, 46);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.44, 0.22);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.25, 0.19, 0.09);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Everything right of the channel's end belongs to the ring: the fill may reach x 409.
    cairo_destroy(cr);
    ok &= Save(s, res + "/process_bg.png");
    cairo_surface_destroy(s);
  }

  // ---- embedded buttons, cut from the pictures they lie on.
  ok &= Cut(bg, kMinX, kSmallY, kSmall, kSmall, rc + "/minimize_142.png", [](cairo_t* cr) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_arc(cr, 15.5, 15.5, 14, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.86, 0.88, 0.93);
    cairo_rectangle(cr, 9, 17, 13, 2.5);
    cairo_fill(cr);
  });
  ok &= Cut(bg, kTrayX, kSmallY, kSmall, kSmall, rc + "/tray_140.png", [](cairo_t* cr) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
    cairo_arc(cr, 15.5, 15.5, 14, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.86, 0.88, 0.93);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 15.5, 7);
    cairo_line_to(cr, 15.5, 17);
    cairo_stroke(cr);
    cairo_move_to(cr, 10.5, 13);
    cairo_line_to(cr, 15.5, 18.5);
    cairo_line_to(cr, 20.5, 13);
    cairo_stroke(cr);
    cairo_rectangle(cr, 8.5, 21.5, 14, 2);
    cairo_fill(cr);
  });
  ok &= Cut(test, kAcceptX, kChoiceY, 225, kChoiceH, rc + "/accept_144.png",
            [](cairo_t* cr) { ChoiceButton(cr, 225, kChoiceH, true, "体验测试版"); });
  ok &= Cut(test, kDeclineX, kChoiceY, 224, kChoiceH, rc + "/decline_143.png",
            [](cairo_t* cr) { ChoiceButton(cr, 224, kChoiceH, false, "进入正式版"); });

  // ---- icon 128.
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    cairo_t* cr = cairo_create(s);
    RoundedRect(cr, 2, 2, 44, 44, 10);
    cairo_set_source_rgb(cr, 0.09, 0.11, 0.17);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 0.97, 0.82, 0.48);
    cairo_stroke(cr);
    Text(cr, "Z", 2, 3, 34, true, 0.97, 0.82, 0.48, true, 44);
    cairo_destroy(cr);
    ok &= Save(s, rc + "/icon_128.png");
    cairo_surface_destroy(s);
  }

  cairo_surface_destroy(test);
  cairo_surface_destroy(bg);
  return ok ? 0 : 1;
}
