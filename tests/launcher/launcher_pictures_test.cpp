// The pictures compiled into the launcher: every one the windows use is there, decodes, and
// has the size and depth its place needs.
#include <gtest/gtest.h>

#include "launcher/launcher_resources.h"
#include "platform/gui/picture_pixels.h"
#include "platform/gui/resources.h"

namespace {

// Runs before any lookup so FindResource sees the launcher's pictures; each test calls it itself
// and so does not depend on the other running first.
TEST(LauncherPictures, EveryPictureIsEmbeddedWithItsSizeAndDepth) {
  RegisterLauncherResources();
  const struct {
    gui::UINT id;
    const char* type;
    int width, height, bits;
  } cases[] = {
      {IDB_BACKGROUND, "PNG", 1044, 616, 32},
      {IDR_MAINFRAME, "ICON", 64, 64, 32},
  };
  // ASSERT_TRUE inside the lambda leaves only this call, so a picture that is missing or will not
  // decode is reported by its id and the loop goes on to the next one.
  auto check = [](gui::UINT id, const char* type, int width, int height, int bits) {
    gui::StraightPicture picture;
    ASSERT_TRUE(gui::DecodePictureStraight(gui::FindResource(id, type), &picture)) << id;
    EXPECT_EQ(picture.width, width) << id;
    EXPECT_EQ(picture.height, height) << id;
    EXPECT_EQ(picture.bitsPerPixel, bits) << id;
  };
  for (const auto& c : cases) check(c.id, c.type, c.width, c.height, c.bits);
  for (gui::UINT id = 163; id <= 177; ++id) {
    const bool small = id >= 171 && id <= 173;
    check(id, "PNG", small ? 33 : 148, small ? 33 : 44, 24);
  }
  for (gui::UINT id = 181; id <= 183; ++id) check(id, "PNG", 33, 33, 24);
}

TEST(LauncherPictures, BackgroundHasASeeThroughOutlineAndAnOpaqueInside) {
  RegisterLauncherResources();
  gui::StraightPicture picture;
  ASSERT_TRUE(gui::DecodePictureStraight(gui::FindResource(IDB_BACKGROUND, "PNG"), &picture));
  // Pixels are stored row by row, width pixels per row, with alpha in the top byte: (1043, 615) is
  // index 615 * 1044 + 1043 = 643103, the very last pixel.
  auto alpha = [&](int x, int y) { return picture.argb[static_cast<size_t>(y) * picture.width + x] >> 24; };
  EXPECT_EQ(alpha(0, 0), 0u);
  EXPECT_EQ(alpha(1043, 615), 0u);
  EXPECT_EQ(alpha(522, 308), 255u);
  EXPECT_EQ(alpha(30, 300), 255u);
}

}  // namespace
