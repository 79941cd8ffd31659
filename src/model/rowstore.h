// Storage of rows, cells and texts: fixed-size nodes from slabs, texts from
// size-classed slabs. Links are 32-bit indexes; 0 is "none". Allocation
// failure is reported (kNone) and can be injected for tests.
//
// Row nodes and cell nodes are kept apart, each in its own chunks: a row
// node holds the row's links, serial, flags and column 0's text (24 bytes);
// a cell node only what a cell is read for, the next cell and its text (8
// bytes). A row node's index is chunk << 16 | slot, a cell's chunk << 17 |
// slot (cell chunks are the size of text chunks); chunks never move, so
// neither indexes nor references to nodes go stale.
// Texts are blocks of a 16-bit count followed by the units: one byte each
// when every unit is below U+0100 (most texts; bit 15 of the count says so),
// UTF-16 otherwise, so that a text is kept a byte per unit exactly when all
// its units fit one (a count of 32767 or more is 0x7FFF, with bit 15, followed
// by the 32-bit count). Readers get a TextSpan, which reads either. Carved
// in 4-byte granules out of 1 MiB chunks; a TextRef is a granule index
// (chunk << 18 | granule). Blocks of more than 64 KiB get a chunk slot of
// their own with exactly their size. Freed nodes and blocks go on free
// lists (per size class for blocks); the block's own count tells its class,
// so there is no header beyond it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::model {

using NodeRef = std::uint32_t;
using TextRef = std::uint32_t;
inline constexpr std::uint32_t kNone = 0;

// A row node: the row's links, the first cell of columns 1 on, its serial,
// column 0's text and its flags.
struct Node {
  NodeRef Prev = kNone;
  NodeRef Next = kNone;
  NodeRef NextCell = kNone;  // a cell node
  std::int32_t Serial = 0;
  TextRef Text = kNone;
  std::int32_t Flags = 0;
};
static_assert(sizeof(Node) == 24);

// The node of one column k >= 1 of a row: the node of column k + 1 and the text.
struct Cell {
  NodeRef NextCell = kNone;
  TextRef Text = kNone;
};
static_assert(sizeof(Cell) == 8);

// A stored text read in place: one byte per unit (every unit below U+0100)
// or UTF-16 units. Valid while its block is.
class TextSpan {
 public:
  constexpr TextSpan() = default;
  constexpr TextSpan(std::u16string_view wide)
      : data_(wide.data()), size_(static_cast<std::uint32_t>(wide.size())), narrow_(false) {}
  static TextSpan Narrow(const unsigned char* bytes, std::size_t n) { return Stored(bytes, n, true); }
  // n units at `at`, a byte each when `narrow`, else UTF-16.
  static TextSpan Stored(const void* at, std::size_t n, bool narrow) {
    TextSpan t;
    t.data_ = at;
    t.size_ = static_cast<std::uint32_t>(n);
    t.narrow_ = narrow;
    return t;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool narrow() const { return narrow_; }
  // The bytes of a narrow text, the units of a wide one.
  const unsigned char* bytes() const { return static_cast<const unsigned char*>(data_); }
  const char16_t* units() const { return static_cast<const char16_t*>(data_); }
  // Where the text lies (for prefetching).
  const void* address() const { return data_; }
  char16_t operator[](std::size_t i) const { return narrow_ ? char16_t(bytes()[i]) : units()[i]; }
  // The units from `pos` (at most size()) on.
  TextSpan substr(std::size_t pos) const {
    TextSpan t = *this;
    t.data_ = static_cast<const char*>(data_) + (narrow_ ? pos : 2 * pos);
    t.size_ = static_cast<std::uint32_t>(size_ - pos);
    return t;
  }

  // The units: in place when wide, widened into `scratch` when narrow.
  std::u16string_view View(std::u16string& scratch) const {
    if (!narrow_) return {units(), size_};
    scratch.resize(size_);
    WidenInto(scratch.data());
    return scratch;
  }
  void AssignTo(std::u16string& out) const {
    out.resize(size_);
    WidenInto(out.data());
  }
  std::u16string Str() const {
    std::u16string out;
    AssignTo(out);
    return out;
  }
  // Writes the size() units at `to`.
  void WidenInto(char16_t* to) const {
    if (!narrow_) {
      if (size_ > 0) std::memcpy(to, data_, size_ * 2);
      return;
    }
    const unsigned char* b = bytes();
    for (std::size_t i = 0; i < size_; ++i) to[i] = b[i];
  }
  // As std::u16string_view::compare: by units, then by length.
  int compare(TextSpan o) const {
    const std::size_t n = size_ < o.size_ ? size_ : o.size_;
    int c = 0;
    if (narrow_ && o.narrow_) {
      c = n == 0 ? 0 : std::memcmp(data_, o.data_, n);  // bytes order as their units do
    } else if (!narrow_ && !o.narrow_) {
      c = std::u16string_view(units(), n).compare(std::u16string_view(o.units(), n));
    } else {
      for (std::size_t i = 0; i < n && c == 0; ++i) c = int((*this)[i]) - int(o[i]);
    }
    if (c != 0) return c < 0 ? -1 : 1;
    return size_ == o.size_ ? 0 : size_ < o.size_ ? -1 : 1;
  }
  friend bool operator==(TextSpan a, TextSpan b) {
    if (a.size_ != b.size_) return false;
    if (a.narrow_ == b.narrow_) return a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_ * (a.narrow_ ? 1 : 2)) == 0;
    return a.compare(b) == 0;
  }
  friend bool operator==(TextSpan a, std::u16string_view b) { return a.size() == b.size() && a == TextSpan(b); }

