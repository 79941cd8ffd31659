// The public face gm::Gridmantle: it owns the control object and forwards
// each member to it, so that a host sees the members and nothing of the
// model or the state. Also the public surface and the UTF-8 helpers.
#include <string>

#include "control/dispatch.h"
#include "control/internal.h"
#include "platform/surface.h"

namespace gm {

// Gives a plain reference without ownership and without settling: it is good while something still
// holds the object, and a caller that needs all rows of a file must see to that itself.
Control& Internals(Gridmantle& control) { return *control.impl_; }

namespace {
// A member sees the whole of a file OpenCSV is still reading.
Control& Settled(Control& c) {
  // Returns the same object, so the wait and the forwarded call fit in one expression. Members
  // below that skip this helper work on the rows read so far.
  c.Settle();
  return c;
}
}  // namespace

// The events and PicMain are taken from impl before it is moved into impl_. Members are
// initialised in the order the class declares them, not in the order of this list, so impl_ has to
// be declared after both; otherwise they would read an empty pointer.
Gridmantle::Gridmantle(std::shared_ptr<Control> impl)
    : events(impl->events), PicMain(impl->PicMain, impl->Shown()), impl_(std::move(impl)) {}

// The control object is made first and handed to its face, which shares ownership of it through
// impl_.
std::shared_ptr<Gridmantle> Gridmantle::Create(Host& host, PixelFormat format) {
  return std::shared_ptr<Gridmantle>(new Gridmantle(Control::Create(host, format)));
}

// The object may outlive its face for as long as one of its members runs
// (it keeps itself alive); the teardown then follows when that member returns.
Gridmantle::~Gridmantle() = default;

// The four UserControl events, and SetExtent below, go to the control without settling, so a show,
// a resize or a change of focus does not force the rest of a file to be read first.
void Gridmantle::UserControl_Show() { impl_->UserControl_Show(); }
void Gridmantle::UserControl_Resize() { impl_->UserControl_Resize(); }
void Gridmantle::UserControl_LostFocus() { impl_->UserControl_LostFocus(); }
void Gridmantle::UserControl_GotFocus() { impl_->UserControl_GotFocus(); }
Bool16 Gridmantle::KeyboardSelection() { return Settled(*impl_).KeyboardSelection(); }
void Gridmantle::KeyboardSelection(Bool16 value) { Settled(*impl_).KeyboardSelection(value); }
std::int32_t Gridmantle::FocusedItem() { return Settled(*impl_).FocusedItem(); }
void Gridmantle::FocusedItem(std::int32_t value) { Settled(*impl_).FocusedItem(value); }
std::int32_t Gridmantle::TypeAheadColumn() { return Settled(*impl_).TypeAheadColumn(); }
void Gridmantle::TypeAheadColumn(std::int32_t value) { Settled(*impl_).TypeAheadColumn(value); }
// Settled first, so the copy is taken from the whole list and not from the part read so far.
std::u16string Gridmantle::CopySelection(Bool16 WithHeader) { return Settled(*impl_).CopySelection(WithHeader); }
void Gridmantle::SetExtent(std::int32_t width, std::int32_t height) { impl_->SetExtent(width, height); }
void Gridmantle::ReadProperties(PropertyBag& bag) { Settled(*impl_).ReadProperties(bag); }
void Gridmantle::WriteProperties(PropertyBag& bag) { Settled(*impl_).WriteProperties(bag); }

// The members for rows and columns go straight to the model, while those that need the host or the
// stored properties go through the control. As the list is settled first, a row number refers to
// the complete list.
Bool16 Gridmantle::InsertItem(const StringArray& Cols, std::int32_t RowID, Bool16 AutoRefresh, std::int32_t CheckVal) {
  return Settled(*impl_).Model().InsertItem(Cols, RowID, AutoRefresh, CheckVal);
}
Bool16 Gridmantle::RemoveItem(std::int32_t RowID, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().RemoveItem(RowID, AutoRefresh);
}
void Gridmantle::CLEAR(Bool16 AutoRefresh) { Settled(*impl_).Model().CLEAR(AutoRefresh); }
// This count waits for the whole file; CountedRows below gives the same model count without
// waiting.
std::int32_t Gridmantle::ItemCount() { return Settled(*impl_).Model().ItemCount(); }

Bool16 Gridmantle::EditItem(std::int32_t RowID, const StringArray& Cols, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().EditItem(RowID, Cols, AutoRefresh);
}
Bool16 Gridmantle::EditItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string_view Str_data,
                               Bool16 AutoRefresh) {
  return Settled(*impl_).Model().EditItemCol(RowID, ColID, Str_data, AutoRefresh);
}
Bool16 Gridmantle::GetItem(std::int32_t RowID, StringArray& Cols) { return Settled(*impl_).Model().GetItem(RowID, Cols); }
Bool16 Gridmantle::GetItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string& OutStr) {
  return Settled(*impl_).Model().GetItemCol(RowID, ColID, OutStr);
}

