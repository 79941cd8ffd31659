// Helpers shared by the ATK cells of the AT-SPI bridge and the GTK 3 adapter:
// a cell's states, and its text, which is UTF-8 while ATK counts characters.
#pragma once

#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <string>
#include <utility>

#include <gridmantle/accessibility.h>

namespace gm::atk_cells {

// A live cell's states from its table (row -1: a header cell), past the
// ENABLED and SENSITIVE every live cell has: `on_screen` when its box is
// not empty, `focused` when the control has the focus on this cell.
inline void AddStates(AtkStateSet* set, const accessibility::Table& t, gint row, gint column, bool on_screen,
                      bool focused) {
  if (on_screen) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  if (focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (row < 0) {
    if (t.KeyboardSelection()) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    return;
  }
  atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
  atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (t.Selected(row)) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  if (column == 0 && t.HasCheckBoxes()) {
    atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    if (t.Checked(row)) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  }
}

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

}  // namespace gm::atk_cells