 private:
  // Sixteen bytes, so that a span is passed and returned in registers.
  const void* data_ = nullptr;
  std::uint32_t size_ = 0;  // a stored text has fewer than 2^31 units
  bool narrow_ = false;
};
static_assert(sizeof(TextSpan) == 16 || sizeof(void*) != 8);

inline constexpr std::int32_t RowFlagSelected = 1;
inline constexpr std::int32_t RowFlagChecked = 2;

// A hint to fetch the cache line at an address; never faults, whatever the address.
inline void PrefetchLine(std::uintptr_t address) {
#if defined(__x86_64__) || defined(__i386__)
  // GCC drops __builtin_prefetch in some loops as dead code.
  asm volatile("prefetcht0 (%0)" : : "r"(address));
#else
  __builtin_prefetch(reinterpret_cast<const void*>(address));
#endif
}

class RowStore {
 public:
  static constexpr unsigned kNodeShift = 16;
  static constexpr std::uint32_t kNodesPerChunk = 1u << kNodeShift;
  static constexpr unsigned kCellShift = 17;
  static constexpr std::uint32_t kCellsPerChunk = 1u << kCellShift;
  static constexpr unsigned kTextShift = 18;                     // granules per chunk: 2^18
  static constexpr std::size_t kGranuleBytes = 4;
  static constexpr std::uint32_t kGranulesPerChunk = 1u << kTextShift;
  static constexpr std::uint32_t kMaxNodeChunks = 1u << (32 - kNodeShift);
  static constexpr std::uint32_t kMaxCellChunks = 1u << (32 - kCellShift);
  static constexpr std::uint32_t kMaxTextSlots = 1u << (32 - kTextShift);

  RowStore();
  ~RowStore();
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  // A zeroed row node, or kNone when no memory (or index space) is left.
  NodeRef AllocNode() {
    Node* unused;
    return AllocNode(unused);
  }
  // The same, also giving the node's address (unset for kNone).
  NodeRef AllocNode(Node*& node) {
    if (node_fail_.fail == 0 && row_free_ == kNone && row_bump_ < kNodesPerChunk) {
      const NodeRef ref = row_ref_ | row_bump_;
      node = row_base_ + row_bump_++;
      *node = Node{};
      ++live_nodes_;
      return ref;
    }
    const NodeRef ref = AllocNodeSlow();
    if (ref != kNone) node = &At(ref);
    return ref;
  }
  void FreeNode(NodeRef ref);
  // Whether a row node has been handed out at this index (it may be free
  // again since): such a node's links lead only to such nodes, and its cells
  // and texts are live, so a walk from it reads nothing it should not.
  bool IssuedNode(NodeRef ref) const {
    const std::size_t chunk = ref >> kNodeShift;
    if (ref == kNone || chunk >= row_chunks_.size()) return false;
    return chunk + 1 < row_chunks_.size() || (ref & (kNodesPerChunk - 1)) < row_bump_;
  }
  Node& At(NodeRef ref) { return row_chunks_[ref >> kNodeShift][ref & (kNodesPerChunk - 1)]; }
  const Node& At(NodeRef ref) const { return row_chunks_[ref >> kNodeShift][ref & (kNodesPerChunk - 1)]; }

