// Reading: a hand-written recursive parser, because script strings need
// \uXXXX as single UTF-16 code units (lone surrogates included), which
// general JSON libraries refuse. Printing: shortest round-trip numbers
// through std::to_chars.
#include "apps/gridmantle/json.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/ascii.h"

namespace gm::app {

namespace {

constexpr int kMaxDepth = 32;  // nesting of arrays/objects; deeper input is refused, not recursed into

// Just the four whitespace characters of the JSON grammar, so the answer does not change with the
// C locale as that of isspace can.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
void SkipBlanks(std::string_view t, std::size_t* p) {
  while (*p < t.size() && IsBlank(t[*p])) ++*p;
}

// -1 marks a character that is no hex digit: ParseNumber ends its run of digits there, ParseString
// refuses the escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One UTF-8 sequence at t[*p] to a code point; false on malformed input.
bool DecodeUtf8(std::string_view t, std::size_t* p, char32_t* cp) {
  const auto b0 = static_cast<unsigned char>(t[*p]);
  int len;
  char32_t v;
  if (b0 < 0x80) { *cp = b0; ++*p; return true; }
  // The top bits of the lead byte give the length, the others are the first bits of the value. A
  // stray continuation byte (10xxxxxx) or a byte from 0xF8 up fits no pattern and fails.
  if ((b0 & 0xE0) == 0xC0) { len = 2; v = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; v = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; v = b0 & 0x07; }
  else return false;
  // Every failure leaves *p where it was, which lets SafeText step over the one bad byte and try
  // again at the next.
  if (*p + len > t.size()) return false;
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(t[*p + k]);
    if ((b & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    v = (v << 6) | (b & 0x3F);
  }
  // The smallest value that needs each length, indexed by len. C0 80 would give 0, below kMin[2] =
  // 0x80, so NUL cannot be spelled in two bytes.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10FFFF) return false;  // overlong or out of range
  // Encoded surrogates are accepted: our own output writes lone ones that way.
  *cp = v;
  *p += len;
  return true;
}

// Expects cp up to 0x10FFFF, which DecodeUtf8 guarantees. U+1F600 less 0x10000 is 0xF600: the
// upper ten bits give 0xD83D, the lower ten 0xDE00. A surrogate code point goes out as the single
// unit it is.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// The counterpart of DecodeUtf8, for cp up to 0x10FFFF: U+00E9 becomes C3 A9. Surrogates are not
// filtered out here but take the three-byte form; a caller that must print strict UTF-8 has to
// escape them first, as AppendEscaped does.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// *p must stand on the opening quote; on success it is just past the closing one. After a failure
// *out may hold the part read so far. ParseValue uses this for string values and for the keys of
// objects alike.
bool ParseString(std::string_view t, std::size_t* p, std::u16string* out, std::string* why) {
  ++*p;  // opening quote
  out->clear();
  while (true) {
    if (*p >= t.size()) { *why = "unterminated string"; return false; }
    const char c = t[*p];
    if (c == '"') { ++*p; return true; }
    if (c == '\\') {
      // A backslash as the very last character has nothing to escape, and reading t[*p + 1] would
      // run past the text.
      if (*p + 1 >= t.size()) { *why = "unterminated string"; return false; }
      const char e = t[*p + 1];
      *p += 2;
      switch (e) {
        case '"': out->push_back(u'"'); break;
        case '\\': out->push_back(u'\\'); break;
        case '/': out->push_back(u'/'); break;
        case 'b': out->push_back(u'\b'); break;
        case 'f': out->push_back(u'\f'); break;
        case 'n': out->push_back(u'\n'); break;
        case 'r': out->push_back(u'\r'); break;
        case 't': out->push_back(u'\t'); break;
        case 'u': {
          // *p is already past the u here, so exactly four more characters are needed.
          if (*p + 4 > t.size()) { *why = "bad \\u escape"; return false; }
          unsigned v = 0;
          for (int k = 0; k < 4; ++k) {
            const int h = HexDigit(t[*p + k]);
            if (h < 0) { *why = "bad \\u escape"; return false; }
            v = v * 16 + static_cast<unsigned>(h);
          }
          *p += 4;
          out->push_back(static_cast<char16_t>(v));  // one code unit, paired or not
          break;
        }
        default:
          // Named only when it is printable ASCII: a byte of a longer character is no text by itself.
          *why = e > ' ' && e < 0x7F ? std::string("bad escape \\") + e : std::string("bad escape");
          return false;
      }
      continue;
    }
    // Plain text goes from UTF-8 through a code point to UTF-16, so one character beyond U+FFFF
    // adds two units, where an escape adds one at a time.
    char32_t cp;
    if (!DecodeUtf8(t, p, &cp)) { *why = "invalid UTF-8 in string"; return false; }
    AppendUtf16(*out, cp);
  }
}

// Reads 0x... or a decimal number, with an optional minus but no plus. *out must be fresh, as
// ParseValue leaves it, because is_int and hex are only ever set to true here. *p moves on success
// alone.
bool ParseNumber(std::string_view t, std::size_t* p, JsonValue* out, std::string* why) {
  const std::size_t start = *p;
  std::size_t k = *p;
  bool neg = false;
  if (k < t.size() && t[k] == '-') { neg = true; ++k; }
  out->kind = JsonValue::Kind::Number;
  if (k + 1 < t.size() && t[k] == '0' && (t[k + 1] == 'x' || t[k + 1] == 'X')) {
    k += 2;
    // from_chars with base 16 takes no 0x prefix, so both conversions below start at the first
    // digit. The sign is not part of what they read either and is applied by hand.
    const std::size_t first = k;
    while (k < t.size() && HexDigit(t[k]) >= 0) ++k;
    if (k == first) { *why = "bad hexadecimal number"; return false; }
    out->hex = true;
    // Exact while it fits 64 bits; beyond, the nearest double, as a decimal
    // literal of that size gets. Never wrapped.
    std::uint64_t v = 0;
    const auto r = std::from_chars(t.data() + first, t.data() + k, v, 16);
    constexpr std::uint64_t kMag = std::uint64_t{1} << 63;  // |INT64_MIN|
    // The negative range reaches one further than the positive: -0x8000000000000000 is still an
    // integer, the same digits without the minus become the double 9223372036854775808. On
    // overflow from_chars reports an error, which leads to the double as well.
    if (r.ec == std::errc() && (v < kMag || (neg && v == kMag))) {
      out->is_int = true;
      // The magnitude 2^63 has no positive int64_t, so it cannot be cast and then negated; the
      // minimum is taken directly.
      out->i = v == kMag ? std::numeric_limits<std::int64_t>::min()
                         : (neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
      out->d = static_cast<double>(out->i);
    } else {
      double d;
      // The hex format reads the digits as a floating-point number, so no 64-bit step in between
      // cuts them off.
      const auto rd = std::from_chars(t.data() + first, t.data() + k, d, std::chars_format::hex);
      if (rd.ec == std::errc::result_out_of_range) { *why = "number out of range"; return false; }
      if (rd.ec != std::errc() || rd.ptr != t.data() + k) { *why = "bad hexadecimal number"; return false; }
      out->d = neg ? -d : d;
    }
    *p = k;
    return true;
  }
  std::size_t int_digits = 0;
  while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++int_digits;
  // Catches a lone minus and forms such as -.5; a digit is required before the point.
  if (int_digits == 0) { *why = "bad number"; return false; }
  bool is_float = false;
  if (k < t.size() && t[k] == '.') {
    is_float = true;
    ++k;
    std::size_t frac = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++frac;
    // A point needs digits after it: 1. is refused, 1.0 is taken.
    if (frac == 0) { *why = "bad number"; return false; }
  }
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    is_float = true;
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t exp = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++exp;
    if (exp == 0) { *why = "bad number"; return false; }
  }
  const char* b = t.data() + start;
  const char* e = t.data() + k;
  // An integer that does not fit int64_t falls through to the double below: 9223372036854775808
  // ends with is_int false and d = 9223372036854775808. A number such as 1.0 or 1e3 never counts
  // as an integer, which IntIn relies on.
  if (!is_float) {
    std::int64_t v;
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc() && r.ptr == e) {
      out->is_int = true;
      out->i = v;
      out->d = static_cast<double>(v);
      *p = k;
      return true;
    }
  }
  double d;
  const auto r = std::from_chars(b, e, d);
  // Out of range is let through here only to get a message of its own on the next test.
  if (r.ptr != e || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)) {
    *why = "bad number";
    return false;
  }
  if (r.ec == std::errc::result_out_of_range) { *why = "number out of range"; return false; }
  out->d = d;
  *p = k;
  return true;
}

// Recursive descent: the first character picks the kind, and arrays and objects call back in with
// depth + 1. The word null is the one bare word taken; others, true and false among them, are a
// bad value. On failure *out may be half filled and *p stands somewhere inside the value.
bool ParseValue(std::string_view t, std::size_t* p, JsonValue* out, std::string* why, int depth) {
  // The outermost value has depth 0, so a number inside 32 nested arrays is read, and inside 33 it
  // is refused.
  if (depth > kMaxDepth) { *why = "nested too deeply"; return false; }
  SkipBlanks(t, p);
  if (*p >= t.size()) { *why = "missing value"; return false; }
  *out = JsonValue{};
  const char c = t[*p];
  if (c == '"') {
    out->kind = JsonValue::Kind::String;
    return ParseString(t, p, &out->s, why);
  }
  if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(t, p, out, why);
  if (t.substr(*p, 4) == "null") {
    const std::size_t e = *p + 4;
    // Keeps a longer word such as nullable or null_1 from being read as null with text left over.
    // The cast matters because isalnum is undefined for a negative char.
    if (e < t.size() && (std::isalnum(static_cast<unsigned char>(t[e])) || t[e] == '_')) {
      *why = "bad value";
      return false;
    }
    *p = e;
    out->kind = JsonValue::Kind::Null;
    return true;
  }
  if (c == '[') {
    out->kind = JsonValue::Kind::Array;
    ++*p;
    SkipBlanks(t, p);
    // The empty array is dealt with before the loop, since the loop demands a value first. For the
    // same reason [1,] fails: after the comma a value must follow.
    if (*p < t.size() && t[*p] == ']') { ++*p; return true; }
    while (true) {
      JsonValue item;
      if (!ParseValue(t, p, &item, why, depth + 1)) return false;
      out->items.push_back(std::move(item));
      SkipBlanks(t, p);
      if (*p >= t.size()) { *why = "unterminated array"; return false; }
      if (t[*p] == ',') { ++*p; continue; }
      if (t[*p] == ']') { ++*p; return true; }
      *why = "expected , or ] in array";
      return false;
    }
  }
  if (c == '{') {
    out->kind = JsonValue::Kind::Object;
    ++*p;
    SkipBlanks(t, p);
    // As with arrays, {} is taken here, and a comma before the closing brace fails for want of a
    // key.
    if (*p < t.size() && t[*p] == '}') { ++*p; return true; }
    while (true) {
      SkipBlanks(t, p);
      if (*p >= t.size() || t[*p] != '"') { *why = "expected a key in object"; return false; }
      std::u16string key;
      if (!ParseString(t, p, &key, why)) return false;
      SkipBlanks(t, p);
      if (*p >= t.size() || t[*p] != ':') { *why = "expected : in object"; return false; }
      ++*p;
      JsonValue v;
      if (!ParseValue(t, p, &v, why, depth + 1)) return false;
      // A repeated key is kept as a further member, not merged; what it means is up to whoever
      // walks the members.
      out->members.push_back(JsonMember{Utf16ToUtf8(key), std::move(v)});
      SkipBlanks(t, p);
      if (*p >= t.size()) { *why = "unterminated object"; return false; }
      if (t[*p] == ',') { ++*p; continue; }
      if (t[*p] == '}') { ++*p; return true; }
      *why = "expected , or } in object";
      return false;
    }
  }
  *why = "bad value";
  return false;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return platform::EqualAsciiNoCase(a, b); }

// Takes only numbers written as integers: 1 and 0x1 pass, 1.0 does not. *out is untouched on
// false.
bool IntIn(const JsonValue& v, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  if (v.kind != JsonValue::Kind::Number || !v.is_int || v.i < lo || v.i > hi) return false;
  *out = v.i;
  return true;
}

}  // namespace