std::int32_t Gridmantle::FindString(std::int32_t FromRowID, std::int32_t ColID, std::u16string_view FindStr,
                                    Bool16 FullCompact, std::int32_t CompMeth) {
  return Settled(*impl_).Model().FindString(FromRowID, ColID, FindStr, FullCompact, CompMeth);
}
void Gridmantle::SortByCol(std::int32_t ColID, Bool16 IsIncrement, Bool16 AutoRefresh) {
  Settled(*impl_).Model().SortByCol(ColID, IsIncrement, AutoRefresh);
}

std::int32_t Gridmantle::ColumnCount() { return Settled(*impl_).Model().ColumnCount(); }
void Gridmantle::ColumnCount(std::int32_t value) { Settled(*impl_).Model().ColumnCount(value); }
Bool16 Gridmantle::RemoveCol(std::int32_t ColID, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().RemoveCol(ColID, AutoRefresh);
}
Bool16 Gridmantle::SetColumnheaderValue(std::int32_t ColumnIndex, std::u16string_view ColumnValue, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().SetColumnheaderValue(ColumnIndex, ColumnValue, AutoRefresh);
}
std::u16string Gridmantle::GetColumnheaderValue(std::int32_t ColumnIndex) {
  return Settled(*impl_).Model().GetColumnheaderValue(ColumnIndex);
}
Bool16 Gridmantle::SetColumnheaderWidth(std::int32_t ColumnIndex, std::int32_t ColumnWidthPX, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().SetColumnheaderWidth(ColumnIndex, ColumnWidthPX, AutoRefresh);
}
std::int32_t Gridmantle::GetColumnheaderWidth(std::int32_t ColumnIndex) {
  return Settled(*impl_).Model().GetColumnheaderWidth(ColumnIndex);
}
void Gridmantle::SetDefWidthAllCol(Bool16 AutoRefresh) { Settled(*impl_).Model().SetDefWidthAllCol(AutoRefresh); }
void Gridmantle::SetDefaultColsMaxWidth() { Settled(*impl_).Model().SetDefaultColsMaxWidth(); }
void Gridmantle::RefreshColumnsMaxWidth() { Settled(*impl_).Model().RefreshColumnsMaxWidth(); }
Bool16 Gridmantle::SetColumnPassword(std::int32_t ColumnIndex, Bool16 IsPassword, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().SetColumnPassword(ColumnIndex, IsPassword, AutoRefresh);
}
Bool16 Gridmantle::GetColumnPassword(std::int32_t ColumnIndex) { return Settled(*impl_).Model().GetColumnPassword(ColumnIndex); }
void Gridmantle::Refresh() { Settled(*impl_).Model().Refresh(); }
Bool16 Gridmantle::SetColumnEllipsis(std::int32_t ColumnIndex, std::int32_t Mode) {
  return Settled(*impl_).Model().SetColumnEllipsis(ColumnIndex, Mode);
}
Bool16 Gridmantle::CellToolTips() { return Settled(*impl_).CellToolTips(); }
// Goes to the control and not to the model, unlike the column members around it, because the
// control's setter also passes the change to persist.
void Gridmantle::CellToolTips(Bool16 value) { Settled(*impl_).CellToolTips(value); }
Bool16 Gridmantle::SetSortIndicator(std::int32_t ColumnIndex, std::int32_t Order) {
  return Settled(*impl_).Model().SetSortIndicator(ColumnIndex, Order);
}

