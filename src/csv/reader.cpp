// The CSV reader. Flow: open -> size (0: nothing to load) -> CLEAR -> in
// UTF-16 mode the byte-order mark test -> chunks: read, decode onto the end
// of the carried text, cut complete lines at CR LF, handle each (the first
// non-empty one gives the columns, the others append rows) -> the last line
// without CR LF -> True when every byte of the file was read.
//
// Decoding carries what a chunk cuts: in UTF-16 an odd byte waits for its
// partner (one left at the very end becomes U+FFFD); in the narrow code page
// a character whose bytes are split waits for the rest.
//
// Terms: a row line without a double quote (nearly all) is cut from the
// text and split into views in one pass (ScanRow) and stored by AppendItem;
// the header, a line with a quote and a line carried over a chunk take the
// long way (Line: SplitPlain, else the full rules of Split, and InsertItem).
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "csv/csv.h"
#include "platform/background.h"
#include "platform/simd.h"
#include "platform/parallel.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace gm::csv {
namespace {

// Just past the last CR LF that ends at or before `end` and after `floor`
// (units); 0 when there is none.
std::size_t PastLastCrLf(const char16_t* p, std::size_t end, std::size_t floor = 0) {
  for (std::size_t i = end; i > std::max<std::size_t>(floor, 1); --i) {
    if (p[i - 1] == u'\n' && p[i - 2] == u'\r') return i;
  }
  return 0;
}

using platform::FindUnit;
using platform::HasEither;

// SetLoadThreads: the workers of a large load, from what size, in batches of how many units.
std::int32_t g_threads = -1;
std::int64_t g_threads_from = 4 << 20;
std::size_t g_batch_units = 256 * 1024;

constexpr std::int32_t kMinChunk = 128;
constexpr std::int32_t kMaxChunk = 1048576;
// A header line with more fields than this makes column records beyond
// what the control holds (as with ColumnCount): the load stops.
constexpr std::size_t kMaxColumns = (std::size_t(256) << 20) / sizeof(model::ColumnInfo);

// The splitting rules, over a vector of strings whose capacity is kept from
// line to line. At most max_fields fields are made; the count of fields.
std::size_t Split(std::u16string_view line, std::vector<std::u16string>& items, std::u16string_view sep,
                  std::size_t max_fields) {
  std::size_t count = 0;
  auto next = [&]() -> std::u16string& {
    if (count == items.size()) items.emplace_back();
    return items[count++];
  };
  auto find_sep = [&](std::u16string_view rest) -> std::size_t {
    if (sep.size() == 1) {
      const std::size_t i = FindUnit(rest.data(), rest.size(), sep[0]);
      return i == rest.size() ? std::u16string_view::npos : i;
    }
    return rest.find(sep);
  };
  // The rest after a separator's first unit, leading spaces removed.
  auto after_sep = [](std::u16string_view rest, std::size_t at) {
    rest.remove_prefix(at + 1);
    std::size_t k = 0;
    while (k < rest.size() && rest[k] == u' ') ++k;
    rest.remove_prefix(k);
    return rest;
  };
  std::u16string_view rest = line;
  while (!rest.empty() && count < max_fields) {
    std::u16string& field = next();
    if (rest[0] != u'"') {
      const std::size_t at = find_sep(rest);
      if (at == std::u16string_view::npos) {
        field.assign(rest);
        rest = {};
      } else {
        field.assign(rest.substr(0, at));
        rest = after_sep(rest, at);
      }
      continue;
    }
    // d: the 0-based index of the closing quote (or the last unit).
    std::size_t d = 1 + FindUnit(rest.data() + 1, rest.size() - 1, u'"');
    if (d == rest.size()) {
      field.assign(rest);  // no closing quote: the opening one stays in the field
      rest = {};
      continue;
    }
    bool doubled = false;
    while (d + 1 < rest.size() && rest[d + 1] == u'"') {
      doubled = true;
      const std::size_t from = d + 2;
      const std::size_t q = from + FindUnit(rest.data() + from, rest.size() - from, u'"');
      if (q == rest.size()) {
        d = rest.size() - 1;
        break;
      }
      d = q;
    }
    std::u16string_view body = rest.substr(1, d);  // after the opening quote, up to d
    if (!body.empty() && body.back() == u'"') body.remove_suffix(1);
    if (doubled) {
      field.clear();
      for (std::size_t k = 0; k < body.size(); ++k) {
        field.push_back(body[k]);
        if (body[k] == u'"' && k + 1 < body.size() && body[k + 1] == u'"') ++k;
      }
    } else {
      field.assign(body);
    }
    rest.remove_prefix(d + 1);
    const std::size_t at = find_sep(rest);
    if (at != std::u16string_view::npos) rest = after_sep(rest, at);
  }
  return count;
}

constexpr std::size_t kHasQuote = static_cast<std::size_t>(-1);

// Split with the separator ";" for a line without double quotes, the fields
// as views into it; kHasQuote when the line holds one (Split then decides).
// Reads up to `readable` units from the line's start, eight at a time.
std::size_t SplitPlain(std::u16string_view line, std::size_t readable, std::u16string_view* out, std::size_t max_fields) {
  const char16_t* p = line.data();
  const std::size_t n = line.size();
  std::size_t count = 0, start = 0;
  // One field ends at the ';' at j; the next starts after it and its spaces.
  // False when the fields are all there.
  auto field_end = [&](std::size_t j) {
    out[count++] = std::u16string_view(p + start, j - start);
    if (count == max_fields) return false;
    start = j + 1;
    while (start < n && p[start] == u' ') ++start;
    return start < n;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const bool sse2 = platform::UseSse2();
  for (; sse2 && i < n && i + 8 <= readable; i += 8) {
    unsigned keep = n - i >= 8 ? 0xFFFFu : (1u << (2 * (n - i))) - 1;
    if (platform::MatchBits8(p + i, u'"') & keep) return kHasQuote;
    unsigned bits = platform::MatchBits8(p + i, u';') & keep;
    while (bits != 0) {
      const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(bits)) / 2;
      bits &= bits - 1;
      if (j < start) continue;
      if (!field_end(j)) return count;
    }
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == u'"') return kHasQuote;
    if (p[i] == u';' && i >= start && !field_end(i)) return count;
  }
  if (start < n) out[count++] = std::u16string_view(p + start, n - start);
  return count;
}

constexpr std::size_t kIncomplete = static_cast<std::size_t>(-2);

// Where the first CR LF in p[0, n) starts, or kIncomplete.
std::size_t FindLineEnd(const char16_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::size_t cr = i + FindUnit(p + i, n - i, u'\r');
    if (cr + 1 >= n) return kIncomplete;
    if (p[cr + 1] == u'\n') return cr;
    i = cr + 1;
  }
  return kIncomplete;
}

// SplitPlain and the search for the line's end in one pass, for a line that
// starts at p and may end anywhere in p[0, avail): the count of fields with
// the line's length in *len; kHasQuote when the line holds a double quote
// before its last needed field ends; kIncomplete without a CR LF in reach.
std::size_t ScanRow(const char16_t* p, std::size_t avail, std::u16string_view* out, std::size_t max_fields,
                    std::size_t* len) {
  std::size_t count = 0, start = 0;
  // The field that started at `start` ends at the ';' at j. False when the
  // fields are all there.
  auto field_end = [&](std::size_t j) {
    out[count++] = std::u16string_view(p + start, j - start);
    if (count == max_fields) return false;
    start = j + 1;
    while (start < avail && p[start] == u' ') ++start;
    return true;
  };
  // The line ends at the CR at j: the rest, if any, is its last field.
  auto line_end = [&](std::size_t j) {
    if (start < j) out[count++] = std::u16string_view(p + start, j - start);
    *len = j;
    return count;
  };
  // All fields are there: only the line's end is still wanted.
  auto rest_of_line = [&](std::size_t from) {
    const std::size_t e = FindLineEnd(p + from, avail - from);
    if (e == kIncomplete) return kIncomplete;
    *len = from + e;
    return count;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const bool sse2 = platform::UseSse2();
  for (; sse2 && i + 8 <= avail; i += 8) {
    unsigned bits = platform::MatchBits8(p + i, u';', u'"', u'\r');
    while (bits != 0) {
      const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(bits)) / 2;
      bits &= bits - 1;
      if (j < start) continue;
      const char16_t c = p[j];
      if (c == u';') {
        if (!field_end(j)) return rest_of_line(j + 1);
      } else if (c == u'"') {
        return kHasQuote;
      } else if (j + 1 >= avail) {
        return kIncomplete;
      } else if (p[j + 1] == u'\n') {
        return line_end(j);
      }  // a lone CR is text
    }
  }
#endif
  for (; i < avail; ++i) {
    const char16_t c = p[i];
    if (i < start) continue;
    if (c == u';') {
      if (!field_end(i)) return rest_of_line(i + 1);
    } else if (c == u'"') {
      return kHasQuote;
    } else if (c == u'\r') {
      if (i + 1 >= avail) return kIncomplete;
      if (p[i + 1] == u'\n') return line_end(i);
    }
  }
  return kIncomplete;
}

// The decimal number at the start of a flags field (after spaces), rounded
// to the nearest integer, halves to even; 0 when there is none. Throws
// overflow when it does not fit an int32.
std::int32_t LeadingNumber(std::u16string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  const std::size_t start = i;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
  const std::size_t digits_from = i;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
  std::size_t int_digits = i - digits_from;
  // The common case: a short integer.
  if (int_digits > 0 && int_digits <= 9 && (i == s.size() || (s[i] != u'.' && s[i] != u'e' && s[i] != u'E'))) {
    std::int32_t v = 0;
    for (std::size_t k = digits_from; k < i; ++k) v = v * 10 + (s[k] - u'0');
    return s[start] == u'-' ? -v : v;
  }
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == u'.') {
    std::size_t k = i + 1;
    while (k < s.size() && s[k] >= u'0' && s[k] <= u'9') ++k;
    frac_digits = k - i - 1;
    if (int_digits + frac_digits > 0) i = k;
  }
  if (int_digits + frac_digits == 0) return 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    std::size_t k = i + 1;
    if (k < s.size() && (s[k] == u'-' || s[k] == u'+')) ++k;
    const std::size_t exp_from = k;
    while (k < s.size() && s[k] >= u'0' && s[k] <= u'9') ++k;
    if (k > exp_from) i = k;
  }
  std::string ascii(s.begin() + static_cast<std::ptrdiff_t>(start), s.begin() + static_cast<std::ptrdiff_t>(i));
  const double v = std::nearbyint(std::strtod(ascii.c_str(), nullptr));  // the default mode: halves to even
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) throw RuntimeError(kErrOverflow);
  return static_cast<std::int32_t>(v);
}

