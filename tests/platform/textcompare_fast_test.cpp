// The matcher's fast paths (the fold table walked over raw units, the ASCII
// filter read in overlapping pieces, the early exits of Equal, the folded
// head of StartsWith) against the plain way: fold both whole texts with ICU
// and compare or search them.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/textcompare.h"

namespace gm::platform {
namespace {

std::u16string FoldAll(const std::u16string& s, bool turkic) {
  std::u16string out(s.size() * 3 + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                  reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                                  turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT, &err);
  EXPECT_TRUE(U_SUCCESS(err));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Units and pieces that fold in every way there is: to themselves, to one
// other unit, to several (ß, ﬁ, ŉ, ΐ, İ), Turkic I's, several raw units to
// one (K, Kelvin sign, ſ), pairs and lone surrogates.
const std::u16string kPieces[] = {
    u"a", u"z", u"Z", u"s", u"S", u"k", u"K", u"i", u"I", u"n", u"f", u"F", u"e", u" ", u"0", u"@", u"\x7F",
    u"\u00df", u"\u1e9e", u"\ufb01", u"\ufb00", u"\ufb03", u"\u0149", u"\u01f0", u"\u0390", u"\u03b0",
    u"\u0587", u"\u0130", u"\u0131", u"\u0307", u"\u212a", u"\u017f", u"\u212b", u"\u00c5", u"\u00e5",
    u"\u00b5", u"\u03bc", u"\u03a3", u"\u03c3", u"\u03c2", u"\u0416", u"\u0436", u"\u00e9", u"\u00c9",
    u"\u4e2d", u"\u0628", u"\U00010400", u"\U00010428", u"\U0001F600", std::u16string(1, u'\xD800'),
    std::u16string(1, u'\xDC00'), std::u16string(1, u'\0'), u"\uFFFF", u"\uD7FF", u"\uE000", u"\u0080"};

class TextCompareFastPathTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTextCompareLocale(""); }

  std::uint32_t Next() { return (seed_ = seed_ * 1664525u + 1013904223u) >> 8; }

  // Mostly name-like: ASCII letters with a rare special piece; else any mix.
  std::u16string RandomText(std::size_t len) {
    std::u16string s;
    const bool namelike = Next() % 3 != 0;
    while (s.size() < len) {
      if (namelike && Next() % 10 != 0) {
        s += static_cast<char16_t>((Next() % 2 ? u'a' : u'A') + Next() % 26);
      } else {
        s += kPieces[Next() % std::size(kPieces)];
      }
    }
    return s;
  }

  // Upper or lower case for some ASCII letters.
  std::u16string Recase(std::u16string s) {
    for (char16_t& c : s) {
      if (Next() % 2 == 0) continue;
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return s;
  }

  std::uint32_t seed_ = 2024;
};

TEST_F(TextCompareFastPathTest, MatchesFoldingBothTextsWhole) {
  for (const char* locale : {"en_US", "tr_TR"}) {
    SetTextCompareLocale(locale);
    const bool turkic = std::string(locale) == "tr_TR";
    std::vector<std::u16string> texts;
    for (int k = 0; k < 2500; ++k) {
      const std::uint32_t kind = Next() % 20;
      const std::size_t len = kind == 0 ? 17 + Next() % 30 : kind == 1 ? 250 + Next() % 20 : Next() % 17;
      texts.push_back(RandomText(len));
    }
    std::vector<std::u16string> folded;
    for (const auto& t : texts) folded.push_back(FoldAll(t, turkic));

    std::vector<std::u16string> needles;
    for (int k = 0; k < 250; ++k) {
      const std::u16string& t = texts[Next() % texts.size()];
      const std::uint32_t kind = Next() % 4;
      if (kind == 0) {
        needles.push_back(Recase(t));  // the whole text: Equal holds
      } else if (kind == 1 && !t.empty()) {
        const std::size_t b = Next() % t.size();
        needles.push_back(Recase(t.substr(b, 1 + Next() % 6)));
      } else {
        needles.push_back(RandomText(Next() % 5));
      }
    }
    needles.push_back(u"Zyqx");
    needles.push_back(u"SS");
    needles.push_back(u"\u00df");
    needles.push_back(u"fi");
    needles.push_back(u"i\u0307");
    needles.push_back(u"\u0131");
    needles.push_back(u"K");
    needles.push_back(u"\u03c3");
    needles.push_back(std::u16string(1, u'\xD800'));
    needles.push_back(u"\U00010428");
    needles.push_back(std::u16string(1, u'\0'));

    // The texts whose units all fit a byte, so given (empty for the others).
    std::vector<std::string> bytes;
    for (const auto& t : texts) {
      std::string b;
      for (char16_t c : t) {
        if (c > 0xFF) {
          b.clear();
          break;
        }
        b.push_back(static_cast<char>(c));
      }
      bytes.push_back(b);
    }
    int equal = 0, contained = 0, starting = 0, byte_texts = 0;
    for (const auto& needle : needles) {
      const std::u16string fn = FoldAll(needle, turkic);
      const NoCaseMatcher m(needle);
      for (std::size_t k = 0; k < texts.size(); ++k) {
        const bool want_equal = folded[k] == fn;
        const bool want_contains = folded[k].find(fn) != std::u16string::npos;
        const bool want_starts = folded[k].compare(0, fn.size(), fn) == 0;
        equal += want_equal;
        contained += want_contains;
        starting += want_starts;
        ASSERT_EQ(m.Equal(texts[k]), want_equal) << locale << " text " << k << " needle size " << needle.size();
        ASSERT_EQ(m.Contains(texts[k]), want_contains)
            << locale << " text " << k << " needle size " << needle.size();
        ASSERT_EQ(m.StartsWith(texts[k]), want_starts)
            << locale << " text " << k << " needle size " << needle.size();
        if (!bytes[k].empty() || texts[k].empty()) {  // every unit below U+0100: the same given a byte each
          const auto* p = reinterpret_cast<const unsigned char*>(bytes[k].data());
          ASSERT_EQ(m.EqualBytes(p, bytes[k].size()), want_equal) << locale << " bytes " << k;
          ASSERT_EQ(m.ContainsBytes(p, bytes[k].size()), want_contains) << locale << " bytes " << k;
          ++byte_texts;
        }
      }
    }
    // The corpus does reach both answers.
    EXPECT_GT(equal, 50) << locale;
    EXPECT_GT(contained, 5000) << locale;
    EXPECT_GT(starting, 500) << locale;
    EXPECT_GT(byte_texts, 100000) << locale;
  }
}

}  // namespace
}  // namespace gm::platform