  // A zeroed cell node for column `lane`, or kNone. In a large store columns
  // 1 and 2 each take fresh cells and blocks from chunks of their own (the
  // others share one lane, and column 0's texts have the first), so a walk
  // down one of them reads little memory besides that column's. More lanes
  // cost the insert more than they give.
  NodeRef AllocCell(Cell*& cell, std::uint32_t lane = 0) {
    Lane& l = LaneFor(lane);
    if (node_fail_.fail == 0 && cell_free_ == kNone && l.cell_bump < kCellsPerChunk) {
      const NodeRef ref = l.cell_ref | l.cell_bump;
      cell = l.cell_base + l.cell_bump++;
      *cell = Cell{};
      ++live_nodes_;
      return ref;
    }
    const NodeRef ref = AllocCellSlow(l);
    if (ref != kNone) cell = &CellAt(ref);
    return ref;
  }
  void FreeCell(NodeRef ref);
  Cell& CellAt(NodeRef ref) { return cell_chunks_[ref >> kCellShift][ref & (kCellsPerChunk - 1)]; }
  const Cell& CellAt(NodeRef ref) const { return cell_chunks_[ref >> kCellShift][ref & (kCellsPerChunk - 1)]; }

  // The text of column `col` of a row, and whether the row has a node for it.
  [[gnu::always_inline]] const TextRef* TextField(NodeRef row, std::int32_t col) const {
    const Node& r = At(row);
    if (col == 0) return &r.Text;
    NodeRef cell = r.NextCell;
    for (std::int32_t k = 1; k < col && cell != kNone; ++k) cell = CellAt(cell).NextCell;
    return cell == kNone ? nullptr : &CellAt(cell).Text;
  }
  // Calls f(text) for each column of a row that has a node, up to `columns`
  // of them, in column order; gives their count.
  template <class F>
  std::int32_t ForEachText(NodeRef row, std::int32_t columns, F&& f) const {
    if (columns <= 0) return 0;
    const Node& r = At(row);
    f(Text(r.Text));
    std::int32_t k = 1;
    for (NodeRef cell = r.NextCell; cell != kNone && k < columns; ++k) {
      const Cell& c = CellAt(cell);
      f(Text(c.Text));
      cell = c.NextCell;
    }
    return k;
  }

  // A block holding `text`; kNone for the empty text or when no memory is left.
  // `lane` as for AllocNode.
  TextRef MakeText(std::u16string_view text, std::uint32_t lane = 0) {
    // Short texts carved from the current chunk, which is nearly every cell,
    // need no call.
    Lane& l = LaneFor(lane);
    const std::size_t n = text.size();
    if (n - 1 < kInlineUnits && text_fail_.fail == 0) {
      const bool narrow = FitsBytesShort(text.data(), n);
      const std::uint32_t granules = Granules(static_cast<std::int64_t>(n), narrow);  // its own class
      if (text_free_[granules] == kNone && kGranulesPerChunk - l.text_bump >= granules && l.text_slot != 0) {
        const TextRef ref = (l.text_slot << kTextShift) | l.text_bump;
        char* block = l.text_base + std::size_t(l.text_bump) * kGranuleBytes;
        l.text_bump += granules;
        const auto count = static_cast<std::uint16_t>(narrow ? n | kNarrowBit : n);
        std::memcpy(block, &count, 2);
        if (narrow) {
          NarrowShort(block + 2, text.data(), n);
        } else {
          CopyShort(block + 2, text.data(), n * 2);
        }
        ++live_texts_;
        return ref;
      }
    }
    return MakeTextSlow(text, l);
  }
  void FreeText(TextRef ref) {
    if (ref != kNone) FreeBlock(ref);
  }
  // Inlined everywhere: find, sort and the save read every text through it.
  [[gnu::always_inline]] TextSpan Text(TextRef ref) const {
    if (ref == kNone) return {};
    const char* block = BlockAt(ref);
    std::uint16_t count;
    std::memcpy(&count, block, 2);
    const unsigned char* at = reinterpret_cast<const unsigned char*>(block + 2);
    std::size_t length = count & kCountMask;
    if (length == kLongCount) {
      std::uint32_t long_length;
      std::memcpy(&long_length, block + 2, 4);
      length = long_length;
      at += 4;
    }
    return TextSpan::Stored(at, length, (count & kNarrowBit) != 0);
  }

