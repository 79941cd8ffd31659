// The font object: attribute setters with change notification.
#include "platform/font.h"

#include <algorithm>

namespace gm {

Font::~Font() { *alive_ = false; }

void Font::SetName(std::u16string v) { attrs_.Name = std::move(v); Notify(u"Name"); }
void Font::SetSize(std::int64_t v) { attrs_.Size = v; Notify(u"Size"); }
void Font::SetBold(bool v) {
  attrs_.Bold = v;
  attrs_.Weight = v ? 700 : 400;
  Notify(u"Bold");
}
void Font::SetItalic(bool v) { attrs_.Italic = v; Notify(u"Italic"); }
void Font::SetUnderline(bool v) { attrs_.Underline = v; Notify(u"Underline"); }
void Font::SetStrikethrough(bool v) { attrs_.Strikethrough = v; Notify(u"Strikethrough"); }
void Font::SetWeight(std::int16_t v) {
  attrs_.Weight = v;
  attrs_.Bold = v >= 550;
  Notify(u"Weight");
}
void Font::SetCharset(std::int16_t v) { attrs_.Charset = v; Notify(u"Charset"); }

int Font::Subscribe(Listener l) {
  const int id = next_id_++;
  listeners_.push_back({id, std::make_shared<Listener>(std::move(l))});
  return id;
}

void Font::Unsubscribe(int id) {
  std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void Font::Notify(std::u16string_view attribute) {
  if (listeners_.empty()) return;
  // Listeners may subscribe, unsubscribe or even release this font while
  // being notified: walk a snapshot, skip entries removed meanwhile, and stop
  // once the font is gone.
  const std::vector<Entry> snapshot = listeners_;
  const std::shared_ptr<bool> alive = alive_;
  for (const Entry& e : snapshot) {
    if (!*alive) return;
    const bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                   [&](const Entry& x) { return x.id == e.id; });
    if (still && *e.fn) (*e.fn)(attribute);
  }
}

}  // namespace gm
