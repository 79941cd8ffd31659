// The automation host's peek names and their values.
#include "apps/gridmantle/script_peek.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "apps/gridmantle/json.h"
#include "apps/gridmantle/script_read.h"
#include "control/internal.h"
#include "model/errors.h"

namespace gm::app::scripting {

namespace {

using Peeker = std::string (*)(const Control&);

std::string Num(std::int64_t v) { return std::to_string(v); }

// The stringised member name is also the name a script uses, so renaming such a model field
// renames its peek. The lambda captures nothing, which lets it convert to the plain function
// pointer Peeker.
#define GM_FIELD(name) {#name, [](const Control& c) { return Num(c.Model().name); }}
const std::map<std::string, Peeker>& StateFields() {
  // Built once, on the first call, then shared by name checking and evaluation. Entries written
  // out by hand cover what a plain model field cannot give: true flags print as -1 and false ones
  // as 0, a timer that does not exist prints null, and strings are JSON-quoted.
  static const std::map<std::string, Peeker> fields = {
      GM_FIELD(mBackColor), GM_FIELD(mSelectionColor), GM_FIELD(mFontColor), GM_FIELD(mHeaderBckColor),
      GM_FIELD(mBorderColor), GM_FIELD(mHasCheckBox), GM_FIELD(mMultiselect), GM_FIELD(mHasHorizBorder),
      GM_FIELD(mHasColumnheader), GM_FIELD(mSelectedIndex), GM_FIELD(mSelectedNode), GM_FIELD(mOrigWndproc),
      GM_FIELD(mColumnCount), GM_FIELD(mCursorNode), GM_FIELD(mCursorIndex), GM_FIELD(mListHeight),
      GM_FIELD(mFirstNode), GM_FIELD(mLastNode), GM_FIELD(mLastRowSerial), GM_FIELD(mItemCount),
      GM_FIELD(mRowHeight), GM_FIELD(mVisibleRows), GM_FIELD(mTotalColumnsWidth), GM_FIELD(mHScrollVisible),
      GM_FIELD(mVScrollVisible), GM_FIELD(mHScrollMin), GM_FIELD(mHScrollValue), GM_FIELD(mHScrollMax),
      GM_FIELD(mHScrollSmallChange), GM_FIELD(mHScrollLargeChange), GM_FIELD(mVScrollMin),
      GM_FIELD(mVScrollValue), GM_FIELD(mVScrollMax), GM_FIELD(mVScrollSmallChange),
      GM_FIELD(mVScrollLargeChange), GM_FIELD(mDownX), GM_FIELD(mDownY), GM_FIELD(mMouseX), GM_FIELD(mMouseY),
      GM_FIELD(mMouseAction), GM_FIELD(mResizeColumn), GM_FIELD(mResizeGrabOffset), GM_FIELD(mLastButton),
      GM_FIELD(mLastShift), GM_FIELD(mKeyboardSelection), GM_FIELD(mTypeAheadColumn), GM_FIELD(mHeaderFocus),
      {"mHasFocus", [](const Control& c) { return Num(c.Model().mHasFocus ? -1 : 0); }},
      {"focus.row", [](const Control& c) { return Num(c.Model().FocusedIndex()); }},
      {"focus.anchor", [](const Control& c) { return Num(c.Model().AnchorIndex()); }},
      {"typeahead.enabled", [](const Control& c) { return c.TimerTypeAhead ? Num(c.TimerTypeAhead->Enabled() ? -1 : 0) : std::string("null"); }},
      {"paints", [](const Control& c) { return Num(c.PaintCount()); }},
      {"surface.width", [](const Control& c) { return Num(c.PicMain.Width()); }},
      {"surface.height", [](const Control& c) { return Num(c.PicMain.Height()); }},
      {"pointer", [](const Control& c) { return Num(c.PicMain.MousePointer()); }},
      {"tooltip", [](const Control& c) { return JsonString(c.PicMain.ToolTipText()); }},
      {"timer.enabled", [](const Control& c) { return c.TimerMouse ? Num(c.TimerMouse->Enabled() ? -1 : 0) : std::string("null"); }},
      {"timer.interval", [](const Control& c) { return c.TimerMouse ? Num(c.TimerMouse->Interval()) : std::string("null"); }},
      {"font.Name", [](const Control& c) { return JsonString(c.PicMain.FontAttributes().Name); }},
      {"font.Size", [](const Control& c) { return FormatDouble(static_cast<double>(c.PicMain.FontAttributes().Size) / platform::kSizeScale); }},
      {"font.Bold", [](const Control& c) { return Num(c.PicMain.FontAttributes().Bold ? -1 : 0); }},
      {"font.Italic", [](const Control& c) { return Num(c.PicMain.FontAttributes().Italic ? -1 : 0); }},
      {"font.Underline", [](const Control& c) { return Num(c.PicMain.FontAttributes().Underline ? -1 : 0); }},
      {"font.Strikethrough", [](const Control& c) { return Num(c.PicMain.FontAttributes().Strikethrough ? -1 : 0); }},
      {"font.Weight", [](const Control& c) { return Num(c.PicMain.FontAttributes().Weight); }},
      {"font.Charset", [](const Control& c) { return Num(c.PicMain.FontAttributes().Charset); }},
  };
  return fields;
}
#undef GM_FIELD

using LayoutPeeker = std::int32_t model::ScrollBarLayout::*;
// Stores a pointer to member rather than a reader function, so one table serves both the
// horizontal and the vertical layout; PeekLine picks the object to apply it to.
#define GM_LAYOUT(name) {#name, &model::ScrollBarLayout::name}
const std::map<std::string, LayoutPeeker>& LayoutFields() {
  static const std::map<std::string, LayoutPeeker> fields = {
      GM_LAYOUT(Length), GM_LAYOUT(ButtonSize),
      GM_LAYOUT(Button1Left), GM_LAYOUT(Button1Top), GM_LAYOUT(Button1Right), GM_LAYOUT(Button1Bottom),
      GM_LAYOUT(Button2Left), GM_LAYOUT(Button2Top), GM_LAYOUT(Button2Right), GM_LAYOUT(Button2Bottom),
      GM_LAYOUT(TrackLeft), GM_LAYOUT(TrackTop), GM_LAYOUT(TrackRight), GM_LAYOUT(TrackBottom),
      GM_LAYOUT(TrackLength),
      GM_LAYOUT(ThumbLeft), GM_LAYOUT(ThumbTop), GM_LAYOUT(ThumbRight), GM_LAYOUT(ThumbBottom),
      GM_LAYOUT(ThumbSize),
  };
  return fields;
}
#undef GM_LAYOUT

// Field names accepted after "mColumns[N].". PeekLine handles the last of them, IsPassword, in its
// final else, so a name added here needs its own branch there or it would print IsPassword.
const char* const kColumnFields[] = {"HeaderValue", "Width", "MaxWidth", "IsPassword"};
// Accepted after "row[N].". Here "cells" is the name that PeekLine leaves to its final else.
const char* const kRowFields[] = {"Serial", "Flags", "cells", "Text", "Prev", "Next", "PrevCell", "NextCell"};

// A peek name: a plain one, or an indexed record "PREFIX[N].FIELD".
struct PeekName {
  // The kind tells PeekLine which table or record the field belongs to. The index is read only for
  // Column and Row.
  enum class Kind { Plain, HLayout, VLayout, Column, Row } kind = Kind::Plain;
  std::string field;
  std::int64_t index = 0;
};

// Splits "row[12].Text" into index 12 and field "Text". Both outputs are written only after the
// whole shape has matched; whether the field exists is left to the caller.
bool ParseIndexed(std::string_view name, std::string_view prefix, std::int64_t* index, std::string* field) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  if (name.empty() || name.front() != '[') return false;
  const std::size_t close = name.find(']');
  // With the prefix gone the bracket is at 0, so close - 1 is the number of digits: one to nine
  // are accepted. The largest index is therefore 999999999, which cannot overflow v and fits the
  // 32-bit cast made for LocateRow.
  if (close == std::string_view::npos || close == 1 || close > 10) return false;
  std::int64_t v = 0;
  for (std::size_t k = 1; k < close; ++k) {
    if (name[k] < '0' || name[k] > '9') return false;
    v = v * 10 + (name[k] - '0');
  }
  // A dot must follow the bracket. If nothing follows the dot, close + 2 equals the size, substr
  // gives an empty field, and the caller's field list rejects it.
  if (close + 1 >= name.size() || name[close + 1] != '.') return false;
  *index = v;
  *field = std::string(name.substr(close + 2));
  return true;
}


// Tries the forms in turn and throws when none fits. It looks only at the spelling and never at a
// control, so an index beyond the current rows or columns still parses.
PeekName ParsePeekName(const std::string& name) {
  PeekName p;
  // Whole names go first, so dotted ones such as "focus.row" are found here and need no splitting.
  if (StateFields().count(name)) {
    p.field = name;
    return p;
  }
  for (const auto& [prefix, kind] : {std::pair{"mHScrollLayout.", PeekName::Kind::HLayout},
                                     std::pair{"mVScrollLayout.", PeekName::Kind::VLayout}}) {
    const std::string_view pre = prefix;
    // The prefix comparison must come first: it fails for names shorter than the prefix, which
    // keeps the substr after it within range.
    if (name.compare(0, pre.size(), pre) == 0 && LayoutFields().count(name.substr(pre.size()))) {
      p.kind = kind;
      p.field = name.substr(pre.size());
      return p;
    }
  }
  // An unknown field, as in "mColumns[0].Foo", may leave index and field filled in, but the name
  // cannot match the "row" prefix and so ends at the throw.
  if (ParseIndexed(name, "mColumns", &p.index, &p.field) && OneOf(p.field, kColumnFields)) {
    p.kind = PeekName::Kind::Column;
    return p;
  }
  if (ParseIndexed(name, "row", &p.index, &p.field) && OneOf(p.field, kRowFields)) {
    p.kind = PeekName::Kind::Row;
    return p;
  }
  throw ParseError{"peek: no such name " + name};
}

}  // namespace

