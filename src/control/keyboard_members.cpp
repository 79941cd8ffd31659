// The members of keyboard selection and copying, the control's focus gain,
// and the events and host calls of the keys. Run-time properties: none is
// stored with the form, so none tells the host PropertyChanged.
#include <array>

#include "control/control.h"
#include "input/keyboard.h"

namespace gm {

Bool16 Control::KeyboardSelection() { return model_.mKeyboardSelection; }

void Control::KeyboardSelection(Bool16 value) {
  const Bool16 on = value == model::kTrue ? model::kTrue : model::kFalse;
  if (on == model_.mKeyboardSelection) return;
  model_.mKeyboardSelection = on;
  if (on != model::kTrue) {
    model_.SetHeaderFocus(-1);
    keys_.typed.clear();
    TimerTypeAhead->SetEnabled(false);
  }
  UserControl_Resize();  // the focus rectangle comes or goes
}

std::int32_t Control::FocusedItem() { return model_.FocusedIndex(); }

// -1 takes the focus from every row; an index outside the list changes
// nothing. The row is scrolled into view; the host that moves the focus
// hears no ItemFocus (that tells of the user's moves).
void Control::FocusedItem(std::int32_t value) {
  if (value < -1 || value >= model_.ItemCount()) return;
  if (value == model_.FocusedIndex()) return;
  model_.SetFocusedIndex(value);
  model_.SetAnchorIndex(value);
  if (value >= 0) input::KeepFocusVisible(model_);
  UserControl_Resize();
}

std::int32_t Control::TypeAheadColumn() { return model_.mTypeAheadColumn; }

void Control::TypeAheadColumn(std::int32_t value) {
  model_.mTypeAheadColumn = value;
  keys_.typed.clear();
}

std::u16string Control::CopySelection(Bool16 WithHeader) { return model_.CopySelection(WithHeader); }

// The focus rectangle shows only while the control has the focus; without
// keyboard selection nothing is drawn for it, so nothing is repainted.
void Control::UserControl_GotFocus() {
  const std::shared_ptr<Control> keep_alive = weak_from_this().lock();
  model_.mHasFocus = true;
  if (model_.mKeyboardSelection == model::kTrue) UserControl_Resize();
}

void Control::RaiseItemFocus(std::int32_t i) { Raise(EventId::kItemFocus, std::array{Variant::I4(i)}); }

void Control::SetClipboardText(std::u16string_view text) { host_.SetClipboardText(text); }

}  // namespace gm