// Blanks before the value are skipped, but text after it is neither skipped nor checked, so a
// caller that wants one value alone must look at what follows *pos.
bool ParseJson(std::string_view text, std::size_t* pos, JsonValue* out, std::string* why) {
  return ParseValue(text, pos, out, why, 0);
}

// On false *out holds the characters before the malformed one. A surrogate encoded as three bytes
// comes back as its single unit, which undoes Utf16ToUtf8.
bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
  out->clear();
  std::size_t p = 0;
  while (p < in.size()) {
    char32_t cp;
    if (!DecodeUtf8(in, &p, &cp)) return false;
    AppendUtf16(*out, cp);
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t k = 0; k < in.size(); ++k) {
    char32_t c = in[k];
    // Only a high surrogate directly followed by a low one is joined: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. Any other surrogate keeps its own value.
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < in.size() && in[k + 1] >= 0xDC00 && in[k + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[k + 1] - 0xDC00);
      ++k;
    }
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

// The escaping rules of printed strings; `all` adds \" and \\ (a string
// between quotes, or a name shown in a result line).
void AppendEscaped(std::string& out, std::u16string_view s, bool all) {
  static const char* kHex = "0123456789abcdef";
  auto escape_unit = [&](char16_t u) {
    out += "\\u";
    out.push_back(kHex[(u >> 12) & 0xF]);
    out.push_back(kHex[(u >> 8) & 0xF]);
    out.push_back(kHex[(u >> 4) & 0xF]);
    out.push_back(kHex[u & 0xF]);
  };
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char16_t u = s[k];
    switch (u) {
      // Inside the switch, continue goes on with the next unit of the string; only break reaches
      // the checks below.
      case u'"': out += all ? "\\\"" : "\""; continue;
      case u'\\': out += all ? "\\\\" : "\\"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (u < 0x20) { escape_unit(u); continue; }
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A proper pair is printed as one UTF-8 character and its second unit skipped; a high
      // surrogate by itself is escaped, since its bytes would not be valid UTF-8.
      if (k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[k + 1] - 0xDC00));
        ++k;
      } else {
        escape_unit(u);
      }
      continue;
    }
    // A low surrogate seen here is unpaired, because the second half of a pair was skipped above.
    if (u >= 0xDC00 && u <= 0xDFFF) { escape_unit(u); continue; }
    AppendUtf8(out, u);
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::u16string_view s) {
  out.push_back('"');
  AppendEscaped(out, s, true);
  out.push_back('"');
}

