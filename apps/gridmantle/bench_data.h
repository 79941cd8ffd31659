// The benchmark data file of make-data.py, read into memory before any
// timing: UTF-16 with a BOM, the control's CSV format (a header line, then
// per row the cell texts each followed by ';' and the row's flags).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/list_model.h"

namespace gm::app {

struct BenchRow {
  model::StringArray cells;  // as many as the header has columns
  std::int32_t flags = 0;
};

struct BenchData {
  std::vector<std::u16string> header;
  std::vector<BenchRow> rows;
  std::size_t text_units = 0;  // code units of all cell texts
};

// Splits one line into fields by the control's rules (separator ';', quotes
// with doubled inner quotes, blanks after a separator dropped).
void SplitCsvLine(std::u16string_view line, std::vector<std::u16string>& fields);
// The leading decimal integer of a flags field (0 when there is none).
std::int32_t ParseFlags(std::u16string_view field);
// Reads the file; false with *why on failure.
bool ReadBenchFile(const std::string& path, BenchData* out, std::string* why);

}  // namespace gm::app
