// The appearance, information and font members and the stored-properties
// requests: each forwards to src/persist with the control's context.
#include "control/gridmantle.h"
#include "persist/appearance.h"
#include "persist/font.h"
#include "persist/stored.h"

namespace gm {

// Information.
std::u16string Gridmantle::version() { return persist::Version(); }
// The information members pass no control state, so their answers come from src/persist alone.
std::int16_t Gridmantle::Major() { return persist::Major(); }
std::int16_t Gridmantle::Minor() { return persist::Minor(); }
std::int16_t Gridmantle::Revision() { return persist::Revision(); }
std::u16string Gridmantle::Creator() { return persist::Creator(); }
std::u16string Gridmantle::Email() { return persist::Email(); }
std::u16string Gridmantle::WebPage() { return persist::WebPage(); }

// Appearance.
std::uint32_t Gridmantle::HeaderBckColor() { return mHeaderBckColor; }
// The field goes in together with its property name, and nothing ties the two except this line: a
// setter copied for a new property needs both changed, or it would still compile with the wrong
// pair.
void Gridmantle::HeaderBckColor(std::uint32_t value) { persist::Set(props_, mHeaderBckColor, value, u"HeaderBckColor"); }
std::uint32_t Gridmantle::BorderColor() { return mBorderColor; }
void Gridmantle::BorderColor(std::uint32_t value) { persist::Set(props_, mBorderColor, value, u"BorderColor"); }
std::uint32_t Gridmantle::FontColor() { return mFontColor; }
// Unlike the plain setters, this passes neither field nor name, only props_ and the value;
// BackColor does the same.
void Gridmantle::FontColor(std::uint32_t value) { persist::SetFontColor(props_, value); }
std::uint32_t Gridmantle::BackColor() { return mBackColor; }
void Gridmantle::BackColor(std::uint32_t value) { persist::SetBackColor(props_, value); }
Bool16 Gridmantle::Multiselect() { return mMultiselect; }
// The Bool16 is handed on as given; no conversion to the model's true or false happens here.
void Gridmantle::Multiselect(Bool16 value) { persist::Set(props_, mMultiselect, value, u"Multiselect"); }
Bool16 Gridmantle::HasColumnheader() { return mHasColumnheader; }
void Gridmantle::HasColumnheader(Bool16 value) { persist::Set(props_, mHasColumnheader, value, u"HasColumnheader"); }
Bool16 Gridmantle::HasCheckBox() { return mHasCheckBox; }
void Gridmantle::HasCheckBox(Bool16 value) { persist::Set(props_, mHasCheckBox, value, u"HasCheckBox"); }
Bool16 Gridmantle::HasHorizBorder() { return mHasHorizBorder; }
void Gridmantle::HasHorizBorder(Bool16 value) { persist::Set(props_, mHasHorizBorder, value, u"HasHorizBorder"); }

// Font.
std::shared_ptr<platform::Font> Gridmantle::font() { return mFont; }
// The parameter already owns a reference, so the move passes that one on instead of counting
// another.
void Gridmantle::font(std::shared_ptr<platform::Font> value) { persist::SetFont(props_, std::move(value)); }
void Gridmantle::mFont_FontChanged(std::u16string_view attribute) { persist::FontChanged(props_, attribute); }

// Stored properties.
void Gridmantle::ReadProperties(PropertyBag& bag) {
  // The lambda holds bag by reference, so it must not outlive this call. The ambient font is
  // fetched once, before the read starts.
  persist::ReadProperties(
      props_, [&bag](std::u16string_view key, const Variant& def) { return bag.ReadProperty(key, def); },
      host_.AmbientFont());
}
void Gridmantle::WriteProperties(PropertyBag& bag) {
  persist::WriteProperties(
      props_, [&bag](std::u16string_view key, const Variant& value, const Variant& def) {
        // value and def have the same type: swapped, they would still compile, and the default
        // would go out as the value.
        bag.WriteProperty(key, value, def);
      },
      host_.AmbientFont());
}

}  // namespace gm
