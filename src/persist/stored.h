// Design-time persistence: the ten stored properties, written into and read
// from the host's property bag in one order.
//
//   #  key               member            written as   default
//   1  "Font"            mFont             font         the host's ambient font
//   2  "HasColumnheader" mHasColumnheader  bool16       True
//   3  "HasCheckBox"     mHasCheckBox      bool16       True
//   4  "ColumnCount"     mColumnCount      int32        1 (a 16-bit integer)
//   5  "BackColor"       mBackColor        int32        0
//   6  "FontColor"       mFontColor        int32        0xFFFFFF
//   7  "BorderColor"     mBorderColor      int32        0xAAAAAA
//   8  "HeaderBckColor"  mHeaderBckColor   int32        0x777777
//   9  "HasHorizBorder"  mHasHorizBorder   bool16       True
//  10  "Multiselect"     mMultiselect      bool16       False
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "model/variant.h"
#include "persist/context.h"

namespace gm::persist {

// The host's property bag, as the two requests use it.
using ReadProperty = std::function<model::Variant(std::u16string_view key, const model::Variant& def)>;
using WriteProperty =
    std::function<void(std::u16string_view key, const model::Variant& value, const model::Variant& def)>;

// Stored values to member types: numbers (Booleans and Empty among them)
// only. bool16: -1 for non-zero; int32: rounded halves to even, error 6
// outside int32. Anything else (a text, Null, a font) is error 13.
model::Bool16 ToBool16(const model::Variant& v);
std::int32_t ToInt32(const model::Variant& v);

// Writes the ten keys; changes nothing in the control.
void WriteProperties(Context& ctx, const WriteProperty& write, const std::shared_ptr<platform::Font>& ambient);

// Reads the ten keys in order and brings the control into the state they
// describe, without repainting or PropertyChanged. A failing key ends it
// with that key's error: the members before keep the values read. A
// "ColumnCount" below 1 reads as 1; one too large for memory is error 7.
void ReadProperties(Context& ctx, const ReadProperty& read, const std::shared_ptr<platform::Font>& ambient);

}  // namespace gm::persist
