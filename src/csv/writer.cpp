// The CSV writer. Flow: open (a replacing open: a regular target is only
// replaced once the whole file is written) -> the header line -> one line
// per row, built straight into the output block in UTF-16 (in the narrow
// code page through a buffer converted whenever a row leaves it at 4096
// units or more); a full block goes to a second thread that writes it while
// the next is built -> the last piece -> commit. A failed write stops the
// save: False, and the old file stays.
#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "platform/background.h"
#include "platform/simd.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace gm::csv {
namespace {

using platform::FindUnit;
using platform::HasEither;

constexpr std::size_t kFlushUnits = 4096;

// Calls f(block) with the text reference of each column of one row that has a node, in column
// order: the row node holds column 0, its chain of cell nodes the next
// ones, at most mColumnCount. The count of texts given; the later columns
// are empty.
template <class F>
std::int32_t ForEachRowText(const model::ListModel& m, model::NodeRef row, F&& f) {
  const model::RowStore& st = m.Store();
  const std::int32_t columns = m.mColumnCount;
  if (columns <= 0) return 0;
  const model::Node& r = st.At(row);
  f(r.Text);
  std::int32_t k = 1;
  for (model::NodeRef cell = r.NextCell; cell != model::kNone && k < columns; ++k) {
    const model::Cell& c = st.CellAt(cell);
    f(c.Text);
    cell = c.NextCell;
  }
  return k;
}

// Writes text between double quotes with every double quote doubled; the new end.
char16_t* PutQuoted(char16_t* o, std::u16string_view text) {
  *o++ = u'"';
  for (char16_t c : text) {
    *o++ = c;
    if (c == u'"') *o++ = u'"';
  }
  *o++ = u'"';
  return o;
}

// One cell of a row line and its ";". Needs room for 2 * size + 3 units.
// sse2: the vector level allows SSE2 (asked once per save, not per cell).
// Inlined into the row loop: a call per cell cost a sixth of the save's
// thread.
[[gnu::always_inline]] inline char16_t* PutCell(char16_t* o, std::u16string_view text, [[maybe_unused]] bool sse2) {
  const char16_t* t = text.data();
  const std::size_t n = text.size();
  // Copied and searched for the two characters that need quotes in one
  // pass, each load from the text kept in a register for both: searching
  // the copy instead reads back what was just stored, which stalls. Loads
  // never pass the text's end: the last piece overlaps the one before.
  bool special;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi16(u'"'), semi = _mm_set1_epi16(u';');
  auto hits = [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, semi)); };
  if (!sse2) {
    if (n > 0) std::memcpy(o, t, n * sizeof(char16_t));  // an empty text has no data
    special = HasEither(t, n, u'"', u';');
  } else if (n >= 8) {
    __m128i any = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), v);
      any = _mm_or_si128(any, hits(v));
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + n - 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n - 8), v);
    special = _mm_movemask_epi8(_mm_or_si128(any, hits(v))) != 0;
  } else if (n >= 4) {
    std::uint64_t a, b;
    std::memcpy(&a, t, 8);
    b = platform::LastWord<std::uint64_t>(t, n * sizeof(char16_t));
    std::memcpy(o, &a, 8);
    std::memcpy(o + n - 4, &b, 8);
    const __m128i v = _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a));
    special = _mm_movemask_epi8(hits(v)) != 0;
  } else {
    special = false;
    for (std::size_t i = 0; i < n; ++i) {
      o[i] = t[i];
      special |= t[i] == u'"' || t[i] == u';';
    }
  }
#else
  if (n > 0) std::memcpy(o, t, n * sizeof(char16_t));  // an empty text has no data
  special = HasEither(t, n, u'"', u';');
#endif
  if (!special) {
    o[n] = u';';
    return o + n + 1;
  }
  if (FindUnit(t, n, u'"') < n) {
    o = PutQuoted(o, text);
  } else {  // ";" alone: quoted, nothing else changed
    *o++ = u'"';
    std::memcpy(o, t, n * sizeof(char16_t));
    o += n;
    *o++ = u'"';
  }
  *o++ = u';';
  return o;
}

// PutCell for a text stored a byte per unit: widened as it is copied, and
// searched for the two characters that need quotes in the same pass, as
// PutCell does; a text that needs them (rare) goes through PutCell widened.
[[gnu::noinline]] char16_t* PutNarrowQuoted(char16_t* o, model::TextSpan text, bool sse2) {
  std::u16string units = text.Str();
  return PutCell(o, units, sse2);
}

