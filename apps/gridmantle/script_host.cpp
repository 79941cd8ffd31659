// The property bag of the recording host and its file format: a JSON object
// of key -> number, string or font object.
#include "apps/gridmantle/script_host.h"

#include "apps/gridmantle/json.h"
#include "platform/ascii.h"

namespace gm::app {

namespace {

// Reading and writing both compare keys through this one function, so they agree on which keys are
// the same. Only ASCII letters fold.
bool SameKey(std::u16string_view a, std::u16string_view b) { return platform::EqualAsciiNoCase(a, b); }

}  // namespace

Variant JsonPropertyBag::ReadProperty(std::u16string_view key, const Variant& def) {
  for (const auto& [k, v] : entries_)
    if (SameKey(k, key)) return v;
  return def;
}

void JsonPropertyBag::WriteProperty(std::u16string_view key, const Variant& value, const Variant&) {
  // The parameter is const and the caller keeps it, so the bag works on its own copy, whose font
  // pointer can be swapped below.
  Variant stored = value;
  // The bag keeps the attributes as they are now, not the live object.
  if (stored.type == Variant::Type::kFont && stored.font) stored.font = std::make_shared<platform::Font>(*stored.font);
  // An existing entry is overwritten in place and keeps its position and first spelling: writing
  // "Font" and then "FONT" leaves one entry named "Font" with the second value. ReadProperty can
  // return its first match because of this.
  for (auto& [k, v] : entries_) {
    if (SameKey(k, key)) {
      v = std::move(stored);
      return;
    }
  }
  entries_.emplace_back(std::u16string(key), std::move(stored));
}

std::string JsonPropertyBag::Serialise() const {
  std::string out = "{";
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    out += n ? ",\n  " : "\n  ";
    AppendJsonString(out, entries_[n].first);
    out += ": ";
    out += VariantJson(entries_[n].second);
  }
  out += entries_.empty() ? "}\n" : "\n}\n";
  return out;
}

bool JsonPropertyBag::Load(std::string_view text, std::string* why) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t pos = 0;
  JsonValue root;
  if (!ParseJson(text, &pos, &root, why)) return false;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
  // ParseJson has moved pos past the value it read, so only trailing whitespace may remain.
  if (pos != text.size()) {
    *why = "text after the object";
    return false;
  }
  if (root.kind != JsonValue::Kind::Object) {
    *why = "a property bag is a JSON object";
    return false;
  }
  // Clearing waits until the text has parsed as an object, so malformed text leaves the old
  // entries alone. A bad value found in the loop returns false with the earlier keys already
  // replaced.
  entries_.clear();
  for (const auto& [key, value] : root.members) {
    std::u16string k;
    Utf8ToUtf16(key, &k);
    Variant v;
    switch (value.kind) {
      case JsonValue::Kind::Number: v = NumberVariant(value); break;
      case JsonValue::Kind::String: v = Variant::Str(value.s); break;
      case JsonValue::Kind::Null: v.type = Variant::Type::kNull; break;
      case JsonValue::Kind::Object: {
        auto font = platform::Font::CreateDefault();
        if (!ApplyFontObject(value, *font, why)) return false;
        v = Variant::FontRef(std::move(font));
        break;
      }
      case JsonValue::Kind::Array:
        *why = "key \"" + SafeText(key) + "\": a value is a number, a string or a font object";
        return false;
    }
    // Going through WriteProperty merges members whose keys differ only in case; the last one
    // wins.
    WriteProperty(k, v, Variant{});
  }
  return true;
}

}  // namespace gm::app
