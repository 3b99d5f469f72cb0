// Draws the launcher's pictures into a folder (default: launcher/res):
//   162.png        the back window, 1044 x 616, with alpha (its transparent edge is the outline)
//   163-177.png    the four page buttons, 148 x 44, three states each, without alpha
//   171-173.png    close, 181-183.png minimise, 33 x 33, without alpha
//   128.png        the window icon, 64 x 64, with alpha
// The fore dialog shows the button pictures over a black colour key: pure black pixels of a
// button picture are see-through, which is how the buttons get their rounded outline.
//
//   draw_launcher_pictures [output-folder]
// Needs the fonts "WenQuanYi Micro Hei" (Chinese labels) and, for the title, a serif such as
// "P052" or "DejaVu Serif" (fontconfig falls back when it is missing).
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

Rgb Hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

void SetColor(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Text centred on (cx, cy) (or starting at cx when left is set); returns the text's width.
double Text(cairo_t* cr, const std::string& utf8, const char* font, double cx, double cy, Rgb color,
            double alpha = 1.0, bool left = false, bool stroke = false) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_move_to(cr, left ? cx : cx - w / 2.0, cy - h / 2.0);
  if (stroke) {
    pango_cairo_layout_path(cr, layout);
    SetColor(cr, color, alpha);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
  } else {
    SetColor(cr, color, alpha);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
  return w;
}

// Deterministic pseudo-random numbers, so the pictures come out the same on every run.
struct Lcg {
  unsigned state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  }
};

bool Save(cairo_surface_t* surface, const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// A mountain ridge across the picture, filled down to the bottom.
void Ridge(cairo_t* cr, Lcg& rnd, double base, double height, Rgb color, double alpha) {
  cairo_move_to(cr, 0, 616);
  double x = 0, y = base;
  cairo_line_to(cr, 0, y);
  while (x < 1044) {
    x += 30 + rnd.Next() * 60;
    y = base - rnd.Next() * height;
    cairo_line_to(cr, x, y);
  }
  cairo_line_to(cr, 1044, 616);
  cairo_close_path(cr);
  SetColor(cr, color, alpha);
  cairo_fill(cr);
}

bool DrawBackground(const std::string& dir) {
  const int W = 1044, H = 616;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(s);

  // Soft shadow around the panel: the window's outline fades out over a few pixels.
  for (int i = 8; i >= 1; --i) {
    RoundedRect(cr, 8 - i, 8 - i, W - 16 + 2 * i, H - 16 + 2 * i, 20 + i);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
    cairo_fill(cr);
  }

  // The panel: night sky over mountains.
  RoundedRect(cr, 8, 8, W - 16, H - 16, 20);
  cairo_save(cr);
  cairo_clip(cr);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, H);
  cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.06, 0.07, 0.16);
  cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.17, 0.10, 0.24);
  cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.09, 0.05, 0.10);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  Lcg rnd{20240611u};
  for (int i = 0; i < 160; ++i) {
    const double x = rnd.Next() * W, y = rnd.Next() * H * 0.55, r = 0.4 + rnd.Next() * 1.2;
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 0.95, 0.85, 0.25 + rnd.Next() * 0.6);
    cairo_fill(cr);
  }

  // A red moon behind the title, with its glow.
  cairo_pattern_t* glow = cairo_pattern_create_radial(175, 190, 20, 175, 190, 190);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.55, 0.30, 0.55);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.30, 0.20, 0.0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_arc(cr, 175, 190, 62, 0, 2 * kPi);
  cairo_pattern_t* moon = cairo_pattern_create_radial(160, 175, 5, 175, 190, 62);
  cairo_pattern_add_color_stop_rgb(moon, 0, 1.0, 0.86, 0.62);
  cairo_pattern_add_color_stop_rgb(moon, 1, 0.86, 0.38, 0.22);
  cairo_set_source(cr, moon);
  cairo_fill(cr);

  Ridge(cr, rnd, 430, 120, Hex(0x2A1838), 0.95);
  Ridge(cr, rnd, 500, 110, Hex(0x1C1028), 1.0);
  Ridge(cr, rnd, 575, 70, Hex(0x120A18), 1.0);
  cairo_restore(cr);

  // Gold rim of the panel.
  RoundedRect(cr, 9.5, 9.5, W - 19, H - 19, 19);
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, 0, W, H);
  cairo_pattern_add_color_stop_rgb(rim, 0, 0.93, 0.78, 0.45);
  cairo_pattern_add_color_stop_rgb(rim, 0.5, 0.55, 0.38, 0.18);
  cairo_pattern_add_color_stop_rgb(rim, 1, 0.93, 0.78, 0.45);
  cairo_set_source(cr, rim);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);

  // Title bar.
  cairo_rectangle(cr, 12, 12, W - 24, 62);
  cairo_pattern_t* bar = cairo_pattern_create_linear(0, 12, 0, 74);
  cairo_pattern_add_color_stop_rgba(bar, 0, 0.02, 0.02, 0.05, 0.75);
  cairo_pattern_add_color_stop_rgba(bar, 1, 0.02, 0.02, 0.05, 0.15);
  cairo_set_source(cr, bar);
  cairo_fill(cr);
  const double logo = Text(cr, "ZORVANE", "P052 Bold 20", 36, 40, Hex(0xF1D28A), 1.0, true);
  Text(cr, "微端登录器", "WenQuanYi Micro Hei 13", 36 + logo + 14, 42, Hex(0xCDB98F), 0.9, true);

  // Game title over the moon.
  Text(cr, "Zorvane", "P052 Bold Italic 58", 178, 300, Hex(0x2A0E06), 0.8, false, true);
  Text(cr, "Zorvane", "P052 Bold Italic 58", 178, 300, Hex(0xF6D98E));
  Text(cr, "— 永夜之境 —", "WenQuanYi Micro Hei 18", 178, 350, Hex(0xE9C98B));

  // Health notice, as game clients carry it.
  const char* notice[] = {"抵制不良游戏，拒绝盗版游戏。", "注意自我保护，谨防受骗上当。",
                          "适度游戏益脑，沉迷游戏伤身。", "合理安排时间，享受健康生活。"};
  for (int i = 0; i < 4; ++i) Text(cr, notice[i], "WenQuanYi Micro Hei 11", 178, 470 + i * 20.0, Hex(0xBFB3A0), 0.85);

  // The band behind the page buttons and the frame around the browser (353, 209, 650 x 360).
  RoundedRect(cr, 368, 154, 648, 60, 8);
  cairo_set_source_rgba(cr, 0.03, 0.02, 0.06, 0.55);
  cairo_fill(cr);
  RoundedRect(cr, 345.5, 201.5, 665, 375, 6);
  cairo_set_source_rgba(cr, 0.03, 0.02, 0.06, 0.8);
  cairo_fill_preserve(cr);
  SetColor(cr, Hex(0xC9A45C));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  Text(cr, "版本 1.0  ·  Zorvane 微端", "WenQuanYi Micro Hei 10", 680, 590, Hex(0xA89A80), 0.8);

  cairo_destroy(cr);
  cairo_surface_flush(s);
  bool ok = Save(s, dir, "162.png");
  cairo_surface_destroy(s);
  return ok;
}

