// Emoji sequence scanner: one element (flag, keycap, base with its
// modifier, variation selector or tags), then elements joined by ZWJ.
// Properties come from ICU, so they follow the Unicode version ICU carries.
#include "text/emoji_sequence.h"

#include <unicode/uchar.h>

namespace gm::platform {
namespace {

constexpr char32_t kZwj = 0x200D, kVs15 = 0xFE0E, kVs16 = 0xFE0F, kKeycap = 0x20E3, kCancelTag = 0xE007F;

bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool IsModifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007E; }
bool IsKeycapBase(char32_t c) { return c == '#' || c == '*' || (c >= '0' && c <= '9'); }

bool Has(char32_t c, UProperty p) { return u_hasBinaryProperty(static_cast<UChar32>(c), p) != 0; }

// Emoji characters, and the pictographic ranges Unicode keeps for future
// ones (a newer font may already draw them).
bool IsPictographic(char32_t c) { return Has(c, UCHAR_EMOJI) || Has(c, UCHAR_EXTENDED_PICTOGRAPHIC); }

// One element of a ZWJ sequence starting at cps[i]; length 0 when none does.
EmojiSequence ElementAt(const char32_t* cps, std::size_t n, std::size_t i) {
  const char32_t c = cps[i];
  auto next = [&](std::size_t j) { return j < n ? cps[j] : char32_t{0}; };
  if (IsRegionalIndicator(c)) return {IsRegionalIndicator(next(i + 1)) ? 2u : 1u, true};
  if (IsKeycapBase(c)) {
    std::size_t j = i + 1;
    if (next(j) == kVs16) ++j;
    if (next(j) == kKeycap) return {j + 1 - i, true};
    if (j > i + 1) return {2, true};  // a digit asked for as emoji, without its keycap
    return {};
  }
  if (!IsPictographic(c)) return {};
  std::size_t j = i + 1;
  bool emoji = HasEmojiPresentation(c);
  if (next(j) == kVs16) {
    emoji = true;
    ++j;
  } else if (next(j) == kVs15) {
    emoji = false;
    ++j;
  } else if (IsModifier(next(j)) && Has(c, UCHAR_EMOJI_MODIFIER_BASE)) {
    emoji = true;
    ++j;
  }
  if (IsTag(next(j))) {  // a tag sequence: the flag of a subdivision
    std::size_t k = j;
    while (IsTag(next(k))) ++k;
    if (next(k) == kCancelTag) {
      j = k + 1;
      emoji = true;
    }
  }
  return {j - i, emoji};
}

}  // namespace

bool HasEmojiPresentation(char32_t c) { return Has(c, UCHAR_EMOJI_PRESENTATION); }

bool MayStartEmoji(char32_t c) {
  // Below U+2000 only keycap bases, (C) and (R) are emoji; from U+3300 to
  // the pictographs of plane 1 none are: most text never asks ICU.
  if (c < 0x2000) return IsKeycapBase(c) || c == 0xA9 || c == 0xAE;
  if ((c >= 0x3300 && c < 0x1F000) || c >= 0x20000) return false;
  return IsRegionalIndicator(c) || IsPictographic(c);
}

bool IsEmojiComponent(char32_t c) {
  return IsModifier(c) || IsRegionalIndicator(c) || c == kVs16 || c == kZwj || c == kKeycap || IsTag(c) ||
         c == kCancelTag;
}

EmojiSequence EmojiSequenceAt(const char32_t* cps, std::size_t n, std::size_t i) {
  EmojiSequence s = ElementAt(cps, n, i);
  if (s.length == 0) return s;
  bool joined = false;
  while (i + s.length < n && cps[i + s.length] == kZwj) {
    const std::size_t after = i + s.length + 1;
    const EmojiSequence e = after < n ? ElementAt(cps, n, after) : EmojiSequence{};
    if (e.length == 0) {
      ++s.length;  // a ZWJ left at the end still belongs to the sequence
      break;
    }
    s.length += 1 + e.length;
    joined = true;
  }
  // A ZWJ sequence is one emoji whatever its parts' defaults.
  if (joined) s.emoji = true;
  return s;
}

}  // namespace gm::platform
