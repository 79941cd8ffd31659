// Rows the list has not read yet: where they lie (a file OpenCSV opened, a
// host's RowSource) and how to read one.
//
// The list keeps such rows as runs (one node for many consecutive rows of
// the backing, see ListModel::AppendBackedRows) and reads a row the first
// time something needs it as a row of its own: its texts are then stored
// as InsertItem would have stored them, and the run is split around it.
// Walks that need every row (find, sort, save, widths) read every run's
// rows. Every call is made on the host's thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gm::model {

// One row as the backing reads it: its cells' texts, as the list would have
// stored them (no more than the columns the list had when the row was
// appended; fewer: the row has no cells past them), and its flags
// (InsertItem's CheckVal).
struct BackedRow {
  std::vector<std::u16string_view> fields;  // valid until the next read
  std::int32_t flags = 0;
  // Room for texts the backing makes (views in `fields` may point here).
  std::vector<std::u16string> owned;
};

class RowBacking {
 public:
  virtual ~RowBacking() = default;
  // Reads backing row `row` (0 .. the rows appended so far - 1). False when
  // it cannot be read any more (the file was cut short): the list then shows
  // the row with no texts and flags 0.
  virtual bool ReadRow(std::int64_t row, BackedRow& out) = 0;
  // Reads rows [first, first + count) in order, giving each to `take` (one
  // that cannot be read with no fields and flags 0) until it returns false,
  // for walks that read every row. The default reads them one at a time.
  virtual void ReadRows(std::int64_t first, std::int64_t count, const std::function<bool(BackedRow&)>& take) {
    BackedRow row;
    for (std::int64_t i = 0; i < count; ++i) {
      if (!ReadRow(first + i, row)) {
        row.fields.clear();
        row.flags = 0;
      }
      if (!take(row)) return;
    }
  }
  // Whether EditItem, EditItemCol, InsertItem and RemoveItem may change the
  // list while rows of this backing are in it (false: they give False and
  // change nothing).
  virtual bool Editable() const { return true; }
  // A reader of the same rows for another thread, so that separate ranges
  // are read at once (a sort's keys); nullptr: the reads stay on this one.
  // Made and dropped on the host's thread, used on one thread at a time.
  virtual std::unique_ptr<RowBacking> Fork() { return nullptr; }
  // Whether the rows lie in the file FileName names (a save onto it must
  // read them all first).
  virtual bool ReadsFrom(std::u16string_view /*FileName*/) const { return false; }
};

}  // namespace gm::model
