// Bitmaps, PNG files and the surface around them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "platform/surface.h"

namespace gm::platform {
namespace {

// An existing directory is no error to create_directories, so tests may call this in any order and
// more than once.
std::string OutputPath(const std::string& name) {
  std::filesystem::create_directories(GM_TEST_OUTPUT_DIR);
  return std::string(GM_TEST_OUTPUT_DIR) + "/" + name;
}

// Each of the three low bytes varies with the position and the top byte stays zero. At (1, 2) the
// low byte is 37 + 22 = 0x3B, the next 2, the third 255 - 3 = 0xFC, together 0xFC023B.
Bitmap Pattern(int w, int h) {
  Bitmap b;
  b.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.At(x, y) = static_cast<Color>((x * 37 + y * 11) & 0xFF) | (static_cast<Color>((x * y) & 0xFF) << 8) |
                   (static_cast<Color>((255 - x - y) & 0xFF) << 16);
  return b;
}

// The copy of a narrow box's rows (a check box from the one drawn before):
// exactly each row's pixels, whatever the width, nothing beside them.
TEST(CopyNarrowRows, CopiesExactlyTheBox) {
  // No source value can equal this: they run up to 158 * 5 + 1 = 791. A pixel written by mistake
  // therefore shows.
  constexpr Color kBeside = 0xABCDEF;
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::size_t stride = n + 13, rows = 3;
    // The spare row of dst takes in the start offset and lets a write past the last row land in
    // memory that is checked.
    std::vector<Color> src(stride * rows), dst(stride * (rows + 1), kBeside);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<Color>(i * 5 + 1);
    CopyNarrowRows(dst.data() + 4, stride, src.data() + 2, stride, n, rows);
    for (std::size_t i = 0; i < dst.size(); ++i) {
      // The test i >= 4 has to come first, since i - 4 would wrap in an unsigned type. For n = 5
      // the stride is 18, so i = 23 is row 1, column 1, and must hold src[21], which is 106.
      const bool in = i >= 4 && (i - 4) / stride < rows && (i - 4) % stride < n;
      ASSERT_EQ(dst[i], in ? src[i - 4 + 2] : kBeside) << "width " << n << ", pixel " << i;
    }
  }
}

// The fill of a narrow box's rows: exactly each row's pixels, whatever the
// width, the start and the row length, nothing beside them.
TEST(FillNarrowRows, FillsExactlyTheBox) {
  constexpr Color kBeside = 0xABCDEF, kFill = 0x123456;
  for (std::size_t n = 0; n <= 70; ++n) {
    // Even from 9, two pixels of the stride n + 11 remain after the box, so its rows never run
    // into the next.
    for (const std::size_t start : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
      const std::size_t stride = n + 11, rows = 4;
      std::vector<Color> px(stride * (rows + 1), kBeside);
      FillNarrowRows(px.data() + start, stride, n, rows, kFill);
      for (std::size_t i = 0; i < px.size(); ++i) {
        const bool in = i >= start && (i - start) / stride < rows && (i - start) % stride < n;
        ASSERT_EQ(px[i], in ? kFill : kBeside) << "width " << n << " from " << start << ", pixel " << i;
      }
    }
  }
}

TEST(Png, WrittenThenReadBackEqual) {
  const Bitmap original = Pattern(37, 21);
  const std::string path = OutputPath("roundtrip.png");
  std::string error;
  ASSERT_TRUE(WritePng(original, path, &error)) << error;
  Bitmap back;
  ASSERT_TRUE(ReadPngFile(path, &back, &error)) << error;
  EXPECT_EQ(back.width, original.width);
  EXPECT_EQ(back.height, original.height);
  // Whole Colors are compared, so the zero top byte has to come back as well.
  EXPECT_EQ(back.pixels, original.pixels);
}

TEST(Png, BadInputIsRefusedWithAReason) {
  Bitmap out;
  std::string error;
  const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_FALSE(DecodePng(junk, sizeof junk, &out, &error));
  EXPECT_FALSE(error.empty());

  // A real PNG cut in half.
  const std::string path = OutputPath("truncated-source.png");
  ASSERT_TRUE(WritePng(Pattern(64, 64), path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first refusal left its text here; without the clear, the check below could pass on that
  // old reason.
  error.clear();
  // Half the file still holds the whole PNG signature, so the refusal must come from further in
  // than it does for the junk.
  EXPECT_FALSE(DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() / 2, &out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ReadPngFile(OutputPath("does-not-exist.png"), &out, &error));
  EXPECT_FALSE(WritePng(Bitmap{}, OutputPath("empty.png"), &error));
}

TEST(Surface, ResizeKeepsWhatFitsAndReportsRealChanges) {
  Surface s(4, 3);
  s.SetBackColor(0x111111);
  s.Cls();
  s.Pixels().At(1, 1) = 0xABCDEF;
  s.Pixels().At(3, 2) = 0x123456;
  int resized = 0;
  s.on.Resize = [&] { ++resized; };
  // Changed without a Cls: pixels already painted stay 0x111111, and just the area gained by
  // Resize shows 0x222222.
  s.SetBackColor(0x222222);
  // Wider and lower at once: columns 4 and 5 are new, while row 2 goes, and with it the pixel set
  // at (3, 2).
  s.Resize(6, 2);
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(s.Width(), 6);
  EXPECT_EQ(s.Height(), 2);
  EXPECT_EQ(s.ScaleWidth(), 6.0);
  EXPECT_EQ(s.Pixels().At(1, 1), 0xABCDEFu);
  EXPECT_EQ(s.Pixels().At(0, 0), 0x111111u);
  EXPECT_EQ(s.Pixels().At(5, 1), 0x222222u) << "new area in the back colour";
  s.Resize(6, 2);
  EXPECT_EQ(resized, 1) << "same size: no event";
  // A negative width is taken as 0. Going from 6 to 0 is a real change, so the event is raised
  // again.
  s.Resize(-3, 5);
  EXPECT_EQ(s.Width(), 0);
  EXPECT_EQ(resized, 2);
  s.Resize(2, 2);
  s.Cls();
  for (Color c : s.Pixels().pixels) EXPECT_EQ(c, 0x222222u);
}

TEST(Surface, ColoursFontAndPicture) {
  Surface s(2, 2);
  s.SetForeColor(0x00FF00);
  EXPECT_EQ(GetTextColor(s.hDC()), 0x00FF00u) << "the fore colour is the device context's text colour";
  SetTextColor(s.hDC(), 0x0000FF);
  EXPECT_EQ(s.ForeColor(), 0x0000FFu);
  // A system colour is kept as given and resolved only into pixels.
  s.SetBackColor(0x80000005u);
  EXPECT_EQ(s.BackColor(), 0x80000005u);
  s.Cls();
  EXPECT_EQ(s.Pixels().At(0, 0), ResolveColor(0x80000005u));
  // The marker in the high bit must not reach the pixels, whose top byte is zero.
  EXPECT_EQ(ResolveColor(0x80000005u) >> 24, 0u);

  const auto gen = s.FontGeneration();
  s.SetFontName(u"Serif");
  s.SetFontBold(true);
  // Two changes were made, but the test asks just for a larger number, not for a step of one each.
  EXPECT_GT(s.FontGeneration(), gen);
  EXPECT_EQ(s.FontAttributes().Weight, 700);
  EXPECT_EQ(s.FontAttributes().Name, u"Serif");

  int resized = 0;
  s.on.Resize = [&] { ++resized; };
  const Bitmap picture = Pattern(5, 3);
  // The surface takes on the picture's size, 2 x 2 becoming 5 x 3, and raises Resize once for it.
  s.SetPicture(picture);
  EXPECT_EQ(s.Width(), 5);
  EXPECT_EQ(s.Pixels().pixels, picture.pixels);
  EXPECT_EQ(resized, 1);
}

}  // namespace
}  // namespace gm::platform
