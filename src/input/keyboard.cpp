// Keyboard and focus.
//
// Without keyboard selection the keys never touch the selection; Shift is
// ignored for them (Ctrl+Home acts like Home). The repaint comes after the
// host's KeyDown handler, so the handler already reads the new scroll value.
//
// With keyboard selection a KeyDown runs in three steps: the key's effect
// (focus, selection, check mark, header focus, scroll values, the copy to
// the host's clipboard), KeyDown to the host, then the repaint and the
// events the key asked for (ItemFocus, ItemClick, ItemCheck, ColumnClick,
// ColumnArrange), each naming its row where it is after the host's
// handlers ran. Rows mode and header mode (mHeaderFocus >= 0) take
// different keys; Left and Right scroll in rows mode as without.
#include "input/keyboard.h"

#include <algorithm>
#include <vector>

#include "gridmantle/constants.h"
#include "input/scroll.h"
#include "model/scroll.h"
#include "model/sizes.h"
#include "render/geometry.h"

namespace gm::input {

namespace {

using model::kTrue;
using model::NodeRef;

enum : std::int16_t {
  kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40
};
// Ctrl+'+' on the main keyboard: the key of '=' and '+'.
constexpr std::int16_t kOemPlus = 187;
constexpr std::int32_t kTypeAheadPause = 1000;  // ms without a key that end a type-ahead prefix

// Applies a navigation key to the scroll values; false for any other key.
bool Navigate(model::ListModel& m, std::int16_t key) {
  // Mirrored, the columns run leftwards: Left shows those further on.
  if (m.mRightToLeft == model::kTrue && (key == kLeft || key == kRight)) key = key == kLeft ? kRight : kLeft;
  switch (key) {
    case kPageUp: StepVert(m, false, model::PageStep(m.mVScrollLargeChange)); return true;
    case kPageDown: StepVert(m, true, model::PageStep(m.mVScrollLargeChange)); return true;
    case kEnd: m.mVScrollValue = m.mVScrollMax; return true;
    case kHome: m.mVScrollValue = m.mVScrollMin; return true;
    case kLeft: StepHoriz(m, false, m.mHScrollSmallChange); return true;
    case kUp: StepVert(m, false, m.mVScrollSmallChange); return true;
    case kRight: StepHoriz(m, true, m.mHScrollSmallChange); return true;
    case kDown: StepVert(m, true, m.mVScrollSmallChange); return true;
    default: return false;
  }
}

// What a key asked for once the host's KeyDown handler has run.
struct After {
  bool repaint = false;
  bool focus_moved = false;
  NodeRef click = model::kNone;  // ItemClick for this row (Ctrl+Space)
  std::int32_t click_index = -1;
  bool click_selected = false;
  NodeRef check = model::kNone;  // ItemCheck for this row (Space)
  std::int32_t check_index = -1;
  bool checked = false;
  std::int32_t column_click = -1;
  bool arrange = false;  // ColumnArrange for each column sized
  std::vector<std::int32_t> arranged;
  bool copy = false;
};

bool Multi(const model::ListModel& m) { return m.mMultiselect == kTrue; }

// The first row shown, within the list; -1 for an empty list.
std::int32_t FirstShown(const model::ListModel& m) {
  if (m.mItemCount <= 0) return -1;
  return std::clamp(m.mVScrollValue, 0, m.mItemCount - 1);
}
std::int32_t RowsPerPage(const model::ListModel& m) { return std::max(1, m.mVisibleRows); }

// A page: the rows that fit, less one that stays in view.
std::int32_t PageRows(const model::ListModel& m) { return std::max(1, RowsPerPage(m) - 1); }

// Where a navigation key takes the focus from `f` (-1: none yet, when the
// first row shown stands for it); -1 for no row to go to. A page key goes a
// page on, and the view goes with it (MoveFocus), as GTK's and Qt's lists do.
std::int32_t Target(const model::ListModel& m, std::int16_t key, std::int32_t f) {
  const std::int32_t n = m.mItemCount;
  if (n <= 0) return -1;
  const std::int32_t first = FirstShown(m);
  switch (key) {
    case kUp: return f < 0 ? first : std::max(0, f - 1);
    case kDown: return f < 0 ? first : std::min(n - 1, f + 1);
    case kHome: return 0;
    case kEnd: return n - 1;
    case kPageUp: return std::max(0, (f < 0 ? first : f) - PageRows(m));
    case kPageDown: return std::min(n - 1, (f < 0 ? first : f) + PageRows(m));
    default: return -1;
  }
}

// Multiple selection: every row in [lo, hi] selected; with `keep_others`
// the others keep theirs, otherwise they are unselected. The remembered
// first row becomes the first selected one (the walk finds it).
void SelectRange(model::ListModel& m, std::int32_t lo, std::int32_t hi, bool keep_others) {
  m.ReadAllRows();
  model::RowStore& st = m.Store();
  m.mSelectedNode = model::kNone;
  m.mSelectedIndex = -1;
  std::int32_t i = 0;
  for (NodeRef r = m.mFirstNode; r != model::kNone; r = st.At(r).Next, ++i) {
    model::Node& node = st.At(r);
    const bool in = i >= lo && i <= hi;
    if (in) {
      node.Flags |= model::RowFlagSelected;
    } else if (!keep_others) {
      node.Flags &= ~model::RowFlagSelected;
    }
    if ((node.Flags & model::RowFlagSelected) != 0 && m.mSelectedNode == model::kNone) {
      m.mSelectedNode = r;
      m.mSelectedIndex = i;
    }
  }
  if (model::ChangeSink* sink = m.Changes()) sink->SelectionChanged(lo == hi && !keep_others ? lo : -1);
}

// The row alone is selected, in either mode.
void SelectOnly(model::ListModel& m, std::int32_t index) {
  if (Multi(m)) return SelectRange(m, index, index, false);
  const NodeRef row = m.FindRowNode(index);
  if (row == m.mSelectedNode) return;
  m.mSelectedNode = row;
  m.mSelectedIndex = index;
  if (model::ChangeSink* sink = m.Changes()) sink->SelectionChanged(index);
}

// Moves the focus to `target` (an existing row) as the modifiers say:
// alone it selects the row alone; Shift (multiple selection) selects from
// the anchor to it, Ctrl+Shift adds that range; Ctrl only moves the focus.
void MoveFocus(Parts& p, After& after, std::int32_t target, std::int16_t Shift) {
  model::ListModel& m = p.m;
  const bool shift = (Shift & kShiftMask) != 0, ctrl = (Shift & kCtrlMask) != 0;
  const std::int32_t was = m.FocusedIndex();
  after.focus_moved = was != target;
  if (shift && Multi(m)) {
    std::int32_t anchor = m.AnchorIndex();
    if (anchor < 0) {
      anchor = was >= 0 ? was : target;
      m.SetAnchorIndex(anchor);
    }
    SelectRange(m, std::min(anchor, target), std::max(anchor, target), ctrl);
  } else if (!ctrl) {
    SelectOnly(m, target);
    m.SetAnchorIndex(target);
  }
  // Last, so that a reader told of the focus finds the selection that goes with it.
  m.SetFocusedIndex(target);
  KeepFocusVisible(m);
}

// Ctrl+Space: the focused row's selection toggles, as a click on it toggles
// it in multiple selection; in single selection a selected row is unselected.
void ToggleSelection(model::ListModel& m, After& after) {
  const std::int32_t f = m.FocusedIndex();
  const NodeRef row = m.FocusedNode();
  if (f < 0 || row == model::kNone) return;
  bool selected;
  if (Multi(m)) {
    model::Node& node = m.Store().At(row);
    node.Flags ^= model::RowFlagSelected;
    selected = (node.Flags & model::RowFlagSelected) != 0;
    if (!selected && m.mSelectedNode == row) {
      m.mSelectedNode = model::kNone;
      m.mSelectedIndex = -1;
    } else if (selected && (m.mSelectedNode == model::kNone || f < m.mSelectedIndex)) {
      m.mSelectedNode = row;
      m.mSelectedIndex = f;
    }
  } else {
    selected = m.mSelectedNode != row;
    m.mSelectedNode = selected ? row : model::kNone;
    m.mSelectedIndex = selected ? f : -1;
  }
  m.SetAnchorIndex(f);
  if (model::ChangeSink* sink = m.Changes()) sink->SelectionChanged(f);
  after.click = row;
  after.click_index = f;
  after.click_selected = selected;
  after.repaint = true;
}

// Space: the focused row's check box toggles, as a click on it does.
void ToggleCheck(model::ListModel& m, After& after) {
  const std::int32_t f = m.FocusedIndex();
  const NodeRef row = m.FocusedNode();
  if (f < 0 || row == model::kNone || m.mHasCheckBox != kTrue) return;
  model::Node& node = m.Store().At(row);
  node.Flags ^= model::RowFlagChecked;
  if (model::ChangeSink* sink = m.Changes()) sink->CheckChanged(f);
  after.check = row;
  after.check_index = f;
  after.checked = (node.Flags & model::RowFlagChecked) != 0;
  after.repaint = true;
}

// Ctrl+Plus: every column that takes room gets the width of its widest
// text, as SetDefWidthAllCol gives; a hidden column (width 0) stays hidden.
void SizeColumns(model::ListModel& m, After& after) {
  for (std::int32_t c = 0; c < m.mColumnCount; ++c) {
    if (m.mColumns[static_cast<std::size_t>(c)].Width == 0) continue;
    m.SetColumnheaderWidth(c, -1, model::kFalse);
    after.arranged.push_back(c);
  }
  after.arrange = true;
  after.repaint = true;
}

// The next column that takes room from `from` in direction `step` (+1 or -1); -1 for none.
std::int32_t NextColumn(const model::ListModel& m, std::int32_t from, std::int32_t step) {
  for (std::int32_t c = from; c >= 0 && c < m.mColumnCount; c += step)
    if (m.mColumns[static_cast<std::size_t>(c)].Width > 0) return c;
  return -1;
}

// Scrolls the header column into view, its left edge first.
void KeepColumnVisible(Parts& p, std::int32_t column) {
  model::ListModel& m = p.m;
  std::int64_t left = 0, right = 0;
  bool found = false;
  for (render::ColumnEdges c(m); !c.Done(); c.Next()) {
    if (c.Index() != column) continue;
    left = c.Span().Left + m.mHScrollValue;
    right = c.Span().Right + m.mHScrollValue;
    found = true;
    break;
  }
  if (!found) return;
  const std::int64_t width =
      std::int64_t{p.pic.Pixels().width} - (m.mVScrollVisible == kTrue ? m.mMeasures.ScrollBarThickness : 0);
  std::int64_t value = m.mHScrollValue;
  if (right >= value + width) value = right - width + 1;
  if (left < value) value = left;
  m.mHScrollValue = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, m.mHScrollMin, m.mHScrollMax));
}

