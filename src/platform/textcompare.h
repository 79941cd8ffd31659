// Comparison without regard to case by the rules of the user's locale (ICU).
// A matcher prepares the search text once, for searches over many texts.
#pragma once
#include <string>
#include <string_view>

namespace gm::platform {

bool TextEqualNoCase(std::u16string_view a, std::u16string_view b);
bool TextContainsNoCase(std::u16string_view haystack, std::u16string_view needle);

class NoCaseMatcher {
 public:
  explicit NoCaseMatcher(std::u16string_view needle);
  bool Equal(std::u16string_view text) const;
  bool Contains(std::u16string_view text) const;

 private:
  std::u16string needle_;   // as given
  std::u16string folded_;   // prepared form
};

}  // namespace gm::platform
