// ASCII case folding, for the names the control and its tools compare
// without regard to case (members and events by name, font attributes,
// the automation host's words): A to Z alone, whatever the C locale says.
// The names are ASCII; a unit beyond it matches only itself.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace gm::platform {

template <class Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + 32) : c;
}

template <class Char>
constexpr bool EqualAsciiNoCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (AsciiLower(a[k]) != AsciiLower(b[k])) return false;
  return true;
}

inline std::string AsciiLowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace gm::platform