// The header's first column shown: where Ctrl+Tab takes the keys.
std::int32_t FirstShownColumn(const model::ListModel& m) {
  for (render::ColumnEdges c(m); !c.Done(); c.Next())
    if (c.Span().TakesRoom && c.Span().Right >= 0) return c.Index();
  return NextColumn(m, 0, 1);
}

bool IsCtrlPlus(std::int16_t key, bool ctrl) { return ctrl && (key == vk::kAdd || key == kOemPlus); }
bool IsCopy(std::int16_t key, bool ctrl) { return ctrl && (key == vk::Letter('C') || key == vk::kInsert); }

// The key's effect in header mode.
void HeaderKey(Parts& p, After& after, std::int16_t key, std::int16_t Shift) {
  model::ListModel& m = p.m;
  const bool ctrl = (Shift & kCtrlMask) != 0;
  const std::int32_t col = m.mHeaderFocus;
  // Mirrored, the columns run leftwards: Left goes to the next one.
  if (m.mRightToLeft == kTrue && (key == kLeft || key == kRight)) key = key == kLeft ? kRight : kLeft;
  auto go_to = [&](std::int32_t c) {
    if (c < 0) return;
    m.SetHeaderFocus(c);
    KeepColumnVisible(p, c);
    after.repaint = true;
  };
  switch (key) {
    case kLeft: go_to(NextColumn(m, col - 1, -1)); return;
    case kRight: go_to(NextColumn(m, col + 1, 1)); return;
    case kHome: go_to(NextColumn(m, 0, 1)); return;
    case kEnd: go_to(NextColumn(m, m.mColumnCount - 1, -1)); return;
    case vk::kReturn: after.column_click = col; return;
    case vk::kSpace:
      after.column_click = col;
      p.keys.next_press_is_key = true;
      return;
    case vk::kEscape: case kDown:
      m.SetHeaderFocus(-1);
      after.repaint = true;
      return;
    case vk::kTab:
      if (ctrl) {
        m.SetHeaderFocus(-1);
        after.repaint = true;
      }
      return;
    default: break;
  }
  if (IsCtrlPlus(key, ctrl)) SizeColumns(m, after);
  if (IsCopy(key, ctrl)) after.copy = true;
}