Bool16 Gridmantle::GetItemSelected(std::int32_t RowID) { return Settled(*impl_).Model().GetItemSelected(RowID); }
Bool16 Gridmantle::SetItemSelected(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().SetItemSelected(RowID, IsCheck, AutoRefresh);
}
std::int32_t Gridmantle::GetFirstSelectedItemID() { return Settled(*impl_).Model().GetFirstSelectedItemID(); }
Bool16 Gridmantle::GetItemCheckbox(std::int32_t RowID) { return Settled(*impl_).Model().GetItemCheckbox(RowID); }
Bool16 Gridmantle::SetItemCheckbox(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().SetItemCheckbox(RowID, IsCheck, AutoRefresh);
}
void Gridmantle::SetAllItemSelectCheckbox(std::int32_t SelectState, std::int32_t CheckState, Bool16 AutoRefresh) {
  Settled(*impl_).Model().SetAllItemSelectCheckbox(SelectState, CheckState, AutoRefresh);
}
Bool16 Gridmantle::TrackVisible(std::int32_t RowID, Bool16 AutoRefresh) {
  return Settled(*impl_).Model().TrackVisible(RowID, AutoRefresh);
}

// Scrolling and the scroll values belong to the control. Settling first means that the maximum
// covers all rows of a file still being read.
void Gridmantle::Scroll_Horiz(Bool16 IsIncrement, Bool16 IsLarge, Bool16 AutoRefresh) {
  Settled(*impl_).Scroll_Horiz(IsIncrement, IsLarge, AutoRefresh);
}
void Gridmantle::Scroll_Vert(Bool16 IsIncrement, Bool16 IsLarge, Bool16 AutoRefresh) {
  Settled(*impl_).Scroll_Vert(IsIncrement, IsLarge, AutoRefresh);
}
std::int32_t Gridmantle::HSCROLL_VALUE() { return Settled(*impl_).HSCROLL_VALUE(); }
std::int32_t Gridmantle::HSCROLL_MAX() { return Settled(*impl_).HSCROLL_MAX(); }
std::int32_t Gridmantle::VSCROLL_VALUE() { return Settled(*impl_).VSCROLL_VALUE(); }
std::int32_t Gridmantle::VSCROLL_MAX() { return Settled(*impl_).VSCROLL_MAX(); }

std::int32_t Gridmantle::TextWidthU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine) {
  return Settled(*impl_).TextWidthU(hDC, sString, SingleLine);
}
std::int32_t Gridmantle::TextHeightU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine) {
  return Settled(*impl_).TextHeightU(hDC, sString, SingleLine);
}

std::u16string Gridmantle::version() { return Settled(*impl_).version(); }
std::int16_t Gridmantle::Major() { return Settled(*impl_).Major(); }
std::int16_t Gridmantle::Minor() { return Settled(*impl_).Minor(); }
std::int16_t Gridmantle::Revision() { return Settled(*impl_).Revision(); }
std::u16string Gridmantle::Creator() { return Settled(*impl_).Creator(); }
std::u16string Gridmantle::Email() { return Settled(*impl_).Email(); }
std::u16string Gridmantle::WebPage() { return Settled(*impl_).WebPage(); }