inline char16_t* PutNarrowCell(char16_t* o, model::TextSpan text, [[maybe_unused]] bool sse2) {
  const unsigned char* t = text.bytes();
  const std::size_t n = text.size();
  bool special;
#if defined(__SSE2__)
  if (sse2 && n >= 4) {
    const __m128i quote = _mm_set1_epi8('"'), semi = _mm_set1_epi8(';'), zero = _mm_setzero_si128();
    auto hits = [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, semi)); };
    // Loads never pass the text's end: the last piece overlaps the one before.
    if (n >= 8) {
      auto piece = [&](std::size_t at) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), _mm_unpacklo_epi8(v, zero));
        return hits(v);
      };
      __m128i any = zero;
      for (std::size_t i = 0; i + 8 < n; i += 8) any = _mm_or_si128(any, piece(i));
      any = _mm_or_si128(any, piece(n - 8));
      special = (_mm_movemask_epi8(any) & 0xFF) != 0;
    } else {
      std::uint32_t a, b;
      std::memcpy(&a, t, 4);
      std::memcpy(&b, t + n - 4, 4);
      const __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
      const __m128i wide = _mm_unpacklo_epi8(v, zero);  // a's four units, then b's
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), wide);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + n - 4), _mm_srli_si128(wide, 8));
      special = (_mm_movemask_epi8(hits(v)) & 0xFF) != 0;
    }
  } else
#endif
  {
    special = false;
    for (std::size_t i = 0; i < n; ++i) {
      o[i] = t[i];
      special |= t[i] == '"' || t[i] == ';';
    }
  }
  if (special) return PutNarrowQuoted(o, text, sse2);
  o[n] = u';';
  return o + n + 1;
}

// The flags in decimal and CR LF (room for 13 units).
char16_t* PutFlags(char16_t* o, std::int32_t flags) {
  char16_t digits[12];
  int n = 0;
  // In unsigned arithmetic, so the most negative value has its digits too.
  std::uint32_t v = flags < 0 ? 0u - static_cast<std::uint32_t>(flags) : static_cast<std::uint32_t>(flags);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (flags < 0) *o++ = u'-';
  while (n > 0) *o++ = digits[--n];
  *o++ = u'\r';
  *o++ = u'\n';
  return o;
}

// The file's bytes in two blocks: the caller's thread fills one while a
// thread of the background queue writes the other to the file. A save that fills no block,
// or runs on one CPU, writes on the caller's thread and starts none. A failed write is seen at
// the next block: the save then stops with the same False.
class Output {
 public:
  static constexpr std::size_t kBlock = 1024 * 1024;  // bytes handed to the file at once