// The key's effect in rows mode.
void RowKey(Parts& p, After& after, std::int16_t key, std::int16_t Shift) {
  model::ListModel& m = p.m;
  const bool ctrl = (Shift & kCtrlMask) != 0, alt = (Shift & kAltMask) != 0;
  switch (key) {
    case kLeft: case kRight:
      Navigate(m, key);
      after.repaint = true;
      return;
    case kUp: case kDown: case kPageUp: case kPageDown: case kHome: case kEnd: {
      p.keys.typed.clear();
      after.repaint = true;
      if (alt) return;
      const std::int32_t target = Target(m, key, m.FocusedIndex());
      if (target < 0) return;
      // The page keys scroll by the page too, so the focus keeps its place on the screen.
      if (key == kPageDown) StepVert(m, true, PageRows(m));
      if (key == kPageUp) StepVert(m, false, PageRows(m));
      MoveFocus(p, after, target, Shift);
      return;
    }
    case vk::kSpace:
      if (alt) return;
      // Within a type-ahead prefix a blank is typed, not a toggle.
      if (!p.keys.typed.empty() && !ctrl) return;
      p.keys.next_press_is_key = true;
      if (ctrl) {
        ToggleSelection(m, after);
      } else {
        ToggleCheck(m, after);
      }
      return;
    case vk::kTab:
      if (ctrl && m.mHasColumnheader == kTrue) {
        const std::int32_t c = FirstShownColumn(m);
        if (c >= 0) {
          p.keys.typed.clear();
          m.SetHeaderFocus(c);
          after.repaint = true;
        }
      }
      return;
    default: break;
  }
  if (ctrl && !alt && key == vk::Letter('A') && Multi(m) && m.mItemCount > 0) {
    SelectRange(m, 0, m.mItemCount - 1, false);
    after.repaint = true;
  }
  if (IsCtrlPlus(key, ctrl)) SizeColumns(m, after);
  if (IsCopy(key, ctrl)) after.copy = true;
}

