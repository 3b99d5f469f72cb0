/*
 * Tests CTraButton, which keeps one picture per state, against small pictures registered as
 * resources under the type names "PNG" and "IMG". LoadStateImage decodes a resource into a state's
 * slot at the requested size, premultiplying alpha only for 32-bit pictures of type "PNG", and a
 * failing request leaves the slots untouched. DrawItem picks the slot from the item state and the
 * m_bHover and m_bPressed flags and draws it into a Canvas over an in-memory Image, stretched or
 * centred, with the caption when it has visible text.
 */
#include "launcher/tra_button.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/messages.h"
#include "platform/gui/resources.h"
#include "tests/support/temp_dir.h"

namespace {

using gui::CRect;

// Fixtures (tests/data/launcher, made by make-fixtures.sh) registered as resources.
constexpr gui::UINT kStraight32 = 9001, kRgb24 = 9002, kRed = 9003, kGreen = 9004, kBlue = 9005, kGrey = 9006,
                    kBroken = 9007, kMissing = 9099;

// SetUp runs this before every test, but the static flag makes the registration happen once. The
// bytes and entries are static because the registered entries point into those bytes for the rest
// of the process; the seventh string starts with the PNG signature yet holds no picture, and
// kMissing is never registered.
void RegisterFixtures() {
  static std::vector<std::string> bytes;  // the registered data must live for the process
  static bool done = false;
  if (done) return;
  done = true;
  const char* files[] = {"straight32.png", "rgb24.png", "solid-red.png", "solid-green.png", "solid-blue.png",
                         "solid-grey.png"};
  bytes.reserve(8);
  for (const char* f : files) bytes.push_back(ReadHostFile(std::string(VORBEK_TEST_DATA_DIR) + "/launcher/" + f));
  bytes.push_back("\x89PNG\r\n\x1a\n but not a picture");
  static std::vector<gui::ResourceEntry> entries;
  const gui::UINT ids[] = {kStraight32, kRgb24, kRed, kGreen, kBlue, kGrey, kBroken};
  for (size_t i = 0; i < bytes.size(); ++i) {
    entries.push_back({ids[i], "PNG", reinterpret_cast<const unsigned char*>(bytes[i].data()), bytes[i].size()});
    // The same pictures under another type name: no premultiplication there.
    entries.push_back({ids[i], "IMG", reinterpret_cast<const unsigned char*>(bytes[i].data()), bytes[i].size()});
  }
  gui::RegisterResources(entries.data(), entries.size());
}

std::vector<uint32_t> Pixels(const gui::Image& image) {
  std::vector<uint32_t> out;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) out.push_back(image.Pixel(x, y));
  return out;
}

class CTraButtonTest : public ::testing::Test {
 protected:
  // An empty lookup means the fixture file was not read; stopping here gives one clear message
  // instead of failures on pixel values.
  void SetUp() override {
    RegisterFixtures();
    ASSERT_FALSE(gui::FindResource(kStraight32, "PNG").empty()) << "fixture missing";
  }
};

// Read against the stored colours in the IMG row: 0xC8, 0x64, 0x32 at alpha 0x80 become 100, 50
// and 25 (0x64, 0x32, 0x19), alpha 1 turns 0xFF into 0x01 and 0x80 into 0, and alpha 0 clears a
// stored white pixel to 0. Opaque pixels and the 24-bit picture come out unchanged.
TEST_F(CTraButtonTest, PremultipliesOnly32BitPngPicturesRoundingDown) {
  const struct {
    const char* name;
    gui::UINT id;
    const char* type;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
  } cases[] = {
      // c * a / 255 rounded down: 17*170/255 = 11.3 -> 11, 34*170/255 = 22.7 -> 22 (not 23).
      {"32-bit PNG", kStraight32, "PNG",
       {0x80643219, 0x00000000, 0xFF0A141E, 0x01010000, 0x00000000, 0xFEFDFCFB, 0x33141E28, 0xAA0B1622}},
      // Another type: colours as stored, drawn opaque.
      {"32-bit, other type", kStraight32, "IMG",
       {0xFFC86432, 0xFFFFFFFF, 0xFF0A141E, 0xFFFF8001, 0xFF090909, 0xFFFEFDFC, 0xFF6496C8, 0xFF112233}},
      {"24-bit PNG", kRgb24, "PNG", {0xFF000000, 0xFF0C2238, 0xFFFFFFFF}},
  };
  for (const auto& c : cases) {
    CTraButton button;
    button.LoadStateImage(c.id, CTraButton::kNormal, 0, 0, c.type);
    const auto& slot = button.Slot(CTraButton::kNormal);
    ASSERT_TRUE(slot.pImage) << c.name;
    EXPECT_EQ(Pixels(*slot.pImage), c.pixels) << c.name;
  }
}

