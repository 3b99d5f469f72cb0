// The back window's picture: the back image over the whole window and the test picture
// centred and scaled by the window-to-back-image ratio.
#include <gtest/gtest.h>

#include "loader/ui/translucent_dialog.h"

namespace {

constexpr uint32_t kBack = 0x80402010u;  // half transparent, premultiplied
constexpr uint32_t kTest = 0xFF00C000u;

gui::Image Solid(int w, int h, uint32_t argb) {
  gui::Image img(w, h);
  img.Fill(argb);
  return img;
}

struct BackCase {
  const char* name;
  int w, h;
  gui::CSize back;  // 0 x 0: the back image did not load
  gui::CSize test;
  bool show;
  gui::CRect expected;  // where the test picture lands
};

class BackPictureTest : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackPictureTest, TestPictureIsCentredAndReported) {
  const BackCase c = GetParam();
  const gui::Image back = c.back.cx ? Solid(c.back.cx, c.back.cy, kBack) : gui::Image();
  const gui::Image test = Solid(c.test.cx, c.test.cy, kTest);
  gui::CRect reported(-1, -1, -1, -1);
  const gui::Image picture = ComposeBackPicture(c.w, c.h, back, test, c.show, &reported);
  ASSERT_EQ(picture.Size(), gui::CSize(c.w, c.h));
  if (c.show) {
    EXPECT_EQ(reported, c.expected);
  } else {
    EXPECT_EQ(reported, gui::CRect(-1, -1, -1, -1)) << "nothing reported when the picture is hidden";
  }
  const uint32_t under = back.IsNull() ? 0u : kBack;
  for (int y = 0; y < c.h; y += 7) {
    for (int x = 0; x < c.w; x += 7) {
      const bool inTest = c.show && c.expected.PtInRect(gui::CPoint(x, y));
      ASSERT_EQ(picture.Pixel(x, y), inTest ? kTest : under) << c.name << " at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BackPictureTest,
    ::testing::Values(
        BackCase{"same_size", 400, 300, {400, 300}, {200, 100}, true, {100, 100, 300, 200}},
        BackCase{"hidden", 400, 300, {400, 300}, {200, 100}, false, {}},
        BackCase{"window_twice_the_back", 800, 600, {400, 300}, {200, 100}, true, {200, 200, 600, 400}},
        BackCase{"truncating_ratio", 401, 301, {400, 300}, {199, 99}, true, {101, 101, 300, 200}},
        BackCase{"back_missing_keeps_test_size", 400, 300, {0, 0}, {200, 100}, true, {100, 100, 300, 200}},
        BackCase{"shipped_sizes", 953, 657, {953, 657}, {600, 300}, true, {176, 178, 776, 478}}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

TEST(BackPicture, NoWindowSizeNoPicture) {
  gui::CRect r;
  EXPECT_TRUE(ComposeBackPicture(0, 0, Solid(4, 4, kBack), Solid(2, 2, kTest), true, &r).IsNull());
}

}  // namespace
