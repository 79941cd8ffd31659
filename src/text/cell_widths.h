// A cell's width, the one way the list works it out: the text as one line
// (each CR LF, CR or LF a space), the widest line's advance in the drawing
// surface's font, never below 0, plus one, as DrawTextW gives it from left 0.
//
// What storing a cell asks, in this order:
//   Row::PaddedWidth: the font's flat advance table sums the text
//   CannotWiden: the font's bound on one unit says it fits the column
//   Width: the font measures the line (shaping if need be), or the surface
//   does where there is no font
// The font, its table and its bound are asked for again only when the
// surface's font generation or the text engine changed (Refresh).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/simd.h"
#include "text/text_engine.h"

namespace gm::platform {

// Whether a text holds CR or LF. Four units at a time: a lane below 14 flags
// a possible CR or LF, which ordinary text almost never has, so the exact
// test rarely runs. The last four units are read as one word too
// (LastWord), overlapping the word before.
inline bool HasLineBreak(std::u16string_view s) {
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  constexpr std::uint64_t kFourteen = 0x000E000E000E000EULL, kHigh = 0x8000800080008000ULL;
  auto flagged = [&](std::uint64_t x) { return ((x - kFourteen) & ~x & kHigh) != 0; };
  auto word_at = [](const char16_t* q) {
    std::uint64_t x;
    std::memcpy(&x, q, 8);
    return x;
  };
  auto exact = [](const char16_t* q, std::size_t k) {
    for (std::size_t i = 0; i < k; ++i) {
      if (q[i] == u'\r' || q[i] == u'\n') return true;
    }
    return false;
  };
  if (n < 4) return exact(p, n);
  for (std::size_t i = 0; i + 4 < n; i += 4) {
    if (flagged(word_at(p + i)) && exact(p + i, 4)) return true;
  }
  return flagged(LastWord<std::uint64_t>(p, n * sizeof(char16_t))) && exact(p + n - 4, 4);
}

// CR LF, then CR, then LF each replaced by one space.
std::u16string OneLineText(std::u16string_view s);

// The width of one line from its advance: never below 0, plus one.
constexpr std::int32_t OneLineWidth(std::int32_t advance) { return std::max<std::int32_t>(advance, 0) + 1; }

class CellWidths {
 public:
  // Where the font comes from: the drawing surface's, as its owner knows it.
  class Source {
   public:
    // The font the surface measures one-line texts in; nullptr where it has none.
    virtual RealFont* LineFont() = 0;
    // The surface's own measure of one line (no CR or LF), for a text the
    // font does not take: TextWidthU(surface, line, False).
    virtual std::int32_t MeasureLine(std::u16string_view line) = 0;
    // Where not nullptr: LineFont gives the same font as long as this
    // counter and TextEngineEpoch() stay as they are. Lives as long as the source.
    virtual const std::uint64_t* FontGeneration() { return nullptr; }

   protected:
    ~Source() = default;
  };
  // The longest line a font measures at once (what DrawTextW takes).
  static constexpr std::size_t kMaxLineUnits = 0x7FFFFFFF;

  explicit CellWidths(Source& source) : source_(source) {}
  CellWidths(const CellWidths&) = delete;
  CellWidths& operator=(const CellWidths&) = delete;

  // Looks at the font again where its generation or the engine changed.
  // Storing calls it once a row: nothing changes the font while a row is stored.
  void Refresh() {
    if (font_ != nullptr && generation_ != nullptr && *generation_ == seen_generation_ &&
        TextEngineEpoch() == seen_epoch_)
      return;
    Reload();
  }

  // The text's width, in the font Refresh last found.
  std::int32_t Width(std::u16string_view text) {
    if (flat_ != nullptr) {
      if (const std::int32_t w = FlatWidth(flat_, text); w >= 0) return w;
    }
    return MeasuredWidth(text);
  }
  // Whether the text is sure to be no wider than `width`, known from the
  // font's bound on one unit without measuring; false where the bound does
  // not tell. In the font Refresh last found.
  bool CannotWiden(std::u16string_view text, std::int32_t width);

  // The quick way for a row's cells: the font's flat table as Refresh
  // found it, held in the caller's registers for the row's loop.
  class Row {
   public:
    // The text's width plus `padding` where the flat table tells and the sum
    // stays within int32; -1 otherwise (then CannotWiden, then Width).
    std::int32_t PaddedWidth(std::u16string_view text) const {
      return flat_ != nullptr ? FlatWidth(flat_, text, padding_) : -1;
    }

   private:
    friend class CellWidths;
    Row(const std::uint16_t* flat, std::int32_t padding) : flat_(flat), padding_(padding) {}
    const std::uint16_t* flat_;
    std::int32_t padding_;
  };
  Row ForRow(std::int32_t padding) {
    Refresh();
    return Row(flat_, padding);
  }

  // For measuring on other threads: a snapshot of the font (nullptr where it
  // has none), its version (a later snapshot of a higher version tells
  // more), and a text's width through it (-1 where it cannot tell).
  std::shared_ptr<const LineSnapshot> Snapshot();
  std::uint64_t SnapshotVersion();
  // Inline, with the snapshot's flat table summed here: a load's worker
  // measures every cell through it.
  static std::int32_t Width(const LineSnapshot& snapshot, std::u16string_view text) {
    // Texts with line breaks take the font's own way; a snapshot that marks
    // CR and LF gives -1 for them itself.
    if (text.size() > kMaxLineUnits || (!snapshot.MarksLineBreaks() && HasLineBreak(text))) return -1;
    const std::uint16_t* flat = snapshot.FlatTable();
    // Never negative when known.
    const std::int32_t advance = flat != nullptr ? FlatTableAdvance(flat, text) : snapshot.Advance(text);
    if (advance < 0 || advance > 0x7FFFFFFE) return -1;
    return OneLineWidth(advance);
  }

 private:
  // The flat table's sum (the table marks CR and LF) plus `padding`, or -1
  // where it does not tell or the sum passes int32. Out of line: in a
  // caller's loop over cells, the sum would take the registers the loop needs.
  [[gnu::noinline]] static std::int32_t FlatWidth(const std::uint16_t* flat, std::u16string_view text,
                                                  std::int32_t padding = 0);
  [[gnu::noinline]] std::int32_t MeasuredWidth(std::u16string_view text);
  void Reload();

  Source& source_;
  RealFont* font_ = nullptr;              // nullptr: ask at the next Refresh
  const std::uint16_t* flat_ = nullptr;   // font_'s flat table where it marks CR and LF
  RealFont::UnitBound bound_;             // font_'s; no bound without a font
  bool bound_known_ = false;              // asked of the font when a text first needs it
  bool generation_known_ = false;
  const std::uint64_t* generation_ = nullptr;
  std::uint64_t seen_generation_ = 0, seen_epoch_ = 0;
};

}  // namespace gm::platform
