// FindString and SortByCol.
//
// The sort gives the order of the bucket rules (bucket = low byte of the key's
// first unit; binary order inside a bucket; equal keys in reverse of their
// previous order) without their insertion walks, which are quadratic in a
// bucket's size. Ascending and descending: one pass down the list gathers
// each row's entry (a 64-bit key of the text's first four units, the bucket
// byte leading; its position; its block) in reverse list order; a stable
// radix sort on the key (first by its top 16 bits, then each of those
// groups, which fit in the cache, by the rest) then leaves equal keys in
// reverse order already. Only runs whose keys agree and whose texts go on
// are sorted further, on the next four units, and so on, then by length.
// The grouped order (IsIncrement neither True nor False) works on 64-bit
// entries refined digit by digit: the high half a 32-bit digit of the key,
// the low half the row's node, with the rows' own Prev/Next holding the
// original position and the key's block while it runs, since the
// relinking at the end rewrites them anyway. No text is copied.
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/list_model.h"
#include "platform/background.h"
#include "platform/parallel.h"
#include "platform/textcompare.h"

namespace gm::model {

// ---------------------------------------------------------------------------
// FindString

namespace {

// The needle a byte per unit, for texts stored so; empty when some unit is
// U+0100 or above, which no such text holds.
std::string NarrowNeedle(std::u16string_view n, bool& fits) {
  std::string bytes;
  fits = true;
  for (const char16_t c : n) {
    if (c > 0xFF) {
      fits = false;
      return {};
    }
    bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}

struct BinaryEqual {
  explicit BinaryEqual(std::u16string_view n)
      : needle(n), bytes(NarrowNeedle(n, narrow_fits)), first(n.empty() ? u'\0' : n[0]) {
    kept_narrow = narrow_fits && !n.empty();
  }
  std::u16string_view needle;
  bool narrow_fits = false;
  std::string bytes;
  char16_t first;
  // How a text equal to the needle is kept: a byte per unit exactly when
  // all its units fit one (the empty text is no block at all).
  bool kept_narrow = false;
  bool operator()(TextSpan s) const {
    // The length, the way the text is kept and its first unit rule out
    // nearly every text; taken together, without a branch between them,
    // they leave the walk few mispredicted branches to recover from (a
    // tenth of a column may be UTF-16, at random). The first unit is read
    // the needle's way, which is the same for every text: a text kept the
    // other way fails anyway. A block's first two bytes are always there.
    static constexpr unsigned char kNoUnit[2] = {0, 0};
    const unsigned char* p = s.empty() ? kNoUnit : static_cast<const unsigned char*>(s.address());
    char16_t unit;
    std::memcpy(&unit, p, 2);
    const char16_t u = kept_narrow ? char16_t(p[0]) : unit;
    const std::size_t differ = (s.size() ^ needle.size()) | std::size_t(s.narrow() != kept_narrow) | std::size_t(u ^ first);
    if (differ != 0) return false;
    if (s.empty()) return true;
    return kept_narrow ? std::memcmp(s.bytes(), bytes.data(), s.size()) == 0
                       : std::memcmp(s.units(), needle.data(), s.size() * 2) == 0;
  }
  // A text that is not the store's (a row source's): UTF-16 whatever its units.
  bool operator()(std::u16string_view s) const { return s == needle; }
};

struct BinaryContains {
  explicit BinaryContains(std::u16string_view n) : needle(n), bytes(NarrowNeedle(n, narrow_fits)) {}
  std::u16string_view needle;
  bool narrow_fits = false;
  std::string bytes;
  bool operator()(TextSpan s) const {
    const std::size_t m = needle.size();
    if (m > s.size()) return false;
    const std::size_t last_start = s.size() - m;
    if (s.narrow()) {
      if (!narrow_fits) return false;
      const unsigned char* t = s.bytes();
      const unsigned char first = static_cast<unsigned char>(bytes[0]);
      for (std::size_t i = 0; i <= last_start; ++i) {
        if (t[i] == first && std::memcmp(t + i + 1, bytes.data() + 1, m - 1) == 0) return true;
      }
      return false;
    }
    const char16_t* t = s.units();
    const char16_t first = needle[0];
    for (std::size_t i = 0; i <= last_start; ++i) {
      if (t[i] == first && std::memcmp(t + i + 1, needle.data() + 1, (m - 1) * 2) == 0) return true;
    }
    return false;
  }
};

struct NoCaseEqual {
  const platform::NoCaseMatcher& m;
  bool operator()(TextSpan s) const {
    return s.narrow() ? m.EqualBytes(s.bytes(), s.size()) : m.Equal({s.units(), s.size()});
  }
};

struct NoCaseContains {
  const platform::NoCaseMatcher& m;
  bool operator()(TextSpan s) const {
    return s.narrow() ? m.ContainsBytes(s.bytes(), s.size()) : m.Contains({s.units(), s.size()});
  }
};

using platform::kMaxParts;
using platform::RunParts;
using platform::Workers;

constexpr std::intptr_t kScanAhead = 1024;

// What a walk over some rows found.
struct Walked {
  std::int64_t found = -1;  // the matching row's offset from the first, or -1
  std::int64_t visited = 0;  // rows examined
  NodeRef last = kNone;      // the last row examined (the match, if any)
  NodeRef next = kNone;      // the row after it
  bool stopped = false;      // ended early because go_on said so
};

// Whether a row's text in column `col` (any column for col < 0) matches;
// fetches rows `ahead` bytes on meanwhile: rows filled in order lie one
// after the other, nodes and blocks alike (in reverse order after some
// sorts, so the sign follows the way the walk goes); elsewhere it is harmless.
template <class Match>
bool RowHits(const RowStore& st, const Node& r, NodeRef row, std::int32_t col, const Match& match,
             std::intptr_t ahead) {
  auto fetch = [](const void* p, std::intptr_t by) {
    PrefetchLine(reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(by));
  };
  fetch(&r, ahead);
  if (col < 0) {
    if (match(st.Text(r.Text))) return true;
    for (NodeRef cell = r.NextCell; cell != kNone; cell = st.CellAt(cell).NextCell) {
      if (match(st.Text(st.CellAt(cell).Text))) return true;
    }
    return false;
  }
  const TextRef* field = st.TextField(row, col);
  if (field == nullptr) return false;
  if (col > 0) fetch(field, ahead / 2);
  const TextSpan s = st.Text(*field);
  fetch(s.address(), ahead);
  return match(s);
}

// Examines up to `count` rows from `row` along the links, the first
// matching one ending the walk; go_on is asked now and then whether to
// carry on.
template <class Match, class GoOn>
Walked WalkRows(const RowStore& st, NodeRef row, std::int64_t count, std::int32_t col, const Match& match,
                GoOn&& go_on) {
  Walked w;
  while (row != kNone && w.visited < count) {
    if ((w.visited & 1023) == 1023 && !go_on()) {
      w.stopped = true;
      break;
    }
    const Node& r = st.At(row);
    const bool hit = RowHits(st, r, row, col, match, kScanAhead);
    w.last = row;
    ++w.visited;
    row = r.Next;
    if (hit) {
      w.found = w.visited - 1;
      break;
    }
  }
  w.next = row;
  return w;
}

// The walk from `row` (index i) to the end, or to the first match; the
// cursor follows the rows examined.
template <class Match>
std::int32_t ScanRows(const RowStore& st, NodeRef row, std::int64_t i, std::int32_t col, const Match& match,
                      NodeRef& cursor_node, std::int32_t& cursor_index) {
  const Walked w = WalkRows(st, row, INT64_MAX, col, match, [] { return true; });
  if (w.visited == 0) return -1;  // no row from here
  cursor_node = w.last;
  cursor_index = static_cast<std::int32_t>(i + w.visited - 1);
  return w.found < 0 ? -1 : static_cast<std::int32_t>(i + w.found);
}

// The rows [0, total) of a walk from both ends: [0, on) taken by the way
// on, [back, total) by the way back, `back` in the high half of one word
// and `on` in the low half, so each end takes its next batch in one step.
class TakenRows {
 public:
  static constexpr std::uint64_t kBatch = 256;
  explicit TakenRows(std::uint64_t total) : taken_(total << 32) {}

  // The way on's next batch, [its end before, *to); false when none is left.
  [[gnu::always_inline]] bool TakeOn(std::uint64_t* to) {
    std::uint64_t t = taken_.load(std::memory_order_relaxed), next;
    do {
      const std::uint64_t back = t >> 32, on = t & kLow;
      next = on + std::min(kBatch, back - on);
    } while ((t & kLow) != next &&
             !taken_.compare_exchange_weak(t, (t & ~kLow) | next, std::memory_order_relaxed));
    *to = next;
    return (t & kLow) != next;
  }
  // The way back's next batch, [*to, its start before); false when none is left.
  [[gnu::always_inline]] bool TakeBack(std::uint64_t* to) {
    std::uint64_t t = taken_.load(std::memory_order_relaxed), next;
    do {
      const std::uint64_t back = t >> 32, on = t & kLow;
      next = back - std::min(kBatch, back - on);
    } while ((t >> 32) != next &&
             !taken_.compare_exchange_weak(t, (next << 32) | (t & kLow), std::memory_order_relaxed));
    *to = next;
    return (t >> 32) != next;
  }

 private:
  static constexpr std::uint64_t kLow = 0xFFFFFFFFu;
  std::atomic<std::uint64_t> taken_;
};

// What one way of a walk from both ends found: the offset of its match
// from the walk's first row (the way back: its lowest), and the match's node.
struct EndFound {
  std::int64_t at = -1;
  NodeRef node = kNone;
};

// The way back, on a thread of its own: from `last` (offset total - 1)
// through the batches it takes until none is left or the way on has a match.
template <class Match>
[[gnu::always_inline]] inline EndFound WalkBack(const RowStore& st, NodeRef last, std::uint64_t total,
                                                std::int32_t col, const Match& match, TakenRows& taken,
                                                const std::atomic<bool>& found_on) {
  EndFound f;
  NodeRef at = last;
  std::uint64_t pos = total;  // rows [pos, total) examined
  for (std::uint64_t to; taken.TakeBack(&to);) {
    for (; pos > to; --pos) {
      if (found_on.load(std::memory_order_relaxed)) return f;
      const Node& r = st.At(at);
      if (RowHits(st, r, at, col, match, r.Prev >= at ? kScanAhead : -kScanAhead))
        f = {static_cast<std::int64_t>(pos - 1), at};
      at = r.Prev;
    }
  }
  return f;
}

// The way on, on the caller's thread: from `row` (offset 0) through the
// batches it takes until none is left or it has a match.
template <class Match>
[[gnu::always_inline]] inline EndFound WalkOn(const RowStore& st, NodeRef row, std::int32_t col, const Match& match,
                                              TakenRows& taken) {
  NodeRef at = row;
  std::uint64_t pos = 0;  // rows [0, pos) examined
  for (std::uint64_t to; taken.TakeOn(&to);) {
    const Walked w = WalkRows(st, at, static_cast<std::int64_t>(to - pos), col, match, [] { return true; });
    if (w.found >= 0) return {static_cast<std::int64_t>(pos) + w.found, w.last};
    at = w.next;
    pos = to;
  }
  return {};
}

// The walk from `row` (index i) to the list's last row `last` (index
// last_i), from both ends at once: rows lying anywhere (a sorted list) cost
// a wait for memory each, which two walks share. This thread walks on from
// `row`, another back from `last`, each taking the next batch of rows from
// its end of those neither has taken, until none are left. A match on the
// way on ends both; the way back keeps its lowest match, which counts when
// the way on has none.
template <class Match>
[[gnu::noinline]] std::int32_t ScanBothEnds(const RowStore& st, NodeRef row, std::int64_t i, NodeRef last,
                                           std::int64_t last_i, std::int32_t col, const Match& match,
                                           NodeRef& cursor_node, std::int32_t& cursor_index) {
  const std::uint64_t total = static_cast<std::uint64_t>(last_i - i + 1);
  TakenRows taken(total);
  std::atomic<bool> found_on{false};
  EndFound back_found;
  bool back_failed = false;
  platform::BackgroundJob back = platform::StartInBackground([&] {
    try {
      back_found = WalkBack(st, last, total, col, match, taken, found_on);
    } catch (...) {
      back_failed = true;
    }
  });
  if (!back.Started()) return ScanRows(st, row, i, col, match, cursor_node, cursor_index);
  EndFound on_found;
  try {
    on_found = WalkOn(st, row, col, match, taken);
  } catch (...) {
    found_on.store(true, std::memory_order_relaxed);
    back.Wait();
    throw;
  }
  if (on_found.at >= 0) found_on.store(true, std::memory_order_relaxed);
  back.Wait();
  if (on_found.at < 0 && back_failed) return ScanRows(st, row, i, col, match, cursor_node, cursor_index);
  const EndFound& f = on_found.at >= 0 ? on_found : back_found;
  if (f.at < 0) {
    cursor_node = last;
    cursor_index = static_cast<std::int32_t>(last_i);
    return -1;
  }
  cursor_node = f.node;
  cursor_index = static_cast<std::int32_t>(i + f.at);
  return cursor_index;
}

// A long list is searched in parts at once, without an index of its rows:
// rows appended in order get consecutive node numbers, so the row k places
// on is guessed to be the node k numbers on. Each part walks its rows from
// its guess along the links; a part's result counts only once the walk
// before it has ended exactly at its guess, which proves the guess right,
// part by part from the first row. Where a guess proves wrong (the list
// was sorted or edited), the walk goes on from the last proven row: in
// parts again while guesses keep paying, otherwise from both ends.
// Walking from a wrong guess is safe: every node ever handed out holds
// links to live rows or to free nodes, whose links lead nowhere else.
template <class Match>
std::int32_t ScanRowsInParts(const RowStore& st, NodeRef row, std::int64_t i, std::int64_t rows, NodeRef last,
                             std::int32_t col, const Match& match, std::int64_t rows_per_part, NodeRef& cursor_node,
                             std::int32_t& cursor_index) {
  // More pieces than threads, taken in order by whichever thread is free,
  // so a thread held up elsewhere delays little.
  constexpr std::size_t kPiecesPerPart = 4;
  constexpr std::size_t kMaxPieces = kMaxParts * kPiecesPerPart;
  struct Piece {
    NodeRef start = kNone;  // the guess; kNone: none could be made
    Walked w;
    bool done = false;  // walked to its end, its match or the list's end
  };
  for (;;) {
    const std::int64_t left = rows - i;
    const std::size_t parts =
        left / rows_per_part < 2 ? 1 : static_cast<std::size_t>(std::min<std::int64_t>(Workers(), left / rows_per_part));
    if (parts < 2) return ScanRows(st, row, i, col, match, cursor_node, cursor_index);
    const std::size_t pieces = std::min<std::size_t>(kMaxPieces, parts * kPiecesPerPart);
    const std::int64_t length = left / static_cast<std::int64_t>(pieces);
    Piece piece[kMaxPieces];
    for (std::size_t k = 0; k < pieces; ++k) {
      const std::uint64_t guess = std::uint64_t(row) + std::uint64_t(k) * std::uint64_t(length);
      if (guess <= UINT32_MAX && st.IssuedNode(static_cast<NodeRef>(guess))) piece[k].start = static_cast<NodeRef>(guess);
    }
    std::atomic<std::size_t> next_piece{0};
    std::atomic<std::size_t> first_hit{pieces};  // the first piece with a match so far
    RunParts(parts, [&](std::size_t) {
      for (std::size_t k; (k = next_piece.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
        Piece& p = piece[k];
        if (p.start == kNone || first_hit.load(std::memory_order_relaxed) < k) continue;
        const std::int64_t count = k + 1 == pieces ? INT64_MAX : length;
        try {
          p.w = WalkRows(st, p.start, count, col, match,
                         [&] { return first_hit.load(std::memory_order_relaxed) >= k; });
        } catch (...) {
          continue;  // walked again below, on the caller's thread
        }
        p.done = !p.w.stopped;
        if (p.w.found >= 0) {
          std::size_t seen = first_hit.load(std::memory_order_relaxed);
          while (k < seen && !first_hit.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {
          }
        }
      }
    });
    // Proven part by part from the first row.
    std::size_t proven = 0;
    for (; proven < pieces; ++proven) {
      const Piece& p = piece[proven];
      if (p.start != row || !p.done) break;
      if (p.w.found >= 0 || p.w.next == kNone) {
        cursor_node = p.w.last;
        cursor_index = static_cast<std::int32_t>(i + p.w.visited - 1);
        return p.w.found < 0 ? -1 : static_cast<std::int32_t>(i + p.w.found);
      }
      row = p.w.next;
      i += p.w.visited;
    }
    if (proven < 2) {
      if (rows - i < 2 * rows_per_part) return ScanRows(st, row, i, col, match, cursor_node, cursor_index);
      return ScanBothEnds(st, row, i, last, rows - 1, col, match, cursor_node, cursor_index);
    }
  }
}

}  // namespace

template <class Match>
std::int32_t ListModel::FindInRuns(NodeRef row, std::int32_t i, std::int32_t col, const Match& match) {
  const RowStore& st = *store_;
  const auto columns = static_cast<std::size_t>(mColumnCount);
  auto hits = [&](const BackedRow& r) {
    // A row has column 0's text even with no fields (one no longer in the file).
    if (r.fields.empty()) return col <= 0 && match(std::u16string_view());
    const std::size_t cells = std::min(r.fields.size(), columns);
    if (col >= 0) return static_cast<std::size_t>(col) < cells && match(r.fields[static_cast<std::size_t>(col)]);
    for (std::size_t k = 0; k < cells; ++k)
      if (match(r.fields[k])) return true;
    return false;
  };
  while (row != kNone) {
    if (!IsRun(row)) {
      if (RowHits(st, st.At(row), row, col, match, 0)) {
        mCursorNode = row;
        mCursorIndex = i;
        return i;
      }
      row = st.At(row).Next;
      ++i;
      continue;
    }
    const Run run = RunOf(row);
    std::int32_t k = -1, at = 0;
    if (backing_) {
      backing_->ReadRows(run.first, run.count, [&](const BackedRow& r) {
        if (hits(r)) {
          k = at;
          return false;
        }
        ++at;
        return true;
      });
    }
    if (k >= 0) {
      const NodeRef found = SplitRun(row, k);
      if (found == kNone) throw RuntimeError(kErrOutOfMemory);
      mCursorNode = found;
      mCursorIndex = i + k;
      return i + k;
    }
    i += run.count;
    row = st.At(row).Next;
  }
  return -1;
}

std::int32_t ListModel::FindString(std::int32_t FromRowID, std::int32_t ColID, std::u16string_view FindStr,
                                   Bool16 FullCompact, std::int32_t CompMeth) {
  if (ColID >= mColumnCount) return -1;
  bool whole = FullCompact == kTrue;
  bool text_compare = CompMeth == 1;
  if (FindStr.empty()) whole = true, text_compare = false;
  if (FromRowID < 0 || FromRowID >= mItemCount) return -1;
  if (source_ != nullptr) {
    // The source's own find, with the list's comparison deciding; where it
    // does not find, the list finds by itself over its rows and runs.
    std::int32_t found = -1;
    bool done;
    if (!text_compare) {
      done = whole ? SourceFind(FromRowID, ColID, FindStr, true, false, BinaryEqual{FindStr}, found)
                   : SourceFind(FromRowID, ColID, FindStr, false, false, BinaryContains{FindStr}, found);
    } else {
      const auto matcher = std::make_shared<const platform::NoCaseMatcher>(FindStr);
      RowSource::CellMatch match;
      if (whole) match = [matcher](std::u16string_view s) { return matcher->Equal(s); };
      else match = [matcher](std::u16string_view s) { return matcher->Contains(s); };
      done = SourceFind(FromRowID, ColID, FindStr, whole, true, match, found);
    }
    if (done) return found;
  }
  if (ScatteredRuns()) ReadAllRows();
  const NodeRef row = FindRowNode(FromRowID);
  if (row == kNone) return -1;
  const RowStore& st = *store_;
  auto scan = [&](const auto& match) {
    if (live_runs_ > 0) return FindInRuns(row, FromRowID, ColID, match);
    return ScanRowsInParts(st, row, FromRowID, mItemCount, mLastNode, ColID, match, find_rows_per_part_, mCursorNode,
                           mCursorIndex);
  };
  if (!text_compare) {
    if (whole) return scan(BinaryEqual{FindStr});
    return scan(BinaryContains{FindStr});
  }
  const platform::NoCaseMatcher matcher(FindStr);
  if (whole) return scan(NoCaseEqual{matcher});
  return scan(NoCaseContains{matcher});
}

// ---------------------------------------------------------------------------
// SortByCol

namespace {

enum class Order { Ascending, Descending, Grouped };

class Sorter {
 public:
  Sorter(RowStore& st, std::uint64_t* e, std::size_t n, Order order) : st_(st), e_(e), n_(n), order_(order) {}

  void Run() {
    if (order_ == Order::Grouped) {
      // Buckets high to low; inside one, groups of equal keys in order of
      // their first row, each group's rows last to first.
      for (std::size_t i = 0; i < n_; ++i) SetHigh(i, 255 - Unit(Key(i), 0) % 256);
      SortRange(0, n_);
      ForRuns(0, n_, [&](std::size_t a, std::size_t b) {
        if (b - a == 1) return;
        Refine(a, b, 0);
        SortRange(a, b);  // by the first position of each group
        ForRuns(a, b, [&](std::size_t c, std::size_t d) {
          if (d - c > 1) ByPositionDescending(c, d);
        });
      });
    } else {
      Refine(0, n_, 0);
    }
  }

 private:
  static constexpr std::uint32_t kMaxLevel = 8;  // digits 0..8 cover 18 units; longer common prefixes compare whole keys

  std::uint32_t NodeOf(std::size_t i) const { return static_cast<std::uint32_t>(e_[i]); }
  std::uint32_t High(std::size_t i) const { return static_cast<std::uint32_t>(e_[i] >> 32); }
  void SetHigh(std::size_t i, std::uint32_t v) { e_[i] = (std::uint64_t(v) << 32) | NodeOf(i); }
  TextSpan Key(std::size_t i) const { return st_.Text(st_.At(NodeOf(i)).Next); }
  std::uint32_t Position(std::size_t i) const { return st_.At(NodeOf(i)).Prev; }
  static std::uint32_t Unit(TextSpan s, std::size_t j) { return j < s.size() ? s[j] : 0u; }
  void SortRange(std::size_t a, std::size_t b) { std::sort(e_ + a, e_ + b); }

  template <class F>
  void ForRuns(std::size_t a, std::size_t b, F&& f) {
    while (a < b) {
      std::size_t c = a + 1;
      const std::uint32_t h = High(a);
      while (c < b && High(c) == h) ++c;
      f(a, c);
      a = c;
    }
  }

  // Digit `level` of a key: for level 0 the bucket byte, the high byte of
  // unit 0 and unit 1 (ascending and descending; the grouped order has its
  // buckets apart already and takes unit 0 whole); for level k units 2k and
  // 2k + 1. Missing units read as 0; the length settles what that hides.
  std::uint32_t Digit(TextSpan s, std::uint32_t level) const {
    if (level == 0) {
      const std::uint32_t u0 = Unit(s, 0);
      if (order_ == Order::Grouped) return (u0 << 16) | Unit(s, 1);
      return ((u0 & 0xFF) << 24) | ((u0 >> 8) << 16) | Unit(s, 1);
    }
    return (Unit(s, 2 * level) << 16) | Unit(s, 2 * level + 1);
  }
  std::uint32_t Oriented(std::uint32_t d) const { return order_ == Order::Descending ? ~d : d; }

  // The entries are in no useful memory order, so each pass over a range
  // fetches nodes and blocks well ahead of their use.
  static constexpr std::size_t kAhead = 16;
  static void Touch(const void* p) { PrefetchLine(reinterpret_cast<std::uintptr_t>(p)); }
  void Prefetch(std::size_t i, std::size_t b, bool text) const {
    if (i + kAhead < b) Touch(&st_.At(NodeOf(i + kAhead)));
    if (text && i + kAhead / 2 < b) {
      const TextRef t = st_.At(NodeOf(i + kAhead / 2)).Next;
      if (t != kNone) Touch(st_.TextAddress(t));
    }
  }

  void Refine(std::size_t a, std::size_t b, std::uint32_t level) {
    if (level > kMaxLevel) return CompareWhole(a, b);
    std::size_t longest = 0, shortest = SIZE_MAX;
    const TextSpan first = Key(a);
    bool same = true;
    for (std::size_t i = a; i < b; ++i) {
      Prefetch(i, b, true);
      const TextSpan s = Key(i);
      longest = std::max(longest, s.size());
      shortest = std::min(shortest, s.size());
      same = same && s == first;
      SetHigh(i, Oriented(Digit(s, level)));
    }
    if (same) return EqualKeys(a, b);  // typical of columns with few distinct texts
    const bool used_up = longest <= 2 * std::size_t(level) + 2;
    const bool one_length = longest == shortest;
    SortRange(a, b);
    ForRuns(a, b, [&](std::size_t c, std::size_t d) {
      if (d - c == 1) return Single(c);
      if (used_up) return one_length ? EqualKeys(c, d) : ByLength(c, d);
      Refine(c, d, level + 1);
    });
  }

  // Keys equal up to trailing U+0000 units: the shorter is a proper prefix.
  void ByLength(std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) SetHigh(i, Oriented(static_cast<std::uint32_t>(Key(i).size())));
    SortRange(a, b);
    ForRuns(a, b, [&](std::size_t c, std::size_t d) {
      if (d - c == 1) return Single(c);
      EqualKeys(c, d);
    });
  }

  // Runs sharing a long prefix: whole-key comparison.
  void CompareWhole(std::size_t a, std::size_t b) {
    const bool descending = order_ == Order::Descending;
    std::sort(e_ + a, e_ + b, [&](std::uint64_t x, std::uint64_t y) {
      const int c = st_.Text(st_.At(static_cast<std::uint32_t>(x)).Next)
                        .compare(st_.Text(st_.At(static_cast<std::uint32_t>(y)).Next));
      return descending ? c > 0 : c < 0;
    });
    std::size_t i = a;
    while (i < b) {
      std::size_t j = i + 1;
      while (j < b && Key(j) == Key(i)) ++j;
      if (j - i == 1) {
        Single(i);
      } else {
        EqualKeys(i, j);
      }
      i = j;
    }
  }

  void Single(std::size_t i) {
    if (order_ == Order::Grouped) SetHigh(i, Position(i));
  }

  void EqualKeys(std::size_t a, std::size_t b) {
    if (order_ != Order::Grouped) return ByPositionDescending(a, b);
    std::uint32_t first = Position(a);
    for (std::size_t i = a + 1; i < b; ++i) {
      Prefetch(i, b, false);
      first = std::min(first, Position(i));
    }
    for (std::size_t i = a; i < b; ++i) SetHigh(i, first);
  }

  void ByPositionDescending(std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) {
      Prefetch(i, b, false);
      SetHigh(i, ~Position(i));
    }
    SortRange(a, b);
  }

  RowStore& st_;
  std::uint64_t* e_;
  std::size_t n_;
  Order order_;
};


// Ascending and descending order on precomputed keys.
// Every step is stable and the entries start in reverse list order, so
// equal keys stay in reverse order without their positions being kept.
struct KeyEntry {
  std::uint64_t key;  // the digit being sorted on, oriented
  NodeRef node;       // the row
  TextRef text;       // the key's block
};
static_assert(sizeof(KeyEntry) == 16);

// With kUnread, an entry whose node has this bit is a row not read yet: its
// key is unread[node without it], read from the backing for the sort.
constexpr NodeRef kUnreadBit = 0x80000000u;

template <bool kUnread>
class KeySorterOf {
 public:
  // Below this many entries per part, a thread costs more than it gives.
  static constexpr std::size_t kEntriesPerPart = 65536;

  KeySorterOf(const RowStore& st, KeyEntry* e, KeyEntry* tmp, std::size_t n, bool descending,
              const TextSpan* unread = nullptr)
      : st_(st), e_(e), tmp_(tmp), n_(n), descending_(descending), unread_(unread) {}

  // Units 4 level .. 4 level + 3 of s, each high byte first, missing units 0;
  // in the first digit unit 0's bytes are swapped so the bucket byte leads.
  static std::uint64_t Digit(TextSpan s, std::size_t level) {
    const std::size_t j = 4 * level;
    const std::size_t n = s.size();
    auto u = [&](std::size_t k) -> std::uint64_t { return j + k < n ? s[j + k] : 0u; };
    std::uint64_t u0 = u(0);
    if (level == 0) u0 = ((u0 & 0xFF) << 8) | (u0 >> 8);
    return (u0 << 48) | (u(1) << 32) | (u(2) << 16) | u(3);
  }
  std::uint64_t Oriented(std::uint64_t d) const { return descending_ ? ~d : d; }

  static constexpr std::size_t kGroups = 65536;

  // The counts Run needs: kGroups + 1, then kGroups for each part.
  static constexpr std::size_t CountsNeeded() { return kGroups + 1 + kMaxParts * kGroups; }

  // tmp_ holds the entries with their first digits, in reverse list order;
  // the result is in e_. `counts` has room for CountsNeeded().
  void Run(std::uint32_t* counts) {
    // The work is split in parts of about equal size, each part on a thread
    // of its own where the list is long enough to pay for one.
    const std::size_t parts = n_ < kEntriesPerPart ? 1 : std::min<std::size_t>(Workers(), n_ / kEntriesPerPart);
    // Stable scatter by the top 16 bits (the bucket byte and unit 0's high
    // byte): each part counts its slice, then puts it after the earlier
    // parts' entries of each group.
    std::uint32_t* start = counts;
    std::uint32_t* next = counts + kGroups + 1;
    const KeyEntry* in = tmp_;
    auto slice = [&](std::size_t p) { return n_ / parts * p + (p == parts ? n_ % parts : 0); };
    RunParts(parts, [&](std::size_t p) {
      std::uint32_t* c = next + p * kGroups;
      std::fill(c, c + kGroups, 0u);
      for (std::size_t i = slice(p), end = slice(p + 1); i < end; ++i) ++c[in[i].key >> 48];
    });
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < kGroups; ++b) {
      start[b] = sum;
      for (std::size_t p = 0; p < parts; ++p) {
        const std::uint32_t c = next[p * kGroups + b];
        next[p * kGroups + b] = sum;
        sum += c;
      }
    }
    start[kGroups] = sum;
    RunParts(parts, [&](std::size_t p) {
      std::uint32_t* c = next + p * kGroups;
      for (std::size_t i = slice(p), end = slice(p + 1); i < end; ++i) e_[c[in[i].key >> 48]++] = in[i];
    });
    // The groups are sorted apart, in parts at group boundaries.
    std::size_t first_group[kMaxParts + 1];
    first_group[0] = 0;
    for (std::size_t p = 1, g = 0; p <= parts; ++p) {
      const std::size_t target = p == parts ? n_ : n_ / parts * p;
      while (g < kGroups && start[g] < target) ++g;
      first_group[p] = p == parts ? kGroups : g;
    }
    RunParts(parts, [&](std::size_t p) {
      const std::size_t g0 = first_group[p], g1 = first_group[p + 1];
      KeySorterOf part(st_, e_, tmp_, start[g1], descending_, unread_);
      part.SortGroups(start, g0, g1);
    });
  }

 private:
  // Groups g0 .. g1 - 1, this sorter's entries ending where the last ends.
  void SortGroups(const std::uint32_t* start, std::size_t g0, std::size_t g1) {
    for (std::size_t b = g0; b < g1; ++b) {
      const std::size_t a = start[b], z = start[b + 1];
      if (z - a > 1) StableByKey(a, z, 6);
    }
    fetched_ = start[g0];
    ForRuns(start[g0], start[g1], [&](std::size_t c, std::size_t d) { Ties(c, d, 0); });
  }

 private:
  template <class F>
  void ForRuns(std::size_t a, std::size_t b, F&& f) {
    while (a < b) {
      std::size_t c = a + 1;
      const std::uint64_t k = e_[a].key;
      while (c < b && e_[c].key == k) ++c;
      if (c - a > 1) f(a, c);
      a = c;
    }
  }

  // Stable sort of e_[a, z) by the low `bytes` bytes of the key (the others
  // agree): a least-significant-digit radix sort through tmp_[a, z),
  // skipping bytes that all entries share; insertion for a few.
  void StableByKey(std::size_t a, std::size_t z, int bytes = 8) {
    KeyEntry* src = e_ + a;
    const std::size_t n = z - a;
    if (n <= kMergeUpTo) return MergeSort(src, tmp_ + a, n);  // few: no histograms
    // Only the bytes in which some keys differ take a pass.
    std::uint64_t differ = 0;
    for (std::size_t i = 1; i < n; ++i) differ |= src[i].key ^ src[0].key;
    int used[8], passes = 0;
    for (int d = 0; d < bytes; ++d) {
      if ((differ >> (8 * d)) & 0xFF) used[passes++] = d;
    }
    if (passes == 0) return;
    if (n > kCacheEntries) return SplitByTopByte(a, z, used[passes - 1]);
    std::uint32_t count[8][256];
    for (int p = 0; p < passes; ++p) std::fill(count[p], count[p] + 256, 0u);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t k = src[i].key;
      for (int p = 0; p < passes; ++p) ++count[p][(k >> (8 * used[p])) & 0xFF];
    }
    KeyEntry* dst = tmp_ + a;
    for (int p = 0; p < passes; ++p) {
      const int d = used[p];
      std::uint32_t* c = count[p];
      std::uint32_t sum = 0;
      for (int v = 0; v < 256; ++v) {
        const std::uint32_t t = c[v];
        c[v] = sum;
        sum += t;
      }
      const unsigned shift = 8 * static_cast<unsigned>(d);
      for (std::size_t i = 0; i < n; ++i) dst[c[(src[i].key >> shift) & 0xFF]++] = src[i];
      std::swap(src, dst);
    }
    if (src != e_ + a) std::memcpy(e_ + a, src, n * sizeof(KeyEntry));
  }

