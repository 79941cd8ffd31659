// The CSV files: the writer, which defines the format, and the reader.
//
// Format: semicolon-separated, CR LF after every line. A header line of the
// column texts, each in double quotes (inner quotes doubled); then per row
// each column's text followed by ";" (quoted only when it holds a double
// quote or ";"), then the row's flags in decimal. Narrow code page, or
// UTF-16 little-endian with an optional byte-order mark.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/list_model.h"

namespace gm::csv {

using model::Bool16;
using model::StringArray;

// Writes the whole list to FN. False when the file cannot be created or not
// every byte reached it; then an existing regular file keeps its old content.
Bool16 SaveCSV(model::ListModel& m, std::u16string_view FN, Bool16 IsUnicode = model::kFalse,
               Bool16 IsBOM = model::kFalse);
// One row's texts, one element per column (empty where the row has no cell).
// False, and Fields unchanged, for no row.
bool RowFields(const model::ListModel& m, model::NodeRef row, StringArray& Fields);

// Replaces the rows and columns with the file's content, read in chunks of
// ChunkSize(Buff_Size) bytes. False when the file cannot be opened, is
// empty, was not read to its end, or the load stopped on a failure (the rows
// appended before it stay).
Bool16 LoadCSV(model::ListModel& m, std::u16string_view FN, std::int32_t Buff_Size = 32768,
               Bool16 IsUnicode = model::kFalse);
// How a load of a large file shares its work: `threads` worker threads cut
// its lines into rows and measure them while the caller's thread reads and
// appends (-1, the default: by the machine's cores; 0: none), for files of
// `from_bytes` and more, in batches of about `batch_units` code units. For
// tests and benchmarks; the rows, widths and result are the same either way.
void SetLoadThreads(std::int32_t threads = -1, std::int64_t from_bytes = 4 << 20, std::int32_t batch_units = 256 * 1024);
// A file being read into the list while the host goes on (OpenCSV): a
// thread reads and cuts it by exactly LoadCSV(FN, 32768, IsUnicode)'s rules
// and code, and Pump appends what it made on the caller's thread, so the
// list ends as that LoadCSV leaves it. The file is only read.
class OpenedFile {
 public:
  // Opens FN and clears the list, as LoadCSV does; nullptr, and the list
  // untouched, where LoadCSV would give False before clearing it.
  static std::unique_ptr<OpenedFile> Open(model::ListModel& m, std::u16string_view FN, Bool16 IsUnicode);
  ~OpenedFile();  // stops the reading; the rows appended so far stay
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  // Appends the rows read so far for about `budget` (negative: all, waiting
  // for the reading to end). True once nothing is left to append.
  bool Pump(std::chrono::nanoseconds budget);
  // The count waits after its first rows until this is called (or Pump is
  // told to wait for all), so the first page is drawn without it.
  void FirstPageShown();
  bool Done() const;
  // Every row is in the list: Done, or the widths are still being measured
  // (what reads the columns' MaxWidth waits for Done).
  bool Counted() const;
  // Once Counted: what LoadCSV would have given.
  bool Ok() const;
  // The file's size when it was opened.
  std::int64_t Bytes() const;

 private:
  OpenedFile();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True once after a read of the rows OpenCSV left in its file found the
// file other than it was when opened (cut short, grown, written over).
bool TakeFileChanged(model::ListModel& m);

// A file smaller than this many bytes is read whole before OpenCSV returns:
// it takes about as long as a page, and the host hears the same events every
// time. 1 MiB; tests lower it (-1: the default again).
void SetOpenAtOnce(std::int64_t bytes = -1);
std::int64_t OpenAtOnceBytes();

// Buff_Size made even, then kept within 128 .. 1048576.
std::int32_t ChunkSize(std::int32_t Buff_Size);
// Splits one line into fields; the count of fields. 0, and Fields untouched,
// when Line or Separator is empty.
std::int32_t SplitCsvLine(std::u16string_view Line, StringArray& Fields, std::u16string_view Separator);

}  // namespace gm::csv