// A 24-bit picture (no alpha): drawn on an RGB surface whose unpainted pixels stay black.
cairo_surface_t* NewRgb(int w, int h) { return cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h); }

enum class Look { kNormal, kHover, kPressed };

bool DrawPageButton(const std::string& dir, const std::string& label, Look look, int id) {
  const int W = 148, H = 44;
  cairo_surface_t* s = NewRgb(W, H);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);

  // Hard-edged outline: the corners must stay exactly black (see-through), without a fringe.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  RoundedRect(cr, 1, 1, W - 2, H - 2, 9);
  cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, H);
  switch (look) {
    case Look::kNormal:
      cairo_pattern_add_color_stop_rgb(face, 0, 0.36, 0.22, 0.13);
      cairo_pattern_add_color_stop_rgb(face, 1, 0.17, 0.09, 0.07);
      break;
    case Look::kHover:
      cairo_pattern_add_color_stop_rgb(face, 0, 0.62, 0.38, 0.17);
      cairo_pattern_add_color_stop_rgb(face, 1, 0.30, 0.15, 0.08);
      break;
    case Look::kPressed:
      cairo_pattern_add_color_stop_rgb(face, 0, 0.12, 0.06, 0.05);
      cairo_pattern_add_color_stop_rgb(face, 1, 0.26, 0.14, 0.09);
      break;
  }
  cairo_set_source(cr, face);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(face);
  SetColor(cr, look == Look::kHover ? Hex(0xFFE3A0) : Hex(0xC9A45C));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

  // Inner highlight line.
  if (look != Look::kPressed) {
    cairo_move_to(cr, 12, 6.5);
    cairo_line_to(cr, W - 12, 6.5);
    cairo_set_source_rgba(cr, 1, 0.9, 0.7, look == Look::kHover ? 0.45 : 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  const double shift = look == Look::kPressed ? 1 : 0;
  Text(cr, label, "WenQuanYi Micro Hei Bold 16", W / 2.0 + shift, H / 2.0 + 1 + shift, Hex(0x1A0C06), 0.9);
  Text(cr, label, "WenQuanYi Micro Hei Bold 16", W / 2.0 + shift, H / 2.0 + shift,
       look == Look::kHover ? Hex(0xFFF1C8) : look == Look::kPressed ? Hex(0xD8B878) : Hex(0xF0D49A));

  cairo_destroy(cr);
  cairo_surface_flush(s);
  bool ok = Save(s, dir, std::to_string(id) + ".png");
  cairo_surface_destroy(s);
  return ok;
}

bool DrawRoundButton(const std::string& dir, bool close, Look look, int id) {
  const int W = 33, H = 33;
  cairo_surface_t* s = NewRgb(W, H);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_arc(cr, W / 2.0, H / 2.0, 15.5, 0, 2 * kPi);
  Rgb fill = look == Look::kHover ? (close ? Hex(0x9A2A1E) : Hex(0x6A4A24))
             : look == Look::kPressed ? (close ? Hex(0x5A120C) : Hex(0x3A2410))
                                      : Hex(0x3A2418);
  SetColor(cr, fill);
  cairo_fill_preserve(cr);
  SetColor(cr, look == Look::kHover ? Hex(0xFFE3A0) : Hex(0xC9A45C));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

  const double c = W / 2.0 + (look == Look::kPressed ? 1 : 0);
  SetColor(cr, look == Look::kHover ? Hex(0xFFF6E0) : Hex(0xF0D49A));
  cairo_set_line_width(cr, 2.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (close) {
    cairo_move_to(cr, c - 6, c - 6);
    cairo_line_to(cr, c + 6, c + 6);
    cairo_move_to(cr, c + 6, c - 6);
    cairo_line_to(cr, c - 6, c + 6);
  } else {
    cairo_move_to(cr, c - 7, c + 1);
    cairo_line_to(cr, c + 7, c + 1);
  }
  cairo_stroke(cr);

  cairo_destroy(cr);
  cairo_surface_flush(s);
  bool ok = Save(s, dir, std::to_string(id) + ".png");
  cairo_surface_destroy(s);
  return ok;
}

bool DrawIcon(const std::string& dir) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(s);
  RoundedRect(cr, 2, 2, 60, 60, 14);
  cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, 64);
  cairo_pattern_add_color_stop_rgb(bg, 0, 0.36, 0.16, 0.30);
  cairo_pattern_add_color_stop_rgb(bg, 1, 0.08, 0.05, 0.14);
  cairo_set_source(cr, bg);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(bg);
  SetColor(cr, Hex(0xE2BE6E));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  Text(cr, "Z", "P052 Bold 34", 32, 32, Hex(0xF6D98E));
  cairo_destroy(cr);
  cairo_surface_flush(s);
  bool ok = Save(s, dir, "128.png");
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "launcher/res";
  bool ok = DrawBackground(dir) && DrawIcon(dir);

  // Page buttons: label, normal / hover / pressed picture ids.
  const struct {
    const char* label;
    int normal, hover, pressed;
  } pages[] = {
      {"官方网站", 170, 169, 177},
      {"游戏攻略", 166, 165, 175},
      {"游戏论坛", 164, 163, 174},
      {"官方客服", 168, 167, 176},
  };
  for (const auto& p : pages) {
    ok = DrawPageButton(dir, p.label, Look::kNormal, p.normal) && ok;
    ok = DrawPageButton(dir, p.label, Look::kHover, p.hover) && ok;
    ok = DrawPageButton(dir, p.label, Look::kPressed, p.pressed) && ok;
  }
  ok = DrawRoundButton(dir, true, Look::kNormal, 173) && ok;
  ok = DrawRoundButton(dir, true, Look::kHover, 172) && ok;
  ok = DrawRoundButton(dir, true, Look::kPressed, 171) && ok;
  ok = DrawRoundButton(dir, false, Look::kNormal, 183) && ok;
  ok = DrawRoundButton(dir, false, Look::kHover, 182) && ok;
  ok = DrawRoundButton(dir, false, Look::kPressed, 181) && ok;
  return ok ? 0 : 1;
}
