// Text helpers shared by the ATK objects of the AT-SPI bridge and the GTK 3
// adapter: a cell's text is UTF-8 and ATK counts it in characters.
#pragma once

#include <glib.h>

#include <algorithm>
#include <string>

namespace gm::atk_text {

// The characters in s.
inline gint CharacterCount(const std::string& s) {
  return static_cast<gint>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
}

// Characters start..end of s (end < 0: to the end), newly allocated for ATK.
inline gchar* Slice(const std::string& s, gint start, gint end) {
  const glong n = g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size()));
  if (end < 0 || end > n) end = static_cast<gint>(n);
  start = std::clamp<gint>(start, 0, end);
  const gchar* a = g_utf8_offset_to_pointer(s.c_str(), start);
  const gchar* z = g_utf8_offset_to_pointer(s.c_str(), end);
  return g_strndup(a, static_cast<gsize>(z - a));
}

// The character at offset, or 0 outside s.
inline gunichar CharacterAt(const std::string& s, gint offset) {
  if (offset < 0 || offset >= g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size()))) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

}  // namespace gm::atk_text
