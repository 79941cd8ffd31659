// The font setter and the change notification share one measure-copy-
// measure-rescale step; the setter copies all eight attributes, the
// notification only the one that changed.
#include "persist/font.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "model/errors.h"
#include "model/row_height.h"
#include "model/sizes.h"
#include "persist/appearance.h"
#include "platform/ascii.h"
#include "platform/measure.h"

namespace gm::persist {

namespace {

// Both int32 limits are exact in a double, so the comparison loses nothing; NaN fails both tests
// and counts as not fitting.
bool FitsInt32(double v) {
  return v >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         v <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

// EqualAsciiNoCase folds both sides, so "Bold" and "BOLD" both match "bold"; a name of another
// length never matches.
bool SameLowered(std::u16string_view name, std::u16string_view lower) {
  return platform::EqualAsciiNoCase(name, lower);
}

// Copies the one attribute the notification names; any other name copies nothing.
void CopyAttribute(platform::Surface& pic, const platform::FontAttrs& f, std::u16string_view attribute) {
  if (SameLowered(attribute, u"size")) pic.SetFontSize(f.Size);
  else if (SameLowered(attribute, u"bold")) pic.SetFontBold(f.Bold);
  else if (SameLowered(attribute, u"charset")) pic.SetFontCharset(f.Charset);
  else if (SameLowered(attribute, u"italic")) pic.SetFontItalic(f.Italic);
  else if (SameLowered(attribute, u"name")) pic.SetFontName(f.Name);
  else if (SameLowered(attribute, u"strikethrough")) pic.SetFontStrikethrough(f.Strikethrough);
  else if (SameLowered(attribute, u"underline")) pic.SetFontUnderline(f.Underline);
  else if (SameLowered(attribute, u"weight")) pic.SetFontWeight(f.Weight);
}

}  // namespace

void HoldFont(Context& ctx, std::shared_ptr<platform::Font> font) {
  // Done while mFont still points at the object that issued the id; 0 means no subscription.
  // Setting the same font again therefore does not leave two listeners on it.
  if (ctx.mFont && ctx.font_subscription != 0) ctx.mFont->Unsubscribe(ctx.font_subscription);
  // Cleared before Subscribe, so that if that throws, no id of the old font is later used on the
  // new one.
  ctx.font_subscription = 0;
  ctx.mFont = std::move(font);
  // The font object cannot hear a failure of its listener: a change the
  // control cannot take stops where it failed, and the error goes no further.
  ctx.font_subscription = ctx.mFont->Subscribe([&control = ctx.control](std::u16string_view attribute) {
    // Only these two kinds of error are held back; another exception still reaches the font object
    // that is notifying.
    try {
      control.FontChanged(attribute);
    } catch (const RuntimeError&) {
    } catch (const std::bad_alloc&) {
    }
  });
}

// Kept apart from measuring and rescaling because ReadProperties copies a font too, and there no
// width may change.
void CopyFontToSurface(platform::Surface& pic, const platform::FontAttrs& f) {
  pic.SetFontName(f.Name);
  pic.SetFontSize(f.Size);
  pic.SetFontWeight(f.Weight);
  pic.SetFontBold(f.Bold);
  pic.SetFontCharset(f.Charset);
  pic.SetFontItalic(f.Italic);
  pic.SetFontStrikethrough(f.Strikethrough);
  pic.SetFontUnderline(f.Underline);
}

std::int32_t SampleHeight(platform::Surface& pic) { return model::SampleTextHeight(pic.hDC()); }

void Rescale(model::ListModel& s, std::int32_t h0, std::int32_t h1) {
  // The ratio is kept in single precision, the products are not.
  const float ratio = h0 == 0 ? 0.0f : static_cast<float>(static_cast<double>(h1) / static_cast<double>(h0));
  for (std::int32_t i = 0; i < s.mColumnCount; ++i) {
    std::int32_t& width = s.mColumns[static_cast<std::size_t>(i)].MaxWidth;
    // With h0 = 16 and h1 = 20 the ratio is 1.25, so a width of 50 gives 62.5 and is stored as 62.
    const double scaled = std::nearbyint(static_cast<double>(ratio) * static_cast<double>(width));
    if (!FitsInt32(scaled)) throw RuntimeError(kErrOverflow);
    width = static_cast<std::int32_t>(scaled);
  }
  // The row height comes from h1 itself, not from the ratio, so repeated font changes add no
  // rounding error to it as they do to the widths.
  SetRowHeight(s, h1);
}

void SetRowHeight(model::ListModel& s, std::int32_t text_height) {
  const std::int64_t row = model::RowHeightOf(text_height, s.mMeasures);
  // Multiplied in 64 bits: 200,000,000 items of height 22 give 4,400,000,000, which the check
  // below can then see is too large for int32.
  const std::int64_t list = std::int64_t{s.mItemCount} * row;
  if (!FitsInt32(static_cast<double>(row)) || !FitsInt32(static_cast<double>(list))) throw RuntimeError(kErrOverflow);
  s.mRowHeight = static_cast<std::int32_t>(row);
  s.mListHeight = static_cast<std::int32_t>(list);
}

void SetFont(Context& ctx, std::shared_ptr<platform::Font> font) {
  if (!font) throw RuntimeError(kErrObjectNotSet);
  HoldFont(ctx, font);
  // PicMain still has its old font here, though mFont is already the new one. Measured after the
  // copy, h0 would equal h1 and the widths would not follow the font.
  const std::int32_t h0 = SampleHeight(ctx.PicMain);
  CopyFontToSurface(ctx.PicMain, font->Attrs());
  const std::int32_t h1 = SampleHeight(ctx.PicMain);
  Rescale(ctx.state, h0, h1);
  // Reached only when Rescale did not throw; after an overflow the new font is held and copied,
  // but no change is announced.
  Changed(ctx, u"Font");
}

void SetScale(Context& ctx, float scale) {
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(scale >= model::kMinScale && scale <= model::kMaxScale)) throw RuntimeError(kErrInvalidValue);
  model::ListModel& s = ctx.state;
  const float old = s.mMeasures.Scale;
  if (scale == old) return;
  // From scale 1 to 1.5 the ratio is 1.5: a width of 101 gives 151.5 and becomes 152, a scroll
  // value of 35 gives 52.5 and becomes 52.
  const double ratio = static_cast<double>(scale) / static_cast<double>(old);
  const auto times = [ratio](std::int32_t v) {
    const double scaled = std::nearbyint(ratio * static_cast<double>(v));
    if (!FitsInt32(scaled)) throw RuntimeError(kErrOverflow);
    return static_cast<std::int32_t>(scaled);
  };
  // Everything is computed before anything is stored: an overflow changes nothing.
  std::vector<std::pair<std::int32_t, std::int32_t>> widths;
  for (std::int32_t i = 0; i < s.mColumnCount && i < static_cast<std::int32_t>(s.mColumns.size()); ++i) {
    const model::ColumnInfo& c = s.mColumns[static_cast<std::size_t>(i)];
    // A column that takes no room keeps its width (-1 and 0 mean what they say).
    widths.emplace_back(c.Width > 0 ? times(c.Width) : c.Width, c.MaxWidth > 0 ? times(c.MaxWidth) : c.MaxWidth);
  }
  const std::int32_t hscroll = times(s.mHScrollValue);
  const model::Measures before = s.mMeasures;
  // The new measures and font scale must both be in place before the row height is worked out:
  // RowHeightOf reads mMeasures, and the sample text is measured in PicMain's scaled font.
  s.mMeasures = model::MeasuresAt(scale);
  ctx.PicMain.SetFontScale(scale);
  try {
    SetRowHeight(s, SampleHeight(ctx.PicMain));
  } catch (...) {
    // SetRowHeight stores nothing when it throws, so putting back these two undoes the whole
    // change.
    s.mMeasures = before;
    ctx.PicMain.SetFontScale(old);
    throw;
  }
  // Only plain integer stores remain from here to the notification, so the columns cannot end up
  // partly scaled.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    s.mColumns[i].Width = widths[i].first;
    s.mColumns[i].MaxWidth = widths[i].second;
  }
  s.mHScrollValue = hscroll;
  Changed(ctx, u"Scale");
}

void FontChanged(Context& ctx, std::u16string_view attribute) {
  const std::int32_t h0 = SampleHeight(ctx.PicMain);
  // Without a font, or with an unknown name, nothing is copied: h0 equals h1, a non-zero height
  // gives a ratio of 1, and the widths stay as they are.
  if (ctx.mFont) CopyAttribute(ctx.PicMain, ctx.mFont->Attrs(), attribute);
  const std::int32_t h1 = SampleHeight(ctx.PicMain);
  Rescale(ctx.state, h0, h1);
  ctx.control.Repaint();
}

}  // namespace gm::persist
