// The kept lines of a font: a line of text drawn onto one plain background,
// kept as the pixels drawing gave, found again by everything those pixels
// depend on (text, text colour, background, the clip from the line's origin).
//
// A repaint asks for every cell's line in turn, so an ask must cost few
// cache misses: a line is one block (its description, its text, its pixels)
// behind one slot of an open-addressed table of (hash, block), and the hash
// covers the whole key, so a probe looks at no other line's block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace gm::platform::ft {

// A hash of a text, four units per multiply: a cache hit costs little more
// than comparing the text (the slot's text is compared anyway). Shaped
// widths and kept lines are both found by it.
std::uint64_t TextHash(std::u16string_view text);

class KeptLines {
 public:
  // What a line's pixels depend on. The clip is relative to the line's
  // origin (x, top).
  struct Key {
    std::u16string_view text;
    Color color, back;
    std::int64_t cl, ct, cr, cb;
  };
  // One kept line; its text and its pixels follow it in the same block.
  struct Line {
    std::uint64_t hash;
    Color color, back;
    std::int64_t cl, ct, cr, cb;  // the clip, from the line's origin
    std::int64_t il, it, ir, ib;  // what drawing touches, from the origin; il >= ir: nothing
    std::size_t text_size;
    std::size_t pixel_count;    // (ir - il) x (ib - it)
    std::size_t pixels_offset;  // from the block's start, 32-byte aligned

    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
    Color* Pixels() { return reinterpret_cast<Color*>(reinterpret_cast<char*>(this) + pixels_offset); }
    const Color* Pixels() const {
      return reinterpret_cast<const Color*>(reinterpret_cast<const char*>(this) + pixels_offset);
    }
  };

  // Two generations: when the newer has been charged `budget` (a line's
  // pixels plus 16), it becomes the older and the older goes; a line found
  // in the older moves to the newer and is charged there again.
  explicit KeptLines(std::size_t budget) : budget_(budget) {}
  ~KeptLines();
  KeptLines(const KeptLines&) = delete;
  KeptLines& operator=(const KeptLines&) = delete;

  // Never 0.
  static std::uint64_t Hash(const Key& k);

  // The line kept for k (hash = Hash(k)), or null. Valid until the next
  // Find or Add.
  const Line* Find(const Key& k, std::uint64_t hash);
  // Keeps a new line for k, which Find did not find; the caller writes its
  // pixel_count pixels. Valid until the next Find or Add.
  Line* Add(const Key& k, std::uint64_t hash, std::int64_t il, std::int64_t it, std::int64_t ir, std::int64_t ib);

  // For tests: the lines each generation holds.
  std::size_t NewerCount() const { return newer_.count; }
  std::size_t OlderCount() const { return older_.count; }

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty; with a null line: moved out (the probe goes on)
    Line* line = nullptr;
  };
  struct Table {
    std::vector<Slot> slots;  // a power of two, at most half of them used
    std::size_t used = 0;     // slots not empty
    std::size_t count = 0;    // lines held
  };
  static bool Same(const Line& l, const Key& k, std::uint64_t hash);
  static Slot* Probe(Table& t, const Key& k, std::uint64_t hash);
  static void Free(Table& t);
  // Puts a line into the newer generation, charging it.
  void Place(Line* line);

  std::size_t budget_;
  std::size_t charged_ = 0;  // to the newer generation
  Table newer_, older_;
};

}  // namespace gm::platform::ft
