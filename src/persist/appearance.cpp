// Appearance and information properties.
#include "persist/appearance.h"

#include "component_info.h"
#include "platform/measure.h"

namespace gm::persist {

namespace {

// Both colour setters run this as Set's after_store step: the new colour is already in the state,
// and Changed has not yet refreshed or repainted with it.
void UpdateSelectionColor(model::ListModel& s) { s.mSelectionColor = platform::ContrastColor(s.mBackColor, s.mFontColor); }

std::u16string Decimal(std::int16_t v) {
  // The digits and a possible minus sign are ASCII, so widening char by char gives valid UTF-16.
  const std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Compares nothing itself; Set calls it only after storing a different value.
void Changed(Context& ctx, std::u16string_view name) {
  ctx.state.Refresh();
  ctx.control.PropertyChanged(name);
  ctx.control.Repaint();
}

void SetBackColor(Context& ctx, std::uint32_t value) {
  ctx.PicMain.SetBackColor(value);
  Set(ctx, ctx.state.mBackColor, value, u"BackColor", [&] { UpdateSelectionColor(ctx.state); });
}

void SetFontColor(Context& ctx, std::uint32_t value) {
  ctx.PicMain.SetForeColor(value);
  Set(ctx, ctx.state.mFontColor, value, u"FontColor", [&] { UpdateSelectionColor(ctx.state); });
}

std::int16_t Major() { return GM_VERSION_MAJOR; }
std::int16_t Minor() { return GM_VERSION_MINOR; }
std::int16_t Revision() { return GM_VERSION_PATCH; }

// Parts are not padded: 1, 10 and 3 give "1.10.3", which sorts before "1.9.0" as text.
std::u16string Version() { return Decimal(Major()) + u"." + Decimal(Minor()) + u"." + Decimal(Revision()); }

std::u16string Creator() { return GM_INFO_CREATOR; }
std::u16string Email() { return GM_INFO_EMAIL; }
std::u16string WebPage() { return GM_INFO_WEBPAGE; }

}  // namespace gm::persist
