// Both requests follow the table in stored.h key by key; reading also
// applies the font and the colours to PicMain on the way.
#include "persist/stored.h"

#include <cmath>
#include <limits>

#include "model/errors.h"
#include "persist/font.h"
#include "platform/measure.h"

namespace gm::persist {

namespace {

using model::Variant;
using Type = model::Variant::Type;

// The defaults equal the members' values at creation.
constexpr std::int32_t kDefBackColor = 0x000000;
constexpr std::int32_t kDefFontColor = 0xFFFFFF;
constexpr std::int32_t kDefBorderColor = 0xAAAAAA;
constexpr std::int32_t kDefHeaderBckColor = 0x777777;

Variant Bool16Value(model::Bool16 v) {
  Variant x;
  x.type = Type::kBool;
  x.i = v;  // the member's 16 bits as they are
  return x;
}
Variant ColorValue(std::uint32_t c) { return Variant::I4(static_cast<std::int32_t>(c)); }

}  // namespace

model::Bool16 ToBool16(const Variant& v) {
  switch (v.type) {
    case Type::kEmpty: return model::kFalse;  // a value never set reads as 0, as everywhere in automation
    case Type::kI2:
    case Type::kI4:
    case Type::kBool: return model::ToBool16(v.i != 0);
    case Type::kR4:
    case Type::kR8: return model::ToBool16(v.d != 0);  // NaN counts as non-zero
    default: throw RuntimeError(kErrTypeMismatch);
  }
}

std::int32_t ToInt32(const Variant& v) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  switch (v.type) {
    case Type::kEmpty: return 0;
    case Type::kI2:
    case Type::kI4:
    case Type::kBool:
      if (v.i < kMin || v.i > kMax) throw RuntimeError(kErrOverflow);
      return static_cast<std::int32_t>(v.i);
    case Type::kR4:
    case Type::kR8: {
      const double r = std::nearbyint(v.d);  // the default rounding: halves to even
      if (!(r >= kMin && r <= kMax)) throw RuntimeError(kErrOverflow);  // NaN too
      return static_cast<std::int32_t>(r);
    }
    default: throw RuntimeError(kErrTypeMismatch);
  }
}

void WriteProperties(Context& ctx, const WriteProperty& write, const std::shared_ptr<platform::Font>& ambient) {
  const model::ListModel& s = ctx.state;
  write(u"Font", Variant::FontRef(ctx.mFont), Variant::FontRef(ambient));
  write(u"HasColumnheader", Bool16Value(s.mHasColumnheader), Variant::Boolean(true));
  write(u"HasCheckBox", Bool16Value(s.mHasCheckBox), Variant::Boolean(true));
  write(u"ColumnCount", Variant::I4(s.mColumnCount), Variant::I2(1));
  write(u"BackColor", ColorValue(s.mBackColor), Variant::I4(kDefBackColor));
  write(u"FontColor", ColorValue(s.mFontColor), Variant::I4(kDefFontColor));
  write(u"BorderColor", ColorValue(s.mBorderColor), Variant::I4(kDefBorderColor));
  write(u"HeaderBckColor", ColorValue(s.mHeaderBckColor), Variant::I4(kDefHeaderBckColor));
  write(u"HasHorizBorder", Bool16Value(s.mHasHorizBorder), Variant::Boolean(true));
  write(u"Multiselect", Bool16Value(s.mMultiselect), Variant::Boolean(false));
}

void ReadProperties(Context& ctx, const ReadProperty& read, const std::shared_ptr<platform::Font>& ambient) {
  model::ListModel& s = ctx.state;
  auto read_bool = [&](std::u16string_view key, bool def) { return ToBool16(read(key, Variant::Boolean(def))); };
  auto read_int = [&](std::u16string_view key, Variant def) { return ToInt32(read(key, def)); };
  // However reading ends, early with an error too, the selection fill is
  // the contrast of the two colours then in place.
  struct KeepSelectionColor {
    model::ListModel& s;
    ~KeepSelectionColor() { s.mSelectionColor = platform::ContrastColor(s.mBackColor, s.mFontColor); }
  } keep{s};

  // 1. The font: the object itself becomes mFont, its attributes PicMain's.
  const Variant font = read(u"Font", Variant::FontRef(ambient));
  if (font.type == Type::kNull || (font.type == Type::kFont && !font.font)) throw RuntimeError(kErrObjectNotSet);
  if (font.type != Type::kFont) throw RuntimeError(kErrTypeMismatch);
  HoldFont(ctx, font.font);
  CopyFontToSurface(ctx.PicMain, font.font->Attrs());
  // 2. The row height in that font (no width is rescaled for it). The list
  // height follows, so that it stays mItemCount × mRowHeight for a control
  // that already holds rows when it reads.
  SetRowHeight(s, SampleHeight(ctx.PicMain));
  // 3-4.
  s.mHasColumnheader = read_bool(u"HasColumnheader", true);
  s.mHasCheckBox = read_bool(u"HasCheckBox", true);
  // 5-6. Columns added here are all zero, Width 0 included: not drawn until
  // a width is set. The control never stores a count below 1; such a count
  // keeps one column, so that mColumnCount always matches mColumns.
  // Fewer columns than before drop the rows' cells beyond them, as the
  // ColumnCount property does: no text of a dropped column comes back later.
  const std::int32_t count = read_int(u"ColumnCount", Variant::I2(1));
  const std::int32_t old_count = s.mColumnCount;
  s.ResizeColumns(count < 1 ? 1 : count, model::ColumnInfo{u"", 0, 0, model::kFalse});
  if (s.mColumnCount < old_count) s.TrimRowCells();
  // 7-10. The two colours reach PicMain and the selection fill at once.
  s.mBackColor = static_cast<std::uint32_t>(read_int(u"BackColor", Variant::I4(kDefBackColor)));
  s.mFontColor = static_cast<std::uint32_t>(read_int(u"FontColor", Variant::I4(kDefFontColor)));
  s.mSelectionColor = platform::ContrastColor(s.mBackColor, s.mFontColor);  // before PicMain's colours
  ctx.PicMain.SetBackColor(s.mBackColor);
  ctx.PicMain.SetForeColor(s.mFontColor);
  // 11-14.
  s.mBorderColor = static_cast<std::uint32_t>(read_int(u"BorderColor", Variant::I4(kDefBorderColor)));
  s.mHeaderBckColor = static_cast<std::uint32_t>(read_int(u"HeaderBckColor", Variant::I4(kDefHeaderBckColor)));
  s.mHasHorizBorder = read_bool(u"HasHorizBorder", true);
  s.mMultiselect = read_bool(u"Multiselect", false);
}

}  // namespace gm::persist
