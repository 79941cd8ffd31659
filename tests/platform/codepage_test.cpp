// The narrow code page through iconv.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace gm::platform {
namespace {

// Each test leaves the process on the default code page.
class CodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { ASSERT_TRUE(SetNarrowCodePage("WINDOWS-1252")); }
};

TEST_F(CodePageTest, DefaultIsWindows1252BothWays) {
  EXPECT_EQ(NarrowCodePage(), "WINDOWS-1252");
  const std::u16string text = u"Caf\u00e9 \u2013 \u201cx\u201d \u20ac5 plain ASCII;\r\n";
  const std::string bytes = ToNarrow(text);
  // Windows-1252 has é at E9, the en dash at 96, curly quotes at 93/94, € at 80.
  EXPECT_EQ(bytes, "Caf\xE9 \x96 \x93x\x94 \x80" "5 plain ASCII;\r\n");
  EXPECT_EQ(FromNarrow(bytes), text);
  EXPECT_EQ(ToNarrow(u""), "");
  EXPECT_EQ(FromNarrow(""), u"");
  EXPECT_EQ(FromNarrow(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST_F(CodePageTest, UnrepresentableCharactersBecomeQuestionMarks) {
  struct Case { std::u16string text; std::string narrow; };
  const Case cases[] = {
      {u"\u65e5\u672c", "??"},
      {u"a\U0001F600b", "a?b"},  // one mark for a surrogate pair
      {{u'x', u'\xD800', u'y'}, "x?y"},
      {{u'x', u'\xDC00'}, "x?"},
      {{u'x', u'\xD800'}, "x?"},  // cut off at the end
      {u"\u0416\u00e9", "?\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToNarrow(c.text), c.narrow);
}

TEST_F(CodePageTest, InvalidBytesBecomeReplacementCharacters) {
  // The five bytes windows-1252 leaves unassigned stand for the C1 controls
  // of the same value, both ways (as the system's conversion does), so a
  // narrow file holding them keeps them.
  EXPECT_EQ(FromNarrow("a\x81" "b\x8D\x8F\x90\x9D"), u"a\u0081b\u008D\u008F\u0090\u009D");
  EXPECT_EQ(ToNarrow(u"a\u0081b\u008D\u008F\u0090\u009D"), "a\x81" "b\x8D\x8F\x90\x9D");
  EXPECT_EQ(ToNarrow(u"\u0080\u0082"), "??") << "the other C1 controls have no byte";
  std::string every_high_byte;
  for (int b = 0x80; b < 0x100; ++b) every_high_byte.push_back(static_cast<char>(b));
  EXPECT_EQ(ToNarrow(FromNarrow(every_high_byte)), every_high_byte);
  NarrowDecoder pieces;
  std::u16string decoded;
  pieces.Decode("x\x9D", &decoded);
  pieces.Finish(&decoded);
  EXPECT_EQ(decoded, u"x\u009D");
  ASSERT_TRUE(SetNarrowCodePage("UTF-8"));
  EXPECT_EQ(FromNarrow("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(FromNarrow("a\xE2\x82"), u"a\uFFFD");  // cut off at the end
}

TEST_F(CodePageTest, OtherCodePagesAndUnknownNames) {
  EXPECT_FALSE(SetNarrowCodePage("NO-SUCH-CODEPAGE-42"));
  EXPECT_FALSE(SetNarrowCodePage(""));
  EXPECT_EQ(NarrowCodePage(), "WINDOWS-1252") << "a refused name changes nothing";

  ASSERT_TRUE(SetNarrowCodePage("WINDOWS-1251"));
  EXPECT_EQ(NarrowCodePage(), "WINDOWS-1251");
  const std::u16string cyrillic = u"\u041f\u0440\u0438\u0432\u0435\u0442 abc";
  EXPECT_EQ(ToNarrow(cyrillic), "\xCF\xF0\xE8\xE2\xE5\xF2 abc");
  EXPECT_EQ(FromNarrow(ToNarrow(cyrillic)), cyrillic);
  EXPECT_EQ(ToNarrow(u"\u00e9"), "?");

  ASSERT_TRUE(SetNarrowCodePage("SHIFT_JIS"));
  const std::u16string japanese = u"\u65e5\u672c\u8a9e text";
  EXPECT_EQ(FromNarrow(ToNarrow(japanese)), japanese);
}

TEST_F(CodePageTest, LargeBuffersRoundTrip) {
  std::u16string big;
  for (int i = 0; i < 200000; ++i) big += (i % 7 == 0) ? u'\u00fc' : (i % 13 == 0 ? u'\u20ac' : char16_t(u'a' + i % 26));
  const std::string narrow = ToNarrow(big);
  EXPECT_EQ(narrow.size(), big.size());
  EXPECT_EQ(FromNarrow(narrow), big);
  ASSERT_TRUE(SetNarrowCodePage("UTF-8"));
  const std::string utf8 = ToNarrow(big);
  EXPECT_GT(utf8.size(), big.size());
  EXPECT_EQ(FromNarrow(utf8), big);
}

}  // namespace
}  // namespace gm::platform