  // A group larger than the cache: split by its highest differing byte `d`
  // (a stable scatter through tmp_), then each part by the bytes below.
  static constexpr std::size_t kCacheEntries = 65536;  // 1 MiB of entries
  void SplitByTopByte(std::size_t a, std::size_t z, int d) {
    std::uint32_t start[257] = {};
    const unsigned shift = 8 * static_cast<unsigned>(d);
    for (std::size_t i = a; i < z; ++i) ++start[((e_[i].key >> shift) & 0xFF) + 1];
    for (int v = 0; v < 256; ++v) start[v + 1] += start[v];
    std::uint32_t next[256];
    std::copy(start, start + 256, next);
    for (std::size_t i = a; i < z; ++i) tmp_[a + next[(e_[i].key >> shift) & 0xFF]++] = e_[i];
    std::memcpy(e_ + a, tmp_ + a, (z - a) * sizeof(KeyEntry));
    for (int v = 0; v < 256; ++v) {
      if (start[v + 1] - start[v] > 1) StableByKey(a + start[v], a + start[v + 1], d);
    }
  }

  // A stable merge sort by key of a few entries through `buf`: insertion
  // into runs of 8, then merges back and forth.
  static constexpr std::size_t kMergeUpTo = 32;
  static void MergeSort(KeyEntry* e, KeyEntry* buf, std::size_t n) {
    constexpr std::size_t kRun = 8;
    for (std::size_t r = 0; r < n; r += kRun) {
      const std::size_t end = std::min(n, r + kRun);
      for (std::size_t i = r + 1; i < end; ++i) {
        const KeyEntry x = e[i];
        std::size_t j = i;
        for (; j > r && e[j - 1].key > x.key; --j) e[j] = e[j - 1];
        e[j] = x;
      }
    }
    KeyEntry* from = e;
    KeyEntry* to = buf;
    for (std::size_t w = kRun; w < n; w *= 2) {
      for (std::size_t lo = 0; lo < n; lo += 2 * w) {
        const std::size_t mid = std::min(n, lo + w), hi = std::min(n, lo + 2 * w);
        std::size_t i = lo, j = mid, k = lo;
        while (i < mid && j < hi) to[k++] = from[j].key < from[i].key ? from[j++] : from[i++];
        while (i < mid) to[k++] = from[i++];
        while (j < hi) to[k++] = from[j++];
      }
      std::swap(from, to);
    }
    if (from != e) std::memcpy(e, from, n * sizeof(KeyEntry));
  }