Color Gridmantle::HeaderBckColor() { return Settled(*impl_).HeaderBckColor(); }
void Gridmantle::HeaderBckColor(Color value) { Settled(*impl_).HeaderBckColor(value); }
Color Gridmantle::BorderColor() { return Settled(*impl_).BorderColor(); }
void Gridmantle::BorderColor(Color value) { Settled(*impl_).BorderColor(value); }
Color Gridmantle::FontColor() { return Settled(*impl_).FontColor(); }
void Gridmantle::FontColor(Color value) { Settled(*impl_).FontColor(value); }
Color Gridmantle::BackColor() { return Settled(*impl_).BackColor(); }
void Gridmantle::BackColor(Color value) { Settled(*impl_).BackColor(value); }
float Gridmantle::Scale() { return Settled(*impl_).Scale(); }
void Gridmantle::Scale(float value) { Settled(*impl_).Scale(value); }
Bool16 Gridmantle::RightToLeft() { return Settled(*impl_).RightToLeft(); }
void Gridmantle::RightToLeft(Bool16 value) { Settled(*impl_).RightToLeft(value); }
Bool16 Gridmantle::Multiselect() { return Settled(*impl_).Multiselect(); }
void Gridmantle::Multiselect(Bool16 value) { Settled(*impl_).Multiselect(value); }
Bool16 Gridmantle::HasColumnheader() { return Settled(*impl_).HasColumnheader(); }
void Gridmantle::HasColumnheader(Bool16 value) { Settled(*impl_).HasColumnheader(value); }
Bool16 Gridmantle::HasCheckBox() { return Settled(*impl_).HasCheckBox(); }
void Gridmantle::HasCheckBox(Bool16 value) { Settled(*impl_).HasCheckBox(value); }
Bool16 Gridmantle::HasHorizBorder() { return Settled(*impl_).HasHorizBorder(); }
void Gridmantle::HasHorizBorder(Bool16 value) { Settled(*impl_).HasHorizBorder(value); }
std::shared_ptr<Font> Gridmantle::font() { return Settled(*impl_).font(); }
void Gridmantle::font(const std::shared_ptr<Font>& value) { Settled(*impl_).font(value); }

std::int32_t Gridmantle::Hwnd() { return Settled(*impl_).Hwnd(); }
std::int32_t Gridmantle::hDC() { return Settled(*impl_).hDC(); }
std::int32_t Gridmantle::OrigWndproc() { return Settled(*impl_).OrigWndproc(); }
void Gridmantle::Unhook() { Settled(*impl_).Unhook(); }
std::int32_t Gridmantle::WheelWindowProc(std::int32_t Hwnd, std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam,
                                         Bool16 IsLarge, Bool16 AutoRefresh) {
  return Settled(*impl_).WheelWindowProc(Hwnd, uMsg, wParam, lParam, IsLarge, AutoRefresh);
}

Bool16 Gridmantle::SaveCSV(std::u16string_view FN, Bool16 IsUnicode, Bool16 IsBOM) {
  return Settled(*impl_).SaveCSV(FN, IsUnicode, IsBOM);
}
Bool16 Gridmantle::LoadCSV(std::u16string_view FN, std::int32_t Buff_Size, Bool16 IsUnicode) {
  return Settled(*impl_).LoadCSV(FN, Buff_Size, IsUnicode);
}

