// Sprite pictures and their copies. Every copy is a StretchBlt from the
// picture's own cells, measured through the picture's own size, so a
// picture of another size fills the same places.
#include "render/sprites.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "model/sizes.h"
#include "platform/gdi.h"
#include "render/primitives.h"
#include "render/repaint.h"

namespace gm::resources {
bool Find(std::string_view name, const std::uint8_t** data, std::size_t* size);  // generated at build time
}

namespace gm::render {

using platform::Surface;

namespace {

constexpr platform::Color kTrackColor = 0x444444;

// Half of a picture's side, halves to even.
std::int32_t Half(std::int32_t side) { return static_cast<std::int32_t>(std::nearbyint(side / 2.0)); }

bool Copy(Surface& dest, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Surface& src,
          std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh) {
  return platform::StretchBlt(dest.hDC(), x, y, w, h, src.hDC(), sx, sy, sw, sh, platform::SRCCOPY);
}

bool Decode(const std::string& name, platform::Bitmap* bmp, std::string* error) {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  if (!resources::Find(name, &data, &size)) {
    if (error) *error = "no embedded picture " + name;
    return false;
  }
  std::string why;
  if (!platform::DecodePng(data, size, bmp, &why)) {
    if (error) *error = name + ": " + why;
    return false;
  }
  return true;
}

bool LoadOne(Surface& pic, const char* name, std::string* error) {
  platform::Bitmap bmp;
  if (!Decode(name, &bmp, error)) return false;
  pic.SetPicture(bmp);
  return true;
}

// The pictures are drawn at scales 1 to 4; the first that is at least `need`
// pixels where scale 1 has `base`.
constexpr int kDrawnScales = 4;
int DrawnScaleFor(std::int32_t need, std::int32_t base) {
  for (int k = 1; k < kDrawnScales; ++k)
    if (base * k >= need) return k;
  return kDrawnScales;
}
std::string DrawnName(const char* stem, int k) {
  return k == 1 ? std::string(stem) + ".png" : std::string(stem) + "@" + std::to_string(k) + "x.png";
}
// The picture `stem` drawn at scale k, filtered to width x height; the
// surface keeps what it had when the picture is missing.
void LoadFiltered(Surface& pic, const char* stem, int k, std::int32_t width, std::int32_t height) {
  platform::Bitmap bmp;
  if (!Decode(DrawnName(stem, k), &bmp, nullptr)) return;
  pic.SetPicture(platform::FilterDown(bmp, width, height));
}

// Reverses each pixel row of the box (cut to the bitmap) in place: a picture
// that the mirrored pass's final mirror puts back the right way round.
void ReverseRows(platform::Bitmap& to, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
  const std::int64_t x0 = std::max<std::int64_t>(left, 0), x1 = std::min<std::int64_t>(left + width, to.width);
  const std::int64_t y1 = std::min<std::int64_t>(top + height, to.height);
  for (std::int64_t y = std::max<std::int64_t>(top, 0); x0 < x1 && y < y1; ++y) {
    platform::Color* row = &to.At(0, static_cast<std::int32_t>(y));
    std::reverse(row + x0, row + x1);
  }
}

}  // namespace

bool LoadSprites(Surface& check_box, Surface& scroll_buttons, Surface& prog_butt, Surface& scroll_corner,
                 std::string* error) {
  bool ok = LoadOne(check_box, "checkbox.png", error);
  // LoadOne stands left of && so that it runs even after an earlier failure; swapped, one bad
  // picture would keep the later ones from loading. When several fail, *error holds the last
  // reason.
  ok = LoadOne(scroll_buttons, "scrollbuttons.png", error) && ok;
  ok = LoadOne(prog_butt, "progbutt.png", error) && ok;
  ok = LoadOne(scroll_corner, "scrollcorner.png", error) && ok;
  return ok;
}

void FitSprites(model::ControlState& m, const RepaintSurfaces& s, std::int32_t box_side) {
  const float scale = m.mMeasures.Scale;
  if (scale == 1.0f && m.mSpritesScale == 1.0f) return;
  if (scale == 1.0f) {
    // Back to the pictures as embedded, which the repaint shrinks as it always has.
    LoadSprites(s.PicCheckBox, s.PicScrollButtons, s.PicProgButt, s.PicScrollCorner);
    m.mSpritesScale = 1.0f;
    m.mSpritesBoxSide = 0;
    return;
  }
  if (m.mSpritesScale != scale) {
    const std::int32_t t = m.mMeasures.ScrollBarThickness;
    const int k = DrawnScaleFor(t, model::kScrollBarThickness);
    LoadFiltered(s.PicScrollButtons, "scrollbuttons", k, 2 * t, 2 * t);
    LoadFiltered(s.PicProgButt, "progbutt", k, t, t);
    LoadFiltered(s.PicScrollCorner, "scrollcorner", k, t, t);
    m.mSpritesScale = scale;
    m.mSpritesBoxSide = -1;
  }
  if (box_side > 0 && box_side != m.mSpritesBoxSide) {
    constexpr std::int32_t kDrawnBox = 50;  // checkbox.png's cell at scale 1
    const int k = DrawnScaleFor(box_side, kDrawnBox);
    // Each cell filters to one side: the cells' border falls on a pixel border.
    LoadFiltered(s.PicCheckBox, "checkbox", k, 2 * box_side, box_side);
    m.mSpritesBoxSide = box_side;
  }
}

void DrawRowCheckBox(const model::ControlState& m, const RepaintSurfaces& s, const CheckBoxSquare& box,
                     bool checked, bool selected, DrawnCheckBoxes* drawn, bool mirrored) {
  Surface& pic = s.PicCheckBox;
  const std::int32_t half = Half(pic.Width());
  const auto left = static_cast<std::int32_t>(box.Left);
  // A box inside the surface, not cut, from a picture with pixels: all of
  // its square is the scaled picture, wherever it stands.
  platform::Bitmap& to = s.PicMain.Pixels();
  const bool whole = drawn != nullptr && box.Side > 0 && box.VisibleWidth >= box.Side && half > 0 &&
                     pic.Height() > 0 && box.Left >= 0 && box.Left + box.Side <= to.width && box.Top >= 0 &&
                     std::int64_t(box.Top) + box.Side <= to.height;
  const int k = checked ? 1 : 0;
  if (whole && drawn->have[k]) {
    const auto stride = static_cast<std::size_t>(to.width), side = static_cast<std::size_t>(box.Side);
    platform::CopyNarrowRows(&to.At(left, box.Top), stride, &to.At(drawn->left[k], drawn->top[k]), stride, side, side);
    return;
  }
  const bool scaled = Copy(s.PicMain, left, box.Top, box.Side, box.Side, pic, checked ? 0 : half, 0, half, pic.Height());
  if (box.VisibleWidth < box.Side) {
    // Wider than column 0's text area: only the part inside it stays.
    FillBox(s.PicMain, left + box.VisibleWidth, box.Top, left + box.Side - 1, box.Top + box.Side - 1,
            selected ? m.mSelectionColor : m.mBackColor);
  }
  if (mirrored && box.VisibleWidth > 0) {
    // What shows of the box (on the surface), each row reversed in place.
    ReverseRows(to, box.Left, box.Top, std::min(box.VisibleWidth, box.Side), box.Side);
  }
  // Copies of it are copies of what is there now, mirrored or not.
  if (whole && scaled) {
    drawn->have[k] = true;
    drawn->left[k] = left;
    drawn->top[k] = box.Top;
  }
}

void DrawScrollBars(const model::ControlState& m, const RepaintSurfaces& s, bool mirrored) {
  Surface& arrows = s.PicScrollButtons;
  const std::int32_t cell = Half(arrows.Width());
  const std::int32_t thick = m.mMeasures.ScrollBarThickness;
  platform::Bitmap& to = s.PicMain.Pixels();
  // Mirrored, the horizontal arrows are mirrored with the bar (each points
  // away from the track still); the thumbs, the vertical arrows and the
  // corner keep their pictures as drawn.
  const auto keep = [&](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    if (mirrored) ReverseRows(to, x, y, w, h);
  };
  int drawn = 0;
  if (m.mHScrollVisible == model::kTrue) {
    const model::ScrollBarLayout& L = m.mHScrollLayout;
    ++drawn;
    FillBox(s.PicMain, L.TrackLeft, L.TrackTop, L.TrackRight, L.TrackBottom, kTrackColor);
    Copy(s.PicMain, L.Button1Left, L.Button1Top, L.ButtonSize, thick, arrows, 0, 0, cell, cell);
    Copy(s.PicMain, L.Button2Left, L.Button2Top, L.ButtonSize, thick, arrows, cell, 0, cell, cell);
    if (L.ThumbSize > 0) {
      Copy(s.PicMain, L.ThumbLeft, L.ThumbTop, thick, thick, s.PicProgButt, 0, 0, s.PicProgButt.Width(),
           s.PicProgButt.Height());
      keep(L.ThumbLeft, L.ThumbTop, thick, thick);
    }
  }
  if (m.mVScrollVisible == model::kTrue) {
    const model::ScrollBarLayout& L = m.mVScrollLayout;
    ++drawn;
    FillBox(s.PicMain, L.TrackLeft, L.TrackTop, L.TrackRight, L.TrackBottom, kTrackColor);
    Copy(s.PicMain, L.Button1Left, L.Button1Top, thick, L.ButtonSize, arrows, 0, cell, cell, cell);
    Copy(s.PicMain, L.Button2Left, L.Button2Top, thick, L.ButtonSize, arrows, cell, cell, cell, cell);
    keep(L.Button1Left, L.Button1Top, thick, L.ButtonSize);
    keep(L.Button2Left, L.Button2Top, thick, L.ButtonSize);
    if (L.ThumbSize > 0) {
      Copy(s.PicMain, L.ThumbLeft, L.ThumbTop, thick, thick, s.PicProgButt, 0, 0, s.PicProgButt.Width(),
           s.PicProgButt.Height());
      keep(L.ThumbLeft, L.ThumbTop, thick, thick);
    }
  }
  if (drawn > 0) {
    const auto x = static_cast<std::int32_t>(std::nearbyint(s.PicMain.ScaleWidth() - thick));
    const auto y = static_cast<std::int32_t>(std::nearbyint(s.PicMain.ScaleHeight() - thick));
    Copy(s.PicMain, x, y, thick, thick, s.PicScrollCorner, 0, 0, s.PicScrollCorner.Width(), s.PicScrollCorner.Height());
    keep(x, y, thick, thick);
  }
}

void DrawSizeTooSmall(const model::ControlState& m, Surface& pic_main) {
  const std::int64_t size = pic_main.FontAttributes().Size;
  // Points with four decimals, as the font keeps its size.
  const double points = pic_main.PixelsToPoints(pic_main.ScaleHeight());
  pic_main.SetFontSize(std::llround(points * static_cast<double>(platform::kSizeScale)));
  DrawTextBox(pic_main, u"Size too small", 0, 0, pic_main.Width(), pic_main.Height(), HAlign::Center,
              VAlign::Center, m.mFontColor);
  // A font change rescales MaxWidth from the surface's current text height, so a size left altered
  // here would distort the column widths.
  pic_main.SetFontSize(size);
}

}  // namespace gm::render
