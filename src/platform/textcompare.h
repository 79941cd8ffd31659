// Comparison without regard to case by the rules of the user's locale (ICU).
// A matcher prepares the search text once, for searches over many texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gm::platform {

// The locale whose case rules apply (an ICU locale id such as "tr_TR");
// empty: the process's default locale. Matchers made before keep theirs.
void SetTextCompareLocale(std::string_view locale_id);

bool TextEqualNoCase(std::u16string_view a, std::u16string_view b);
bool TextContainsNoCase(std::u16string_view haystack, std::u16string_view needle);

class NoCaseMatcher {
 public:
  explicit NoCaseMatcher(std::u16string_view needle);
  bool Equal(std::u16string_view text) const;
  bool Contains(std::u16string_view text) const;
  // The same for a text whose n units are all below U+0100, given a byte each.
  bool EqualBytes(const unsigned char* text, std::size_t n) const;
  bool ContainsBytes(const unsigned char* text, std::size_t n) const;
  // The text starts with the needle, both folded.
  bool StartsWith(std::u16string_view text) const;

 private:
  bool ScanContains(std::u16string_view text) const;
  // 1: matches; 0: does not; -1: a unit needs ICU, which decides.
  template <class Unit>
  int ScanContainsIn(const Unit* p, std::size_t n) const;
  template <class Unit>
  int EqualIn(const Unit* p, std::size_t n) const;
  bool IcuContains(std::u16string_view text) const;
  bool IcuEqual(std::u16string_view text) const;

  std::u16string needle_;   // as given
  std::u16string folded_;   // prepared form
  const std::uint16_t* table_ = nullptr;  // fold table of the locale in force at construction
  bool turkic_ = false;
  // The (at most two) ASCII units that fold to the folded needle's first
  // unit, eight times each, for ruling out all-ASCII texts eight units at
  // a time; unused when ascii_filter_ is false.
  bool ascii_filter_ = false;
  alignas(16) std::uint16_t first_ascii_[2][8] = {};
  alignas(16) std::uint8_t first_byte_[2][16] = {};  // the same, for texts given a byte per unit
};

}  // namespace gm::platform
