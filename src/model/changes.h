// The one observer of the list's changes that matter to a reader of it from
// outside (the accessibility view): told after each change is complete, so
// that it may read the state; it must not change the list from inside.
// The model, the row press and the repaint call it; nullptr costs a branch.
#pragma once
#include <cstdint>

namespace gm::model {

class ChangeSink {
 public:
  virtual void RowsInserted(std::int32_t first, std::int32_t count) = 0;
  virtual void RowsRemoved(std::int32_t first, std::int32_t count) = 0;
  virtual void RowsCleared(std::int32_t count) = 0;
  virtual void RowsSorted(std::int32_t column) = 0;
  // column -1: every cell of the row.
  virtual void TextChanged(std::int32_t row, std::int32_t column) = 0;
  // row -1: several rows, or rows not known.
  virtual void SelectionChanged(std::int32_t row) = 0;
  virtual void CheckChanged(std::int32_t row) = 0;
  // Names, widths, masks or the number of columns.
  virtual void ColumnsChanged() = 0;
  // The keyboard focus moved: the focused row (-1 none) and the header
  // column the keys are in (-1: the rows).
  virtual void FocusChanged(std::int32_t row, std::int32_t header_column) = 0;
  // A repaint ended (also one that stopped early or failed).
  virtual void Painted() = 0;

 protected:
  ~ChangeSink() = default;
};

}  // namespace gm::model