  explicit Output(platform::FileHandle h) : h_(h) {
    for (auto& b : blocks_) b.reset(new char[kBlock]);
    block_ = blocks_[0].get();
  }
  ~Output() {
    if (writer_.Started()) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        quit_ = true;
      }
      cv_.notify_all();
      writer_.Wait();
    }
  }

  // Room for n bytes (at most kBlock) at Cursor(); false once a write failed.
  bool Reserve(std::size_t n) { return kBlock - used_ >= n || Next(); }
  char* Cursor() { return block_ + used_; }
  void SetCursor(char* end) { used_ = static_cast<std::size_t>(end - block_); }

  // Any number of bytes, across blocks.
  bool Append(const void* data, std::size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
      if (used_ == kBlock && !Next()) return false;
      const std::size_t n = std::min(bytes, kBlock - used_);
      std::memcpy(block_ + used_, p, n);
      used_ += n;
      p += n;
      bytes -= n;
    }
    return true;
  }

  // Writes what is left and waits for every write; false when one failed.
  bool Finish() {
    if (!writer_.Started()) return used_ == 0 || WriteBlock(block_, used_);
    if (used_ > 0 && !Hand()) return false;
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return pending_ == nullptr; });
    return NoneFailed();
  }

 private:
  // Hands the full block over and takes the other one.
  bool Next() {
    if (!writer_.Started() && !tried_) {
      tried_ = true;
      // On one CPU a second thread would only take turns with this one.
      if (platform::UsableCpus() > 1) writer_ = platform::StartInBackground([this] { Run(); });
    }
    if (!writer_.Started()) {
      // no second thread: each block is written here
      const bool ok = WriteBlock(block_, used_);
      used_ = 0;
      return ok;
    }
    return Hand();
  }

  bool Hand() {
    bool ok;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [&] { return pending_ == nullptr; });  // the other block is written
      ok = NoneFailed();
      if (ok) {
        pending_ = block_;
        pending_bytes_ = used_;
      }
    }
    cv_.notify_all();
    if (!ok) return false;
    block_ = block_ == blocks_[0].get() ? blocks_[1].get() : blocks_[0].get();
    used_ = 0;
    return true;
  }

  // Under mu_, on the caller's thread: true while every write succeeded;
  // once one failed, its reason becomes the caller's.
  bool NoneFailed() {
    if (failed_) platform::SetLastError(error_);
    return !failed_;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      // Woken now and then to see whether the process is ending mid-save.
      while (!cv_.wait_for(lock, std::chrono::milliseconds(100), [&] { return quit_ || pending_ != nullptr; }))
        if (platform::BackgroundExiting()) return;
      if (pending_ == nullptr) return;  // quit, nothing left
      const char* p = pending_;
      const std::size_t n = pending_bytes_;
      lock.unlock();
      const bool ok = WriteBlock(p, n);
      const std::uint32_t error = ok ? 0 : platform::GetLastError();
      lock.lock();
      if (!ok) {
        failed_ = true;
        error_ = error;
      }
      pending_ = nullptr;
      cv_.notify_all();
    }
  }

  bool WriteBlock(const char* p, std::size_t bytes) {
    while (bytes > 0) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(bytes, 0x40000000u));
      std::uint32_t written = 0;
      if (!platform::WriteFile(h_, p, n, &written) || written != n) return false;
      p += n;
      bytes -= n;
    }
    return true;
  }

  platform::FileHandle h_;
  std::unique_ptr<char[]> blocks_[2];
  char* block_;
  std::size_t used_ = 0;
  platform::BackgroundJob writer_;
  bool tried_ = false;  // once no thread could be had, none is asked for again
  std::mutex mu_;
  std::condition_variable cv_;
  const char* pending_ = nullptr;  // the block the thread writes, or none
  std::size_t pending_bytes_ = 0;
  bool failed_ = false, quit_ = false;
  std::uint32_t error_ = 0;
};

// The text of a narrow save, in code units, converted a piece at a time.
// Room for a cell is made before it is written, so the writing itself
// needs no checks.
class Buffer {
 public:
  Buffer() { Grow(2 * kFlushUnits); }
  char16_t* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  // Room for n more units at end().
  void Reserve(std::size_t n) {
    if (capacity_ - size_ < n) Grow(size_ + n);
  }
  char16_t* end() { return data_.get() + size_; }
  void SetEnd(char16_t* p) { size_ = static_cast<std::size_t>(p - data_.get()); }