// The flags of a row: nearly always one digit.
std::int32_t RowFlags(std::u16string_view f) {
  return f.size() == 1 && f[0] >= u'0' && f[0] <= u'9' ? f[0] - u'0' : LeadingNumber(f);
}

// One row line (without its CR LF) cut into fields by the rules of a row of
// a list of `columns` columns: a line without a double quote into views of
// it (SplitPlain, reading up to `readable` units from its start), any
// other by Split into `items` (and views of them). The count of fields in
// views[0, count) (0: the line makes no row); *check: the row's flags;
// *quoted: the fields are views of `items`. LeadingNumber's overflow is
// thrown.
std::size_t ParseRow(std::u16string_view line, std::size_t readable, std::size_t columns,
                     std::vector<std::u16string_view>& views, std::vector<std::u16string>& items, std::int32_t* check,
                     bool* quoted) {
  if (views.size() < columns + 1) views.resize(columns + 1);
  *check = 0;
  *quoted = false;
  const std::size_t fast = SplitPlain(line, readable, views.data(), columns + 1);
  if (fast != kHasQuote) {
    if (fast > columns) *check = RowFlags(views[columns]);
    return fast;
  }
  const std::size_t count = Split(line, items, u";", columns + 1);
  if (count > columns) *check = LeadingNumber(items[columns]);
  for (std::size_t k = 0; k < count; ++k) views[k] = items[k];
  *quoted = true;
  return count;
}

// Complete lines of a large file, cut apart by a worker thread into the
// rows the caller's thread then appends in file order.
struct Batch {
  std::u16string text;  // the lines are text[0, len), each with its CR LF; the rest is room
  std::size_t len = 0;
  std::shared_ptr<const platform::LineSnapshot> snapshot;  // measures cells ahead, if set
  std::int32_t padding = model::kCellPadding;             // the cells' padding at the list's scale
  std::int64_t base = 0;  // where text[0] lies in the file's text (in units)
  // What the worker made: per row, its fields (views into text or owned)
  // and their widths (PremeasuredWidth; -1: measured when stored).
  struct Row {
    std::uint32_t first, count;
    std::int32_t check;
    std::uint32_t at;  // where its line starts in text
  };
  std::vector<Row> rows;
  std::vector<std::u16string_view> fields;
  std::vector<std::int32_t> widths;
  std::deque<std::u16string> owned;  // fields of lines with quotes (a deque never moves them)
  bool stop = false;    // after the rows, a flags field that does not fit ends the load
  bool failed = false;  // not cut (no memory): the caller's thread takes the lines the usual way
  bool done = false;

  void Reset() {
    len = 0;
    snapshot.reset();
    rows.clear();
    fields.clear();
    widths.clear();
    owned.clear();
    stop = failed = done = false;
    base = 0;
    line_at = 0;
  }
  std::uint32_t line_at = 0;  // the line being cut

  void Record(const std::u16string_view* f, std::size_t count, std::int32_t check, std::size_t columns) {
    const auto first = static_cast<std::uint32_t>(fields.size());
    fields.insert(fields.end(), f, f + count);
    for (std::size_t i = 0; i < count; ++i)
      widths.push_back(snapshot && i < columns ? model::ListModel::PremeasuredWidth(*snapshot, f[i], padding) : -1);
    rows.push_back({first, static_cast<std::uint32_t>(count), check, line_at});
  }

  // The rows of the lines, as Loader::Lines and Loader::Line make them once
  // the header is read.
  void Cut(std::size_t columns) {
    std::vector<std::u16string_view> views(columns + 1);
    std::vector<std::u16string> items;
    const char16_t* p = text.data();
    std::size_t at = 0;
    try {
      while (at < len) {
        const char16_t* q = p + at;
        const std::size_t rest = len - at;
        std::size_t n = 0;
        line_at = static_cast<std::uint32_t>(at);
        const std::size_t fast = ScanRow(q, rest, views.data(), columns + 1, &n);
        if (fast == kIncomplete) throw std::bad_alloc();  // cannot be: every line ends in CR LF
        if (fast == kHasQuote) {
          n = FindLineEnd(q, rest);
          if (n == kIncomplete) throw std::bad_alloc();
          Quoted(std::u16string_view(q, n), rest, columns, views, items);
        } else if (n > 0) {
          Record(views.data(), fast, fast > columns ? RowFlags(views[columns]) : 0, columns);
        }
        at += n + 2;
      }
    } catch (const RuntimeError&) {
      stop = true;  // the rows before it are appended, then the load stops
    } catch (const std::exception&) {
      failed = true;
    }
  }

  void Quoted(std::u16string_view line, std::size_t readable, std::size_t columns,
              std::vector<std::u16string_view>& views, std::vector<std::u16string>& items) {
    std::int32_t check;
    bool quoted;
    const std::size_t count = ParseRow(line, readable, columns, views, items, &check, &quoted);
    if (count == 0) return;
    if (quoted) {
      for (std::size_t k = 0; k < count; ++k) {
        owned.push_back(items[k]);
        views[k] = owned.back();
      }
    }
    Record(views.data(), count, check, columns);
  }
};

// The worker threads of one load and the batches in flight, oldest first.
class Workers {
 public:
  Workers(std::size_t columns, unsigned threads) : columns_(columns) {
    for (unsigned k = 0; k < threads; ++k) {
      platform::BackgroundJob job = platform::StartInBackground([this] { Run(); });
      if (!job.Started()) break;
      threads_.push_back(std::move(job));
    }
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    work_.notify_all();
    for (platform::BackgroundJob& t : threads_) t.Wait();
  }
  bool Running() const { return !threads_.empty(); }
  std::size_t InFlight() const { return flight_.size(); }

  // A batch to fill: one given back before, or a new one.
  std::unique_ptr<Batch> Fresh() {
    if (spare_.empty()) return std::make_unique<Batch>();
    std::unique_ptr<Batch> b = std::move(spare_.back());
    spare_.pop_back();
    b->Reset();
    return b;
  }
  void GiveBack(std::unique_ptr<Batch> b) { spare_.push_back(std::move(b)); }

  void Push(std::unique_ptr<Batch> b) {
    Batch* raw = b.get();
    flight_.push_back(std::move(b));
    {
      std::lock_guard<std::mutex> lock(mu_);
      todo_.push_back(raw);
    }
    work_.notify_one();
  }

  // The oldest batch in flight once it is cut; nullptr when there is none, or
  // (wait false) when it is not cut yet. With one worker, cutting is what
  // the load waits for (a batch takes longer to cut than to append), so
  // this thread, waiting, cuts the batches the worker has not taken yet,
  // oldest first, rather than idle; with more, the appending is, and it
  // only waits.
  std::unique_ptr<Batch> Next(bool wait) {
    if (flight_.empty()) return nullptr;
    Batch* oldest = flight_.front().get();
    {
      std::unique_lock<std::mutex> lock(mu_);
      const bool cut_here = threads_.size() < 2;
      while (!oldest->done) {
        if (!wait) return nullptr;
        if (!cut_here || todo_.empty()) {
          done_.wait(lock, [&] { return oldest->done || (cut_here && !todo_.empty()); });
          continue;
        }
        Batch* b = todo_.front();
        todo_.pop_front();
        lock.unlock();
        b->Cut(columns_);
        lock.lock();
        b->done = true;
      }
    }
    std::unique_ptr<Batch> b = std::move(flight_.front());
    flight_.pop_front();
    return b;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      work_.wait(lock, [&] { return quit_ || !todo_.empty(); });
      if (quit_) return;
      Batch* b = todo_.front();
      todo_.pop_front();
      lock.unlock();
      b->Cut(columns_);
      lock.lock();
      b->done = true;
      done_.notify_all();
    }
  }

  const std::size_t columns_;
  std::vector<platform::BackgroundJob> threads_;  // on the background queue
  std::deque<std::unique_ptr<Batch>> flight_;  // the caller's thread only
  std::vector<std::unique_ptr<Batch>> spare_;  // the caller's thread only
  std::mutex mu_;
  std::condition_variable work_, done_;
  std::deque<Batch*> todo_;
  bool quit_ = false;
};

class Loader {
 public:
  explicit Loader(model::ListModel& m) : m_(m) {}

  // One line of the file, without its CR LF. `readable` units from the
  // line's start may be read (the line and what follows it in the buffer).
  void Line(std::u16string_view line, std::size_t readable) {
    if (line.empty()) return;
    ++line_counter_;
    if (line_counter_ == 0) {
      Header(line);
      return;
    }
    const auto columns = static_cast<std::size_t>(m_.mColumnCount);
    // Most lines hold no double quote: their fields are views into the line.
    std::int32_t check;
    bool quoted;
    const std::size_t count = ParseRow(line, readable, columns, views_, fields_.Items, &check, &quoted);
    if (count == 0) return;
    if (!quoted) {
      Row(count, columns);
      return;
    }
    // InsertItem reads as many elements as the array has.
    fields_.Items.resize(count);
    const std::size_t texts = NonEmpty(fields_.Items.data(), std::min(count, columns));
    const std::size_t before = m_.Store().LiveTexts();
    Stored(m_.InsertItem(fields_, -1, model::kFalse, check), before, texts);
  }

  bool HeaderRead() const { return line_counter_ >= 0; }
  std::size_t Columns() const { return static_cast<std::size_t>(m_.mColumnCount); }
  std::int32_t Padding() const { return m_.mMeasures.CellPadding; }
  std::int32_t RowsTaken() const { return line_counter_ < 0 ? 0 : line_counter_; }

  // The measuring font's snapshot, made again when it has learnt more
  // (at most every few batches: a copy costs about as much as cutting
  // a few thousand lines).
  std::shared_ptr<const platform::LineSnapshot> Snapshot() {
    model::ListModel& m = m_;
    if (!snapshot_made_ || (++since_snapshot_ >= 4 && m.Widths().SnapshotVersion() != snapshot_version_)) {
      snapshot_made_ = true;
      since_snapshot_ = 0;
      snapshot_version_ = m.Widths().SnapshotVersion();
      snapshot_ = m.Widths().Snapshot();
    }
    return snapshot_;
  }


  // The rows a worker cut, appended in order as Lines would have.
  void Append(Batch& b) {
    if (b.failed) {
      Lines(b.text.data(), b.len);
      return;
    }
    const std::size_t columns = Columns();
    for (const Batch::Row& r : b.rows) {
      ++line_counter_;
      const std::u16string_view* f = b.fields.data() + r.first;
      const std::size_t texts = NonEmpty(f, std::min<std::size_t>(r.count, columns));
      const std::size_t before = m_.Store().LiveTexts();
      Stored(m_.AppendItem(std::span<const std::u16string_view>(f, r.count), r.check, b.widths.data() + r.first),
             before, texts);
    }
    if (b.stop) throw RuntimeError(kErrOverflow);
  }