// Not wrapped in Settled: this call begins a reading, and what becomes of an earlier one is left
// to the control.
Bool16 Gridmantle::OpenCSV(std::u16string_view FN, Bool16 IsUnicode) { return impl_->OpenCSV(FN, IsUnicode); }
// A query about the reading must not settle, or asking would end the very state it asks about. The
// same holds for OpenComplete.
bool Gridmantle::Counting() const { return impl_->Counting(); }
// The setter settles before it changes the source; the getter below just looks at the current one
// and does not wait.
void Gridmantle::SetRowSource(RowSource* source) { Settled(*impl_).Model().SetRowSource(source); }
RowSource* Gridmantle::GetRowSource() { return impl_->Model().Source(); }
bool Gridmantle::OpenComplete() const { return impl_->OpenComplete(); }
// The rows known at this moment: while a file is being read, the number can grow from one call to
// the next.
std::int32_t Gridmantle::CountedRows() const { return impl_->Model().ItemCount(); }
// The same work as SetDefWidthAllCol, but without settling, so the widths come from the rows
// present now. AutoRefresh is passed as false.
void Gridmantle::FitColumnsSoFar() { impl_->Model().SetDefWidthAllCol(kFalse); }
std::int64_t Gridmantle::PaintCount() const { return impl_->PaintCount(); }

// Internals yields a Control, so overload resolution picks the Invoke that takes a Control and
// this one does not call itself. The two wrappers below work the same way.
std::int32_t Invoke(Gridmantle& control, const MemberInfo& member, std::vector<Variant>& args, Variant* result) {
  return Invoke(Internals(control), member, args, result);
}
std::int32_t InvokeByName(Gridmantle& control, std::string_view name, MemberKind kind, std::vector<Variant>& args,
                          Variant* result) {
  return InvokeByName(Internals(control), name, kind, args, result);
}
std::int32_t InvokeByDispid(Gridmantle& control, std::int32_t dispid, MemberKind kind, std::vector<Variant>& args,
                            Variant* result) {
  return InvokeByDispid(Internals(control), dispid, kind, args, result);
}

// ---- the surface -------------------------------------------------------------

std::int32_t Surface::Width() const { return s_->Width(); }
std::int32_t Surface::Height() const { return s_->Height(); }
// For XBGR8888 this points into the drawn bitmap, for XRGB8888 into the converted copy. A repaint
// can swap or reallocate those buffers, so fetch the pointer again after each one.
const std::uint32_t* Surface::Pixels() const { return shown_->Pixels(s_->Pixels()); }
PixelFormat Surface::Format() const { return shown_->Format(); }
// In bytes: four per pixel and no padding between rows, so a surface 100 pixels wide has a pitch
// of 400.
std::int32_t Surface::Pitch() const { return s_->Width() * 4; }
std::int16_t Surface::MousePointer() const { return s_->MousePointer(); }
const std::u16string& Surface::ToolTipText() const { return s_->ToolTipText(); }
// Narrowed to 32 bits, whatever the width of the handle inside.
std::int32_t Surface::hWnd() const { return static_cast<std::int32_t>(s_->hWnd()); }
// The input calls go straight to the inner surface, without Settled at this level.
void Surface::FireMouseDown(std::int16_t b, std::int16_t s, float x, float y) { s_->FireMouseDown(b, s, x, y); }
void Surface::FireMouseUp(std::int16_t b, std::int16_t s, float x, float y) { s_->FireMouseUp(b, s, x, y); }
void Surface::FireMouseMove(std::int16_t b, std::int16_t s, float x, float y) { s_->FireMouseMove(b, s, x, y); }
void Surface::FireDblClick() { s_->FireDblClick(); }
void Surface::FireKeyDown(std::int16_t k, std::int16_t s) { s_->FireKeyDown(k, s); }
void Surface::FireKeyUp(std::int16_t k, std::int16_t s) { s_->FireKeyUp(k, s); }
void Surface::FireKeyPress(std::int16_t a) { s_->FireKeyPress(a); }
// Sends one character as UTF-16 key presses: one up to U+FFFF, two above it. Each unit is cast
// through uint16 to keep its bits, so units from 0x8000 arrive negative: U+FF21 comes as -223, and
// a receiver must cast back to get the unit.
void Surface::FireCharacter(char32_t c) {
  // Values past the last code point and lone surrogate values are no characters and are dropped
  // without a key press.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  if (c < 0x10000) {
    s_->FireKeyPress(static_cast<std::int16_t>(static_cast<std::uint16_t>(c)));
    return;
  }
  // The 20 bits left after the subtraction are split into two halves of ten, high half first. For
  // U+1F600, v is 0xF600: 0xF600 >> 10 is 0x3D, giving 0xD83D, and the low bits 0x200 give 0xDE00.
  const char32_t v = c - 0x10000;
  s_->FireKeyPress(static_cast<std::int16_t>(static_cast<std::uint16_t>(0xD800 + (v >> 10))));
  s_->FireKeyPress(static_cast<std::int16_t>(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF))));
}
// The text is already UTF-16, so a surrogate pair goes out as its two units in order. Unlike
// FireCharacter, nothing is filtered here: a lone surrogate is sent as it stands.
void Surface::FireText(std::u16string_view text) {
  for (char16_t u : text) s_->FireKeyPress(static_cast<std::int16_t>(u));
}
void Surface::FireLostFocus() { s_->FireLostFocus(); }

