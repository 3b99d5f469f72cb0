// CMyButton's drawing: which picture each state shows, where the cell lands, and what the
// caption and the background do. Drawn on images in memory, without a window.
#include "loader/ui/my_button.h"

#include <gtest/gtest.h>

#include "platform/gui/canvas.h"

namespace {

constexpr uint32_t kNormal = 0xFF102030u;
constexpr uint32_t kHover = 0xFF405060u;
constexpr uint32_t kPressed = 0xFF708090u;
constexpr uint32_t kDisabled = 0xFFA0B0C0u;
constexpr uint32_t kOutside = 0xFF777777u;

gui::Image Solid(int w, int h, uint32_t argb) {
  gui::Image img(w, h);
  img.Fill(argb);
  return img;
}

struct StateCase {
  const char* name;
  gui::UINT itemState;
  bool hover;
  bool pressed;
  bool withHoverPicture;
  bool withDisabledPicture;
  uint32_t expected;
};

class MyButtonStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(MyButtonStateTest, ShowsThePictureOfItsState) {
  const StateCase c = GetParam();
  const gui::Image normal = Solid(31, 31, kNormal), hover = Solid(31, 31, kHover),
                   pressed = Solid(31, 31, kPressed), disabled = Solid(31, 31, kDisabled);
  CMyButton button;
  button.SetImages(&normal, c.withHoverPicture ? &hover : nullptr, &pressed,
                   c.withDisabledPicture ? &disabled : nullptr, gui::CSize(31, 31));
  button.m_bHover = c.hover;
  button.m_bPressed = c.pressed;

  // The button sits at (5, 5) of a bigger picture: it must fill exactly its 31 x 31.
  gui::Image target = Solid(41, 41, kOutside);
  gui::Canvas dc(target, gui::CPoint(5, 5), gui::CRect(0, 0, 31, 31));
  gui::DRAWITEMSTRUCT dis;
  dis.itemState = c.itemState;
  dis.hDC = &dc;
  dis.rcItem = gui::CRect(0, 0, 31, 31);
  button.DrawItem(&dis);

  for (int y = 0; y < 41; ++y) {
    for (int x = 0; x < 41; ++x) {
      const bool inside = x >= 5 && x < 36 && y >= 5 && y < 36;
      ASSERT_EQ(target.Pixel(x, y), inside ? c.expected : kOutside) << c.name << " at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, MyButtonStateTest,
    ::testing::Values(StateCase{"normal", 0, false, false, true, true, kNormal},
                      StateCase{"hover", 0, true, false, true, true, kHover},
                      StateCase{"hover and pressed", 0, true, true, true, true, kPressed},
                      StateCase{"pressed without hover", 0, false, true, true, true, kNormal},
                      StateCase{"selected", gui::ODS_SELECTED, false, false, true, true, kPressed},
                      StateCase{"disabled wins", gui::ODS_DISABLED | gui::ODS_SELECTED, true, true, true, true, kDisabled},
                      StateCase{"no disabled picture", gui::ODS_DISABLED, false, false, true, false, kNormal},
                      StateCase{"no hover picture", 0, true, false, false, true, kNormal}),
    [](const ::testing::TestParamInfo<StateCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(MyButton, CellIsCentredAndBackgroundFillsTheRest) {
  // A 20-pixel picture in a 40-wide button whose cell is 20 wide: x0 = 20 - 10 = 10. The
  // composed cell is the cell's size and is copied to the button's top-left, so the button
  // shows background where the cell has no picture.
  const gui::Image picture = Solid(20, 10, kNormal);
  CMyButton button;
  button.SetImages(&picture, &picture, &picture, &picture, gui::CSize(20, 10));
  gui::Image target = Solid(40, 10, kOutside);
  gui::Canvas dc(target);
  gui::DRAWITEMSTRUCT dis;
  dis.hDC = &dc;
  dis.rcItem = gui::CRect(0, 0, 40, 10);
  button.DrawItem(&dis);
  const uint32_t background = gui::ColorToArgb(0xC2C2C2);
  EXPECT_EQ(target.Pixel(0, 0), background);
  EXPECT_EQ(target.Pixel(9, 5), background);
  EXPECT_EQ(target.Pixel(10, 5), kNormal);
  EXPECT_EQ(target.Pixel(19, 9), kNormal);
  // Beyond the cell: the caption's first drawing filled the button with the background.
  EXPECT_EQ(target.Pixel(25, 5), kOutside) << "the caption did not change: no fill";
}

TEST(MyButton, ACaptionIsDrawnOverThePictureAndItsChangeRepaintsTheBackground) {
  const gui::Image picture = Solid(60, 24, 0xFFFFFFFFu);
  CMyButton button;
  button.SetImages(&picture, &picture, &picture, &picture, gui::CSize(60, 24));
  button.SetWindowText("OK");
  gui::Image target = Solid(80, 24, kOutside);
  gui::Canvas dc(target);
  gui::DRAWITEMSTRUCT dis;
  dis.hDC = &dc;
  dis.rcItem = gui::CRect(0, 0, 80, 24);
  button.DrawItem(&dis);
  // The new caption filled the whole button with the background first.
  EXPECT_EQ(target.Pixel(79, 12), gui::ColorToArgb(0xC2C2C2));
  // Black text somewhere in the middle of the white picture.
  int dark = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 60; ++x) dark += (target.Pixel(x, y) & 0xFFFFFF) < 0x404040 ? 1 : 0;
  }
  EXPECT_GT(dark, 5);
  EXPECT_EQ(button.m_strCaption, "OK");
}

}  // namespace