  TextSpan Text(const KeyEntry& x) const {
    if constexpr (kUnread) {
      if (x.node & kUnreadBit) return unread_[x.node & ~kUnreadBit];
    }
    return st_.Text(x.text);
  }

  // The runs of ties lie in sorted order, their blocks anywhere: the blocks
  // of entries well ahead of the one being read are fetched meanwhile.
  static constexpr std::size_t kAhead = 24;
  void Ahead(std::size_t i) {
    for (const std::size_t until = std::min(i + kAhead, n_); fetched_ < until; ++fetched_) {
      if constexpr (kUnread) {
        // A key read for the sort: its span further ahead, then its text.
        const std::size_t later = fetched_ + kAhead;
        if (later < n_ && (e_[later].node & kUnreadBit)) PrefetchLine(reinterpret_cast<std::uintptr_t>(&unread_[e_[later].node & ~kUnreadBit]));
        if (e_[fetched_].node & kUnreadBit) {
          PrefetchLine(reinterpret_cast<std::uintptr_t>(Text(e_[fetched_]).address()));
          continue;
        }
      }
      if (e_[fetched_].text != kNone) PrefetchLine(reinterpret_cast<std::uintptr_t>(st_.TextAddress(e_[fetched_].text)));
    }
  }

  static constexpr std::size_t kMaxLevel = 8;  // digits 0..8 cover 36 units; longer common prefixes compare whole keys

