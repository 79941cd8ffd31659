// The emoji sequence scanner, case by case and over every sequence of
// Unicode's emoji-test.txt (Debian's unicode-data; skipped without it).
#include "text/emoji_sequence.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gm::platform {
namespace {

// One row of the table: scanning text from index at must give a sequence of length code points. A
// length of 0 means that no sequence starts there, and emoji then carries no expectation.
struct Case {
  const char* what;
  std::vector<char32_t> text;
  std::size_t at, length;
  bool emoji;
};

TEST(EmojiSequence, KindsOfSequences) {
  // Rows that share a text differ only in at: the two flags are read from 0 and again from 2, and
  // each time the answer is one pair of regional indicators, not all four.
  const Case cases[] = {
      {"default emoji", {0x1F600, 'a'}, 0, 1, true},
      {"text default stays text", {0x263A, 'a'}, 0, 1, false},
      {"VS16 asks for emoji", {0x263A, 0xFE0F}, 0, 2, true},
      {"VS15 asks for text", {0x1F600, 0xFE0E}, 0, 2, false},
      {"skin tone", {0x1F44D, 0x1F3FD, 'x'}, 0, 2, true},
      {"modifier after a non-base stands alone", {0x1F600, 0x1F3FD}, 0, 1, true},
      {"lone modifier is an emoji", {0x1F3FD}, 0, 1, true},
      {"flag", {0x1F1FA, 0x1F1F8, 0x1F1EB, 0x1F1F7}, 0, 2, true},
      {"second flag", {0x1F1FA, 0x1F1F8, 0x1F1EB, 0x1F1F7}, 2, 2, true},
      {"lone regional indicator", {0x1F1FA, 'a'}, 0, 1, true},
      {"keycap", {'1', 0xFE0F, 0x20E3, '2'}, 0, 3, true},
      {"keycap without VS16", {'#', 0x20E3}, 0, 2, true},
      {"plain digit", {'1', '2'}, 0, 0, false},
      {"digit with VS16", {'7', 0xFE0F}, 0, 2, true},
      {"letter", {'a', 0x20E3}, 0, 0, false},
      {"copyright sign alone is text", {0xA9}, 0, 1, false},
      {"family", {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D, 0x1F466}, 0, 7, true},
      {"ZWJ of text-default parts", {0x2764, 0x200D, 0x1F525}, 0, 3, true},
      {"modifiers inside ZWJ", {0x1F9D1, 0x1F3FB, 0x200D, 0x1F91D, 0x200D, 0x1F9D1, 0x1F3FF}, 0, 7, true},
      {"VS16 inside ZWJ", {0x1F3F3, 0xFE0F, 0x200D, 0x1F308}, 0, 4, true},
      {"trailing ZWJ kept", {0x1F600, 0x200D, 'a'}, 0, 2, true},
      {"tag flag", {0x1F3F4, 0xE0067, 0xE0062, 0xE0073, 0xE0063, 0xE0074, 0xE007F}, 0, 7, true},
      {"tags without the cancel tag", {0x1F3F4, 0xE0067, 0xE0062}, 0, 1, true},
      {"Latin", {'a'}, 0, 0, false},
      {"Hebrew", {0x05D0}, 0, 0, false},
  };
  for (const Case& c : cases) {
    // The size passed is that of the whole text, not what is left after at: the second flag is
    // scanned with size 4 and at 2.
    const EmojiSequence s = EmojiSequenceAt(c.text.data(), c.text.size(), c.at);
    EXPECT_EQ(s.length, c.length) << c.what;
    if (s.length) {
      EXPECT_EQ(s.emoji, c.emoji) << c.what;
      // Whatever starts a sequence passes the quick filter.
      EXPECT_TRUE(MayStartEmoji(c.text[c.at])) << c.what;
    }
  }
  // The table only shows that the filter lets sequence starts through, which a filter passing
  // everything would also do. These two must be turned away.
  EXPECT_FALSE(MayStartEmoji('a'));
  EXPECT_FALSE(MayStartEmoji(0x0628));
  EXPECT_TRUE(IsEmojiComponent(0x1F3FB));
  EXPECT_TRUE(IsEmojiComponent(0x200D));
  EXPECT_FALSE(IsEmojiComponent(0x1F600));
}

// The quick filter never turns away a character that has an emoji property.
TEST(EmojiSequence, TheQuickFilterPassesEveryEmojiCharacter) {
  // The check runs one way only: the filter may pass a character without any of these properties,
  // and the scanner then decides. Digits show why, since they have the Emoji property and must
  // pass, yet a plain '1' gives length 0.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_EMOJI) || u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC) ||
        u_hasBinaryProperty(u, UCHAR_REGIONAL_INDICATOR)) {
      ASSERT_TRUE(MayStartEmoji(c)) << std::hex << static_cast<unsigned>(c);
    }
  }
}

// Every line of emoji-test.txt in the given status, as code points.
std::vector<std::vector<char32_t>> EmojiTestSequences(const std::string& status, bool* found) {
  std::vector<std::vector<char32_t>> out;
  std::ifstream in("/usr/share/unicode/emoji/emoji-test.txt");
  *found = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t semi = line.find(';');
    // The search starts at the semicolon, and the status given by the caller includes "; ", so it
    // matches the status field and not a bare word elsewhere in the line.
    if (semi == std::string::npos || line.find(status, semi) == std::string::npos) continue;
    // Only the code point column is parsed, and extraction skips its padding: "1F44D 1F3FD   "
    // gives two values.
    std::istringstream hex(line.substr(0, semi));
    std::vector<char32_t> cps;
    std::string word;
    while (hex >> word) cps.push_back(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
    out.push_back(std::move(cps));
  }
  return out;
}

// A fully-qualified sequence is one emoji end to end; a sequence of them
// splits into them again.
TEST(EmojiSequence, EveryFullyQualifiedSequenceOfEmojiTestIsOneEmoji) {
  bool found = false;
  const auto all = EmojiTestSequences("; fully-qualified", &found);
  if (!found) GTEST_SKIP() << "/usr/share/unicode/emoji/emoji-test.txt is missing (Debian package unicode-data)";
  // With an empty or badly parsed list both loops below would pass without checking anything.
  ASSERT_GT(all.size(), 3000u);
  std::vector<char32_t> line;
  std::vector<std::size_t> starts;
  for (const auto& cps : all) {
    const EmojiSequence s = EmojiSequenceAt(cps.data(), cps.size(), 0);
    std::string hex;
    for (char32_t c : cps) hex += std::to_string(static_cast<unsigned>(c)) + " ";
    EXPECT_EQ(s.length, cps.size()) << hex;
    EXPECT_TRUE(s.emoji) << hex;
    // Taken before the append, so it is the index of this sequence's first code point in line:
    // lengths 1, 2 and 4 give starts 0, 1 and 3.
    starts.push_back(line.size());
    line.insert(line.end(), cps.begin(), cps.end());
  }
  std::size_t i = 0, k = 0;
  while (i < line.size() && k < starts.size()) {
    ASSERT_EQ(i, starts[k]) << "sequence " << k;
    const EmojiSequence s = EmojiSequenceAt(line.data(), line.size(), i);
    // A length of 0 would leave i where it is, so the walk stops here.
    ASSERT_GT(s.length, 0u) << "sequence " << k;
    i += s.length;
    ++k;
  }
  // If the last but one sequence swallowed the last, i would reach the end with k one short, and
  // only this comparison would notice.
  EXPECT_EQ(k, starts.size());
}

}  // namespace
}  // namespace gm::platform
