// The little JSON of the automation host: reading script arguments and
// property-bag files, and printing results the way scripts expect them
// (UTF-8 out, UTF-16 inside, lone surrogates kept as \u escapes).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/variant.h"
#include "platform/font.h"

namespace gm::app {

struct JsonMember;

// A parsed JSON value. Numbers keep whether they were written as integers.
struct JsonValue {
  enum class Kind : std::uint8_t { Null, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool is_int = false;   // Number: written without fraction or exponent, and it fits
  std::int64_t i = 0;    // Number, is_int
  double d = 0;          // Number (always set)
  bool hex = false;      // Number: written as 0x...
  std::u16string s;      // String
  std::vector<JsonValue> items;                            // Array
  std::vector<JsonMember> members;  // Object, in the order written
};

// A member of an object (its own type: a std::pair of an incomplete
// JsonValue is refused by some standard libraries).
struct JsonMember {
  std::string key;  // as written (UTF-8; lone surrogates encoded as themselves)
  JsonValue value;
};

// Reads one value at text[*pos]; on success *pos is just past it. On failure
// returns false and sets *why. Whitespace inside arrays and objects is allowed.
bool ParseJson(std::string_view text, std::size_t* pos, JsonValue* out, std::string* why);

// Printing.
void AppendJsonString(std::string& out, std::u16string_view s);
std::string JsonString(std::u16string_view s);
// A string as a name in a printed line: the same escapes, without the quotes.
std::string EscapedText(std::u16string_view s);
// Text of ours that may carry pieces of the input (messages): lone
// surrogates and control characters escaped, anything not UTF-8 replaced,
// so what we print is always UTF-8.
std::string SafeText(std::string_view text);
// Strict UTF-8: no encoded surrogates, nothing overlong.
bool IsUtf8(std::string_view text);
std::string FormatDouble(double d);
std::string FormatFloat(float f);
std::string FontJson(const platform::FontAttrs& a);
// A value crossing the dispatch interface, as a script shows it.
std::string VariantJson(const Variant& v);

// UTF-8 <-> UTF-16 (invalid UTF-8 fails; lone surrogates encode as themselves).
bool Utf8ToUtf16(std::string_view in, std::u16string* out);
std::string Utf16ToUtf8(std::u16string_view in);

// The value an automation host passes for a script number: a 32-bit integer
// when it is one, otherwise a double.
Variant NumberVariant(const JsonValue& v);

// Applies a font description ({"Name": ..., "Size": ..., ...}) to a font, in
// the order the keys are written. Returns false with *why on a bad key or type.
bool ApplyFontObject(const JsonValue& obj, platform::Font& font, std::string* why);
// Sets one attribute by its name (case-insensitive); false with *why when the
// name or the type of the value is wrong.
bool SetFontAttribute(platform::Font& font, std::string_view attr, const JsonValue& value, std::string* why);

}  // namespace gm::app
