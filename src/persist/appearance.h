// Appearance properties (colours, display switches, selection mode) and the
// information properties of the component.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "persist/context.h"

namespace gm::persist {

// The second half of every setter that changed a value: Refresh, tell the
// host PropertyChanged(name), then repaint once more.
void Changed(Context& ctx, std::u16string_view name);

// The setter pattern: a value equal to the member (all of its bits) changes
// nothing; another one is stored, `after_store` runs, then Changed(name).
template <class T, class AfterStore>
void Set(Context& ctx, T& member, T value, std::u16string_view name, AfterStore after_store) {
  if (member == value) return;
  member = value;
  after_store();
  Changed(ctx, name);
}
template <class T>
void Set(Context& ctx, T& member, T value, std::u16string_view name) {
  Set(ctx, member, value, name, [] {});
}

// These two also give PicMain the colour on every call, before anything
// else, and keep mSelectionColor = ContrastColor(mBackColor, mFontColor).
void SetBackColor(Context& ctx, std::uint32_t value);
void SetFontColor(Context& ctx, std::uint32_t value);

// Fixed at build time.
std::int16_t Major();
std::int16_t Minor();
std::int16_t Revision();
std::u16string Version();  // Major "." Minor "." Revision
std::u16string Creator();
std::u16string Email();
std::u16string WebPage();

}  // namespace gm::persist
