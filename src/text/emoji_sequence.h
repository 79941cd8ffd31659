// Emoji sequences in text: which code points form one emoji (a flag, a
// keycap, a person with a skin tone, a family joined by ZWJ, a tag flag, a
// character with VS16) and whether it is shown as a colour emoji or as text.
// The text engine shapes each such sequence as one run in the colour face,
// so that the face's ligature gives the one glyph it has for it.
#pragma once
#include <cstddef>

namespace gm::platform {

struct EmojiSequence {
  std::size_t length = 0;  // code points; 0: no emoji sequence starts here
  bool emoji = false;      // emoji presentation (colour face) rather than text
};

// The emoji sequence that starts at cps[i] (i < n), after the rules of
// Unicode's emoji sequences: RI pairs, keycaps (base, optional VS16,
// U+20E3), a base with a modifier, a variation selector or tag characters,
// and such elements joined by ZWJ. A lone character with the Emoji property
// is a sequence of one whose presentation is its default (Emoji_Presentation),
// unless a variation selector says otherwise. Characters without any emoji
// property give length 0; so do keycap bases (digits, '#', '*') and text
// characters that no VS16 or U+20E3 follows.
EmojiSequence EmojiSequenceAt(const char32_t* cps, std::size_t n, std::size_t i);

// Whether c can take part in an emoji sequence at all; a quick filter for
// text that holds none (Latin, most scripts).
bool MayStartEmoji(char32_t c);

// Code points that only ever extend or join an emoji sequence: modifiers,
// regional indicators, VS16, ZWJ, U+20E3 and tags. Text holding them needs
// the sequence scanner (and shaping) to come out right.
bool IsEmojiComponent(char32_t c);

// Default emoji presentation (Emoji_Presentation): drawn in colour even alone.
bool HasEmojiPresentation(char32_t c);

}  // namespace gm::platform
