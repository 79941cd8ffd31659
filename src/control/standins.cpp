// Stand-ins for the members and notifications whose work comes with later
// changes (appearance, information, font, stored properties). Each member
// fails with run-time error 445, "Object doesn't support this action", so a
// host sees honestly that it is not there yet. Whoever builds one removes it from here.
#include "control/gridmantle.h"
#include "model/errors.h"

namespace gm {

namespace {
[[noreturn]] void NotYet() { throw RuntimeError(kErrNotSupported); }
}  // namespace

// Information.
std::u16string Gridmantle::version() { NotYet(); }
std::int16_t Gridmantle::Major() { NotYet(); }
std::int16_t Gridmantle::Minor() { NotYet(); }
std::int16_t Gridmantle::Revision() { NotYet(); }
std::u16string Gridmantle::Creator() { NotYet(); }
std::u16string Gridmantle::Email() { NotYet(); }
std::u16string Gridmantle::WebPage() { NotYet(); }

// Appearance.
std::uint32_t Gridmantle::HeaderBckColor() { NotYet(); }
void Gridmantle::HeaderBckColor(std::uint32_t) { NotYet(); }
std::uint32_t Gridmantle::BorderColor() { NotYet(); }
void Gridmantle::BorderColor(std::uint32_t) { NotYet(); }
std::uint32_t Gridmantle::FontColor() { NotYet(); }
void Gridmantle::FontColor(std::uint32_t) { NotYet(); }
std::uint32_t Gridmantle::BackColor() { NotYet(); }
void Gridmantle::BackColor(std::uint32_t) { NotYet(); }
Bool16 Gridmantle::Multiselect() { NotYet(); }
void Gridmantle::Multiselect(Bool16) { NotYet(); }
Bool16 Gridmantle::HasColumnheader() { NotYet(); }
void Gridmantle::HasColumnheader(Bool16) { NotYet(); }
Bool16 Gridmantle::HasCheckBox() { NotYet(); }
void Gridmantle::HasCheckBox(Bool16) { NotYet(); }
Bool16 Gridmantle::HasHorizBorder() { NotYet(); }
void Gridmantle::HasHorizBorder(Bool16) { NotYet(); }

// Font.
std::shared_ptr<platform::Font> Gridmantle::font() { NotYet(); }
void Gridmantle::font(std::shared_ptr<platform::Font>) { NotYet(); }
// The control follows its font object's changes once the font work is in;
// until then a change is not applied.
void Gridmantle::mFont_FontChanged(std::u16string_view) {}

// Stored properties: a host that hands over a bag learns that it is not read yet.
void Gridmantle::ReadProperties(PropertyBag&) { NotYet(); }
void Gridmantle::WriteProperties(PropertyBag&) { NotYet(); }

}  // namespace gm