// Whether the row a key acted on is still where it was (by its node); its index now, else -1.
std::int32_t Still(model::RowWatch& w) { return w.Row() == model::kNone ? -1 : w.Index(); }

void SelectionKeyDown(Parts& p, std::int16_t KeyCode, std::int16_t Shift) {
  model::ListModel& m = p.m;
  After after;
  // Keys come only to the surface with the focus: a host that never told of
  // the focus still gets the focus rectangle.
  if (!m.mHasFocus) {
    m.mHasFocus = true;
    after.repaint = true;
  }
  p.keys.next_press_is_key = (Shift & (kCtrlMask | kAltMask)) != 0;
  // A header that went away (or lost its columns) gives the keys back to the rows.
  if (m.mHeaderFocus >= 0 && (m.mHasColumnheader != kTrue || m.mHeaderFocus >= m.mColumnCount))
    m.SetHeaderFocus(-1);
  if (m.mHeaderFocus >= 0) {
    HeaderKey(p, after, KeyCode, Shift);
  } else {
    RowKey(p, after, KeyCode, Shift);
  }
  // The rows are known by their nodes: the host's handlers may move or remove them.
  model::RowWatch clicked(m, after.click, after.click_index);
  model::RowWatch checked(m, after.check, after.check_index);
  // Copying is the key's effect: the host's KeyDown handler finds the clipboard filled.
  if (after.copy) {
    const std::u16string text = m.CopySelection(model::kFalse);
    if (!text.empty()) p.control.SetClipboardText(text);
  }
  p.control.RaiseKeyDown(KeyCode, Shift);
  if (after.repaint) m.Refresh();
  if (after.focus_moved) p.control.RaiseItemFocus(m.FocusedIndex());
  if (after.click != model::kNone) {
    const std::int32_t i = Still(clicked);
    if (i >= 0) p.control.RaiseItemClick(i, model::ToBool16(after.click_selected));
  }
  if (after.check != model::kNone) {
    const std::int32_t i = Still(checked);
    if (i >= 0) p.control.RaiseItemCheck(i, model::ToBool16(after.checked));
  }
  if (after.column_click >= 0 && after.column_click < m.mColumnCount) p.control.RaiseColumnClick(after.column_click);
  if (after.arrange) {
    for (std::int32_t c : after.arranged)
      if (c < m.mColumnCount) p.control.RaiseColumnArrange(c, m.mColumns[static_cast<std::size_t>(c)].Width);
  }
}