// ---- UTF-8 -------------------------------------------------------------------

std::u16string FromUtf8(std::string_view in) {
  std::u16string out;
  // Enough for the whole result: a sequence gives no more units than it has bytes, at most one for
  // one byte and two for four.
  out.reserve(in.size());
  // Read as unsigned, because plain char may be signed and bytes from 0x80 up would then fail the
  // range tests below.
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned c = p[i];
    // The outcome for bad input, set beforehand: a branch that does not accept its sequence leaves
    // U+FFFD and a length of 1. Decoding then resumes at the very next byte, so a cut-off E2 82 at
    // the end gives two replacement characters.
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    // True when byte i + k exists and has the form 10xxxxxx. The bound is tested first, so a
    // sequence cut off by the end of the input is not read past it.
    auto cont = [&](std::size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c < 0xE0 && cont(1)) {
      // Lead bytes start at 0xC2, as 0xC0 and 0xC1 could just spell ASCII in two bytes. Example:
      // C3 A9 gives 0x03 << 6 | 0x29, which is U+00E9.
      cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
      len = 2;
    } else if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
      const char32_t v = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      // Refuses values that fit in fewer bytes, and surrogates. ED A0 80 would give 0xD800, so it
      // fails here and its three bytes become three U+FFFD.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = 3;
      }
    } else if (c >= 0xF0 && c < 0xF5 && cont(1) && cont(2) && cont(3)) {
      const char32_t v = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      // The lead byte alone is not enough to keep the range: F0 can still begin a value below
      // 0x10000, and F4 90 80 80 would give 0x110000, past the last code point.
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    // Code points beyond 16 bits become a surrogate pair, by the same split as in FireCharacter:
    // F0 9F 98 80 decodes to 0x1F600 and is stored as D83D DE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    // The length is at least 1, so the loop moves on even over bad bytes.
    i += len;
  }
  return out;
}

// Encodes UTF-16 as UTF-8. Surrogates without a partner come out as U+FFFD, so the result is
// well-formed for whatever input, but such input does not survive a trip there and back.
std::string ToUtf8(std::u16string_view in) {
  std::string out;
  // Just a first estimate, exact for ASCII. A single unit can need three bytes, so the string may
  // still grow.
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    // A high surrogate counts as a pair only if a low one follows. The length is tested before the
    // next unit is read, so a high surrogate at the end falls through to the branch for lone ones.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      // Undoes the split: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600. The
      // extra step of i then passes over the low half, which would otherwise be taken for a lone
      // surrogate.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Just the one unit is replaced; the unit after it is decoded on its own in the next round.
      cp = 0xFFFD;
    }
    // The smallest form that holds the value is chosen, as UTF-8 demands and as FromUtf8 checks
    // when reading back.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // Four bits, then six, then six. U+20AC gives E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      // Reached just through a joined pair, so the value is at most 0x10FFFF and the lead byte at
      // most 0xF4. U+1F600 gives F0 9F 98 80.
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace gm
