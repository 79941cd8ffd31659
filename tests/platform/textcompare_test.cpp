// Case-insensitive equality and search (full case folding).
#include "platform/textcompare.h"

#include <gtest/gtest.h>

#include <string>

namespace gm::platform {
namespace {

// Runs case-insensitive equality and search through both ways of calling them: the free functions,
// which take two strings, and NoCaseMatcher, which is built from the pattern and then asked about
// texts. The table tests send each case through both, so the two must agree. The locale is state
// shared between calls, set by SetTextCompareLocale. The fixture therefore sets en_US before each
// test and the empty name after it, which also undoes the switches made in the Turkish test.
class TextCompareTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextCompareLocale("en_US"); }
  void TearDown() override { SetTextCompareLocale(""); }
};

TEST_F(TextCompareTest, Equality) {
  struct Case { std::u16string a, b; bool equal; };
  const Case cases[] = {
      {u"abc", u"ABC", true},
      {u"abc", u"abd", false},
      {u"abc", u"abcd", false},
      {u"", u"", true},
      {u"a", u"", false},
      {u"\u00c9COLE", u"\u00e9cole", true},          // ÉCOLE / école
      {u"\u00e9cole", u"ecole", false},              // accents matter
      {u"Stra\u00dfe", u"STRASSE", true},            // ß folds to ss
      {u"STRASSE", u"stra\u00dfe", true},
      {u"Stra\u00dfe", u"STRASE", false},
      {u"\u1e9e", u"ss", true},                      // capital sharp s
      {u"\u03a3\u0391\u03a3", u"\u03c3\u03b1\u03c2", true},  // ΣΑΣ / σας: final sigma too
      {u"\u0416\u0443\u043a", u"\u0436\u0423\u041a", true},  // Cyrillic
      {u"\U00010400", u"\U00010428", true},          // Deseret, outside the BMP
      {u"\uFB00", u"FF", true},                      // ligature ﬀ
      {{u'a', u'\xD800'}, {u'A', u'\xD800'}, true},  // lone surrogates compare as themselves
      {{u'a', u'\xD800'}, {u'A', u'\xDC00'}, false},
  };
  for (const Case& c : cases) {
    // Lengths in UTF-16 units identify the failing case: Straße against STRASSE reads 6/7.
    EXPECT_EQ(TextEqualNoCase(c.a, c.b), c.equal) << c.a.size() << "/" << c.b.size();
    EXPECT_EQ(TextEqualNoCase(c.b, c.a), c.equal) << "symmetric";
    EXPECT_EQ(NoCaseMatcher(c.b).Equal(c.a), c.equal);
  }
}

TEST_F(TextCompareTest, Containment) {
  struct Case { std::u16string haystack, needle; bool found; };
  const Case cases[] = {
      {u"Hello World", u"WORLD", true},
      {u"Hello World", u"worlds", false},
      {u"Hello World", u"hello world", true},
      {u"abc", u"", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"ab", u"abc", false},
      {u"la grosse Stra\u00dfe", u"STRASSE", true},
      {u"STRASSE", u"\u00df", true},
      {u"\u00c9COLE NORMALE", u"\u00e9cole", true},
      {u"xx\U00010400yy", u"\U00010428Y", true},
      {u"aaab", u"aab", true},
      {u"aaba", u"aab", true},
      {u"abab", u"abb", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextContainsNoCase(c.haystack, c.needle), c.found) << c.haystack.size() << "/" << c.needle.size();
    EXPECT_EQ(NoCaseMatcher(c.needle).Contains(c.haystack), c.found);
  }
}

TEST_F(TextCompareTest, LongTextsBeyondTheStackBuffer) {
  std::u16string hay(5000, u'x');
  hay.append(u"NeEdLe");
  // The match is the last six units, so it is found only if the search goes on past the 5000
  // before it.
  EXPECT_TRUE(TextContainsNoCase(hay, u"needle"));
  EXPECT_FALSE(TextContainsNoCase(hay, u"needles"));
  hay[10] = u'\u00df';  // folding now changes the length
  // This matches units 9 to 11 of hay: x, then ß folded to ss, then x. The folded text has 5007
  // units against 5006 in hay.
  EXPECT_TRUE(TextContainsNoCase(hay, u"xSSx"));
  EXPECT_TRUE(TextContainsNoCase(hay, u"needle"));
}

TEST_F(TextCompareTest, OneMatcherOverManyTexts) {
  const NoCaseMatcher m(u"ann");
  int found = 0;
  const std::u16string names[] = {u"Anna", u"JOANNE", u"Hans", u"ANN", u"an n", u"Marianne"};
  // Each hit adds 1: Anna, JOANNE, ANN and Marianne. Hans has a single n, and the space splits "an
  // n".
  for (const auto& n : names) found += m.Contains(n);
  EXPECT_EQ(found, 4);
  EXPECT_TRUE(m.Equal(u"ANN"));
  EXPECT_FALSE(m.Equal(u"Anna"));
}

TEST_F(TextCompareTest, TurkishDotlessAndDottedI) {
  // Default rules: I and i are one letter; İ folds to i + combining dot.
  EXPECT_TRUE(TextEqualNoCase(u"I", u"i"));
  EXPECT_FALSE(TextEqualNoCase(u"I", u"\u0131"));
  SetTextCompareLocale("tr_TR");
  EXPECT_TRUE(TextEqualNoCase(u"I", u"\u0131"));   // I / ı
  EXPECT_TRUE(TextEqualNoCase(u"\u0130", u"i"));   // İ / i
  EXPECT_FALSE(TextEqualNoCase(u"I", u"i"));
  EXPECT_TRUE(TextContainsNoCase(u"D\u0130YARBAKIR", u"diyarbak\u0131r"));
  SetTextCompareLocale("az");
  EXPECT_FALSE(TextEqualNoCase(u"I", u"i"));
}

}  // namespace
}  // namespace gm::platform
