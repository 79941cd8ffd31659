// Storage of rows, cells and texts: fixed-size nodes from a slab, texts from
// size-classed slabs. Links are 32-bit indexes; 0 is "none". Allocation
// failure is reported (kNone) and can be injected for tests.
#pragma once
#include <cstdint>
#include <string_view>

namespace gm::model {

using NodeRef = std::uint32_t;
using TextRef = std::uint32_t;
inline constexpr std::uint32_t kNone = 0;

// A row node (column 0) or a cell node (columns 1, 2, ...): the same seven fields.
struct Node {
  NodeRef Prev = kNone;
  NodeRef Next = kNone;
  NodeRef PrevCell = kNone;
  NodeRef NextCell = kNone;
  std::int32_t Serial = 0;
  TextRef Text = kNone;
  std::int32_t Flags = 0;
};

inline constexpr std::int32_t RowFlagSelected = 1;
inline constexpr std::int32_t RowFlagChecked = 2;

class RowStore;  // defined by the row list implementation

}  // namespace gm::model