  // e_[a, b) agree in digit `level` and are in reverse list order: order
  // them by the rest of their texts.
  void Ties(std::size_t a, std::size_t b, std::size_t level) {
    const std::size_t covered = 4 * (level + 1);
    const std::size_t first_length = Text(e_[a]).size();
    bool beyond = false, one_length = true;
    for (std::size_t i = a; i < b; ++i) {
      if (level == 0) Ahead(i);
      const std::size_t length = Text(e_[i]).size();
      beyond |= length > covered;
      one_length &= length == first_length;
    }
    if (!beyond) {
      if (one_length) return;  // equal texts
      // Equal but for trailing U+0000 units: the shorter is a proper prefix.
      for (std::size_t i = a; i < b; ++i) e_[i].key = Oriented(Text(e_[i]).size());
      StableByKey(a, b);
      return;
    }
    if (level + 1 > kMaxLevel) return CompareWhole(a, b, covered);
    for (std::size_t i = a; i < b; ++i) e_[i].key = Oriented(Digit(Text(e_[i]), level + 1));
    StableByKey(a, b);
    ForRuns(a, b, [&](std::size_t c, std::size_t d) { Ties(c, d, level + 1); });
  }

  // Runs sharing a long prefix: whole-text comparison beyond it.
  void CompareWhole(std::size_t a, std::size_t b, std::size_t from) {
    const bool descending = descending_;
    std::stable_sort(e_ + a, e_ + b, [&](const KeyEntry& x, const KeyEntry& y) {
      // The units before `from` agree once padded with U+0000; a text that
      // ends within them has no rest, and then the shorter text is smaller.
      const TextSpan s = Text(x), t = Text(y);
      int c = s.substr(std::min(from, s.size())).compare(t.substr(std::min(from, t.size())));
      if (c == 0) c = s.size() < t.size() ? -1 : s.size() > t.size() ? 1 : 0;
      return descending ? c > 0 : c < 0;
    });
  }

