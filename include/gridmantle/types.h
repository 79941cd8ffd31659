/// @file
/// The value types of the control's interface: 16-bit Booleans, colours and
/// the host's string arrays.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

namespace gm {

/// A Boolean of the interface: True is -1, False is 0. An argument counts as
/// True only when it is -1.
using Bool16 = std::int16_t;
/// True as the interface writes it.
inline constexpr Bool16 kTrue = -1;
/// False as the interface writes it.
inline constexpr Bool16 kFalse = 0;
/// A C++ Boolean as the interface writes it.
/// @param b the value
/// @return kTrue for true, kFalse for false
inline constexpr Bool16 ToBool16(bool b) { return b ? kTrue : kFalse; }

/// A colour, 0x00BBGGRR with red in the low byte. A value with the top bit
/// set names a system colour and is passed on unchanged.
using Color = std::uint32_t;

/// A one-dimensional array of UTF-16 strings with its lower bound, as a host
/// passes it. An array with no elements has no upper bound.
struct StringArray {
  /// The index of the first element.
  std::int32_t LBound = 0;
  /// The elements, from LBound on.
  std::vector<std::u16string> Items;
  /// A fixed-size array: a member that must re-create it fails with error 10.
  bool Fixed = false;

  /// An empty array with lower bound 0.
  StringArray() = default;
  /// The given texts from index 0.
  /// @param items the texts
  StringArray(std::initializer_list<std::u16string> items) : Items(items) {}
  /// The given texts from index `lbound`.
  /// @param items the texts
  /// @param lbound the index of the first
  explicit StringArray(std::vector<std::u16string> items, std::int32_t lbound = 0)
      : LBound(lbound), Items(std::move(items)) {}
  /// @return true when the array has no elements
  bool Empty() const { return Items.empty(); }
  /// @return the index of the last element (LBound - 1 when empty)
  std::int32_t UBound() const {
    return static_cast<std::int32_t>(std::int64_t(LBound) + static_cast<std::int64_t>(Items.size()) - 1);
  }
  /// Same bound, same texts, same fixedness.
  friend bool operator==(const StringArray&, const StringArray&) = default;
};

/// Converts UTF-8 to UTF-16, for C++ hosts that hold UTF-8 texts.
/// @param utf8 the text; each ill-formed sequence becomes U+FFFD
/// @return the text in UTF-16
std::u16string FromUtf8(std::string_view utf8);
/// Converts UTF-16 to UTF-8.
/// @param utf16 the text; each lone surrogate becomes U+FFFD
/// @return the text in UTF-8
std::string ToUtf8(std::u16string_view utf16);

}  // namespace gm
