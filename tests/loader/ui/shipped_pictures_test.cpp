// The pictures the loader ships: each has the size the window code relies on, and the
// embedded button pictures are registered under their ids.
#include <gtest/gtest.h>

#include <string>

#include "loader/ui/loader_resources.h"
#include "platform/gui/dialog.h"
#include "platform/gui/resources.h"

namespace {

struct PictureCase {
  const char* file;  // under loader/ui
  int w, h;
  bool alpha;
};

class ShippedPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ShippedPictureTest, HasItsSize) {
  const PictureCase c = GetParam();
  gui::Image img;
  ASSERT_TRUE(img.LoadPngFile(std::string(VORBEK_LOADER_SOURCE_DIR) + "/" + c.file)) << c.file;
  EXPECT_EQ(img.Size(), gui::CSize(c.w, c.h)) << c.file;
  EXPECT_EQ(img.HadAlpha(), c.alpha) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedPictureTest,
                         ::testing::Values(PictureCase{"res/bg.png", 953, 657, true},
                                           PictureCase{"res/test_bg.png", 600, 300, true},
                                           PictureCase{"res/process_bg.png", 410, 50, true},
                                           PictureCase{"rc/tray_140.png", 31, 31, false},
                                           PictureCase{"rc/minimize_142.png", 31, 31, false},
                                           PictureCase{"rc/decline_143.png", 224, 93, false},
                                           PictureCase{"rc/accept_144.png", 225, 93, false}));

TEST(ShippedPictures, BackPictureIsTheBackWindowsSizeAndHasSoftEdges) {
  RegisterLoaderResources();
  const gui::DialogTemplate* back = gui::FindDialogTemplate(IDD_BRASK_BACK);
  ASSERT_NE(back, nullptr);
  const gui::CRect px = gui::MapDialogRect(back->rect);
  gui::Image bg;
  ASSERT_TRUE(bg.LoadPngFile(std::string(VORBEK_LOADER_SOURCE_DIR) + "/res/bg.png"));
  EXPECT_EQ(bg.Size(), px.Size());
  // Transparent corner, opaque middle, something in between on the way out.
  EXPECT_EQ(gui::ArgbAlpha(bg.Pixel(0, 0)), 0u);
  EXPECT_EQ(gui::ArgbAlpha(bg.Pixel(bg.Width() / 2, bg.Height() / 2)), 255u);
  bool soft = false;
  for (int x = 0; x < 30; ++x) {
    const uint32_t a = gui::ArgbAlpha(bg.Pixel(x, bg.Height() / 2));
    soft = soft || (a > 0 && a < 255);
  }
  EXPECT_TRUE(soft);
}

// The fore dialog (682 x 372 dialog units, 1023 x 605 pixels with the 6 x 13 base units) lies
// over the back window's corner; the progress bar frame, drawn at control 1021 in the frame
// picture's size, must lie wholly inside both, or its last rows are cut off.
TEST(ShippedPictures, TheProgressBarFrameFitsInTheForeDialog) {
  RegisterLoaderResources();
  const gui::DialogTemplate* fore = gui::FindDialogTemplate(IDD_TESTCLIENT_DIALOG);
  const gui::DialogTemplate* back = gui::FindDialogTemplate(IDD_BRASK_BACK);
  ASSERT_TRUE(fore && back);
  const gui::CRect forePx = gui::MapDialogRect(fore->rect);
  const gui::CRect backPx = gui::MapDialogRect(back->rect);
  EXPECT_EQ(forePx.Size(), gui::CSize(1023, 605));
  EXPECT_EQ(backPx.Size(), gui::CSize(953, 657));
  gui::Image frame;
  ASSERT_TRUE(frame.LoadPngFile(std::string(VORBEK_LOADER_SOURCE_DIR) + "/res/process_bg.png"));
  const gui::DialogControlTemplate* place = nullptr;
  for (const auto& c : fore->controls) {
    if (c.id == IDC_STATIC_PROGRESS) place = &c;
  }
  ASSERT_NE(place, nullptr);
  const gui::CRect bar(gui::MapDialogRect(place->rect).TopLeft(), frame.Size());
  EXPECT_EQ(gui::CRect::Intersect(bar, forePx), bar)
      << "bar " << bar.top << ".." << bar.bottom << " in a dialog " << forePx.Height() << " high";
  EXPECT_EQ(gui::CRect::Intersect(bar, backPx), bar);
}

TEST(ShippedPictures, EmbeddedPicturesAreRegisteredByIdAndAvoidTheColourKey) {
  RegisterLoaderResources();
  struct {
    gui::UINT id;
    gui::CSize size;
  } const bitmaps[] = {{IDB_TRAY, {31, 31}}, {IDB_MINIMIZE, {31, 31}}, {IDB_TEST_NO, {224, 93}}, {IDB_TEST_YES, {225, 93}}};
  const uint32_t key = gui::ColorToArgb(0xFEFFFF);
  for (const auto& b : bitmaps) {
    const gui::Image img = gui::LoadImageResource(b.id, gui::RT_BITMAP);
    ASSERT_EQ(img.Size(), b.size) << b.id;
    for (int y = 0; y < img.Height(); ++y) {
      for (int x = 0; x < img.Width(); ++x) ASSERT_NE(img.Pixel(x, y), key) << b.id << " would have a hole";
    }
  }
  const gui::Image* icon = gui::LoadIconResource(IDR_MAINFRAME);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->IsNull());
  EXPECT_TRUE(gui::LoadImageResource(141, gui::RT_BITMAP).IsNull()) << "no such resource";
}

}  // namespace
