// The font object: eight attributes and a change notification that names the
// attribute that changed. Shared between the host and the control.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gm::platform {

// Size is a fixed-point number of points with four decimals (9 points = 90000).
struct FontAttrs {
  std::u16string Name = u"DejaVu Sans";
  std::int64_t Size = 90000;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikethrough = false;
  std::int16_t Weight = 400;
  std::int16_t Charset = 0;
  friend bool operator==(const FontAttrs&, const FontAttrs&) = default;
};

inline constexpr std::int64_t kSizeScale = 10000;

class Font {
 public:
  using Listener = std::function<void(std::u16string_view attribute)>;

  Font() = default;
  explicit Font(FontAttrs attrs) : attrs_(std::move(attrs)) {}
  // A copy has the same attributes and no listeners.
  Font(const Font& other) : attrs_(other.attrs_) {}
  Font& operator=(const Font& other) { attrs_ = other.attrs_; return *this; }
  ~Font();
  static std::shared_ptr<Font> CreateDefault() { return std::make_shared<Font>(); }

  const FontAttrs& Attrs() const { return attrs_; }

  // Each setter stores the value and then notifies every listener with the
  // attribute's name ("Name", "Size", "Bold", ...), whether or not it changed.
  // Bold and Weight are linked the usual way: Bold sets Weight to 700 or 400,
  // a Weight of 550 or more reads as Bold.
  void SetName(std::u16string v);
  void SetSize(std::int64_t v);  // stored as given; the text engine clamps what it cannot render
  void SetBold(bool v);
  void SetItalic(bool v);
  void SetUnderline(bool v);
  void SetStrikethrough(bool v);
  void SetWeight(std::int16_t v);
  void SetCharset(std::int16_t v);

  // Several listeners allowed; the returned id removes one again.
  int Subscribe(Listener l);
  void Unsubscribe(int id);

 private:
  void Notify(std::u16string_view attribute);
  FontAttrs attrs_;
  struct Entry { int id; std::shared_ptr<Listener> fn; };
  std::vector<Entry> listeners_;
  int next_id_ = 1;
  // Cleared by the destructor, so a notification whose listener drops the
  // last reference to this font stops instead of touching freed memory.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gm::platform
