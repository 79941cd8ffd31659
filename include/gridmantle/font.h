/// @file
/// The font object shared between the host and the control.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gm {

/// The eight attributes of a font. Size is a fixed-point number of points
/// with four decimals (9 points = 90000, see kFontSizeScale).
struct FontAttrs {
  std::u16string Name = u"DejaVu Sans";  ///< the face name
  std::int64_t Size = 90000;             ///< points times kFontSizeScale
  bool Bold = false;                     ///< bold (a Weight of 550 or more)
  bool Italic = false;                   ///< italic
  bool Underline = false;                ///< underlined
  bool Strikethrough = false;            ///< struck through
  std::int16_t Weight = 400;             ///< 400 regular, 700 bold
  std::int16_t Charset = 0;              ///< the character set number, stored as given
  /// Every attribute equal.
  friend bool operator==(const FontAttrs&, const FontAttrs&) = default;
};

/// FontAttrs::Size units per point.
inline constexpr std::int64_t kFontSizeScale = 10000;

/// A font object: eight attributes and a change notification that names the
/// attribute that changed. The control keeps the font it is given (it is
/// shared, not copied) and follows its changes.
class Font {
 public:
  /// A change listener; receives the attribute's name ("Name", "Size", ...).
  using Listener = std::function<void(std::u16string_view attribute)>;

  /// A font with the default attributes.
  Font() = default;
  /// A font with the given attributes.
  /// @param attrs the attributes
  explicit Font(FontAttrs attrs) : attrs_(std::move(attrs)) {}
  /// A copy has the same attributes and no listeners.
  /// @param other the font copied
  Font(const Font& other) : attrs_(other.attrs_) {}
  /// Takes the attributes of `other`; keeps this font's listeners and does not notify.
  /// @param other the font whose attributes are taken
  /// @return this font
  Font& operator=(const Font& other) {
    attrs_ = other.attrs_;
    return *this;
  }
  /// A notification under way stops at this font's end.
  ~Font();
  /// @return a new shared font with the default attributes
  static std::shared_ptr<Font> CreateDefault() { return std::make_shared<Font>(); }

  /// @return the current attributes
  const FontAttrs& Attrs() const { return attrs_; }

  /// Sets Name and notifies "Name" (every setter notifies, changed or not).
  /// @param v the face name
  void SetName(std::u16string v);
  /// Sets Size and notifies "Size".
  /// @param v points times kFontSizeScale, stored as given
  void SetSize(std::int64_t v);
  /// Sets Bold, Weight to 700 or 400, and notifies "Bold".
  /// @param v bold or not
  void SetBold(bool v);
  /// Sets Italic and notifies "Italic".
  /// @param v italic or not
  void SetItalic(bool v);
  /// Sets Underline and notifies "Underline".
  /// @param v underlined or not
  void SetUnderline(bool v);
  /// Sets Strikethrough and notifies "Strikethrough".
  /// @param v struck through or not
  void SetStrikethrough(bool v);
  /// Sets Weight, Bold to Weight >= 550, and notifies "Weight".
  /// @param v the weight
  void SetWeight(std::int16_t v);
  /// Sets Charset and notifies "Charset".
  /// @param v the character set number
  void SetCharset(std::int16_t v);

  /// Adds a listener, called after each setter.
  /// @param l the listener
  /// @return the id that removes it again
  int Subscribe(Listener l);
  /// Removes a listener (nothing when there is none with that id).
  /// @param id what Subscribe returned
  void Unsubscribe(int id);

 private:
  void Notify(std::u16string_view attribute);
  FontAttrs attrs_;
  struct Entry {
    int id;
    std::shared_ptr<Listener> fn;
  };
  std::vector<Entry> listeners_;
  int next_id_ = 1;
  // Cleared by the destructor, so a notification whose listener drops the
  // last reference to this font stops instead of touching freed memory.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gm