  // Whole lines from p[0, avail), with their CR LF; the count of units
  // taken. What is left is the start of a line not yet complete.
  std::size_t Lines(const char16_t* p, std::size_t avail) {
    std::size_t at = 0;
    while (at < avail) {
      const char16_t* q = p + at;
      const std::size_t rest = avail - at;
      std::size_t len = 0, fast = kHasQuote;
      const auto columns = static_cast<std::size_t>(m_.mColumnCount);
      if (line_counter_ >= 0) {  // the header goes the long way
        if (views_.size() < columns + 1) views_.resize(columns + 1);
        fast = ScanRow(q, rest, views_.data(), columns + 1, &len);
        if (fast == kIncomplete) break;
      }
      if (fast == kHasQuote) {
        len = FindLineEnd(q, rest);
        if (len == kIncomplete) break;
        Line(std::u16string_view(q, len), rest);
      } else if (len > 0) {
        ++line_counter_;
        Row(fast, columns);
      }
      at += len + 2;
    }
    return at;
  }

 private:
  // A row whose fields are views_[0, count).
  void Row(std::size_t count, std::size_t columns) {
    const std::int32_t check = count > columns ? RowFlags(views_[columns]) : 0;
    const std::size_t texts = NonEmpty(views_.data(), std::min(count, columns));
    const std::size_t before = m_.Store().LiveTexts();
    Stored(m_.AppendItem(std::span<const std::u16string_view>(views_.data(), count), check), before, texts);
  }

  template <class T>
  static std::size_t NonEmpty(const T* fields, std::size_t n) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) k += !fields[i].empty();
    return k;
  }
  // A row the list could not take (no memory for its node), or one that
  // lost a text on the way (no memory for a block or a cell node), stops the
  // load: going on would report a file as loaded that is not all there.
  void Stored(Bool16 appended, std::size_t texts_before, std::size_t texts) {
    if (appended != model::kTrue || m_.Store().LiveTexts() - texts_before != texts) throw std::bad_alloc();
  }

  void Header(std::u16string_view line) {
    const std::size_t count = Split(line, fields_.Items, u";", kMaxColumns + 1);
    if (count == 0) return;
    if (count > kMaxColumns) throw std::bad_alloc();
    m_.mColumns.resize(count);
    m_.mColumnCount = static_cast<std::int32_t>(count);
    for (std::size_t l = 0; l < count; ++l) {
      model::ColumnInfo& c = m_.mColumns[l];
      c.HeaderValue = fields_.Items[l];
      c.Width = -1;
      c.MaxWidth = 0;
    }
  }

  model::ListModel& m_;
  StringArray fields_;
  std::vector<std::u16string_view> views_;
  std::int32_t line_counter_ = -1;
  std::shared_ptr<const platform::LineSnapshot> snapshot_;
  std::uint64_t snapshot_version_ = 0;
  bool snapshot_made_ = false;
  int since_snapshot_ = 0;
};

// Decoded text not yet cut into lines, with the chunk being read at its end.
// L takes the lines: the Loader itself, or an OpenCSV producer's queue of
// them, which the Loader then replays on the host's thread.
template <class L>
class Reader {
 public:
  // threads: how many workers may cut lines once the header is read (0: none).
  Reader(platform::FileHandle h, std::int32_t chunk, bool unicode, L& loader, unsigned threads)
      : h_(h), chunk_(static_cast<std::uint32_t>(chunk)), unicode_(unicode), loader_(loader), threads_(threads) {}

  // The whole file; the count of bytes read.
  std::int64_t Run() {
    if (unicode_) {
      std::uint8_t mark[2];
      const std::uint32_t got = Read(mark, 2);
      if (got > 0) {
        total_ += got;
        if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
          little_endian_ = true;
        } else if (got == 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
          little_endian_ = false;
        } else {
          little_endian_ = true;
          AppendUnicode(mark, got);
          CutLines();
        }
      }
    } else {
      raw_.resize(chunk_);
    }
    for (;;) {
      std::uint32_t got;
      if (unicode_) {
        got = ReadUnicodeChunk();
      } else {
        got = Read(raw_.data(), chunk_);
        if (got > 0) {
          decoded_.clear();
          decoder_.Decode(std::string_view(reinterpret_cast<const char*>(raw_.data()), got), &decoded_);
          Append(decoded_);
        }
      }
      if (got == 0) break;
      total_ += got;
      CutLines();
    }
    // The end: what a cut left over, then a last line without CR LF.
    if (unicode_) {
      if (odd_) Append(u"\uFFFD");
    } else {
      decoded_.clear();
      decoder_.Finish(&decoded_);
      Append(decoded_);
    }
    CutLines();
    if (workers_) {
      Dispatch(true);
      AppendDone(true);
    }
    if (len_ > 0) {
      Base(0);
      loader_.Line(std::u16string_view(text_.data(), len_), len_);
    }
    return total_;
  }

 private:
  std::uint32_t Read(void* buffer, std::uint32_t n) {
    std::uint32_t got = 0;
    if (!platform::ReadFile(h_, buffer, n, &got)) return 0;  // a read error ends the loop
    return got;
  }

  bool Swapped() const { return little_endian_ != (std::endian::native == std::endian::little); }

  // Reads one chunk straight onto the end of the text. The byte count.
  std::uint32_t ReadUnicodeChunk() {
    const std::size_t units = len_;
    // Room for the chunk and a byte held from before (kept from chunk to
    // chunk, so it is not cleared each time).
    Room(chunk_ / 2 + 1);
    auto* bytes = reinterpret_cast<std::uint8_t*>(text_.data() + units);
    std::size_t at = 0;
    if (odd_) bytes[at++] = odd_byte_;
    const std::uint32_t got = Read(bytes + at, chunk_);
    const std::size_t have = at + got;
    odd_ = (have & 1) != 0;
    if (odd_) odd_byte_ = bytes[have - 1];
    len_ = units + have / 2;
    if (Swapped()) platform::SwapBytePairs({bytes, have & ~std::size_t(1)});
    return got;
  }

  void AppendUnicode(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t b[2];
    if (n == 2) {
      b[0] = bytes[0], b[1] = bytes[1];
      if (Swapped()) platform::SwapBytePairs(b);
      char16_t u;
      std::memcpy(&u, b, 2);
      Append(std::u16string_view(&u, 1));
    } else if (n == 1) {
      odd_ = true;
      odd_byte_ = bytes[0];
    }
  }

  // Hands every line that ends in CR LF to the loader; the rest stays.
  void CutLines() {
    if (workers_) {
      Dispatch(false);
      return;
    }
    const char16_t* p = text_.data();
    const std::size_t n = len_;
    std::size_t start = 0;
    if (scan_from_ > 0) {
      // A line carried from before: it holds no CR LF up to scan_from_ (but
      // may end in a CR), so only the rest is searched, however long it is.
      const std::size_t e = FindLineEnd(p + scan_from_, n - scan_from_);
      if (e == kIncomplete) {
        scan_from_ = n - 1;
        return;
      }
      Base(0);
      loader_.Line(std::u16string_view(p, scan_from_ + e), n);
      start = scan_from_ + e + 2;
    }
    Base(start);
    start += loader_.Lines(p + start, n - start);
    if (start > 0) {
      base_ += static_cast<std::int64_t>(start);
      len_ -= start;
      std::memmove(text_.data(), text_.data() + start, len_ * sizeof(char16_t));
    }
    scan_from_ = len_ == 0 ? 0 : len_ - 1;
    if (threads_ > 0 && loader_.HeaderRead()) StartWorkers();
  }

  // From here on the lines go to the workers in batches of about
  // g_batch_units; the caller's thread reads and appends.
  static constexpr std::size_t kMaxInFlight = 8;

  void StartWorkers() {
    const unsigned threads = threads_;
    threads_ = 0;  // tried once
    try {
      auto w = std::make_unique<Workers>(loader_.Columns(), threads);
      if (w->Running()) workers_ = std::move(w);
    } catch (const std::bad_alloc&) {
      // no workers: the lines are cut here as before
    }
    searched_ = 0;
  }

  // Sends the complete lines to a worker once there are enough of them (or,
  // at the end, all), then appends what the workers have cut so far.
  void Dispatch(bool end) {
    if (!end && len_ < g_batch_units) return;
    // Just past the last CR LF; a line longer than a batch is read on.
    const char16_t* p = text_.data();
    const std::size_t cut = PastLastCrLf(p, len_, searched_);
    if (cut == 0) {
      searched_ = len_;
      return;
    }
    std::unique_ptr<Batch> b = workers_->Fresh();
    std::swap(b->text, text_);
    b->len = cut;
    b->base = base_;
    base_ += static_cast<std::int64_t>(cut);
    len_ -= cut;
    if (text_.size() < len_) text_.resize(len_);
    if (len_ > 0) std::memcpy(text_.data(), b->text.data() + cut, len_ * sizeof(char16_t));
    searched_ = len_;  // the rest holds no CR LF
    b->snapshot = loader_.Snapshot();
    b->padding = loader_.Padding();
    workers_->Push(std::move(b));
    AppendDone(false);
    while (workers_->InFlight() >= kMaxInFlight) AppendDone(true);
  }

  // Appends the batches cut so far, in order (wait: all of them).
  void AppendDone(bool wait) {
    while (std::unique_ptr<Batch> b = workers_->Next(wait)) {
      loader_.Append(*b);
      workers_->GiveBack(std::move(b));
    }
  }

  // Room for n more units after the text.
  void Room(std::size_t n) {
    if (text_.size() < len_ + n) text_.resize(len_ + n);
  }
  void Append(std::u16string_view units) {
    Room(units.size());
    if (!units.empty()) std::memcpy(text_.data() + len_, units.data(), units.size() * sizeof(char16_t));
    len_ += units.size();
  }

  // Tells a loader that wants it where the lines it is given next start in the file's text.
  void Base(std::size_t at) {
    if constexpr (requires(L& l) { l.SetBase(std::int64_t{}); }) loader_.SetBase(base_ + static_cast<std::int64_t>(at));
  }

  platform::FileHandle h_;
  std::uint32_t chunk_;
  bool unicode_;
  L& loader_;
  std::int64_t base_ = 0;  // where text_[0] lies in the file's text (units)
  std::u16string text_;  // the text is text_[0, len_); the rest is room
  std::size_t len_ = 0;
  std::u16string decoded_;  // one chunk in the narrow code page
  std::size_t scan_from_ = 0;
  std::vector<std::uint8_t> raw_;
  platform::NarrowDecoder decoder_;
  bool little_endian_ = false;
  bool odd_ = false;
  std::uint8_t odd_byte_ = 0;
  std::int64_t total_ = 0;
  unsigned threads_;
  std::unique_ptr<Workers> workers_;
  std::size_t searched_ = 0;  // text_[0, searched_) holds no CR LF
};


