// Basic value types shared by every layer: colours, rectangles, handles.
#pragma once
#include <cstdint>

#include "gridmantle/types.h"

namespace gm::platform {

// 0x00BBGGRR, red in the low byte. A value with the top bit set names a
// system colour; drawing code passes such values on unchanged.
using Color = gm::Color;

// 32-bit handles, unique per process, never 0 for a live object.
using HDC = std::uint32_t;
using HWND = std::uint32_t;
using HGDIOBJ = std::uint32_t;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;

// Right and bottom edges are exclusive.
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  std::int32_t x = 0, y = 0;
};

}  // namespace gm::platform