 private:
  void Grow(std::size_t need) {
    std::size_t cap = capacity_ ? capacity_ : 1;
    while (cap < need) cap *= 2;
    std::unique_ptr<char16_t[]> next(new char16_t[cap]);
    if (size_ > 0) std::memcpy(next.get(), data_.get(), size_ * sizeof(char16_t));
    data_ = std::move(next);
    capacity_ = cap;
  }
  std::unique_ptr<char16_t[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// Where the rows' units go in UTF-16 of the machine's order: straight into
// the output block. A text larger than a block is built on its own, then
// copied across blocks.
class DirectUnits {
 public:
  explicit DirectUnits(Output& out) : out_(out) {}
  // Room for n units at Cursor(); false once a write failed.
  bool Reserve(std::size_t n) {
    if (2 * n <= Output::kBlock) return out_.Reserve(2 * n);
    big_.resize(n);
    return true;
  }
  char16_t* Cursor() { return big_.empty() ? reinterpret_cast<char16_t*>(out_.Cursor()) : big_.data(); }
  bool SetCursor(char16_t* end) {
    if (big_.empty()) {
      out_.SetCursor(reinterpret_cast<char*>(end));
      return true;
    }
    const bool ok = out_.Append(big_.data(), static_cast<std::size_t>(end - big_.data()) * 2);
    big_.clear();
    big_.shrink_to_fit();
    return ok;
  }
  bool RowEnd() { return true; }
  bool Finish() { return out_.Finish(); }

 private:
  Output& out_;
  std::vector<char16_t> big_;
};

// Where the units go in the narrow code page or UTF-16 of the other byte
// order: a buffer converted whenever a row leaves it at kFlushUnits or more.
class ConvertedUnits {
 public:
  ConvertedUnits(Output& out, bool unicode) : out_(out), unicode_(unicode) {}
  bool Reserve(std::size_t n) {
    buf_.Reserve(n);
    return true;
  }
  char16_t* Cursor() { return buf_.end(); }
  bool SetCursor(char16_t* end) {
    buf_.SetEnd(end);
    return true;
  }
  bool RowEnd() { return buf_.size() < kFlushUnits || Convert(); }
  bool Finish() { return (buf_.size() == 0 || Convert()) && out_.Finish(); }

 private:
  bool Convert() {
    const std::u16string_view text(buf_.data(), buf_.size());
    bool ok;
    if (unicode_) {
      std::u16string swapped(text);
      for (char16_t& c : swapped) c = static_cast<char16_t>((c >> 8) | (c << 8));
      ok = out_.Append(swapped.data(), swapped.size() * 2);
    } else {
      const std::string bytes = platform::ToNarrow(text);
      ok = out_.Append(bytes.data(), bytes.size());
    }
    buf_.clear();
    return ok;
  }

  Output& out_;
  const bool unicode_;
  Buffer buf_;
};

// Rows are walked a group at a time: first every row's node chain, keeping
// its texts' references and fetching their blocks ahead (the walks of
// different rows overlap in the processor), then the lines are built.
constexpr std::size_t kGroupRows = 32;
constexpr std::int32_t kGroupColumns = 16;  // wider lists take the walk one row at a time

// The byte-order mark, where asked for, and the line of column names.
template <class Units>
bool WriteHeader(const model::ListModel& m, Units& units, bool bom) {
  if (bom) {
    if (!units.Reserve(1)) return false;
    char16_t* o = units.Cursor();
    *o++ = u'\uFEFF';
    if (!units.SetCursor(o)) return false;
  }
  for (std::int32_t c = 0; c < m.mColumnCount; ++c) {
    const std::u16string& header = m.mColumns[static_cast<std::size_t>(c)].HeaderValue;
    if (!units.Reserve(2 * header.size() + 3)) return false;
    char16_t* o = units.Cursor();
    if (c > 0) *o++ = u';';
    if (!units.SetCursor(PutQuoted(o, header))) return false;
  }
  if (!units.Reserve(2)) return false;
  if (!units.SetCursor(std::copy_n(u"\r\n", 2, units.Cursor()))) return false;
  return true;
}

template <class Units>
bool WriteRows(const model::ListModel& m, Units& units, bool bom) {
  if (!WriteHeader(m, units, bom)) return false;
  const model::RowStore& st = m.Store();
  const std::int32_t columns = m.mColumnCount;
  const bool sse2 = platform::UseSse2();
  // One row's line from the texts of its first k columns.
  auto line = [&](const model::TextRef* texts, std::int32_t k, std::int32_t flags) {
    for (std::int32_t c = 0; c < k; ++c) {
      const model::TextSpan text = st.Text(texts[c]);
      if (!units.Reserve(2 * text.size() + 3)) return false;
      char16_t* end = text.narrow() ? PutNarrowCell(units.Cursor(), text, sse2)
                                    : PutCell(units.Cursor(), {text.units(), text.size()}, sse2);
      if (!units.SetCursor(end)) return false;
    }
    if (!units.Reserve(static_cast<std::size_t>(columns - k) + 13)) return false;
    char16_t* o = units.Cursor();
    for (; k < columns; ++k) *o++ = u';';
    return units.SetCursor(PutFlags(o, flags)) && units.RowEnd();
  };
  if (m.HasRuns()) {
    // Rows not read yet (a host's source) are written as the backing reads
    // them, a run at a time, none of them stored.
    auto read_line = [&](const model::BackedRow& r, std::int32_t flags) {
      const std::int32_t k = std::min<std::int32_t>(static_cast<std::int32_t>(r.fields.size()), columns);
      for (std::int32_t c = 0; c < k; ++c) {
        const std::u16string_view text = r.fields[static_cast<std::size_t>(c)];
        if (!units.Reserve(2 * text.size() + 3)) return false;
        if (!units.SetCursor(PutCell(units.Cursor(), text, sse2))) return false;
      }
      if (!units.Reserve(static_cast<std::size_t>(columns - k) + 13)) return false;
      char16_t* o = units.Cursor();
      for (std::int32_t c = k; c < columns; ++c) *o++ = u';';
      return units.SetCursor(PutFlags(o, flags)) && units.RowEnd();
    };
    std::vector<model::TextRef> texts(static_cast<std::size_t>(std::max(columns, 1)));
    for (model::NodeRef row = m.mFirstNode; row != model::kNone; row = st.At(row).Next) {
      if (m.IsRun(row)) {
        bool ok = true;
        m.ReadRunRows(row, [&](const model::BackedRow& r, std::int32_t flags) { return ok = read_line(r, flags); });
        if (!ok) return false;
        continue;
      }
      std::int32_t k = 0;
      ForEachRowText(m, row, [&](model::TextRef t) { texts[static_cast<std::size_t>(k++)] = t; });
      if (!line(texts.data(), k, st.At(row).Flags)) return false;
    }
  } else if (columns <= kGroupColumns) {
    model::TextRef texts[kGroupRows][kGroupColumns];
    std::int32_t count[kGroupRows], flags[kGroupRows];
    for (model::NodeRef row = m.mFirstNode; row != model::kNone;) {
      std::size_t g = 0;
      for (; g < kGroupRows && row != model::kNone; ++g) {
        const model::Node& r = st.At(row);
        flags[g] = r.Flags;
        std::int32_t k = 0;
        count[g] = ForEachRowText(m, row, [&](model::TextRef t) {
          texts[g][k++] = t;
          if (t != model::kNone) model::PrefetchLine(reinterpret_cast<std::uintptr_t>(st.TextAddress(t)));
        });
        row = r.Next;
      }
      for (std::size_t i = 0; i < g; ++i) {
        if (!line(texts[i], count[i], flags[i])) return false;
      }
    }
  } else {
    std::vector<model::TextRef> texts(static_cast<std::size_t>(columns));
    for (model::NodeRef row = m.mFirstNode; row != model::kNone;) {
      const model::Node& r = st.At(row);
      std::int32_t k = 0;
      ForEachRowText(m, row, [&](model::TextRef t) { texts[static_cast<std::size_t>(k++)] = t; });
      if (!line(texts.data(), k, r.Flags)) return false;
      row = r.Next;
    }
  }
  return units.Finish();
}

bool WriteAll(const model::ListModel& m, platform::FileHandle h, bool unicode, bool bom) {
  Output out(h);
  if (unicode && std::endian::native == std::endian::little) {
    DirectUnits units(out);
    return WriteRows(m, units, bom);
  }
  ConvertedUnits units(out, unicode);
  return WriteRows(m, units, unicode && bom);
}

}  // namespace

bool RowFields(const model::ListModel& m, model::NodeRef row, StringArray& Fields) {
  if (row == model::kNone) return false;
  Fields.LBound = 0;
  Fields.Items.assign(static_cast<std::size_t>(std::max<std::int32_t>(m.mColumnCount, 0)), std::u16string());
  std::size_t k = 0;
  ForEachRowText(m, row, [&](model::TextRef text) { m.Store().Text(text).AssignTo(Fields.Items[k++]); });
  return true;
}

Bool16 SaveCSV(model::ListModel& m, std::u16string_view FN, Bool16 IsUnicode, Bool16 IsBOM) {
  // Rows still in a file are written as they are read from it, none of
  // them stored, unless the save goes onto that file (it may be written
  // over in place) or they lie scattered after a sort (then they are read
  // in the file's order first). A host's source is not a file the list
  // opened: its rows are written from it as they are read.
  try {
    if (m.Source() == nullptr && m.HasRuns() &&
        (m.ScatteredRuns() || m.Backing() == nullptr || m.Backing()->ReadsFrom(FN)))
      m.ReadAllRows();
  } catch (const std::exception&) {
    return model::kFalse;
  }
  const platform::FileHandle h = platform::OpenFileForReplace(FN, model::kTrue, model::kFalse);
  if (h == platform::INVALID_HANDLE_VALUE) return model::kFalse;
  bool ok;
  try {
    ok = WriteAll(m, h, IsUnicode == model::kTrue, IsBOM == model::kTrue);
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  if (!ok) {
    platform::CloseHandle(h);  // drops the unfinished file; the target stays as it was
    return model::kFalse;
  }
  return model::ToBool16(platform::CommitFile(h));
}

}  // namespace gm::csv
