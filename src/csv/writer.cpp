// The CSV writer. Flow: open (a replacing open: a regular target is only
// replaced once the whole file is written) -> the header line -> one line
// per row, the buffer flushed whenever a row leaves it at 4096 units or more
// -> the last piece -> commit. A failed write stops the save: False, and
// the old file stays.
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "csv/csv.h"
#include "csv/scan.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace gm::csv {
namespace {

constexpr std::size_t kFlushUnits = 4096;

// Column texts of one row as views into the store: the row node's text,
// then one per cell node, at most mColumnCount; the rest stay empty.
void RowTexts(const model::ListModel& m, model::NodeRef row, std::vector<std::u16string_view>& out) {
  const model::RowStore& st = m.Store();
  const auto count = static_cast<std::size_t>(m.mColumnCount > 0 ? m.mColumnCount : 0);
  out.assign(count, std::u16string_view());
  std::size_t k = 0;
  for (model::NodeRef node = row; node != model::kNone && k < count; node = st.At(node).NextCell, ++k)
    out[k] = st.Text(st.At(node).Text);
}

void AppendDoubled(std::u16string& buf, std::u16string_view text) {
  for (char16_t c : text) {
    buf.push_back(c);
    if (c == u'"') buf.push_back(u'"');
  }
}

void AppendHeaderField(std::u16string& buf, std::u16string_view text) {
  buf.push_back(u'"');
  AppendDoubled(buf, text);
  buf.push_back(u'"');
}

void AppendCell(std::u16string& buf, std::u16string_view text) {
  if (HasEither(text.data(), text.size(), u'"', u';')) {
    buf.push_back(u'"');
    if (FindUnit(text.data(), text.size(), u'"') < text.size()) {
      AppendDoubled(buf, text);
    } else {
      buf.append(text);
    }
    buf.push_back(u'"');
  } else {
    buf.append(text);
  }
  buf.push_back(u';');
}

void AppendFlags(std::u16string& buf, std::int32_t flags) {
  char16_t digits[12];
  int n = 0;
  // In unsigned arithmetic, so the most negative value has its digits too.
  std::uint32_t v = flags < 0 ? 0u - static_cast<std::uint32_t>(flags) : static_cast<std::uint32_t>(flags);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (flags < 0) buf.push_back(u'-');
  while (n > 0) buf.push_back(digits[--n]);
}

class Writer {
 public:
  Writer(platform::FileHandle h, bool unicode) : h_(h), unicode_(unicode) {}

  // Converts and writes the buffer, then empties it. False when not every byte was written.
  bool Flush(std::u16string& buf) {
    bool ok;
    if (unicode_) {
      if constexpr (std::endian::native == std::endian::little) {
        ok = Write(buf.data(), buf.size() * 2);
      } else {
        std::u16string swapped(buf);
        for (char16_t& c : swapped) c = static_cast<char16_t>((c >> 8) | (c << 8));
        ok = Write(swapped.data(), swapped.size() * 2);
      }
    } else {
      const std::string bytes = platform::ToNarrow(buf);
      ok = Write(bytes.data(), bytes.size());
    }
    buf.clear();
    return ok;
  }

 private:
  bool Write(const void* data, std::size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
      const auto n = static_cast<std::uint32_t>(bytes > 0x40000000u ? 0x40000000u : bytes);
      std::uint32_t written = 0;
      if (!platform::WriteFile(h_, p, n, &written) || written != n) return false;
      p += n;
      bytes -= n;
    }
    return true;
  }
  platform::FileHandle h_;
  bool unicode_;
};

bool WriteAll(const model::ListModel& m, platform::FileHandle h, bool unicode, bool bom) {
  Writer writer(h, unicode);
  std::u16string buf;
  buf.reserve(kFlushUnits * 2);
  if (unicode && bom) buf.push_back(u'\uFEFF');
  for (std::int32_t c = 0; c < m.mColumnCount; ++c) {
    if (c > 0) buf.push_back(u';');
    AppendHeaderField(buf, m.mColumns[static_cast<std::size_t>(c)].HeaderValue);
  }
  buf.append(u"\r\n");
  const model::RowStore& st = m.Store();
  std::vector<std::u16string_view> texts;
  for (model::NodeRef row = m.mFirstNode; row != model::kNone; row = st.At(row).Next) {
    RowTexts(m, row, texts);
    for (std::u16string_view t : texts) AppendCell(buf, t);
    AppendFlags(buf, st.At(row).Flags);
    buf.append(u"\r\n");
    if (buf.size() >= kFlushUnits && !writer.Flush(buf)) return false;
  }
  return buf.empty() || writer.Flush(buf);
}

}  // namespace

bool RowFields(const model::ListModel& m, model::NodeRef row, StringArray& Fields) {
  if (row == model::kNone) return false;
  std::vector<std::u16string_view> texts;
  RowTexts(m, row, texts);
  Fields.LBound = 0;
  Fields.Items.assign(texts.begin(), texts.end());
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