  const RowStore& st_;
  KeyEntry* e_;
  KeyEntry* tmp_;
  std::size_t n_;
  bool descending_;
  const TextSpan* unread_;
  std::size_t fetched_ = 0;  // blocks fetched ahead up to here
};

using KeySorter = KeySorterOf<false>;

}  // namespace

void ListModel::SortByCol(std::int32_t ColID, Bool16 IsIncrement, Bool16 AutoRefresh) {
  // A source's own order lays its rows out again, the focus and anchor on their rows.
  const bool by_source = source_ != nullptr && ColID >= 0 && ColID < mColumnCount && mItemCount > 1 &&
                         (IsIncrement == kTrue || IsIncrement == kFalse) && SourceSort(ColID, IsIncrement == kTrue);
  // Ascending and descending sort rows not read yet by their keys alone.
  const bool keys_only = !by_source && source_ == nullptr && live_runs_ > 0 && ColID >= 0 && ColID < mColumnCount &&
                         mItemCount > 1 && (IsIncrement == kTrue || IsIncrement == kFalse);
  if (!by_source) {
    if (!keys_only) ReadAllRows();
    WatchReordered();
    source_laid_out_ = false;
  }
  if (ColID >= 0 && ColID < mColumnCount) {
    const std::size_t n = static_cast<std::size_t>(mItemCount);
    const Order order = IsIncrement == kTrue    ? Order::Ascending
                        : IsIncrement == kFalse ? Order::Descending
                                                : Order::Grouped;
    source_order_ = false;
    if (by_source) {
      // Laid out in the source's order.
    } else if (n > 1 && order != Order::Grouped) {
      const bool descending = order == Order::Descending;
      if (!(keys_only && KeySortWithRuns(ColID, descending))) {
        ReadAllRows();
        if (!KeySort(ColID, descending)) SortFallback(ColID, IsIncrement);
      }
    } else if (n > 1) {
      std::uint64_t* entries = store_->AllocScratch(n);
      if (!entries) {
        SortFallback(ColID, IsIncrement);
      } else {
        RowStore& st = *store_;
        std::size_t pos = 0;
        for (NodeRef row = mFirstNode; row != kNone; ++pos) {
          Node& r = st.At(row);
          const NodeRef next = r.Next;
          const TextRef* field = st.TextField(row, ColID);
          r.Prev = static_cast<std::uint32_t>(pos);
          r.Next = field == nullptr ? kNone : *field;
          entries[pos] = row;
          row = next;
        }
        Sorter(st, entries, n, order).Run();
        for (std::size_t i = 0; i < n; ++i) {
          Node& r = st.At(static_cast<NodeRef>(entries[i]));
          r.Prev = i > 0 ? static_cast<NodeRef>(entries[i - 1]) : kNone;
          r.Next = i + 1 < n ? static_cast<NodeRef>(entries[i + 1]) : kNone;
        }
        mFirstNode = static_cast<NodeRef>(entries[0]);
        mLastNode = static_cast<NodeRef>(entries[n - 1]);
        store_->FreeScratch(entries);
      }
    }
    mCursorNode = kNone;
    mCursorIndex = -1;
    mSelectedIndex = -1;
    mSelectedNode = kNone;
    if (changes_) changes_->RowsSorted(ColID);
  }
  if (AutoRefresh == kTrue) control_.Repaint();
}

