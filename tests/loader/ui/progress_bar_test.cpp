// The progress bar composition: track, fill and frame at their places, the fill's width from
// the progress, and what a missing picture leaves.
#include "loader/ui/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kTrack = 0xFF0000FFu;  // opaque blue
constexpr uint32_t kFill = 0xFFFF0000u;   // opaque red
constexpr uint32_t kRing = 0xFF00FF00u;   // opaque green

gui::Image Solid(int w, int h, uint32_t argb) {
  gui::Image img(w, h);
  img.Fill(argb);
  return img;
}

// A frame with a green top row and an otherwise transparent body, so what lies under it shows.
gui::Image Frame(int w, int h) {
  gui::Image img(w, h);
  for (int x = 0; x < w; ++x) img.SetPixel(x, 0, kRing);
  return img;
}

// The red run on a row: where it starts and how long it is (-1, 0 when there is none).
std::pair<int, int> RedRun(const gui::Image& img, int y) {
  int start = -1, length = 0;
  for (int x = 0; x < img.Width(); ++x) {
    if (img.Pixel(x, y) == kFill) {
      if (start < 0) start = x;
      ++length;
    }
  }
  return {start, length};
}

struct BarCase {
  int32_t progress;
  int expectedFill;
};

class ProgressBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(ProgressBarTest, FillWidthFollowsProgressOverTrackUnderFrame) {
  const BarCase c = GetParam();
  const gui::Image bar = ComposeProgressBar(Solid(400, 32, kTrack), Solid(400, 32, kFill), Frame(410, 50), c.progress);
  ASSERT_EQ(bar.Width(), 410);
  ASSERT_EQ(bar.Height(), 50);

  // Row 20 has track (10..41) and fill (8..39): red for the fill, blue to the bar's end.
  auto run = RedRun(bar, 20);
  EXPECT_EQ(run.second, c.expectedFill);
  if (c.expectedFill > 0) {
    EXPECT_EQ(run.first, 9);
  }
  for (int x = 9 + c.expectedFill; x < 410; ++x) ASSERT_EQ(bar.Pixel(x, 20), kTrack) << "x " << x;
  EXPECT_EQ(bar.Pixel(8, 20), 0u) << "nothing left of x 9";
  // Row 8 has only the fill; row 41 only the track.
  EXPECT_EQ(RedRun(bar, 8).second, c.expectedFill);
  EXPECT_EQ(bar.Pixel(9, 41), kTrack);
  EXPECT_EQ(bar.Pixel(9, 42), 0u);
  // The frame lies over both.
  EXPECT_EQ(bar.Pixel(200, 0), kRing);
}

INSTANTIATE_TEST_SUITE_P(Progress, ProgressBarTest,
                         ::testing::Values(BarCase{0, 0}, BarCase{1, 0}, BarCase{5000, 200}, BarCase{9999, 399},
                                           BarCase{10000, 400}, BarCase{-5, 0}, BarCase{20000, 400}));

TEST(ProgressBar, MissingPicturesDrawNothingOfTheirOwn) {
  const gui::Image none;
  // No fill picture: track and frame, no red anywhere.
  gui::Image bar = ComposeProgressBar(Solid(400, 32, kTrack), none, Frame(410, 50), 10000);
  ASSERT_EQ(bar.Size(), gui::CSize(410, 50));
  EXPECT_EQ(RedRun(bar, 20).second, 0);
  EXPECT_EQ(bar.Pixel(9, 20), kTrack);
  EXPECT_EQ(bar.Pixel(9, 9), 0u) << "no fill above the track";
  EXPECT_EQ(bar.Pixel(5, 0), kRing);

  // No track: the fill alone.
  bar = ComposeProgressBar(none, Solid(400, 32, kFill), Frame(410, 50), 5000);
  EXPECT_EQ(RedRun(bar, 20), std::make_pair(9, 200));
  EXPECT_EQ(bar.Pixel(300, 20), 0u);

  // No frame: there is no bar at all (its size is the frame's).
  EXPECT_TRUE(ComposeProgressBar(Solid(400, 32, kTrack), Solid(400, 32, kFill), none, 5000).IsNull());
}

TEST(ProgressBar, PicturesAreScaledIntoTheirPlaces) {
  // A 2 x 2 fill with a distinct top row is stretched to 32 rows: rows 8..23 take its top
  // row, rows 24..39 its bottom row (nearest pixel, no blending).
  gui::Image fill(2, 2);
  fill.SetPixel(0, 0, kFill);
  fill.SetPixel(1, 0, kFill);
  fill.SetPixel(0, 1, kRing);
  fill.SetPixel(1, 1, kRing);
  const gui::Image bar = ComposeProgressBar(gui::Image(), fill, Frame(410, 50), 10000);
  EXPECT_EQ(bar.Pixel(100, 8), kFill);
  EXPECT_EQ(bar.Pixel(100, 23), kFill);
  EXPECT_EQ(bar.Pixel(100, 24), kRing);
  EXPECT_EQ(bar.Pixel(100, 39), kRing);
  EXPECT_EQ(bar.Pixel(100, 40), 0u);
}

}  // namespace