// The picture is 4 x 2. A height of 0 takes the picture's height, and a width of 0 takes the
// picture's width only when the height is 0 too; any other size is used as given, the picture
// copied unscaled from its top-left corner. A width of 0 or below then makes no image, while the
// slot still records the numbers asked for.
TEST_F(CTraButtonTest, SlotSizeFollowsTheRequestedSize) {
  const struct {
    int width, height;
    int slotWidth, slotHeight;
    bool hasImage;
  } cases[] = {
      {0, 0, 4, 2, true},   // the picture's size
      {3, 0, 3, 2, true},   // given width, picture's height
      {6, 5, 6, 5, true},   // as given, larger than the picture
      {2, 1, 2, 1, true},   // as given, cut from the top-left corner
      {0, 5, 0, 5, false},  // zero width stays zero: no picture, no failure
      {-3, 2, -3, 2, false},
  };
  for (const auto& c : cases) {
    CTraButton button;
    button.LoadStateImage(kStraight32, CTraButton::kHover, c.width, c.height, "PNG");
    const auto& slot = button.Slot(CTraButton::kHover);
    EXPECT_EQ(slot.nWidth, c.slotWidth) << c.width << "x" << c.height;
    EXPECT_EQ(slot.nHeight, c.slotHeight) << c.width << "x" << c.height;
    ASSERT_EQ(slot.pImage != nullptr, c.hasImage) << c.width << "x" << c.height;
    if (!c.hasImage) continue;
    EXPECT_EQ(slot.pImage->Width(), c.slotWidth);
    EXPECT_EQ(slot.pImage->Height(), c.slotHeight);
    EXPECT_EQ(slot.pImage->Pixel(0, 0), 0x80643219u);  // unscaled copy from the corner
    if (c.slotWidth > 4) {
      EXPECT_EQ(slot.pImage->Pixel(5, 0), 0u) << "outside the picture stays clear";
    }
    if (c.slotHeight > 2) {
      EXPECT_EQ(slot.pImage->Pixel(0, 4), 0u) << "outside the picture stays clear";
    }
  }
}

// Each failed call, whether unknown id, undecodable data, unregistered type or state 4 or -1,
// leaves every slot as it was; even the 7 x 7 size asked for is not recorded, as the width stays
// 2.
TEST_F(CTraButtonTest, BadRequestsLeaveSlotsAsTheyWere) {
  CTraButton button;
  button.LoadStateImage(kRed, CTraButton::kPressed, 0, 0, "PNG");
  ASSERT_TRUE(button.Slot(CTraButton::kPressed).pImage);
  const uint32_t red = button.Slot(CTraButton::kPressed).pImage->Pixel(0, 0);
  EXPECT_EQ(red, 0xFFFF0000u);

  button.LoadStateImage(kMissing, CTraButton::kPressed, 7, 7, "PNG");  // no such resource
  button.LoadStateImage(kBroken, CTraButton::kPressed, 7, 7, "PNG");   // not decodable
  button.LoadStateImage(kGreen, CTraButton::kPressed, 0, 0, "BITMAP");  // no such type
  button.LoadStateImage(kGreen, 4, 0, 0, "PNG");                        // no such state
  button.LoadStateImage(kGreen, -1, 0, 0, "PNG");
  const auto& slot = button.Slot(CTraButton::kPressed);
  ASSERT_TRUE(slot.pImage);
  EXPECT_EQ(slot.nWidth, 2);
  EXPECT_EQ(slot.pImage->Pixel(1, 1), red);
  EXPECT_FALSE(button.Slot(CTraButton::kNormal).pImage);
  EXPECT_FALSE(button.Slot(CTraButton::kDisabled).pImage);

  // Loading again replaces the picture.
  button.LoadStateImage(kBlue, CTraButton::kPressed, 0, 0, "PNG");
  EXPECT_EQ(button.Slot(CTraButton::kPressed).pImage->Pixel(0, 0), 0xFF0000FFu);
}

