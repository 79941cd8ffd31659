/// @file
/// The value that crosses the dispatch interface: arguments, results, event
/// arguments and stored properties.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "gridmantle/font.h"
#include "gridmantle/types.h"

namespace gm {

/// A tagged value. Only the field that belongs to `type` is meaningful.
struct Variant {
  /// What the value holds.
  enum class Type : std::uint8_t {
    kEmpty,        ///< nothing (converts to 0 or "")
    kMissing,      ///< an optional argument left out
    kNull,         ///< no valid data (for a font: a reference that is not set)
    kI2,           ///< 16-bit integer in `i`
    kI4,           ///< 32-bit integer in `i`
    kR4,           ///< single-precision number in `d`
    kR8,           ///< double-precision number in `d`
    kBool,         ///< Boolean in `i`, -1 or 0
    kString,       ///< UTF-16 text in `s`
    kStringArray,  ///< string array in `arr`
    kFont,         ///< font reference in `font`
  };
  Type type = Type::kEmpty;              ///< what the value holds
  std::int64_t i = 0;                    ///< kI2, kI4, kBool (-1 / 0)
  double d = 0;                          ///< kR4, kR8
  std::u16string s;                      ///< kString
  StringArray arr;                       ///< kStringArray
  std::shared_ptr<Font> font;            ///< kFont; empty: a reference that is not set

  /// @param v the value
  /// @return a 16-bit integer
  static Variant I2(std::int16_t v) { Variant x; x.type = Type::kI2; x.i = v; return x; }
  /// @param v the value
  /// @return a 32-bit integer
  static Variant I4(std::int32_t v) { Variant x; x.type = Type::kI4; x.i = v; return x; }
  /// @param v the value
  /// @return a single-precision number
  static Variant R4(float v) { Variant x; x.type = Type::kR4; x.d = v; return x; }
  /// @param v the value
  /// @return a double-precision number
  static Variant R8(double v) { Variant x; x.type = Type::kR8; x.d = v; return x; }
  /// @param v the value
  /// @return a Boolean (-1 for true, 0 for false)
  static Variant Boolean(bool v) { Variant x; x.type = Type::kBool; x.i = v ? -1 : 0; return x; }
  /// @param v the text
  /// @return a UTF-16 text
  static Variant Str(std::u16string v) { Variant x; x.type = Type::kString; x.s = std::move(v); return x; }
  /// @param v the array
  /// @return a string array
  static Variant Array(StringArray v) { Variant x; x.type = Type::kStringArray; x.arr = std::move(v); return x; }
  /// @param f the font; an empty pointer is a reference that is not set
  /// @return a font reference
  static Variant FontRef(std::shared_ptr<Font> f) { Variant x; x.type = Type::kFont; x.font = std::move(f); return x; }
  /// @return an optional argument left out
  static Variant MissingArg() { Variant x; x.type = Type::kMissing; return x; }
  /// @return no valid data
  static Variant Null() { Variant x; x.type = Type::kNull; return x; }
};

}  // namespace gm