// OpenCSV's reading: a thread reads and cuts the file as LoadCSV does, and
// hands what it made, in file order, to the host's thread, which replays it
// on a Loader there. The list is only ever changed on the host's thread.
struct Cancelled {};

// What an OpenCSV count found in a stretch of the file: its rows (backing
// rows first .. first + rows - 1), where each row whose number is a whole
// number of blocks starts (in units of the file's text), and the widths
// their cells widen the columns to: the widest measured per column, and the
// texts the measuring snapshot could not tell, with their column.
struct Counted {
  std::int64_t first = 0;
  std::int32_t rows = 0;
  std::vector<std::int64_t> starts;
  std::vector<std::int32_t> widest;
  std::vector<std::pair<std::uint32_t, std::u16string>> unmeasured;
  bool measure_only = false;  // the rows were counted already (RowScan): only the widths are news
};

struct Step {
  enum Kind : std::uint8_t { kLine, kLines, kBatch, kCounted, kScanned, kEnd } kind = kEnd;
  std::u16string text;           // kLine: one line without CR LF; kLines: whole lines with theirs
  std::unique_ptr<Batch> batch;  // kBatch
  std::unique_ptr<Counted> counted;  // kCounted
  bool ok = false;               // kEnd: whether every byte of the file was read
};

// The steps between the two threads, and the measuring snapshot the host's
// thread lends the workers.
class Channel {
 public:
  // Waits while too much is queued; throws Cancelled once the host stopped.
  void Push(Step s) {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [&] { return cancel_ || queued_ < kMaxQueued; });
    if (cancel_) throw Cancelled{};
    ++queued_;
    steps_.push_back(std::move(s));
    ready_.notify_one();
  }
  void End(bool ok) {
    std::lock_guard<std::mutex> lock(mu_);
    Step s;
    s.ok = ok;
    steps_.push_back(std::move(s));
    ready_.notify_one();
  }
  bool Pop(Step& s, bool wait) {
    std::unique_lock<std::mutex> lock(mu_);
    if (steps_.empty()) {
      if (!wait) return false;
      ready_.wait(lock, [&] { return !steps_.empty(); });
    }
    s = std::move(steps_.front());
    steps_.pop_front();
    if (s.kind != Step::kEnd) --queued_;
    room_.notify_one();
    return true;
  }
  void Cancel() {
    std::lock_guard<std::mutex> lock(mu_);
    cancel_ = true;
    room_.notify_all();
  }
  bool Cancelling() {
    std::lock_guard<std::mutex> lock(mu_);
    return cancel_;
  }
  // A count waits after its first step until the host's thread has drawn
  // the first page, which then has the machine to itself.
  void WaitForGo() {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [&] { return cancel_ || go_; });
    if (cancel_) throw Cancelled{};
  }
  void Go() {
    std::lock_guard<std::mutex> lock(mu_);
    go_ = true;
    room_.notify_all();
  }
  void Lend(std::shared_ptr<const platform::LineSnapshot> snapshot) {
    std::lock_guard<std::mutex> lock(mu_);
    snapshot_ = std::move(snapshot);
  }
  std::shared_ptr<const platform::LineSnapshot> Borrow() {
    std::lock_guard<std::mutex> lock(mu_);
    return snapshot_;
  }

 private:
  static constexpr std::size_t kMaxQueued = 32;
  std::mutex mu_;
  std::condition_variable ready_, room_;
  std::deque<Step> steps_;
  std::size_t queued_ = 0;
  bool cancel_ = false;
  bool go_ = false;
  std::shared_ptr<const platform::LineSnapshot> snapshot_;
};

// The Reader's loader on the reading thread: it queues what the Loader
// would be given. It finds the header (the first non-empty line) itself,
// only to know how many columns the workers cut for.
class Producer {
 public:
  Producer(Channel& ch, std::int32_t padding) : ch_(ch), padding_(padding) {}

  void Line(std::u16string_view line, std::size_t) {
    Note(line);
    Step s;
    s.kind = Step::kLine;
    s.text.assign(line);
    ch_.Push(std::move(s));
  }
  // Takes every line that ends in CR LF, as Loader::Lines does.
  std::size_t Lines(const char16_t* p, std::size_t avail) {
    const std::size_t take = PastLastCrLf(p, avail);
    if (take == 0) return 0;
    for (std::size_t at = 0; !header_ && at < take;) {
      const std::size_t e = FindLineEnd(p + at, take - at);
      Note(std::u16string_view(p + at, e));
      at += e + 2;
    }
    // The first lines go on their own, so the first page is in before the
    // rest of the first chunk is cut and measured.
    std::size_t first = 0;
    if (!pushed_) {
      pushed_ = true;
      for (int lines = 0; lines < kFirstLines && first < take; ++lines) first += FindLineEnd(p + first, take - first) + 2;
      if (first < take) {
        Push(p, first);
      } else {
        first = 0;  // all of it is the first lines
      }
    }
    Push(p + first, take - first);
    return take;
  }
  bool HeaderRead() const { return header_; }
  std::size_t Columns() const { return columns_; }
  std::shared_ptr<const platform::LineSnapshot> Snapshot() { return ch_.Borrow(); }
  std::int32_t Padding() const { return padding_; }
  // The batch is taken over (the Reader keeps an empty one); its fields
  // that point into its text are moved with the text.
  void Append(Batch& b) {
    const auto old = reinterpret_cast<std::uintptr_t>(b.text.data());
    const std::uintptr_t old_end = old + b.text.size() * sizeof(char16_t);
    Step s;
    s.kind = Step::kBatch;
    s.batch = std::make_unique<Batch>(std::move(b));
    const char16_t* now = s.batch->text.data();
    if (reinterpret_cast<std::uintptr_t>(now) != old) {
      for (std::u16string_view& f : s.batch->fields) {
        const auto at = reinterpret_cast<std::uintptr_t>(f.data());
        if (at >= old && at < old_end) f = std::u16string_view(now + (at - old) / sizeof(char16_t), f.size());
      }
    }
    b = Batch{};
    ch_.Push(std::move(s));
  }

 private:
  static constexpr int kFirstLines = 64;
  void Push(const char16_t* p, std::size_t n) {
    Step s;
    s.kind = Step::kLines;
    s.text.assign(p, n);
    ch_.Push(std::move(s));
  }
  void Note(std::u16string_view line) {
    if (header_ || line.empty()) return;
    header_ = true;
    std::vector<std::u16string> items;
    columns_ = Split(line, items, u";", kMaxColumns + 1);
  }

  Channel& ch_;
  std::int32_t padding_;
  bool header_ = false;
  bool pushed_ = false;
  std::size_t columns_ = 0;
};

// A row of the file whose number is a multiple of this is in the index of
// an opened file: a row is found again by reading at most this many lines.
constexpr std::int64_t kBlockRows = 1024;

// OpenCSV's count, the Reader's loader on the reading thread: the rows are
// cut (on the workers where there are some) and measured exactly as
// LoadCSV's, but not stored: what the host's thread is sent is only how
// many there are, where the blocks start and how wide they are (Counted).
// The header goes to the host's thread as a line, as the Producer sends it.
class Counter {
 public:
  // measure_only: the header and the rows were sent by a RowScan.
  Counter(Channel& ch, std::int32_t padding, bool measure_only = false)
      : ch_(ch), padding_(padding), measure_only_(measure_only) {}

  void SetBase(std::int64_t at) { base_ = at; }
  void Line(std::u16string_view line, std::size_t) {
    if (line.empty()) return;
    if (!header_) {
      header_ = true;
      std::vector<std::u16string> items;
      columns_ = Split(line, items, u";", kMaxColumns + 1);
      if (measure_only_) return;
      Step s;
      s.kind = Step::kLine;
      s.text.assign(line);
      ch_.Push(std::move(s));
      return;
    }
    // A row line on its own (a line carried over a chunk, the last line):
    // cut as the lines of a batch are.
    Batch& b = Scratch(base_);
    b.text.assign(line);
    b.text += u"\r\n";
    b.len = b.text.size();
    b.Cut(columns_);
    Take(b);
    Send();
  }
  // Every line that ends in CR LF, as Loader::Lines takes them.
  std::size_t Lines(const char16_t* p, std::size_t avail) {
    const std::size_t take = PastLastCrLf(p, avail);
    if (take == 0) return 0;
    const std::int64_t base = base_;
    std::size_t at = 0;
    while (!header_ && at < take) {
      const std::size_t e = FindLineEnd(p + at, take - at);
      Line(std::u16string_view(p + at, e), take - at);
      at += e + 2;
    }
    if (at < take) {
      Batch& b = Scratch(base + static_cast<std::int64_t>(at));
      b.text.assign(p + at, take - at);
      b.len = take - at;
      b.Cut(columns_);
      Take(b);
      Send();
    }
    base_ = base;
    return take;
  }
  bool HeaderRead() const { return header_; }
  std::size_t Columns() const { return columns_; }
  std::shared_ptr<const platform::LineSnapshot> Snapshot() { return ch_.Borrow(); }
  std::int32_t Padding() const { return padding_; }
  void Append(Batch& b) {
    Take(b);
    // The first rows go at once, so the first page is drawn; then in large
    // steps, so the host's thread has few to take.
    if (!pending_ || pending_->rows >= kStepRows || sent_ == 0) Send();
  }
  // What is left, at the end.
  void Finish() { Send(true); }

 private:
  static constexpr std::int32_t kStepRows = 1 << 16;
  static constexpr std::int64_t kHoldRows = 4096;

