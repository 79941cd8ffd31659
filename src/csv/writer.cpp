// The CSV writer. Flow: open (a replacing open: a regular target is only
// replaced once the whole file is written) -> the header line -> one line
// per row, the buffer flushed whenever a row leaves it at 4096 units or more
// -> the last piece -> commit. A failed write stops the save: False, and
// the old file stays.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "csv/csv.h"
#include "csv/scan.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace gm::csv {
namespace {

constexpr std::size_t kFlushUnits = 4096;
constexpr std::size_t kOutputBlock = 256 * 1024;  // bytes handed to the file at once

// Calls f(text) for each column of one row that has a node, in column
// order: the row node holds column 0, its chain of cell nodes the next
// ones, at most mColumnCount. The count of texts given; the later columns
// are empty.
template <class F>
std::int32_t ForEachRowText(const model::ListModel& m, model::NodeRef row, F&& f) {
  return m.Store().ForEachText(row, m.mColumnCount, f);
}

// The text of the file being built, in code units, before it is flushed.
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
    std::unique_ptr<char16_t[]> next(new char16_t[cap]());  // zeroed: the search may read past the text
    if (size_ > 0) std::memcpy(next.get(), data_.get(), size_ * sizeof(char16_t));
    data_ = std::move(next);
    capacity_ = cap;
  }
  std::unique_ptr<char16_t[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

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

// One cell of a row line and its ";". Needs room for 2 * size + 3 units
// and 8 more that may be read (not kept).
char16_t* PutCell(char16_t* o, std::u16string_view text) {
  const char16_t* t = text.data();
  const std::size_t n = text.size();
  // Copied as it is, then the copy is searched for the two characters that
  // need quotes, eight units at a time (the room after it may be read).
  if (n > 0) std::memcpy(o, t, n * sizeof(char16_t));  // an empty text has no data
  bool special;
#if defined(__SSE2__)
  special = false;
  const __m128i quote = _mm_set1_epi16(u'"'), semi = _mm_set1_epi16(u';');
  for (std::size_t i = 0; i < n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + i));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, semi))));
    if (n - i < 8) hits &= (1u << (2 * (n - i))) - 1;
    if (hits != 0) {
      special = true;
      break;
    }
  }
#else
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

class Writer {
 public:
  Writer(platform::FileHandle h, bool unicode) : h_(h), unicode_(unicode) {}

  // Converts and writes the buffer, then empties it. False when not every byte was written.
  bool Flush(Buffer& buf) {
    bool ok;
    const std::u16string_view text(buf.data(), buf.size());
    if (unicode_) {
      if constexpr (std::endian::native == std::endian::little) {
        ok = Write(text.data(), text.size() * 2);
      } else {
        std::u16string swapped(text);
        for (char16_t& c : swapped) c = static_cast<char16_t>((c >> 8) | (c << 8));
        ok = Write(swapped.data(), swapped.size() * 2);
      }
    } else {
      const std::string bytes = platform::ToNarrow(text);
      ok = Write(bytes.data(), bytes.size());
    }
    buf.clear();
    return ok;
  }

 // Sends what the flushes left in the output block to the file. False when
  // not every byte was written.
  bool Drain() {
    const char* p = out_.data();
    std::size_t bytes = out_used_;
    out_used_ = 0;
    while (bytes > 0) {
      const auto n = static_cast<std::uint32_t>(bytes > 0x40000000u ? 0x40000000u : bytes);
      std::uint32_t written = 0;
      if (!platform::WriteFile(h_, p, n, &written) || written != n) return false;
      p += n;
      bytes -= n;
    }
    return true;
  }

 private:
  // Flushed pieces gather in one output block that goes to the file when
  // full: a system call per 8 KB flush cost about a third of a large save.
  // The bytes are the same; a failed write is still seen at once.
  bool Write(const void* data, std::size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
      if (out_used_ == out_.size() && !Drain()) return false;
      const std::size_t n = std::min(bytes, out_.size() - out_used_);
      std::memcpy(out_.data() + out_used_, p, n);
      out_used_ += n;
      p += n;
      bytes -= n;
    }
    return true;
  }
  platform::FileHandle h_;
  bool unicode_;
  std::vector<char> out_ = std::vector<char>(kOutputBlock);
  std::size_t out_used_ = 0;
};

bool WriteAll(const model::ListModel& m, platform::FileHandle h, bool unicode, bool bom) {
  Writer writer(h, unicode);
  Buffer buf;
  if (unicode && bom) {
    buf.Reserve(1);
    *buf.end() = u'\uFEFF';
    buf.SetEnd(buf.end() + 1);
  }
  for (std::int32_t c = 0; c < m.mColumnCount; ++c) {
    const std::u16string& header = m.mColumns[static_cast<std::size_t>(c)].HeaderValue;
    buf.Reserve(2 * header.size() + 3);
    char16_t* o = buf.end();
    if (c > 0) *o++ = u';';
    buf.SetEnd(PutQuoted(o, header));
  }
  buf.Reserve(2);
  buf.SetEnd(std::copy_n(u"\r\n", 2, buf.end()));
  const model::RowStore& st = m.Store();
  const std::int32_t columns = m.mColumnCount;
  for (model::NodeRef row = m.mFirstNode; row != model::kNone;) {
    const model::Node& r = st.At(row);
    std::int32_t k = ForEachRowText(m, row, [&](std::u16string_view text) {
      buf.Reserve(2 * text.size() + 3 + 8);
      buf.SetEnd(PutCell(buf.end(), text));
    });
    buf.Reserve(static_cast<std::size_t>(columns - k) + 13);
    char16_t* o = buf.end();
    for (; k < columns; ++k) *o++ = u';';
    buf.SetEnd(PutFlags(o, r.Flags));
    if (buf.size() >= kFlushUnits && !writer.Flush(buf)) return false;
    row = r.Next;
  }
  return (buf.size() == 0 || writer.Flush(buf)) && writer.Drain();
}

}  // namespace

bool RowFields(const model::ListModel& m, model::NodeRef row, StringArray& Fields) {
  if (row == model::kNone) return false;
  Fields.LBound = 0;
  Fields.Items.assign(static_cast<std::size_t>(std::max<std::int32_t>(m.mColumnCount, 0)), std::u16string());
  std::size_t k = 0;
  ForEachRowText(m, row, [&](std::u16string_view text) { Fields.Items[k++].assign(text); });
  return true;
}

Bool16 SaveCSV(model::ListModel& m, std::u16string_view FN, Bool16 IsUnicode, Bool16 IsBOM) {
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