// Ascending or descending through KeySorter; false (nothing changed) when its memory cannot be had.
bool ListModel::KeySort(std::int32_t col, bool descending) {
  const std::size_t n = static_cast<std::size_t>(mItemCount);
  // One block: two entry arrays and the group counts.
  const std::size_t words = 4 * n + (KeySorter::CountsNeeded() + 1) / 2;
  std::uint64_t* block = store_->AllocScratch(words);
  if (!block) return false;
  KeyEntry* sorted = reinterpret_cast<KeyEntry*>(block);
  KeyEntry* gathered = sorted + n;
  auto* counts = reinterpret_cast<std::uint32_t*>(gathered + n);
  RowStore& st = *store_;
  std::size_t pos = 0;
  for (NodeRef row = mFirstNode; row != kNone; ++pos) {
    const Node& r = st.At(row);
    PrefetchLine(reinterpret_cast<std::uintptr_t>(&r) + kScanAhead);
    const TextRef* field = st.TextField(row, col);
    const TextRef text = field == nullptr ? kNone : *field;
    if (col > 0 && field != nullptr) PrefetchLine(reinterpret_cast<std::uintptr_t>(field) + kScanAhead / 2);
    const TextSpan key = st.Text(text);
    PrefetchLine(reinterpret_cast<std::uintptr_t>(key.address()) + kScanAhead);
    const std::uint64_t d = KeySorter::Digit(key, 0);
    gathered[n - 1 - pos] = KeyEntry{descending ? ~d : d, row, text};
    row = r.Next;
  }
  KeySorter(st, sorted, gathered, n, descending).Run(counts);
  // Each row's links are written by one part only.
  const std::size_t parts = n < KeySorter::kEntriesPerPart ? 1 : std::min(Workers(), n / KeySorter::kEntriesPerPart);
  RunParts(parts, [&](std::size_t p) {
    constexpr std::size_t kAhead = 16;
    const std::size_t end = n / parts * (p + 1) + (p + 1 == parts ? n % parts : 0);
    for (std::size_t i = n / parts * p; i < end; ++i) {
      if (i + kAhead < end) PrefetchLine(reinterpret_cast<std::uintptr_t>(&st.At(sorted[i + kAhead].node)));
      Node& r = st.At(sorted[i].node);
      r.Prev = i > 0 ? sorted[i - 1].node : kNone;
      r.Next = i + 1 < n ? sorted[i + 1].node : kNone;
    }
  });
  mFirstNode = sorted[0].node;
  mLastNode = sorted[n - 1].node;
  store_->FreeScratch(block);
  return true;
}