  Batch& Scratch(std::int64_t base) {
    scratch_.Reset();
    scratch_.base = base;
    scratch_.snapshot = ch_.Borrow();
    scratch_.padding = padding_;
    return scratch_;
  }
  void Take(Batch& b) {
    if (b.failed) {
      // Not cut for want of memory: once more here, or the count stops.
      b.rows.clear();
      b.fields.clear();
      b.widths.clear();
      b.owned.clear();
      b.failed = b.stop = false;
      b.Cut(columns_);
      if (b.failed) throw std::bad_alloc();
    }
    if (!pending_) {
      pending_ = std::make_unique<Counted>();
      pending_->first = rows_;
      pending_->widest.assign(columns_, -1);
      pending_->measure_only = measure_only_;
    }
    Counted& c = *pending_;
    for (const Batch::Row& r : b.rows) {
      if (rows_ % kBlockRows == 0 && !measure_only_) c.starts.push_back(b.base + r.at);
      ++rows_;
      ++c.rows;
      const std::size_t n = std::min<std::size_t>(r.count, columns_);
      for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t w = b.widths[r.first + i];
        if (w < 0) {
          c.unmeasured.emplace_back(static_cast<std::uint32_t>(i), b.fields[r.first + i]);
        } else if (w > c.widest[i]) {
          c.widest[i] = w;
        }
      }
    }
    if (b.stop) {
      // A flags field that does not fit ends the count after the rows before it.
      Send(true);
      throw RuntimeError(kErrOverflow);
    }
  }
  void Send(bool all = false) {
    if (!pending_ || (pending_->rows == 0 && !all)) return;
    Step s;
    s.kind = Step::kCounted;
    s.counted = std::move(pending_);
    ch_.Push(std::move(s));
    ++sent_;
    // Rows enough for any first page: the count waits while it is drawn.
    if (!held_ && rows_ >= kHoldRows) {
      held_ = true;
      ch_.WaitForGo();
    }
  }

  Channel& ch_;
  std::int32_t padding_;
  bool measure_only_;
  bool header_ = false;
  std::size_t columns_ = 0;
  std::int64_t base_ = 0;
  std::int64_t rows_ = 0;
  std::int64_t sent_ = 0;
  bool held_ = false;
  std::unique_ptr<Counted> pending_;
  Batch scratch_;
};

// OpenCSV's count proper: where every row starts, found by a bare scan for
// the lines' CR LF (rows are lines: a quoted field never spans one; an
// empty line makes no row; the first non-empty one is the header), on
// several threads over stretches of the file, in file order to the host's
// thread. A line is cut only where its flags field could overflow (the
// load would stop there) or where it holds a double quote (its fields are
// then counted by the same ParseRow). The widths are measured afterwards
// (Counter, measure only). Files of another shape (a swapped or odd-sized
// UTF-16 text, a code page that moves CR, LF or ';', a header not found
// near the start) are counted by the Counter alone.
class RowScan {
 public:
  RowScan(Channel& ch, platform::FileHandle h, std::int64_t size, bool unicode)
      : ch_(ch), fd_(platform::DuplicateForReading(h)), size_(size), unicode_(unicode) {}
  ~RowScan() {
    if (fd_ >= 0) ::close(fd_);
  }
  RowScan(const RowScan&) = delete;
  RowScan& operator=(const RowScan&) = delete;

  // False, having sent nothing, for a file left to the Counter. Throws
  // Cancelled once the host stopped.
  bool Run() {
    if (fd_ < 0 || !Shape()) return false;
    Header();
    if (columns_ == 0) return false;
    Step h;
    h.kind = Step::kLine;
    h.text = header_;
    ch_.Push(std::move(h));
    // The first stretch alone, sent at once for the first page; the count
    // then waits while it is drawn.
    // Tests that cut loads in small batches scan in small pieces too, so a
    // line often spans two.
    if (g_batch_units < kPieceUnits / 8) piece_units_ = static_cast<std::int64_t>(g_batch_units) * 4;
    const std::int64_t first_end = std::min(units_, body_ + std::min(kFirstUnits, piece_units_));
    Piece first(body_, first_end);
    Scan(first);
    Stitch(first);
    Flush();
    if (!stopped_ && first_end < units_) {
      ch_.WaitForGo();
      Rest(first_end);
    }
    Flush();
    if (cancelled_) throw Cancelled{};
    if (failed_) throw std::bad_alloc();
    Step s;
    s.kind = Step::kScanned;
    s.ok = !stopped_;
    ch_.Push(std::move(s));
    return true;
  }

 private:
  static constexpr std::int64_t kFirstUnits = 64 * 1024;
  static constexpr std::int64_t kPieceUnits = 512 * 1024;
  static constexpr std::size_t kMore = 64 * 1024;
  static constexpr std::int64_t kHeaderUnits = 1 << 20;

  struct Piece {
    Piece(std::int64_t from, std::int64_t to) : a(from), b(to) {}
    std::int64_t a, b;                // the rows whose lines start in [a, b) (units)
    std::vector<std::uint32_t> rows;  // their starts, from a
    bool stop = false;                // the last row's flags overflow: the count ends before it
    bool ready = false;
  };

  bool Shape() {
    std::uint8_t mark[2] = {0, 0};
    if (unicode_) {
      if (std::endian::native != std::endian::little) return false;
      if (::pread(fd_, mark, 2, 0) == 2 && mark[0] == 0xFE && mark[1] == 0xFF) return false;
      first_byte_ = (mark[0] == 0xFF && mark[1] == 0xFE) ? 2 : 0;
      if ((size_ - first_byte_) % 2 != 0) return false;
      units_ = (size_ - first_byte_) / 2;
      return true;
    }
    for (unsigned b = 0; b < 256; ++b) {
      platform::NarrowDecoder d;
      std::u16string out;
      const char c = static_cast<char>(b);
      d.Decode(std::string_view(&c, 1), &out);
      if (out.size() != 1) return false;
      const bool special = out[0] == u'\r' || out[0] == u'\n' || out[0] == u';' || out[0] == u'"';
      if (special != (b == '\r' || b == '\n' || b == ';' || b == '"')) return false;
      if (special && out[0] != b) return false;
      table_[b] = out[0];
    }
    units_ = size_;
    return true;
  }

  // Units [from, from + n) of the text into out (fewer at the file's end).
  template <class U>
  void Read(std::int64_t from, std::size_t n, std::vector<U>& out) {
    const std::size_t have = out.size();
    out.resize(have + n);
    auto* dst = reinterpret_cast<char*>(out.data() + have);
    const std::size_t want = n * sizeof(U);
    const std::int64_t at = first_byte_ + from * static_cast<std::int64_t>(sizeof(U));
    std::size_t got = 0;
    while (got < want) {
      const ssize_t r = ::pread(fd_, dst + got, want - got, at + static_cast<std::int64_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(have + got / sizeof(U));
  }

  template <class U>
  std::u16string Decode(const U* p, std::size_t n) const {
    std::u16string s(n, u'\0');
    for (std::size_t k = 0; k < n; ++k) s[k] = sizeof(U) == 1 ? table_[static_cast<std::uint8_t>(p[k])] : static_cast<char16_t>(p[k]);
    return s;
  }

  // The header: the first non-empty line, ended by CR LF near the start.
  void Header() {
    if (unicode_) {
      HeaderOf<char16_t>();
    } else {
      HeaderOf<std::uint8_t>();
    }
  }
  template <class U>
  void HeaderOf() {
    std::vector<U> t;
    Read<U>(0, static_cast<std::size_t>(std::min(units_, kHeaderUnits)), t);
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i] != U('\r') || t[i + 1] != U('\n')) continue;
      if (i == at) {
        at = i + 2;  // an empty line
        continue;
      }
      header_ = Decode(t.data() + at, i - at);
      std::vector<std::u16string> items;
      columns_ = Split(header_, items, u";", kMaxColumns + 1);
      body_ = static_cast<std::int64_t>(i + 2);
      return;
    }
  }

  // Finds the rows of one piece.
  void Scan(Piece& p) {
    if (unicode_) {
      ScanOf<char16_t>(p);
    } else {
      ScanOf<std::uint8_t>(p);
    }
  }
  template <class U>
  void ScanOf(Piece& p) {
    // From two units before: a line starts after a CR LF.
    const std::int64_t from = p.a - 2;
    std::vector<U> t;
    // Room for the piece's last line to go on past its end without a
    // buffer twice the size (which the threads' heaps would keep).
    t.reserve(static_cast<std::size_t>(std::min(units_, p.b + 2) - from) + kMore);
    Read<U>(from, static_cast<std::size_t>(std::min(units_, p.b + 2) - from), t);
    const auto local_b = static_cast<std::size_t>(p.b - from);
    std::size_t start = 2;   // the line being read starts here (from + 2 == p.a)
    std::size_t semis = 0;   // ';' before `start`
    std::size_t count = 0;   // ';' from the text's start to i
    std::size_t quote = 0;   // one past the last '"' seen
    std::size_t i = 2;
    // A row starts at `start` in this piece (the first piece starts at the body).
    bool open = p.a == body_ || (t.size() >= 2 && t[0] == U('\r') && t[1] == U('\n'));
    // The line [start, end) is one: a row unless empty, or cut as a load would.
    auto line = [&](std::size_t end) {
      if (end == start) return true;
      if (quote > start || Suspect(t.data(), start, end, count - semis)) {
        model::BackedRow r;
        const std::u16string text = Decode(t.data() + start, end - start);
        std::int32_t check;
        bool quoted;
        try {
          if (ParseRow(text, text.size(), columns_, r.fields, r.owned, &check, &quoted) == 0) return true;
        } catch (const RuntimeError&) {
          p.stop = true;
          return false;
        }
      }
      p.rows.push_back(static_cast<std::uint32_t>(start - 2));
      return true;
    };
    const auto expected = static_cast<std::size_t>(std::min(units_, p.b + 2) - from);
    for (;;) {
      const std::size_t n = t.size();
      for (;;) {
        i = Skip(t.data(), i, n, count);
        if (i >= n) break;
        if (t[i] == U('"')) {
          quote = i + 1;
        } else if (t[i - 1] == U('\r')) {  // a LF after its CR: a line ends at i - 1
          if (open && !line(i - 1)) return;
          start = i + 1;
          semis = count;
          open = start < local_b;
          if (!open) return;
        }
        ++i;
      }
      const std::int64_t end_unit = from + static_cast<std::int64_t>(n);
      if (end_unit >= units_ || n < expected) break;
      Read<U>(end_unit, kMore, t);
      if (t.size() == n) break;
    }
    // The file's end: a last line without CR LF.
    if (open && start < t.size()) line(t.size());
  }

  // The bits set in a 16-bit mask, by table (the processor's own count is
  // not in the baseline instruction set).
  static std::size_t Bits16(unsigned mask) {
    static constexpr auto kBits = [] {
      std::array<std::uint8_t, 256> t{};
      for (unsigned v = 0; v < 256; ++v) t[v] = static_cast<std::uint8_t>((v & 1) + (v >> 1 & 1) + (v >> 2 & 1) + (v >> 3 & 1) + (v >> 4 & 1) + (v >> 5 & 1) + (v >> 6 & 1) + (v >> 7 & 1));
      return t;
    }();
    return kBits[mask & 0xFF] + kBits[mask >> 8 & 0xFF];
  }

  // From i on, the first LF or '"' (or n), with the ';' before it counted.
  template <class U>
  static std::size_t Skip(const U* t, std::size_t i, std::size_t n, std::size_t& count) {
#if defined(__SSE2__)
    if (platform::UseSse2()) {
      constexpr std::size_t step = 16 / sizeof(U);
      for (; i + step <= n; i += step) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        __m128i stop, semi;
        if constexpr (sizeof(U) == 1) {
          stop = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
          semi = _mm_cmpeq_epi8(v, _mm_set1_epi8(';'));
        } else {
          stop = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')), _mm_cmpeq_epi16(v, _mm_set1_epi16('\n')));
          semi = _mm_cmpeq_epi16(v, _mm_set1_epi16(';'));
        }
        const auto keep = static_cast<unsigned>(sizeof(U) == 1 ? 0xFFFF : 0x5555);
        const unsigned sm = static_cast<unsigned>(_mm_movemask_epi8(semi)) & keep;
        const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(stop)) & keep;
        if (hit != 0) {
          const unsigned at = static_cast<unsigned>(__builtin_ctz(hit));
          count += Bits16(sm & ((1u << at) - 1));
          return i + at / sizeof(U);
        }
        count += Bits16(sm);
      }
    }
