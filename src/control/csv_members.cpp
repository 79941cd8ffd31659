// The CSV members: the writer and the reader work on the list model.
#include "control/control.h"
#include "csv/csv.h"

namespace gm {

Bool16 Control::SaveCSV(std::u16string_view FN, Bool16 IsUnicode, Bool16 IsBOM) {
  return csv::SaveCSV(model_, FN, IsUnicode, IsBOM);
}

Bool16 Control::LoadCSV(std::u16string_view FN, std::int32_t Buff_Size, Bool16 IsUnicode) {
  return csv::LoadCSV(model_, FN, Buff_Size, IsUnicode);
}

}  // namespace gm