// DrawItem on a canvas in memory: which state picture lands in the item rectangle.
TEST_F(CTraButtonTest, DrawItemShowsThePictureOfTheState) {
  constexpr uint32_t kBackground = 0xFF102030;
  // A disabled item draws the disabled slot whatever the flags; otherwise ODS_SELECTED, or hover
  // and pressed together, picks the pressed slot, hover alone the hover slot, and anything else
  // the normal one. A slot never loaded draws nothing, leaving the background.
  const struct {
    gui::UINT itemState;
    bool hover, pressed;
    uint32_t centre;  // what the middle of the item shows
  } cases[] = {
      {0, false, false, 0xFFFF0000},                        // normal
      {0, false, true, 0xFFFF0000},                         // pressed flag without hover: normal
      {0, true, false, 0xFF00FF00},                         // hover
      {0, true, true, 0xFF0000FF},                          // hover and pressed
      {gui::ODS_SELECTED, false, false, 0xFF0000FF},        // selected by the system button
      {gui::ODS_DISABLED, true, true, kBackground},         // disabled slot never loaded
      {gui::ODS_DISABLED | gui::ODS_SELECTED, false, false, kBackground},
  };
  for (const auto& c : cases) {
    CTraButton button;
    button.LoadStateImage(kRed, CTraButton::kNormal, 0, 0, "PNG");
    button.LoadStateImage(kGreen, CTraButton::kHover, 0, 0, "PNG");
    button.LoadStateImage(kBlue, CTraButton::kPressed, 0, 0, "PNG");
    button.m_bHover = c.hover;
    button.m_bPressed = c.pressed;
    gui::Image target(12, 8);
    target.Fill(kBackground);
    gui::Canvas canvas(target);
    // Only itemState, hDC and rcItem are set, and hDC is the canvas over target, so what DrawItem
    // draws can be read back from target.
    gui::DRAWITEMSTRUCT dis;
    dis.itemState = c.itemState;
    dis.hDC = &canvas;
    dis.rcItem = CRect(0, 0, 12, 8);
    button.DrawItem(&dis);
    EXPECT_EQ(target.Pixel(6, 4), c.centre) << c.itemState << " " << c.hover << c.pressed;
    // Stretched over the whole item: the corners are the picture too (or untouched).
    EXPECT_EQ(target.Pixel(0, 0), c.centre);
    EXPECT_EQ(target.Pixel(11, 7), c.centre);
  }
}

// Unstretched, the picture keeps its size in the middle of the item, offsets rounded down, and the
// rest is left alone. A caption is drawn only when it has a non-blank character: empty and
// all-blank captions add no pixel besides grey and background, while " W " adds some.
TEST_F(CTraButtonTest, DrawItemCentresUnstretchedPicturesAndDrawsOnlyRealCaptions) {
  constexpr uint32_t kBackground = 0xFF102030;
  const struct {
    const char* caption;
    bool stretch;
    bool expectText;
  } cases[] = {
      {"", false, false},
      {"    ", false, false},
      {"    ", true, false},
      {" W ", true, true},
  };
  for (const auto& c : cases) {
    CTraButton button;
    button.LoadStateImage(kGrey, CTraButton::kNormal, 0, 0, "PNG");
    button.m_bStretch = c.stretch;
    button.SetWindowText(c.caption);
    gui::Image target(40, 20);
    target.Fill(kBackground);
    gui::Canvas canvas(target);
    gui::DRAWITEMSTRUCT dis;
    dis.hDC = &canvas;
    dis.rcItem = CRect(0, 0, 40, 20);
    button.DrawItem(&dis);
    // Any colour besides the picture's grey and the background can only have come from the
    // caption.
    int grey = 0, background = 0, other = 0;
    for (uint32_t p : Pixels(target)) {
      if (p == 0xFF808080u) ++grey;
      else if (p == kBackground) ++background;
      else ++other;
    }
    // Stretched, the grey picture covers all 40 x 20 = 800 pixels, so none of the background
    // shows.
    if (c.stretch) {
      EXPECT_EQ(background, 0) << '"' << c.caption << '"';
    } else {
      // The 2 x 2 picture centred: (40-2)/2 = 19, (20-2)/2 = 9; the rest keeps the parent's look.
      EXPECT_EQ(grey, 4);
      EXPECT_EQ(target.Pixel(19, 9), 0xFF808080u);
      EXPECT_EQ(target.Pixel(20, 10), 0xFF808080u);
      EXPECT_EQ(target.Pixel(18, 9), kBackground);
    }
    EXPECT_EQ(other > 0, c.expectText) << '"' << c.caption << '"';
  }
}

}  // namespace