// Only the throw matters here; the parsed result is dropped. This lets a name be checked without a
// control.
void CheckPeekName(const std::string& name) { ParsePeekName(name); }

// Gives "NAME = VALUE", or "NAME ! CODE" when the index is out of range. A misspelt name gives no
// line at all but throws ParseError.
std::string PeekLine(Gridmantle& ctl, const std::string& name) {
  const PeekName p = ParsePeekName(name);
  const Control& view = StateView(ctl);
  std::string value;
  switch (p.kind) {
    // The at() lookups here and in the layout cases find their key, since ParsePeekName accepted
    // the field from the same tables.
    case PeekName::Kind::Plain: value = StateFields().at(p.field)(view); break;
    case PeekName::Kind::HLayout: value = Num(view.Model().mHScrollLayout.*LayoutFields().at(p.field)); break;
    case PeekName::Kind::VLayout: value = Num(view.Model().mVScrollLayout.*LayoutFields().at(p.field)); break;
    case PeekName::Kind::Column: {
      // The index was read from digits alone and cannot be negative, so only the upper end is
      // tested. With three columns, index 2 is the last that works and index 3 gives the error
      // line.
      if (p.index >= static_cast<std::int64_t>(view.Model().mColumns.size())) {
        return name + " ! " + std::to_string(kErrSubscript);
      }
      const model::ColumnInfo& col = view.Model().mColumns[static_cast<std::size_t>(p.index)];
      if (p.field == "HeaderValue") value = JsonString(col.HeaderValue);
      else if (p.field == "Width") value = Num(col.Width);
      else if (p.field == "MaxWidth") value = Num(col.MaxWidth);
      else value = Num(col.IsPassword);
      break;
    }
    case PeekName::Kind::Row: {
      // Checked at full width before the index is narrowed to 32 bits for LocateRow.
      if (p.index >= view.Model().mItemCount) {
        return name + " ! " + std::to_string(kErrSubscript);
      }
      const model::NodeRef ref = LocateRow(ctl, static_cast<std::int32_t>(p.index));
      // LocateRow can still answer kNone for an index below the item count; that must stop here,
      // before the store is asked for the node.
      if (ref == model::kNone) {
        return name + " ! " + std::to_string(kErrSubscript);
      }
      const model::RowStore& store = view.Model().Store();
      const model::Node& node = store.At(ref);
      if (p.field == "Serial") value = Num(node.Serial);
      else if (p.field == "Flags") value = Num(node.Flags);
      else if (p.field == "Text") value = JsonString(store.Text(node.Text).Str());
      else if (p.field == "Prev") value = Num(node.Prev);
      else if (p.field == "Next") value = Num(node.Next);
      else if (p.field == "PrevCell") value = Num(model::kNone);  // a row node's is always none
      else if (p.field == "NextCell") value = Num(node.NextCell);
      else {
        // The chain's nodes, the row node included; bounded so a broken chain cannot hang us.
        std::int64_t n = 1;
        // A row node with two further cells linked after it counts 3. The limit ends the walk at
        // 1048577, so that result means the limit was reached, not a measured length.
        for (model::NodeRef cell = node.NextCell; cell != model::kNone && n <= (1 << 20); cell = store.CellAt(cell).NextCell) ++n;
        value = Num(n);
      }
      break;
    }
  }
  return name + " = " + value;
}

}  // namespace gm::app::scripting