// The runs in list order; `unread` is the index of a run's first row among
// the rows not read yet.
struct ListModel::RunSegment {
  std::size_t unread;
  Run run;
  NodeRef node;
  std::size_t pos;  // the list index of its first row
};

// One part's keys, read by one thread: their texts end to end.
struct ListModel::RunKeyPart {
  std::u16string units;
  std::vector<std::size_t> ends;
  bool failed = false;
};

// False when a row is still unread or memory cannot be had.
bool ListModel::ListRunSegments(std::vector<RunSegment>& segments, std::size_t& unread) {
  RowStore& st = *store_;
  std::size_t listed = 0;
  unread = 0;
  try {
    for (NodeRef row = mFirstNode; row != kNone; row = st.At(row).Next) {
      if (row & kUnreadBit) return false;
      if (!IsRun(row)) {
        ++listed;
        continue;
      }
      const Run& r = RunOf(row);
      segments.push_back(RunSegment{unread, r, row, listed});
      unread += static_cast<std::size_t>(r.count);
      listed += static_cast<std::size_t>(r.count);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return unread < kUnreadBit;
}

// The rows v0..v1 of the backing-ordered sequence: their sort column's texts.
void ListModel::ReadPartKeys(RowBacking* reader, const std::vector<RunSegment>& segments,
                             const std::vector<std::uint32_t>& ord, const std::vector<std::size_t>& before,
                             std::size_t v0, std::size_t v1, std::size_t cols, RunKeyPart& out) {
  try {
    out.ends.reserve(v1 - v0);
    std::size_t s = static_cast<std::size_t>(std::upper_bound(before.begin(), before.end(), v0) - before.begin() - 1);
    for (std::size_t v = v0; v < v1; ++s) {
      const RunSegment& seg = segments[ord[s]];
      const std::size_t k = v - before[s];
      const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(seg.run.count) - k, v1 - v);
      std::size_t got = 0;
      if (reader) {
        reader->ReadRows(seg.run.first + static_cast<std::int64_t>(k), static_cast<std::int64_t>(count),
                         [&](BackedRow& r) {
                           if (cols < r.fields.size()) out.units.append(r.fields[cols]);
                           out.ends.push_back(out.units.size());
                           // Room for the part's keys, as long as the first ones on average.
                           if (out.ends.size() == 256) out.units.reserve(out.units.size() / 224 * (v1 - v0) + 64);
                           return ++got < count;
                         });
      }
      for (; got < count; ++got) out.ends.push_back(out.units.size());
      v += count;
    }
  } catch (const std::bad_alloc&) {
    out.failed = true;
  } catch (const std::length_error&) {
    out.failed = true;
  }
}

// The unread rows' keys, read from the backing (separate ranges at once where
// it gives readers for other threads); `keys` point into `part_keys`.
bool ListModel::ReadRunKeys(std::int32_t col, const std::vector<RunSegment>& segments, std::size_t unread,
                            std::vector<RunKeyPart>& part_keys, std::vector<TextSpan>& keys) {
  std::vector<std::unique_ptr<RowBacking>> readers;
  try {
    keys.resize(unread);
    // The runs are read in the backing's order (after a sort they lie in any
    // order), the rows of that sequence cut in parts; `before` is the rows
    // of the sequence before each of its runs.
    std::vector<std::uint32_t> ord(segments.size());
    for (std::size_t i = 0; i < ord.size(); ++i) ord[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(ord.begin(), ord.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return segments[a].run.first < segments[b].run.first; });
    std::vector<std::size_t> before(ord.size());
    for (std::size_t i = 0, sum = 0; i < ord.size(); ++i) {
      before[i] = sum;
      sum += static_cast<std::size_t>(segments[ord[i]].run.count);
    }
    constexpr std::size_t kKeysPerPart = 65536;
    std::size_t parts = unread < 2 * kKeysPerPart ? 1 : std::min<std::size_t>(Workers(), unread / kKeysPerPart);
    if (parts > 1 && backing_) {
      for (std::size_t p = 0; p < parts; ++p) {
        std::unique_ptr<RowBacking> reader = backing_->Fork();
        if (!reader) break;
        readers.push_back(std::move(reader));
      }
      if (readers.size() != parts) readers.clear(), parts = 1;
    }
    part_keys.resize(parts);
    const std::size_t cols = static_cast<std::size_t>(col);
    RunParts(parts, [&](std::size_t p) {
      RowBacking* reader = parts > 1 ? readers[p].get() : backing_.get();
      const std::size_t v0 = unread / parts * p, v1 = p + 1 == parts ? unread : unread / parts * (p + 1);
      ReadPartKeys(reader, segments, ord, before, v0, v1, cols, part_keys[p]);
    });
    for (const RunKeyPart& part : part_keys)
      if (part.failed) return false;
    // The parts' texts in the sequence's order, each key put at its row.
    std::size_t p = 0, at = 0, from = 0;
    for (std::size_t i = 0; i < ord.size(); ++i) {
      const RunSegment& seg = segments[ord[i]];
      for (std::size_t k = 0; k < static_cast<std::size_t>(seg.run.count); ++k) {
        while (at == part_keys[p].ends.size()) ++p, at = 0, from = 0;
        const RunKeyPart& part = part_keys[p];
        const std::size_t end = part.ends[at++];
        keys[seg.unread + k] = TextSpan(std::u16string_view(part.units.data() + from, end - from));
        from = end;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;  // the readers go now; one that found the file changed has told the backing
}

// The sort's entries: the stored rows' here, the unread ones' in parts at once.
template <class Entry>
void ListModel::GatherRunEntries(Entry* gathered, std::int32_t col, bool descending,
                                 const std::vector<RunSegment>& segments, const std::vector<TextSpan>& keys) {
  RowStore& st = *store_;
  const std::size_t n = static_cast<std::size_t>(mItemCount), unread = keys.size();
  std::size_t pos = 0;
  for (NodeRef row = mFirstNode; row != kNone; row = st.At(row).Next) {
    if (IsRun(row)) {
      pos += static_cast<std::size_t>(RowsIn(row));
      continue;
    }
    const TextRef* field = st.TextField(row, col);
    const TextRef text = field == nullptr ? kNone : *field;
    const std::uint64_t d = KeySorter::Digit(st.Text(text), 0);
    gathered[n - 1 - pos++] = Entry{descending ? ~d : d, row, text};
  }
  const std::size_t gather_parts =
      unread < 2 * KeySorter::kEntriesPerPart ? 1 : std::min(Workers(), unread / KeySorter::kEntriesPerPart);
  RunParts(gather_parts, [&](std::size_t p) {
    const std::size_t v0 = unread / gather_parts * p, v1 = p + 1 == gather_parts ? unread : unread / gather_parts * (p + 1);
    std::size_t s = static_cast<std::size_t>(std::upper_bound(segments.begin(), segments.end(), v0,
                                                              [](std::size_t x, const RunSegment& g) { return x < g.unread; }) -
                                             segments.begin() - 1);
    for (std::size_t v = v0; v < v1; ++s) {
      const RunSegment& seg = segments[s];
      const std::size_t end = std::min(v1, seg.unread + static_cast<std::size_t>(seg.run.count));
      for (; v < end; ++v) {
        const std::uint64_t d = KeySorter::Digit(keys[v], 0);
        gathered[n - 1 - (seg.pos + (v - seg.unread))] = Entry{descending ? ~d : d, static_cast<NodeRef>(kUnreadBit | v), kNone};
      }
    }
  });
}

// The nodes in their new order: stored rows as they are, the others as
// runs of one or of the neighbours that follow them in the run they were in.
// False (the runs made so far freed) when memory cannot be had.
template <class Entry>
bool ListModel::LayRunsInOrder(const Entry* sorted, const std::vector<RunSegment>& segments, std::size_t unread,
                               std::vector<NodeRef>& laid) {
  const std::size_t n = static_cast<std::size_t>(mItemCount);
  auto segment_of = [&](std::size_t u) {
    return static_cast<std::size_t>(std::upper_bound(segments.begin(), segments.end(), u,
                                                     [](std::size_t x, const RunSegment& g) { return x < g.unread; }) -
                                    segments.begin() - 1);
  };
  bool failed = false;
  try {
    laid.reserve(n);
    runs_.reserve(runs_.size() + unread);
    for (std::size_t i = 0; i < n && !failed;) {
      const NodeRef node = sorted[i].node;
      if (!(node & kUnreadBit)) {
        laid.push_back(node);
        ++i;
        continue;
      }
      const std::size_t u = node & ~kUnreadBit;
      const RunSegment& seg = segments[segment_of(u)];
      const std::size_t end = seg.unread + static_cast<std::size_t>(seg.run.count);
      std::size_t j = i + 1;
      while (j < n && sorted[j].node == static_cast<NodeRef>(kUnreadBit | (u + (j - i))) && u + (j - i) < end) ++j;
      Run r = seg.run;
      const auto k = static_cast<std::int32_t>(u - seg.unread);
      r.first += k;
      r.serial += k;
      r.count = static_cast<std::int32_t>(j - i);
      const NodeRef made = NewRun(r);
      if (made == kNone) {
        failed = true;
        break;
      }
      laid.push_back(made);
      i = j;
    }
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) {
    for (const NodeRef node : laid)
      if (IsRun(node)) FreeRun(node);
  }
  return !failed;
}

// The list's links in the order `laid` gives; each node's links are written
// by one part only.
void ListModel::LinkInOrder(const std::vector<NodeRef>& laid) {
  RowStore& st = *store_;
  const std::size_t m = laid.size();
  const std::size_t link_parts = m < 2 * KeySorter::kEntriesPerPart ? 1 : std::min(Workers(), m / KeySorter::kEntriesPerPart);
  RunParts(link_parts, [&](std::size_t p) {
    const std::size_t end = p + 1 == link_parts ? m : m / link_parts * (p + 1);
    for (std::size_t i = m / link_parts * p; i < end; ++i) {
      Node& r = st.At(laid[i]);
      r.Prev = i > 0 ? laid[i - 1] : kNone;
      r.Next = i + 1 < m ? laid[i + 1] : kNone;
    }
  });
  mFirstNode = laid[0];
  mLastNode = laid[m - 1];
}

// KeySort over a list with runs: the sort column's texts of the rows not
// read yet are read from the backing and sorted with the stored rows' by the
// same sorter, in the same tie order; each such row then takes its place as
// a run of one (rows that stay neighbours stay one run), its texts left
// where they lie. False (nothing changed) when memory cannot be had.
bool ListModel::KeySortWithRuns(std::int32_t col, bool descending) {
  const std::size_t n = static_cast<std::size_t>(mItemCount);
  std::vector<RunSegment> segments;
  std::size_t unread = 0;
  if (!ListRunSegments(segments, unread)) return false;
  std::vector<RunKeyPart> part_keys;  // holds the texts `keys` point at
  std::vector<TextSpan> keys;
  if (!ReadRunKeys(col, segments, unread, part_keys, keys)) return false;

  const std::size_t words = 4 * n + (KeySorter::CountsNeeded() + 1) / 2;
  std::uint64_t* block = store_->AllocScratch(words);
  if (!block) return false;
  KeyEntry* sorted = reinterpret_cast<KeyEntry*>(block);
  KeyEntry* gathered = sorted + n;
  auto* counts = reinterpret_cast<std::uint32_t*>(gathered + n);
  GatherRunEntries(gathered, col, descending, segments, keys);
  KeySorterOf<true>(*store_, sorted, gathered, n, descending, keys.data()).Run(counts);

  std::vector<NodeRef> laid;
  const bool laid_out = LayRunsInOrder(sorted, segments, unread, laid);
  store_->FreeScratch(block);
  if (!laid_out) return false;
  for (const RunSegment& seg : segments) FreeRun(seg.node);
  LinkInOrder(laid);
  return true;
}

// The bucket rules as they stand, for when the entry array cannot be had:
// no memory beyond the rows' own links, quadratic in a bucket's size.
void ListModel::SortFallback(std::int32_t col, Bool16 IsIncrement) {
  RowStore& st = *store_;
  auto key_of = [&](NodeRef row) {
    const TextRef* field = st.TextField(row, col);
    return field == nullptr ? TextSpan{} : st.Text(*field);
  };
  NodeRef first[256] = {};
  NodeRef last[256] = {};
  for (NodeRef row = mFirstNode; row != kNone;) {
    const NodeRef next_row = st.At(row).Next;
    const TextSpan key = key_of(row);
    const unsigned b = key.empty() ? 0u : key[0] & 0xFFu;
    Node& r = st.At(row);
    if (first[b] == kNone) {
      r.Prev = r.Next = kNone;
      first[b] = last[b] = row;
    } else {
      NodeRef x = first[b];
      for (;;) {
        const int c = key.compare(key_of(x));
        const bool before = IsIncrement == kTrue ? c <= 0 : IsIncrement == kFalse ? c >= 0 : c == 0;
        if (before) {
          r.Prev = st.At(x).Prev;
          r.Next = x;
          if (r.Prev != kNone) {
            st.At(r.Prev).Next = row;
          } else {
            first[b] = row;
          }
          st.At(x).Prev = row;
          break;
        }
        if (x == last[b]) {
          r.Prev = x;
          r.Next = kNone;
          st.At(x).Next = row;
          last[b] = row;
          break;
        }
        x = st.At(x).Next;
      }
    }
    row = next_row;
  }
  mFirstNode = mLastNode = kNone;
  for (int i = 0; i < 256; ++i) {
    const int b = IsIncrement == kTrue ? i : 255 - i;
    if (first[b] == kNone) continue;
    if (mLastNode == kNone) {
      mFirstNode = first[b];
    } else {
      st.At(mLastNode).Next = first[b];
      st.At(first[b]).Prev = mLastNode;
    }
    mLastNode = last[b];
  }
}

}  // namespace gm::model