std::string EscapedText(std::u16string_view s) {
  std::string out;
  AppendEscaped(out, s, true);
  return out;
}

// Goes through UTF-16 so that surrogates encoded in the input meet the escaping rules too. Each
// byte that starts no valid sequence becomes one U+FFFD: a cut-off E2 82 gives two. Quotes and
// backslashes stay as they are.
std::string SafeText(std::string_view text) {
  std::u16string units;
  std::string out;
  std::size_t p = 0;
  while (p < text.size()) {
    char32_t cp;
    if (DecodeUtf8(text, &p, &cp)) {
      AppendUtf16(units, cp);
    } else {
      units.push_back(u'\uFFFD');
      ++p;
    }
  }
  AppendEscaped(out, units, false);
  return out;
}

bool IsUtf8(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size()) {
    char32_t cp;
    // DecodeUtf8 lets encoded surrogates pass, so they are excluded here.
    if (!DecodeUtf8(text, &p, &cp) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  }
  return true;
}

std::string JsonString(std::u16string_view s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

// Without a precision to_chars writes the fewest digits that read back as the same double, with a
// point in every locale. The buffer is longer than any such result, hence no check of r.ec.
std::string FormatDouble(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Not the same as FormatDouble of the widened value: 0.1f prints as 0.1 here, as a double it would
// be 0.10000000149011612.
std::string FormatFloat(float f) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string FontJson(const platform::FontAttrs& a) {
  // Flags are printed as -1 and 0, the form SetFontAttribute takes back.
  auto b = [](bool v) { return v ? "-1" : "0"; };
  std::string out = "{\"Name\":";
  AppendJsonString(out, a.Name);
  // Turns the stored size back into points, the reverse of the scaling in SetFontAttribute. The
  // cast keeps fractions of a point.
  out += ",\"Size\":" + FormatDouble(static_cast<double>(a.Size) / platform::kSizeScale);
  out += std::string(",\"Bold\":") + b(a.Bold);
  out += std::string(",\"Italic\":") + b(a.Italic);
  out += std::string(",\"Underline\":") + b(a.Underline);
  out += std::string(",\"Strikethrough\":") + b(a.Strikethrough);
  out += ",\"Weight\":" + std::to_string(a.Weight);
  out += ",\"Charset\":" + std::to_string(a.Charset) + "}";
  return out;
}

std::string VariantJson(const Variant& v) {
  using T = Variant::Type;
  switch (v.type) {
    case T::kEmpty:
    case T::kMissing:
    case T::kNull: return "null";
    case T::kI2:
    case T::kI4:
    case T::kBool: return std::to_string(v.i);
    // Narrowed to float first, to get the short digits of FormatFloat.
    case T::kR4: return FormatFloat(static_cast<float>(v.d));
    case T::kR8: return FormatDouble(v.d);
    case T::kString: return JsonString(v.s);
    case T::kStringArray: {
      std::string out = "[";
      for (std::size_t k = 0; k < v.arr.Items.size(); ++k) {
        if (k) out.push_back(',');
        AppendJsonString(out, v.arr.Items[k]);
      }
      return out + "]";
    }
    // A font variant may hold no font, which prints as null.
    case T::kFont: return v.font ? FontJson(v.font->Attrs()) : "null";
  }
  return "null";
}

// Expects a number. 5 becomes the integer 5, while 3000000000 in decimal becomes a double.
// 0x80000005 is 2147483653, beyond INT32_MAX, and is reread as the 32-bit pattern -2147483643. A
// negative hexadecimal number below INT32_MIN becomes a double.
Variant NumberVariant(const JsonValue& v) {
  if (v.is_int) {
    if (v.i >= INT32_MIN && v.i <= INT32_MAX) return Variant::I4(static_cast<std::int32_t>(v.i));
    // A hexadecimal literal of up to 32 bits is a bit pattern, as hosts read
    // &H literals: 0xFFFFFFFF is -1, 0x80000005 a system colour.
    if (v.hex && v.i > 0 && v.i <= 0xFFFFFFFFll)
      return Variant::I4(static_cast<std::int32_t>(static_cast<std::uint32_t>(v.i)));
  }
  return Variant::R8(v.d);
}

bool SetFontAttribute(platform::Font& font, std::string_view attr, const JsonValue& value, std::string* why) {
  std::int64_t n = 0;
  if (EqualNoCase(attr, "Name")) {
    if (value.kind != JsonValue::Kind::String) { *why = "font Name must be a string"; return false; }
    font.SetName(value.s);
    return true;
  }
  if (EqualNoCase(attr, "Size")) {
    // The bound is tested before the scaling, because llround has no defined result for a value
    // outside its range.
    if (value.kind != JsonValue::Kind::Number || !std::isfinite(value.d) || std::fabs(value.d) > 1e9) {
      *why = "font Size must be a number of points";
      return false;
    }
    // Stored as a whole number of 1/kSizeScale points, rounded to the nearest.
    font.SetSize(static_cast<std::int64_t>(std::llround(value.d * platform::kSizeScale)));
    return true;
  }
  using Setter = void (platform::Font::*)(bool);
  static const std::pair<const char*, Setter> kFlags[] = {
      {"Bold", &platform::Font::SetBold},
      {"Italic", &platform::Font::SetItalic},
      {"Underline", &platform::Font::SetUnderline},
      {"Strikethrough", &platform::Font::SetStrikethrough},
  };
  // The four flags share one path through a table of setters. Any nonzero 16-bit integer switches
  // a flag on.
  for (const auto& [name, setter] : kFlags) {
    if (!EqualNoCase(attr, name)) continue;
    if (!IntIn(value, INT16_MIN, INT16_MAX, &n)) { *why = std::string("font ") + name + " must be -1 or 0"; return false; }
    (font.*setter)(n != 0);
    return true;
  }
  if (EqualNoCase(attr, "Weight") || EqualNoCase(attr, "Charset")) {
    // The range test is what makes the cast to 16 bits below lossless. The name comes from the
    // input, so it passes through SafeText before it is shown.
    if (!IntIn(value, INT16_MIN, INT16_MAX, &n)) { *why = "font " + SafeText(attr) + " must be a 16-bit integer"; return false; }
    if (EqualNoCase(attr, "Weight")) font.SetWeight(static_cast<std::int16_t>(n));
    else font.SetCharset(static_cast<std::int16_t>(n));
    return true;
  }
  *why = "unknown font attribute " + SafeText(attr);
  return false;
}

bool ApplyFontObject(const JsonValue& obj, platform::Font& font, std::string* why) {
  if (obj.kind != JsonValue::Kind::Object) { *why = "expected a font object"; return false; }
  // Stops at the first bad member, with the ones before it already applied to the font. Of a
  // repeated key the last one counts, and an empty object changes nothing.
  for (const auto& [key, value] : obj.members)
    if (!SetFontAttribute(font, key, value, why)) return false;
  return true;
}

}  // namespace gm::app
