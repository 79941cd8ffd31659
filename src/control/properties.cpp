// The appearance, information and font members and the stored-properties
// requests: each forwards to src/persist with the control's context.
#include "control/control.h"
#include "persist/appearance.h"
#include "persist/font.h"
#include "persist/stored.h"

namespace gm {

// Information.
std::u16string Control::version() { return persist::Version(); }
// The information getters take no context: what they return does not depend on the state of this
// control.
std::int16_t Control::Major() { return persist::Major(); }
std::int16_t Control::Minor() { return persist::Minor(); }
std::int16_t Control::Revision() { return persist::Revision(); }
std::u16string Control::Creator() { return persist::Creator(); }
std::u16string Control::Email() { return persist::Email(); }
std::u16string Control::WebPage() { return persist::WebPage(); }

// Appearance.
std::uint32_t Control::HeaderBckColor() { return model_.mHeaderBckColor; }
// The setter pairs a model field with its name by hand. The two must stay matched, since nothing
// here checks that the string belongs to the field beside it.
void Control::HeaderBckColor(std::uint32_t value) {
  persist::Set(props_, model_.mHeaderBckColor, value, u"HeaderBckColor");
}
std::uint32_t Control::BorderColor() { return model_.mBorderColor; }
void Control::BorderColor(std::uint32_t value) { persist::Set(props_, model_.mBorderColor, value, u"BorderColor"); }
std::uint32_t Control::FontColor() { return model_.mFontColor; }
// Unlike the colours above, this one names no field: SetFontColor, like SetBackColor below, gets
// just the context and the value, while the getter still reads the model directly.
void Control::FontColor(std::uint32_t value) { persist::SetFontColor(props_, value); }
std::uint32_t Control::BackColor() { return model_.mBackColor; }
void Control::BackColor(std::uint32_t value) { persist::SetBackColor(props_, value); }
Bool16 Control::Multiselect() { return model_.mMultiselect; }
void Control::Multiselect(Bool16 value) { persist::Set(props_, model_.mMultiselect, value, u"Multiselect"); }
Bool16 Control::HasColumnheader() { return model_.mHasColumnheader; }
void Control::HasColumnheader(Bool16 value) {
  persist::Set(props_, model_.mHasColumnheader, value, u"HasColumnheader");
}
Bool16 Control::HasCheckBox() { return model_.mHasCheckBox; }
void Control::HasCheckBox(Bool16 value) { persist::Set(props_, model_.mHasCheckBox, value, u"HasCheckBox"); }
Bool16 Control::HasHorizBorder() { return model_.mHasHorizBorder; }
void Control::HasHorizBorder(Bool16 value) { persist::Set(props_, model_.mHasHorizBorder, value, u"HasHorizBorder"); }
Bool16 Control::CellToolTips() { return model_.mCellToolTips; }
void Control::CellToolTips(Bool16 value) { persist::Set(props_, model_.mCellToolTips, value, u"CellToolTips"); }

// Looks, run-time only.
float Control::Scale() { return model_.mMeasures.Scale; }
// The factor sits inside mMeasures, not in a field of its own, so it is set through SetScale and
// not through the plain Set.
void Control::Scale(float value) { persist::SetScale(props_, value); }
Bool16 Control::RightToLeft() { return model_.mRightToLeft; }
void Control::RightToLeft(Bool16 value) {
  // Just an exact kTrue switches this on; another nonzero value counts as false. The other flags,
  // such as Multiselect, hand the value on as it came.
  persist::Set(props_, model_.mRightToLeft, model::ToBool16(value == model::kTrue), u"RightToLeft");
}

// Font.
std::shared_ptr<platform::Font> Control::font() { return mFont; }
// The font belongs to the control, not to the model. The getter hands out the shared object
// itself, so a caller holds the same font that the control uses.
void Control::font(const std::shared_ptr<platform::Font>& value) { persist::SetFont(props_, value); }
void Control::FontChanged(std::u16string_view attribute) { persist::FontChanged(props_, attribute); }

// Stored properties.
void Control::ReadProperties(PropertyBag& bag) {
  // The lambda hides the bag's type from persist, which sees just a function from key and default
  // to value. It holds the bag by reference, so it must not be kept after this call returns.
  persist::ReadProperties(
      props_, [&bag](std::u16string_view key, const Variant& def) { return bag.ReadProperty(key, def); },
      host_.AmbientFont());
}
void Control::WriteProperties(PropertyBag& bag) {
  // The writer gets the default beside each value, so the bag can compare the two. The ambient
  // font is asked for again here, at the time of writing, not remembered from the read.
  persist::WriteProperties(
      props_, [&bag](std::u16string_view key, const Variant& value, const Variant& def) {
        bag.WriteProperty(key, value, def);
      },
      host_.AmbientFont());
}

}  // namespace gm
