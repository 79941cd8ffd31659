// The control's font: the object it holds (mFont) and follows, PicMain's
// font that copies it attribute by attribute, and the rescaling of the
// columns' widest-text widths and the row height when the text height
// changes.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "persist/context.h"

namespace gm::persist {

// Makes `font` mFont and moves the subscription to it. `font` is set.
void HoldFont(Context& ctx, std::shared_ptr<platform::Font> font);

// Copies the eight attributes of `font` onto PicMain's font in the order
// Name, Size, Weight, Bold, Charset, Italic, Strikethrough, Underline.
void CopyFontToSurface(platform::Surface& PicMain, const platform::FontAttrs& font);

// TextHeightU of "Ay" in PicMain's current font.
std::int32_t SampleHeight(platform::Surface& PicMain);

// mRowHeight = text_height + 6 and mListHeight = mItemCount × mRowHeight;
// error 6, with both unchanged, when either leaves int32.
void SetRowHeight(model::ListModel& s, std::int32_t text_height);

// After the text height went from h0 to h1: every column's MaxWidth times
// h1 / h0 (0 when h0 is 0), rounded halves to even; mRowHeight = h1 + 6;
// mListHeight = mItemCount × mRowHeight. Error 6 when a result leaves int32:
// the widths already rescaled stay, the two heights keep their old values.
void Rescale(model::ListModel& s, std::int32_t h0, std::int32_t h1);

// The font putref: error 91 for a font that is not set; else the font
// becomes mFont and PicMain's, the widths rescale, then Changed("Font").
void SetFont(Context& ctx, std::shared_ptr<platform::Font> font);

// The Scale property: error 380 for a value that is not a number from 1
// to 4 (nothing changes); the same value changes nothing. Otherwise the
// fixed measures become those of the scale, PicMain realises its font at
// the scale, every column's Width and MaxWidth and the horizontal scroll
// value are multiplied by new / old (rounded, halves to even) so the list
// keeps its proportions, the row height follows the text height, then
// Changed("Scale").
void SetScale(Context& ctx, float scale);

// mFont's change notification: copies the named attribute (any case) to
// PicMain's font, rescales and repaints once; no PropertyChanged.
void FontChanged(Context& ctx, std::u16string_view attribute);

}  // namespace gm::persist