#endif
    for (; i < n; ++i) {
      if (t[i] == U('"') || t[i] == U('\n')) return i;
      if (t[i] == U(';')) ++count;
    }
    return n;
  }

  // Whether the flags field of the unquoted line [s, e) with `semis` ';'
  // could overflow: it lies after the columns-th ';', and a number there
  // overflows only with ten units or more, or with an exponent.
  template <class U>
  bool Suspect(const U* t, std::size_t s, std::size_t e, std::size_t semis) const {
    if (semis < columns_) return false;
    // The columns-th ';' is the (semis - columns + 1)-th from the end.
    std::size_t from_end = semis - columns_ + 1;
    const std::size_t low = e - s > 10 ? e - 10 : s;
    for (std::size_t k = e; k-- > low;) {
      if (t[k] != U(';')) continue;
      if (--from_end == 0) {
        for (std::size_t j = k + 1; j < e; ++j)
          if (t[j] == U('e') || t[j] == U('E')) return true;
        return false;
      }
    }
    return true;
  }

  // Pieces from `at` on, taken in turn by as many threads as the process
  // may use, stitched in file order as they come.
  void Rest(std::int64_t at) {
    const std::int64_t size = piece_units_;
    const std::int64_t n = (units_ - at + size - 1) / size;
    pieces_.clear();
    for (std::int64_t k = 0; k < n; ++k) pieces_.push_back(std::make_unique<Piece>(at + k * size, std::min(units_, at + (k + 1) * size)));
    next_piece_ = 0;
    stitched_ = 0;
    platform::RunParts(platform::Workers(), [this](std::size_t) { Work(); });
  }
  void Work() {
    for (;;) {
      const std::size_t k = next_piece_.fetch_add(1);
      if (k >= pieces_.size() || quit_.load()) return;
      Piece& p = *pieces_[k];
      try {
        Scan(p);
      } catch (const std::bad_alloc&) {
        failed_ = true;
        quit_ = true;
        return;
      }
      std::lock_guard<std::mutex> lock(stitch_mu_);
      p.ready = true;
      while (stitched_ < pieces_.size() && pieces_[stitched_]->ready && !quit_.load()) {
        Piece& q = *pieces_[stitched_];
        try {
          Stitch(q);
          Flush();
        } catch (const Cancelled&) {
          cancelled_ = true;
          quit_ = true;
        } catch (const std::bad_alloc&) {
          failed_ = true;
          quit_ = true;
        }
        pieces_[stitched_++].reset();
        if (stopped_) quit_ = true;
      }
    }
  }
  void Stitch(Piece& p) {
    if (stopped_) return;
    if (!pending_) {
      pending_ = std::make_unique<Counted>();
      pending_->first = rows_;
    }
    for (const std::uint32_t r : p.rows) {
      if (rows_ % kBlockRows == 0) pending_->starts.push_back(p.a + r);
      ++rows_;
      ++pending_->rows;
    }
    stopped_ = p.stop;
  }
  void Flush() {
    if (!pending_ || pending_->rows == 0) return;
    Step s;
    s.kind = Step::kCounted;
    s.counted = std::move(pending_);
    ch_.Push(std::move(s));
  }

  Channel& ch_;
  int fd_;
  std::int64_t size_;
  bool unicode_;
  std::int64_t first_byte_ = 0;
  std::int64_t units_ = 0;
  std::int64_t body_ = 0;  // where the header's line ends (units)
  std::int64_t piece_units_ = kPieceUnits;
  std::u16string header_;
  std::size_t columns_ = 0;
  char16_t table_[256] = {};
  std::vector<std::unique_ptr<Piece>> pieces_;
  std::atomic<std::size_t> next_piece_{0};
  std::size_t stitched_ = 0;
  std::mutex stitch_mu_;
  std::atomic<bool> quit_{false};
  bool cancelled_ = false;
  bool failed_ = false;
  bool stopped_ = false;
  std::int64_t rows_ = 0;
  std::unique_ptr<Counted> pending_;
};

// Whether the narrow code page gives one unit for every byte, whatever
// comes before it: then a line of an opened file can be decoded alone.
bool SingleByteCodePage() {
  for (unsigned b = 1; b < 256; ++b) {
    platform::NarrowDecoder d;
    std::u16string out;
    const char c = static_cast<char>(b);
    d.Decode(std::string_view(&c, 1), &out);
    if (out.size() != 1) return false;
  }
  return true;
}