  // Where a block starts, without reading it (for prefetching).
  const void* TextAddress(TextRef ref) const { return BlockAt(ref); }

  // Frees every node and block at once and gives the chunks back.
  void Reset();

  // Scratch memory for the sort, with the same failure reporting.
  std::uint64_t* AllocScratch(std::size_t count);
  void FreeScratch(std::uint64_t* p);

  // Test hooks: after `after` successful allocations, the next `count` fail.
  void FailNodeAllocations(std::uint32_t count, std::uint32_t after = 0) { node_fail_ = {after, count}; }
  void FailTextAllocations(std::uint32_t count, std::uint32_t after = 0) { text_fail_ = {after, count}; }
  void FailScratchAllocations(std::uint32_t count) { scratch_fail_ = count; }
  // Test hook: pretend the index space ends after this many chunks (of rows and of cells each).
  void LimitChunks(std::uint32_t node_chunks, std::uint32_t text_slots) {
    node_chunk_limit_ = node_chunks;
    text_slot_limit_ = text_slots;
  }

  std::size_t LiveNodes() const { return live_nodes_; }
  std::size_t LiveTexts() const { return live_texts_; }
  std::size_t ReservedBytes() const { return reserved_bytes_; }

 private:
  struct Injection {
    std::uint32_t skip = 0, fail = 0;
    bool Fails() {
      if (fail == 0) return false;
      if (skip > 0) { --skip; return false; }
      --fail;
      return true;
    }
  };
  // The 16-bit count: bit 15 for one byte per unit, the rest the count or
  // kLongCount, which says a 32-bit count follows.
  static constexpr std::uint16_t kNarrowBit = 0x8000;
  static constexpr std::uint16_t kCountMask = 0x7FFF;
  static constexpr std::uint16_t kLongCount = 0x7FFF;
  static std::size_t HeaderBytes(std::int64_t units) { return units < kLongCount ? 2 : 6; }
  static std::uint32_t Granules(std::int64_t units, bool narrow) {
    return static_cast<std::uint32_t>((static_cast<std::int64_t>(HeaderBytes(units)) + (narrow ? 1 : 2) * units + 3) / 4);
  }
  // Whether every one of the n units is below U+0100.
  static bool FitsBytes(const char16_t* t, std::size_t n) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      std::uint64_t w;
      std::memcpy(&w, t + i, 8);
      any |= w;
    }
    for (; i < n; ++i) any |= t[i];
    return (any & 0xFF00FF00FF00FF00ull) == 0;
  }
  // The same for 1 to 16 units, with no loop: two loads that overlap.
  static bool FitsBytesShort(const char16_t* t, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + n - 8));
      const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF00)));
      return _mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    if (n >= 4) {
      std::uint64_t a, b;
      std::memcpy(&a, t, 8);
      std::memcpy(&b, t + n - 4, 8);
      return ((a | b) & 0xFF00FF00FF00FF00ull) == 0;
    }
    char16_t any = t[0] | t[n - 1] | t[n / 2];  // all of them for n < 4
    return (any >> 8) == 0;
  }
  // Stores the low bytes of 1 to 16 units below U+0100, with no loop.
  static void NarrowShort(char* to, const char16_t* from, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 8));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(a, a));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n - 8), _mm_packus_epi16(b, b));
      return;
    }
    if (n >= 4) {
      const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + n - 4)));
      const __m128i p = _mm_packus_epi16(v, v);
      const auto a = static_cast<std::uint32_t>(_mm_cvtsi128_si32(p));
      const auto b = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(p, 4)));
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
      return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<char>(from[i]);
  }
  // Texts of up to this many units take MakeText's inline path: at most 34 bytes, a class of their own.
  static constexpr std::size_t kInlineUnits = 16;
  // Copies 2 to 32 bytes (an even count) with at most two loads and two stores per width.
  static void CopyShort(char* to, const char16_t* from, std::size_t bytes) {
    const char* f = reinterpret_cast<const char*>(from);
    if (bytes >= 16) {
      char a[16], b[16];
      std::memcpy(a, f, 16);
      std::memcpy(b, f + bytes - 16, 16);
      std::memcpy(to, a, 16);
      std::memcpy(to + bytes - 16, b, 16);
    } else if (bytes >= 8) {
      std::uint64_t a, b;
      std::memcpy(&a, f, 8);
      std::memcpy(&b, f + bytes - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + bytes - 8, &b, 8);
    } else if (bytes >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, f, 4);
      std::memcpy(&b, f + bytes - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + bytes - 4, &b, 4);
    } else {
      std::memcpy(to, f, 2);
    }
  }
  // Where one lane takes fresh cells and blocks from.
  struct Lane {
    Cell* cell_base = nullptr;
    NodeRef cell_ref = 0;                      // its chunk's number, shifted into place
    std::uint32_t cell_bump = kCellsPerChunk;  // next never-used index in it (kCellsPerChunk: none left)
    std::uint32_t text_slot = 0;               // slot being carved, 0: none
    std::uint32_t text_bump = 0;               // next free granule in it
    char* text_base = nullptr;                 // its address
  };
  static constexpr std::uint32_t kLanes = 4;
  // Lanes start once the store holds this many node and cell chunks: a
  // smaller list keeps all in one lane and holds no partly used chunks per column.
  static constexpr std::size_t kLanesFrom = 8;
  Lane& LaneFor(std::uint32_t lane) { return lanes_[lane < last_lane_ ? lane : last_lane_]; }
  TextRef MakeTextSlow(std::u16string_view text, Lane& lane);
  void FreeBlock(TextRef ref);
  static std::uint32_t ClassOf(std::uint32_t granules);
  static std::uint32_t ClassGranules(std::uint32_t cls);
  char* BlockAt(TextRef ref) const {
    return text_chunks_[ref >> kTextShift] + std::size_t(ref & (kGranulesPerChunk - 1)) * kGranuleBytes;
  }
  // The chunks of the cells' and texts' size taken (they share one size).
  std::size_t MegaChunks() const { return cell_chunks_.size() + text_chunks_.size() - 1; }
  NodeRef AllocNodeSlow();
  NodeRef AllocCellSlow(Lane& lane);
  void CountChunk();
  TextRef AllocSmall(std::uint32_t cls, Lane& lane);
  TextRef AllocLarge(std::size_t bytes);
  std::uint32_t TakeTextSlot();
  void PutFree(TextRef ref, std::uint32_t cls);

  std::vector<Node*> row_chunks_;
  Node* row_base_ = nullptr;                 // the row chunk being filled
  NodeRef row_ref_ = 0;                      // its number, shifted into place
  std::uint32_t row_bump_ = kNodesPerChunk;  // next never-used index in it
  NodeRef row_free_ = kNone;                 // free list through Next
  std::vector<Cell*> cell_chunks_;
  NodeRef cell_free_ = kNone;                // free list through NextCell
  Lane lanes_[kLanes];
  std::uint32_t last_lane_ = 0;  // the highest lane in use: 0 until the store holds kLanesFrom node and cell chunks
  std::vector<char*> text_chunks_;   // slot 0 unused, so no block has ref 0
  std::vector<std::uint8_t> slot_carved_;  // per slot: 1 for a carved 1 MiB chunk, 0 for a large block
  std::vector<std::uint32_t> free_slots_;
  std::vector<TextRef> text_free_;   // per class, chained through the block's first 4 bytes
  std::size_t live_nodes_ = 0, live_texts_ = 0, reserved_bytes_ = 0;
  Injection node_fail_, text_fail_;
  std::uint32_t scratch_fail_ = 0;
  std::uint32_t node_chunk_limit_ = kMaxNodeChunks, text_slot_limit_ = kMaxTextSlots;  // for rows and cells each
};

}  // namespace gm::model
