// The value that crosses the dispatch interface: arguments, results, event
// arguments and stored properties.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "model/list_model.h"
#include "platform/font.h"

namespace gm::model {

struct Variant {
  enum class Type : std::uint8_t { Empty, Missing, Null, I2, I4, R4, R8, Bool, String, StringArray, Font };
  Type type = Type::Empty;
  std::int64_t i = 0;  // I2, I4, Bool (-1 / 0)
  double d = 0;        // R4, R8
  std::u16string s;
  StringArray arr;
  std::shared_ptr<platform::Font> font;  // Font; empty pointer: a reference that is not set

  static Variant I2(std::int16_t v) { Variant x; x.type = Type::I2; x.i = v; return x; }
  static Variant I4(std::int32_t v) { Variant x; x.type = Type::I4; x.i = v; return x; }
  static Variant R4(float v) { Variant x; x.type = Type::R4; x.d = v; return x; }
  static Variant R8(double v) { Variant x; x.type = Type::R8; x.d = v; return x; }
  static Variant Bool(bool v) { Variant x; x.type = Type::Bool; x.i = v ? -1 : 0; return x; }
  static Variant Str(std::u16string v) { Variant x; x.type = Type::String; x.s = std::move(v); return x; }
  static Variant Array(StringArray v) { Variant x; x.type = Type::StringArray; x.arr = std::move(v); return x; }
  static Variant FontRef(std::shared_ptr<platform::Font> f) { Variant x; x.type = Type::Font; x.font = std::move(f); return x; }
  static Variant MissingArg() { Variant x; x.type = Type::Missing; return x; }
  static Variant Null() { Variant x; x.type = Type::Null; return x; }
};

}  // namespace gm::model