// The rows of a file OpenCSV opened, read again where they lie, by ranges
// (never mapped: a file cut short would fault): the index of where every
// kBlockRows-th row starts, and the last few blocks read, decoded, with
// where their rows' lines are. Only the host's thread reads it; readers of
// their own (Fork) read on other threads, by pread on the same descriptor.
class FileRows final : public model::RowBacking {
 public:
  FileRows(int fd, std::int64_t size, bool unicode) : h_(fd), size_(size), unicode_(unicode) {
    if (unicode_) {
      // The byte-order mark as the Reader takes it: FF FE or FE FF is one,
      // anything else is the first unit (little-endian).
      std::uint8_t mark[2] = {0, 0};
      if (::pread(h_, mark, 2, 0) == 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))) {
        first_byte_ = 2;
        swapped_ = (mark[0] == 0xFE) == (std::endian::native == std::endian::little);
      } else {
        swapped_ = std::endian::native != std::endian::little;
      }
    } else {
      // A code page of one byte per character decodes by a table.
      for (unsigned b = 0; b < 256; ++b) {
        platform::NarrowDecoder d;
        std::u16string out;
        const char c = static_cast<char>(b);
        d.Decode(std::string_view(&c, 1), &out);
        if (out.size() != 1) {
          by_table_ = false;
          break;
        }
        table_[b] = out[0];
      }
    }
  }
  ~FileRows() override {
    if (parent_ == nullptr) {
      ::close(h_);
    } else if (changed_) {
      parent_->changed_ = true;  // dropped on the host's thread
    }
  }
  FileRows(const FileRows&) = delete;
  FileRows& operator=(const FileRows&) = delete;

  void SetColumns(std::size_t columns) { columns_ = columns; }
  void AddStarts(const std::vector<std::int64_t>& units) { starts_.insert(starts_.end(), units.begin(), units.end()); }
  // True once, after a read found the file other than it was when opened.
  bool TakeChanged() {
    if (!changed_ || told_) return false;
    told_ = true;
    return true;
  }
  // The count ended: the file's size is looked at once more.
  void CheckSize() {
    struct stat st;
    if (::fstat(h_, &st) != 0 || st.st_size != size_) changed_ = true;
  }

  bool ReadsFrom(std::u16string_view FileName) const override { return platform::NamesFile(FileName, h_); }

  std::unique_ptr<model::RowBacking> Fork() override {
    if (!unicode_ && !by_table_) return nullptr;  // the decoder keeps state
    return std::unique_ptr<model::RowBacking>(new FileRows(*this, this));
  }

  bool ReadRow(std::int64_t row, model::BackedRow& out) override {
    try {
      std::int64_t from;
      std::size_t at, len;
      if (!RowStart(row, &from) || (at = LineAt(from, &len)) == kNoLine) return false;
      Parse(at, len, out);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // In order, each row's line found from the one before.
  void ReadRows(std::int64_t first, std::int64_t count, const std::function<bool(model::BackedRow&)>& take) override {
    model::BackedRow& out = bulk_;
    std::int64_t from = -1;
    try {
      if (!RowStart(first, &from)) from = -1;
    } catch (const std::bad_alloc&) {
      from = -1;
    }
    for (std::int64_t i = 0; i < count; ++i) {
      out.fields.clear();
      out.flags = 0;
      std::size_t at = kNoLine, len = 0;
      try {
        if (from >= 0) at = LineAt(from, &len);
        if (at != kNoLine) Parse(at, len, out);
      } catch (const std::bad_alloc&) {
        out.fields.clear();
        out.flags = 0;
        at = kNoLine;
      }
      if (!take(out)) return;  // before the window moves on: the fields are views of it
      try {
        if (at == kNoLine || !After(from, len, &from)) from = -1;
      } catch (const std::bad_alloc&) {
        from = -1;
      }
    }
  }

 private:
  // A reader of the same file and index for another thread.
  FileRows(const FileRows& o, FileRows* parent)
      : h_(o.h_), size_(o.size_), unicode_(o.unicode_), swapped_(o.swapped_), first_byte_(o.first_byte_),
        columns_(o.columns_), starts_(o.starts_), by_table_(o.by_table_), parent_(parent) {
    std::memcpy(table_, o.table_, sizeof table_);
  }

  // Where the rows of one block start (bytes), as far as they were looked for.
  struct Block {
    std::int64_t number = -1;
    std::vector<std::int64_t> rows;
    std::uint64_t used = 0;
  };
  static constexpr std::size_t kBlocks = 16;
  static constexpr std::size_t kReadBytes = 64 * 1024;
  static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

  std::int64_t Bytes(std::size_t units) const { return unicode_ ? 2 * static_cast<std::int64_t>(units) : static_cast<std::int64_t>(units); }

  Block& BlockAt(std::int64_t number) {
    Block* spare = &blocks_[0];
    for (Block& b : blocks_) {
      if (b.number == number) {
        b.used = ++clock_;
        return b;
      }
      if (b.used < spare->used) spare = &b;
    }
    spare->number = number;
    spare->rows.assign(1, unicode_ ? first_byte_ + 2 * starts_[static_cast<std::size_t>(number)]
                                   : starts_[static_cast<std::size_t>(number)]);
    spare->used = ++clock_;
    struct stat st;
    if (::fstat(h_, &st) != 0 || st.st_size != size_) changed_ = true;
    return *spare;
  }

  // The line that starts at byte `from`: where it is in window_ (kNoLine for
  // none: the file ends before it) and its length without CR LF; at the
  // file's end a last line without them.
  std::size_t LineAt(std::int64_t from, std::size_t* len) {
    Window(from, 2);
    const std::size_t at = static_cast<std::size_t>((from - window_byte_) / (unicode_ ? 2 : 1));
    if (at >= window_.size()) return kNoLine;
    std::size_t searched = at;
    for (;;) {
      const std::size_t e = FindLineEnd(window_.data() + searched, window_.size() - searched);
      if (e != kIncomplete) {
        *len = searched + e - at;
        return at;
      }
      if (window_end_) {
        *len = window_.size() - at;
        return at;
      }
      // A CR at the end may be followed by its LF in what comes next.
      searched = window_.size() > at + 1 ? window_.size() - 1 : at;
      const std::size_t have = window_.size() - at;
      Window(from, have + kReadBytes);
    }
  }

  // Where backing row `row` starts (bytes): from its block's start, by the
  // rows of the block found so far and as many more as it takes.
  bool RowStart(std::int64_t row, std::int64_t* from) {
    const std::int64_t number = row / kBlockRows;
    if (row < 0 || number >= static_cast<std::int64_t>(starts_.size())) return false;
    Block& b = BlockAt(number);
    const auto k = static_cast<std::size_t>(row - number * kBlockRows);
    while (b.rows.size() <= k) {
      std::size_t len;
      std::int64_t next;
      if (LineAt(b.rows.back(), &len) == kNoLine || !After(b.rows.back(), len, &next)) return false;
      b.rows.push_back(next);
    }
    *from = b.rows[k];
    return true;
  }

  // Where the row after the line at `from` of `len` units starts: past its
  // CR LF and any empty lines after it. False when there is none.
  bool After(std::int64_t from, std::size_t len, std::int64_t* next) {
    std::int64_t at = from + Bytes(len + 2);
    for (;;) {
      Window(at, 2);
      const auto o = static_cast<std::size_t>((at - window_byte_) / (unicode_ ? 2 : 1));
      if (o >= window_.size()) return false;
      if (o + 1 < window_.size() && window_[o] == u'\r' && window_[o + 1] == u'\n') {
        at += Bytes(2);  // an empty line makes no row
        continue;
      }
      break;
    }
    *next = at;
    return true;
  }

  // The row whose line is window_[at, at + len), as LoadCSV cuts it.
  void Parse(std::size_t at, std::size_t len, model::BackedRow& out) {
    const std::u16string_view line(window_.data() + at, len);
    std::int32_t check = 0;
    bool quoted;
    try {
      const std::size_t count = ParseRow(line, window_.size() - at, columns_, out.fields, out.owned, &check, &quoted);
      out.fields.resize(std::min(count, columns_));  // the flags field is no cell
    } catch (const RuntimeError&) {
      out.fields.clear();  // only a file changed since it was counted gets here
      check = 0;
    }
    out.flags = check;
  }

  // Makes window_ hold the text from byte `from` on, at least `units` units
  // of it or up to the file's end (as the file is now: one that grew is read
  // on, one cut short ends sooner). What the window holds from there is kept.
  void Window(std::int64_t from, std::size_t units) {
    const std::int64_t end = window_byte_ + Bytes(window_.size());
    if (from < window_byte_ || from > end) {
      window_.clear();
      window_byte_ = from;
      window_end_ = false;
    } else if (from - window_byte_ > static_cast<std::int64_t>(4 * kReadBytes)) {
      const auto drop = static_cast<std::size_t>((from - window_byte_) / (unicode_ ? 2 : 1));
      window_.erase(0, drop);
      window_byte_ = from;
    }
    const auto at = static_cast<std::size_t>((from - window_byte_) / (unicode_ ? 2 : 1));
    while (!window_end_ && window_.size() - at < units) More();
  }

  // Reads on at the window's end.
  void More() {
    const std::int64_t pos = window_byte_ + Bytes(window_.size());
    raw_.resize(kReadBytes);
    std::size_t got = 0;
    while (got < kReadBytes) {
      const ssize_t r = ::pread(h_, raw_.data() + got, kReadBytes - got, pos + static_cast<std::int64_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    window_end_ = got < kReadBytes;
    if (unicode_) {
      const std::size_t whole = got & ~std::size_t(1);
      const std::size_t units = window_.size();
      window_.resize(units + whole / 2);
      if (whole > 0) std::memcpy(window_.data() + units, raw_.data(), whole);
      if (swapped_) platform::SwapBytePairs({reinterpret_cast<std::uint8_t*>(window_.data() + units), whole});
      // The file's odd last byte, as the Reader reads it (one mid-way is read again with its partner).
      if ((got & 1) && window_end_) window_.push_back(u'\uFFFD');
    } else if (by_table_) {
      const std::size_t units = window_.size();
      window_.resize(units + got);
      char16_t* out = window_.data() + units;
      for (std::size_t k = 0; k < got; ++k) out[k] = table_[raw_[k]];
    } else {
      decoder_.Decode(std::string_view(reinterpret_cast<const char*>(raw_.data()), got), &window_);
    }
  }

  int h_;  // a descriptor of its own
  std::int64_t size_;
  bool unicode_;
  bool swapped_ = false;
  std::int64_t first_byte_ = 0;
  std::size_t columns_ = 1;
  bool changed_ = false, told_ = false;
  std::vector<std::int64_t> starts_;
  Block blocks_[kBlocks];
  std::uint64_t clock_ = 0;
  std::u16string window_;  // the file's text from byte window_byte_ on
  std::int64_t window_byte_ = 0;
  bool window_end_ = false;  // window_ reaches the file's end
  std::vector<std::uint8_t> raw_;
  platform::NarrowDecoder decoder_;
  bool by_table_ = true;
  char16_t table_[256] = {};
  model::BackedRow bulk_;
  FileRows* parent_ = nullptr;  // a fork's: told when the file changed
};

}  // namespace

void SetLoadThreads(std::int32_t threads, std::int64_t from_bytes, std::int32_t batch_units) {
  g_threads = threads < 0 ? -1 : std::min(threads, 64);
  g_threads_from = from_bytes;
  g_batch_units = static_cast<std::size_t>(std::max(batch_units, 2));
}

namespace {
std::int64_t g_open_at_once = 1 << 20;
}
void SetOpenAtOnce(std::int64_t bytes) { g_open_at_once = bytes < 0 ? 1 << 20 : bytes; }
std::int64_t OpenAtOnceBytes() { return g_open_at_once; }

std::int32_t ChunkSize(std::int32_t Buff_Size) {
  std::int64_t n = Buff_Size;
  if (n & 1) ++n;
  if (n < kMinChunk) n = kMinChunk;
  if (n > kMaxChunk) n = kMaxChunk;
  return static_cast<std::int32_t>(n);
}

std::int32_t SplitCsvLine(std::u16string_view Line, StringArray& Fields, std::u16string_view Separator) {
  if (Separator.empty() || Line.empty()) return 0;
  Fields.LBound = 0;
  const std::size_t count = Split(Line, Fields.Items, Separator, std::numeric_limits<std::size_t>::max());
  Fields.Items.resize(count);
  return static_cast<std::int32_t>(count);
}

namespace {
// Workers that cut a large file into rows beside the thread that appends
// them: one fewer than the CPUs the process may use, at most three (three
// keep up with the appending); none on one CPU.
unsigned CutWorkers() {
  const std::size_t cpus = platform::UsableCpus();
  return cpus > 1 ? static_cast<unsigned>(std::min<std::size_t>(cpus - 1, 3)) : 0;
}
}  // namespace

Bool16 LoadCSV(model::ListModel& m, std::u16string_view FN, std::int32_t Buff_Size, Bool16 IsUnicode) {
  const std::int32_t chunk = ChunkSize(Buff_Size);
  const platform::FileHandle h =
      platform::OpenFileHandle(FN, model::kTrue, model::kFalse, model::kTrue, model::kTrue, platform::OPEN_EXISTING);
  if (h == platform::INVALID_HANDLE_VALUE) return model::kFalse;
  const std::int64_t size = platform::QueryFileSize(h);
  if (size <= 0) {
    platform::CloseHandle(h);
    return model::kFalse;
  }
  m.CLEAR(model::kFalse);
  // A large file is cut into rows on worker threads (the rows are
  // appended here, in order, as before); a small one needs none. Three
  // workers keep up with the appending.
  unsigned threads = CutWorkers();
  if (g_threads >= 0) threads = static_cast<unsigned>(g_threads);
  if (size < g_threads_from) threads = 0;
  bool ok;
  try {
    Loader loader(m);
    Reader<Loader> reader(h, chunk, IsUnicode == model::kTrue, loader, threads);
    ok = reader.Run() == size;
  } catch (const RuntimeError&) {
    ok = false;  // stopped where it was; the rows so far stay
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  platform::CloseHandle(h);
  return model::ToBool16(ok);
}

}  // namespace gm::csv

namespace gm::csv {

namespace {
// The channels of OpenCSV reads still running: at the process's exit (a
// host that never destroyed its control) they are cancelled, so the
// background queue's join does not wait on a reader that waits for room.
std::mutex g_open_mu;
std::vector<Channel*> g_open;
void Track(Channel* ch) {
  static const bool registered = [] {
    platform::AtBackgroundExit([] {
      std::lock_guard<std::mutex> lock(g_open_mu);
      for (Channel* c : g_open) c->Cancel();
    });
    return true;
  }();
  (void)registered;
  std::lock_guard<std::mutex> lock(g_open_mu);
  g_open.push_back(ch);
}
void Untrack(Channel* ch) {
  std::lock_guard<std::mutex> lock(g_open_mu);
  g_open.erase(std::remove(g_open.begin(), g_open.end(), ch), g_open.end());
}
}  // namespace

struct OpenedFile::Impl {
  model::ListModel& m;
  platform::FileHandle h = platform::INVALID_HANDLE_VALUE;
  Channel ch;
  Loader loader;
  platform::BackgroundJob reading;
  bool done = false;
  bool counted = false;  // every row is in the list (the widths may still be measured)
  bool scanned_ok = false;  // ... and all of the file made rows
  bool ok = false;
  int since_lend = 0;
  std::int64_t bytes = 0;
  std::uint64_t lent_version = ~std::uint64_t(0);
  std::shared_ptr<FileRows> rows;  // the rows stay in the file: the count's results go to the list as runs

  explicit Impl(model::ListModel& list) : m(list), loader(list) {}

  // Counted rows join the list as a run; the columns widen as LoadCSV's storing would.
  // The texts the workers could not measure are measured here after the
  // first page is drawn (nothing drawn needs the widest texts; a first
  // measure of new characters is slow), and all of them before the count
  // is done.
  void Counted(std::unique_ptr<struct Counted> c) {
    if (!c->measure_only) {
      rows->AddStarts(c->starts);
      if (m.AppendBackedRows(c->first, c->rows) != model::kTrue) throw std::bad_alloc();
    }
    const std::size_t n = std::min<std::size_t>(c->widest.size(), m.mColumns.size());
    for (std::size_t i = 0; i < n; ++i)
      if (m.mColumns[i].MaxWidth < c->widest[i]) m.mColumns[i].MaxWidth = c->widest[i];
    if (!c->unmeasured.empty()) unmeasured.push_back(std::move(c));
    if (!first_page) Measure();
  }
  void Measure() {
    for (const std::unique_ptr<struct Counted>& c : unmeasured) {
      for (const auto& [col, text] : c->unmeasured) {
        const std::u16string_view view = text;
        m.WidenColumns(&view, 1, nullptr, col);
      }
    }
    unmeasured.clear();
  }
  bool first_page = true;  // the first page is not drawn yet
  std::vector<std::unique_ptr<struct Counted>> unmeasured;
  ~Impl() { Stop(); }

  void MakeBacking(bool unicode);
  void StartCount(bool unicode, unsigned threads, std::int32_t padding);
  void StartCopy(bool unicode, unsigned threads, std::int32_t padding);
  void ReadHere(bool unicode);
  void Stop() {
    ch.Cancel();
    reading.Wait();
    Untrack(&ch);
    reading = platform::BackgroundJob();
    if (h != platform::INVALID_HANDLE_VALUE) platform::CloseHandle(h);
    const bool counted = rows != nullptr && h != platform::INVALID_HANDLE_VALUE;
    h = platform::INVALID_HANDLE_VALUE;
#if defined(__GLIBC__)
    // The count's buffers (tens of megabytes, on the threads' heaps) go back
    // to the system: the list that stays holds next to nothing.
    if (counted) malloc_trim(0);
#else
    (void)counted;
#endif
  }
};

namespace {
// The cutting threads a read of a file of `size` bytes gets, as LoadCSV's.
unsigned OpenThreads(std::int64_t size) {
  unsigned threads = CutWorkers();
  if (g_threads >= 0) threads = static_cast<unsigned>(g_threads);
  if (size < g_threads_from) threads = 0;
  return threads;
}
}  // namespace

// The rows stay where they lie when a line can be found again and decoded
// alone: UTF-16, or a code page of one byte per character.
void OpenedFile::Impl::MakeBacking(bool unicode) {
  if (!unicode && !SingleByteCodePage()) return;
  const int own = platform::DuplicateForReading(h);
  if (own < 0) return;
  try {
    rows = std::make_shared<FileRows>(own, bytes, unicode);
  } catch (const std::bad_alloc&) {
    ::close(own);
  }
}

// The count on a thread of its own; without one, no backing.
void OpenedFile::Impl::StartCount(bool unicode, unsigned threads, std::int32_t padding) {
  m.AttachBacking(rows);
  // The workers measure with what the list's font knows from the start.
  try {
    ch.Lend(m.Widths().Snapshot());
  } catch (const std::bad_alloc&) {
  }
  // A count appends nothing on the host's thread: it may have one more worker.
  const unsigned count_threads = g_threads < 0 && threads > 0 ? std::min<unsigned>(threads + 1, 3) : threads;
  Channel* const chan = &ch;
  const platform::FileHandle file = h;
  const std::int64_t size = bytes;
  auto count = [chan, file, size, unicode, count_threads, padding] {
    bool ok = false;
    try {
      // The rows first, by a bare scan where the file allows; then their widths.
      RowScan scan(*chan, file, size, unicode);
      const bool scanned = scan.Run();
      Counter counter(*chan, padding, scanned);
      Reader<Counter> reader(file, ChunkSize(32768), unicode, counter, count_threads);
      ok = reader.Run() == size;
      counter.Finish();
    } catch (const Cancelled&) {
      return;
    } catch (const std::exception&) {
      ok = false;
    }
    chan->End(ok);
  };
  // A thread that cannot be made now (a busy system) is asked for again
  // before the rows are read into the list instead.
  for (int tries = 0; tries < 3 && !reading.Started(); ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    reading = platform::StartInBackground(count);
  }
  if (!reading.Started()) {
    rows.reset();
    m.AttachBacking(nullptr);
  }
}

// The rows read into the list, cut on a thread of their own.
void OpenedFile::Impl::StartCopy(bool unicode, unsigned threads, std::int32_t padding) {
  Channel* const chan = &ch;
  const platform::FileHandle file = h;
  const std::int64_t size = bytes;
  reading = platform::StartInBackground([chan, file, size, unicode, threads, padding] {
    bool ok = false;
    try {
      Producer producer(*chan, padding);
      Reader<Producer> reader(file, ChunkSize(32768), unicode, producer, threads);
      ok = reader.Run() == size;
    } catch (const Cancelled&) {
      return;
    } catch (const std::exception&) {
      ok = false;
    }
    chan->End(ok);
  });
}

// No thread: the file is read here, at once.
void OpenedFile::Impl::ReadHere(bool unicode) {
  bool read = false;
  try {
    Reader<Loader> reader(h, ChunkSize(32768), unicode, loader, 0);
    read = reader.Run() == bytes;
  } catch (const std::exception&) {
    read = false;
  }
  Stop();
  done = true;
  ok = read;
}

std::unique_ptr<OpenedFile> OpenedFile::Open(model::ListModel& m, std::u16string_view FN, Bool16 IsUnicode) {
  const platform::FileHandle h =
      platform::OpenFileHandle(FN, model::kTrue, model::kFalse, model::kTrue, model::kTrue, platform::OPEN_EXISTING);
  if (h == platform::INVALID_HANDLE_VALUE) return nullptr;
  const std::int64_t size = platform::QueryFileSize(h);
  if (size <= 0) {
    platform::CloseHandle(h);
    return nullptr;
  }
  std::unique_ptr<OpenedFile> f(new OpenedFile);
  try {
    f->impl_ = std::make_unique<Impl>(m);
  } catch (const std::bad_alloc&) {
    platform::CloseHandle(h);
    throw;
  }
  Impl& im = *f->impl_;
  im.h = h;
  im.bytes = size;
  m.CLEAR(model::kFalse);
  const unsigned threads = OpenThreads(size);
  const bool unicode = IsUnicode == model::kTrue;
  const std::int32_t padding = m.mMeasures.CellPadding;
  Track(&im.ch);
  im.MakeBacking(unicode);
  if (im.rows) im.StartCount(unicode, threads, padding);
  if (!im.rows) im.StartCopy(unicode, threads, padding);
  if (!im.reading.Started()) im.ReadHere(unicode);
  return f;
}

OpenedFile::OpenedFile() = default;
OpenedFile::~OpenedFile() = default;

void OpenedFile::FirstPageShown() {
  Impl& im = *impl_;
  if (!im.first_page) return;
  im.first_page = false;
  // What the first rows teach the font goes to the workers before they go on.
  try {
    im.Measure();
    im.lent_version = im.m.Widths().SnapshotVersion();
    im.ch.Lend(im.m.Widths().Snapshot());
  } catch (const std::exception&) {
  }
  im.ch.Go();
}

bool OpenedFile::Pump(std::chrono::nanoseconds budget) {
  Impl& im = *impl_;
  if (im.done) return true;
  const bool all = budget.count() < 0;
  if (all) {
    im.first_page = false;
    im.ch.Go();
  }
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    Step s;
    if (!im.ch.Pop(s, all)) return false;
    try {
      switch (s.kind) {
        case Step::kLine:
          im.loader.Line(s.text, s.text.size());
          if (im.rows) im.rows->SetColumns(static_cast<std::size_t>(im.m.mColumnCount));
          break;
        case Step::kLines: im.loader.Lines(s.text.data(), s.text.size()); break;
        case Step::kBatch: im.loader.Append(*s.batch); break;
        case Step::kCounted: im.Counted(std::move(s.counted)); break;
        case Step::kScanned:
          im.counted = true;
          im.scanned_ok = s.ok;
          break;
        case Step::kEnd:
          if (im.rows) im.rows->CheckSize();
          im.ok = s.ok;
          im.done = true;
          break;
      }
    } catch (const RuntimeError&) {
      im.done = true;  // stopped where it was; the rows so far stay
    } catch (const std::bad_alloc&) {
      im.done = true;
    } catch (const std::length_error&) {
      im.done = true;
    }
    if (im.done) {
      try {
        im.Measure();
      } catch (const std::exception&) {
      }
      im.Stop();
      return true;
    }
    if (!im.first_page && !im.unmeasured.empty()) im.Measure();
    // The workers measure ahead with what the list's font has learnt (a
    // count's steps are few and large: after each one that taught it more).
    if (im.rows && s.kind == Step::kCounted) {
      const std::uint64_t version = im.m.Widths().SnapshotVersion();
      if (version != im.lent_version) {
        im.lent_version = version;
        try {
          im.ch.Lend(im.m.Widths().Snapshot());
        } catch (const std::bad_alloc&) {
        }
      }
    } else if (im.loader.HeaderRead() && ++im.since_lend >= 4) {
      im.since_lend = 0;
      try {
        im.ch.Lend(im.loader.Snapshot());
      } catch (const std::bad_alloc&) {
      }
    }
    if (!all && std::chrono::steady_clock::now() >= deadline) return false;
  }
}

bool TakeFileChanged(model::ListModel& m) {
  auto* rows = dynamic_cast<FileRows*>(m.Backing());
  return rows != nullptr && rows->TakeChanged();
}

bool OpenedFile::Done() const { return impl_->done; }
bool OpenedFile::Counted() const { return impl_->done || impl_->counted; }
bool OpenedFile::Ok() const { return impl_->done ? impl_->ok : impl_->scanned_ok; }
std::int64_t OpenedFile::Bytes() const { return impl_->bytes; }

}  // namespace gm::csv
