// FindString and SortByCol.
//
// The sort gives the order of the bucket rules (bucket = low byte of the key's
// first unit; binary order inside a bucket; equal keys in reverse of their
// previous order) without their insertion walks, which are quadratic in a
// bucket's size. One array of n 64-bit entries: the high half a 32-bit digit
// of the key, the low half the row's node. The array is sorted by the first
// digit; each run of equal digits is sorted again by the next digit, and so
// on (most-significant digit first), until the keys of a run are used up;
// then by length (keys equal but for trailing U+0000) and finally by the
// original position. The rows' own Prev/Next hold the original position and
// the key's block while this runs, since the relinking at the end rewrites
// them anyway. No text is copied.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/list_model.h"
#include "platform/textcompare.h"

namespace gm::model {

// ---------------------------------------------------------------------------
// FindString

namespace {

struct BinaryEqual {
  std::u16string_view needle;
  bool operator()(std::u16string_view s) const {
    return s.size() == needle.size() && (s.empty() || std::memcmp(s.data(), needle.data(), s.size() * 2) == 0);
  }
};

struct BinaryContains {
  std::u16string_view needle;
  bool operator()(std::u16string_view s) const {
    const std::size_t m = needle.size();
    if (m > s.size()) return false;
    const char16_t first = needle[0];
    const std::size_t last_start = s.size() - m;
    for (std::size_t i = 0; i <= last_start; ++i) {
      if (s[i] == first && std::memcmp(s.data() + i + 1, needle.data() + 1, (m - 1) * 2) == 0) return true;
    }
    return false;
  }
};

struct NoCaseEqual {
  const platform::NoCaseMatcher& m;
  bool operator()(std::u16string_view s) const { return m.Equal(s); }
};

struct NoCaseContains {
  const platform::NoCaseMatcher& m;
  bool operator()(std::u16string_view s) const { return m.Contains(s); }
};

constexpr std::uintptr_t kScanAhead = 1024;

// Walks the rows from `row` (index i); the cursor follows the rows examined.
template <class Match>
std::int32_t ScanRows(const RowStore& st, NodeRef row, std::int32_t i, std::int32_t col, const Match& match,
                      NodeRef& cursor_node, std::int32_t& cursor_index) {
  NodeRef last = row;
  std::int32_t last_i = i;
  for (; row != kNone; row = st.At(row).Next, ++i) {
    last = row;
    last_i = i;
    // Rows filled in order lie one after the other, nodes and blocks alike,
    // so fetching a little ahead by address pays off; elsewhere it is harmless.
    PrefetchLine(reinterpret_cast<std::uintptr_t>(&st.At(row)) + kScanAhead);
    if (col < 0) {
      for (NodeRef node = row; node != kNone; node = st.At(node).NextCell) {
        if (match(st.Text(st.At(node).Text))) goto found;
      }
    } else {
      NodeRef node = row;
      for (std::int32_t k = 0; k < col && node != kNone; ++k) node = st.At(node).NextCell;
      if (node == kNone) continue;
      const std::u16string_view s = st.Text(st.At(node).Text);
      PrefetchLine(reinterpret_cast<std::uintptr_t>(s.data()) + kScanAhead);
      if (match(s)) goto found;
    }
  }
  cursor_node = last;
  cursor_index = last_i;
  return -1;
found:
  cursor_node = row;
  cursor_index = i;
  return i;
}

}  // namespace

std::int32_t ListModel::FindString(std::int32_t FromRowID, std::int32_t ColID, std::u16string_view FindStr,
                                   Bool16 FullCompact, std::int32_t CompMeth) {
  if (ColID >= mColumnCount) return -1;
  bool whole = FullCompact == kTrue;
  bool text_compare = CompMeth == 1;
  if (FindStr.empty()) whole = true, text_compare = false;
  const NodeRef row = FindRowNode(FromRowID);
  if (row == kNone) return -1;
  const RowStore& st = *store_;
  if (!text_compare) {
    if (whole) return ScanRows(st, row, FromRowID, ColID, BinaryEqual{FindStr}, mCursorNode, mCursorIndex);
    return ScanRows(st, row, FromRowID, ColID, BinaryContains{FindStr}, mCursorNode, mCursorIndex);
  }
  const platform::NoCaseMatcher matcher(FindStr);
  if (whole) return ScanRows(st, row, FromRowID, ColID, NoCaseEqual{matcher}, mCursorNode, mCursorIndex);
  return ScanRows(st, row, FromRowID, ColID, NoCaseContains{matcher}, mCursorNode, mCursorIndex);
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
  std::u16string_view Key(std::size_t i) const { return st_.Text(st_.At(NodeOf(i)).Next); }
  std::uint32_t Position(std::size_t i) const { return st_.At(NodeOf(i)).Prev; }
  static std::uint32_t Unit(std::u16string_view s, std::size_t j) { return j < s.size() ? s[j] : 0u; }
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
  std::uint32_t Digit(std::u16string_view s, std::uint32_t level) const {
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
    const std::u16string_view first = Key(a);
    bool same = true;
    for (std::size_t i = a; i < b; ++i) {
      Prefetch(i, b, true);
      const std::u16string_view s = Key(i);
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

}  // namespace

void ListModel::SortByCol(std::int32_t ColID, Bool16 IsIncrement, Bool16 AutoRefresh) {
  WatchReordered();
  if (ColID >= 0 && ColID < mColumnCount) {
    const std::size_t n = static_cast<std::size_t>(mItemCount);
    if (n > 1) {
      std::uint64_t* entries = store_->AllocScratch(n);
      if (!entries) {
        SortFallback(ColID, IsIncrement);
      } else {
        RowStore& st = *store_;
        std::size_t pos = 0;
        for (NodeRef row = mFirstNode; row != kNone; ++pos) {
          Node& r = st.At(row);
          const NodeRef next = r.Next;
          NodeRef node = row;
          for (std::int32_t k = 0; k < ColID && node != kNone; ++k) node = st.At(node).NextCell;
          r.Prev = static_cast<std::uint32_t>(pos);
          r.Next = node == kNone ? kNone : st.At(node).Text;
          entries[pos] = row;
          row = next;
        }
        const Order order = IsIncrement == kTrue    ? Order::Ascending
                            : IsIncrement == kFalse ? Order::Descending
                                                    : Order::Grouped;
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
  if (AutoRefresh == kTrue) Repaint();
}

// The bucket rules as they stand, for when the entry array cannot be had:
// no memory beyond the rows' own links, quadratic in a bucket's size.
void ListModel::SortFallback(std::int32_t col, Bool16 IsIncrement) {
  RowStore& st = *store_;
  auto key_of = [&](NodeRef row) {
    NodeRef node = row;
    for (std::int32_t k = 0; k < col && node != kNone; ++k) node = st.At(node).NextCell;
    return node == kNone ? std::u16string_view{} : st.Text(st.At(node).Text);
  };
  NodeRef first[256] = {};
  NodeRef last[256] = {};
  for (NodeRef row = mFirstNode; row != kNone;) {
    const NodeRef next_row = st.At(row).Next;
    const std::u16string_view key = key_of(row);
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