// Type-ahead: the typed prefix goes to the next row whose text in the
// type-ahead column starts with it (from the row after the focus for a
// new prefix, from the focus itself while the prefix grows, round to the
// top); a prefix of one letter typed again steps through the rows with it.
void TypeAhead(Parts& p, After& after, char16_t unit) {
  model::ListModel& m = p.m;
  const std::int32_t col = m.mTypeAheadColumn;
  if (col < 0 || col >= m.mColumnCount || m.mItemCount <= 0) return;
  p.keys.typed.push_back(unit);
  p.typeahead.SetInterval(kTypeAheadPause);
  p.typeahead.SetEnabled(true);
  const std::u16string& typed = p.keys.typed;
  const bool repeated =
      typed.size() > 1 && std::all_of(typed.begin(), typed.end(), [&](char16_t c) { return c == typed[0]; });
  const std::u16string_view prefix = repeated ? std::u16string_view(typed).substr(0, 1) : std::u16string_view(typed);
  const std::int32_t f = m.FocusedIndex();
  const std::int32_t from = f < 0 ? 0 : (typed.size() == 1 || repeated ? f + 1 : f);
  const std::int32_t found = m.FindPrefix(from, col, prefix);
  if (found < 0) return;
  MoveFocus(p, after, found, 0);
  after.repaint = true;
}

}  // namespace

void KeepFocusVisible(model::ListModel& m) {
  const std::int32_t f = m.FocusedIndex();
  if (f < 0) return;
  const std::int32_t rows = RowsPerPage(m);
  if (f < m.mVScrollValue) {
    m.mVScrollValue = f;
  } else if (std::int64_t{f} >= std::int64_t{m.mVScrollValue} + rows) {
    m.mVScrollValue = f - rows + 1;
  }
}

void PicMain_KeyDown(Parts& p, std::int16_t KeyCode, std::int16_t Shift) {
  if (p.m.mKeyboardSelection == kTrue) return SelectionKeyDown(p, KeyCode, Shift);
  const bool navigated = Navigate(p.m, KeyCode);
  p.control.RaiseKeyDown(KeyCode, Shift);
  if (navigated) p.m.Refresh();
}

// As KeyDown: the effect, KeyPress to the host, then the repaint and ItemFocus.
void PicMain_KeyPress(Parts& p, std::int16_t KeyAscii) {
  After after;
  if (p.m.mKeyboardSelection == kTrue && p.m.mHeaderFocus < 0) {
    const bool key = p.keys.next_press_is_key;
    p.keys.next_press_is_key = false;
    const auto unit = static_cast<char16_t>(static_cast<std::uint16_t>(KeyAscii));
    if (!key && unit >= 0x20 && unit != 0x7F) TypeAhead(p, after, unit);
  }
  p.control.RaiseKeyPress(KeyAscii);
  if (after.repaint) p.m.Refresh();
  if (after.focus_moved) p.control.RaiseItemFocus(p.m.FocusedIndex());
}

void PicMain_KeyUp(Parts& p, std::int16_t KeyCode, std::int16_t Shift) { p.control.RaiseKeyUp(KeyCode, Shift); }

void PicMain_LostFocus(Parts& p) {
  p.m.mMouseAction = 0;
  p.timer.SetEnabled(false);
  const bool had = p.m.mHasFocus;
  p.m.mHasFocus = false;
  if (p.m.mKeyboardSelection == kTrue) {
    p.keys.typed.clear();
    p.typeahead.SetEnabled(false);
    if (had) p.m.Refresh();
  }
}

void TimerTypeAhead_Timer(Parts& p) {
  p.keys.typed.clear();
  p.typeahead.SetEnabled(false);
}

}  // namespace gm::input
