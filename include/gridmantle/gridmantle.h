/// @file
/// The Gridmantle control as a host sees it, and the one header a host
/// includes: it brings in every other public header.
///
/// Every call on a control, and every event and timer tick it produces, is
/// made on the host's user-interface thread (see host.h). Texts are UTF-16;
/// FromUtf8() and ToUtf8() convert for hosts that hold UTF-8.
///
/// Errors: a member that fails throws gm::Error with the run-time error's
/// number; what it changed before stays. Besides the errors each member
/// names, a member that repaints (AutoRefresh = kTrue, Refresh, the property
/// setters, SetExtent, the notifications, the input of the surface) passes
/// on what the repaint raises: 6 when the list's geometry (a column edge, the
/// list height) leaves the 32-bit range. A failed allocation throws
/// std::bad_alloc. An index outside the list or a missing row is never an
/// error: the member returns kFalse, -1 or an empty text and changes nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gridmantle/clock.h"
#include "gridmantle/constants.h"
#include "gridmantle/dispatch.h"
#include "gridmantle/error.h"
#include "gridmantle/events.h"
#include "gridmantle/font.h"
#include "gridmantle/host.h"
#include "gridmantle/row_source.h"
#include "gridmantle/surface.h"
#include "gridmantle/types.h"
#include "gridmantle/variant.h"
#include "gridmantle/version.h"

namespace gm {

class Control;

/// The list control: rows of UTF-16 texts in columns, drawn on its surface
/// PicMain. Create it with Create(), give it its extent with SetExtent(),
/// fill it with the members below and show PicMain's pixels after each
/// repaint. Destroying the last reference runs the teardown, which raises
/// Terminate.
///
/// The members are those of the interface's member table, spelt as it
/// spells them; `AutoRefresh` = kTrue makes a member end with the full
/// repaint, any other value leaves the repaint to a later Refresh().
class Gridmantle : public std::enable_shared_from_this<Gridmantle> {
 public:
  /// Creates a control and runs its creation sequence.
  /// @param host the host; it (and its clock) must outlive the control
  /// @param format the format of PicMain's pixels: the default, or
  ///        PixelFormat::kXRGB8888 for a host that hands them to cairo or Qt
  /// @return the control
  /// @throws Error when a creation step fails
  static std::shared_ptr<Gridmantle> Create(Host& host, PixelFormat format = kSurfacePixelFormat);
  /// The teardown (unless a member of this control is still running: then it
  /// follows when that member returns): restores the surface's window
  /// procedure, frees the rows and raises Terminate.
  ~Gridmantle();
  Gridmantle(const Gridmantle&) = delete;             ///< not copyable
  Gridmantle& operator=(const Gridmantle&) = delete;  ///< not copyable

  /// @name Notifications from the host
  ///@{

  /// The control is shown: the full repaint.
  void UserControl_Show();
  /// The control's extent changed: the full repaint.
  void UserControl_Resize();
  /// The control lost the keyboard focus: any mouse action ends, without
  /// events; with KeyboardSelection on, the focus rectangle goes (a repaint).
  /// With UserControl_GotFocus, the pair a host calls when its widget's
  /// keyboard focus goes and comes (Surface::FireLostFocus is the same as this).
  void UserControl_LostFocus();
  /// The control got the keyboard focus: with KeyboardSelection on, the
  /// focus rectangle shows from now on (a repaint); otherwise nothing
  /// changes.
  void UserControl_GotFocus();
  /// Gives the control its inner extent in pixels (PicMain's size) and repaints;
  /// raises Resize when the size changed.
  /// @param width the width in pixels, 0 or more
  /// @param height the height in pixels, 0 or more
  void SetExtent(std::int32_t width, std::int32_t height);
  /// Loads the stored settings (after Create, before the first repaint).
  /// @param bag where they are stored
  /// @throws Error 13 or 6 for a stored value of the wrong type or range, 91
  ///         for a stored font that is not set; the settings read before stay
  void ReadProperties(PropertyBag& bag);
  /// Stores the ten settings.
  /// @param bag where they go
  void WriteProperties(PropertyBag& bag);
  ///@}

  /// @name Rows
  ///@{

  /// Inserts a row before row `RowID`, or at the end.
  /// @param Cols the row's texts from column 0 on (extra texts are ignored, missing ones are empty)
  /// @param RowID the row to insert before; -1 or an index past the end appends
  /// @param AutoRefresh kTrue to repaint
  /// @param CheckVal the row's flags: 1 selects it, 2 checks it, 3 both; 0 neither
  /// @return kTrue
  /// @throws Error 6 when the row count, a column width or the list height would leave the 32-bit range
  Bool16 InsertItem(const StringArray& Cols, std::int32_t RowID = -1, Bool16 AutoRefresh = kFalse,
                    std::int32_t CheckVal = 0);
  /// Removes a row.
  /// @param RowID the row
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such row
  Bool16 RemoveItem(std::int32_t RowID, Bool16 AutoRefresh = kFalse);
  /// Removes every row.
  /// @param AutoRefresh kTrue to repaint
  void CLEAR(Bool16 AutoRefresh = kFalse);
  /// @return the number of rows
  std::int32_t ItemCount();
  ///@}

  /// @name Cell texts
  ///@{

  /// Replaces a row's texts.
  /// @param RowID the row
  /// @param Cols the new texts from column 0 on (missing ones become empty)
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such row
  /// @throws Error 6 when a column width would leave the 32-bit range
  Bool16 EditItem(std::int32_t RowID, const StringArray& Cols, Bool16 AutoRefresh = kFalse);
  /// Replaces one cell's text.
  /// @param RowID the row
  /// @param ColID the column
  /// @param Str_data the new text
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such row or column
  /// @throws Error 6 when the column's width would leave the 32-bit range
  Bool16 EditItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string_view Str_data,
                     Bool16 AutoRefresh = kFalse);
  /// Reads a row's texts.
  /// @param RowID the row
  /// @param Cols receives one text per column, from its lower bound on
  /// @return kTrue, or kFalse when there is no such row (Cols unchanged)
  /// @throws Error 10 when Cols is a fixed-size array
  Bool16 GetItem(std::int32_t RowID, StringArray& Cols);
  /// Reads one cell's text.
  /// @param RowID the row
  /// @param ColID the column
  /// @param OutStr receives the text
  /// @return kTrue, or kFalse when there is no such row or column (OutStr unchanged)
  Bool16 GetItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string& OutStr);
  ///@}

  /// @name Find and sort
  ///@{

  /// Finds the first row from `FromRowID` on whose text matches.
  /// @param FromRowID the first row to look at
  /// @param ColID the column to look in; -1 for every column
  /// @param FindStr the text to find
  /// @param FullCompact kTrue: the whole text must match; otherwise it may contain FindStr
  /// @param CompMeth 0 binary comparison, 1 text comparison (ignoring case, in the user's locale)
  /// @return the row's index, or -1
  std::int32_t FindString(std::int32_t FromRowID, std::int32_t ColID, std::u16string_view FindStr,
                          Bool16 FullCompact = kTrue, std::int32_t CompMeth = 0);
  /// Sorts the rows by a column's texts.
  /// @param ColID the column
  /// @param IsIncrement kTrue ascending, otherwise descending
  /// @param AutoRefresh kTrue to repaint
  void SortByCol(std::int32_t ColID, Bool16 IsIncrement = kTrue, Bool16 AutoRefresh = kFalse);
  ///@}

  /// @name Columns
  ///@{

  /// @return the number of columns
  std::int32_t ColumnCount();
  /// Sets the number of columns, keeping the texts of those that stay; repaints and reports PropertyChanged.
  /// @param value the new count; less than 1 counts as 1
  /// @throws Error 7 when `value` is more than the columns may take (nothing changes)
  void ColumnCount(std::int32_t value);
  /// Removes a column and its cells.
  /// @param ColID the column
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such column or it is column 0
  Bool16 RemoveCol(std::int32_t ColID, Bool16 AutoRefresh = kFalse);
  /// Sets a column's header text.
  /// @param ColumnIndex the column
  /// @param ColumnValue the text
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such column
  Bool16 SetColumnheaderValue(std::int32_t ColumnIndex, std::u16string_view ColumnValue,
                              Bool16 AutoRefresh = kFalse);
  /// @param ColumnIndex the column
  /// @return the column's header text; empty when there is no such column
  std::u16string GetColumnheaderValue(std::int32_t ColumnIndex);
  /// Sets a column's width.
  /// @param ColumnIndex the column
  /// @param ColumnWidthPX the width in pixels; -1 for the automatic width (the widest text)
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such column
  Bool16 SetColumnheaderWidth(std::int32_t ColumnIndex, std::int32_t ColumnWidthPX = -1,
                              Bool16 AutoRefresh = kFalse);
  /// @param ColumnIndex the column
  /// @return the column's width in pixels; -1 when there is no such column
  std::int32_t GetColumnheaderWidth(std::int32_t ColumnIndex);
  /// Gives every column its automatic width.
  /// @param AutoRefresh kTrue to repaint
  void SetDefWidthAllCol(Bool16 AutoRefresh = kFalse);
  /// Sets every column's widest-text measure back to its header's.
  void SetDefaultColsMaxWidth();
  /// Measures every column's widest text again.
  /// @throws Error 6 when a width would leave the 32-bit range
  void RefreshColumnsMaxWidth();
  /// Masks or unmasks a column's texts (drawn as "*****").
  /// @param ColumnIndex the column
  /// @param IsPassword kTrue to mask
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such column
  Bool16 SetColumnPassword(std::int32_t ColumnIndex, Bool16 IsPassword = kFalse, Bool16 AutoRefresh = kFalse);
  /// @param ColumnIndex the column
  /// @return kTrue when the column is masked
  Bool16 GetColumnPassword(std::int32_t ColumnIndex);
  /// The full repaint.
  void Refresh();
  ///@}

  /// @name Selection and check marks
  ///@{

  /// @param RowID the row
  /// @return kTrue when the row is selected
  Bool16 GetItemSelected(std::int32_t RowID);
  /// Selects or unselects a row (in single selection, selecting unselects the row selected before).
  /// @param RowID the row
  /// @param IsCheck kTrue to select
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such row
  Bool16 SetItemSelected(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh = kFalse);
  /// @return the first selected row, or -1
  std::int32_t GetFirstSelectedItemID();
  /// @param RowID the row
  /// @return kTrue when the row is checked
  Bool16 GetItemCheckbox(std::int32_t RowID);
  /// Checks or unchecks a row.
  /// @param RowID the row
  /// @param IsCheck kTrue to check
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such row
  Bool16 SetItemCheckbox(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh = kFalse);
  /// Sets the selection and the check mark of every row. In single
  /// selection the rows' selection is never changed: SelectState 2 or 3 only
  /// drops the selected row.
  /// @param SelectState 0 leave, 1 select, 2 unselect, 3 invert (more than 3 counts as 3)
  /// @param CheckState 0 leave, 1 check, 2 uncheck, 3 invert (more than 3 counts as 3)
  /// @param AutoRefresh kTrue to repaint
  void SetAllItemSelectCheckbox(std::int32_t SelectState = 3, std::int32_t CheckState = 3,
                                Bool16 AutoRefresh = kFalse);
  /// Scrolls so that a row is the first one shown (the next repaint keeps the
  /// scroll position within its range).
  /// @param RowID the row
  /// @param AutoRefresh kTrue to repaint
  /// @return kTrue, or kFalse when there is no such row
  Bool16 TrackVisible(std::int32_t RowID, Bool16 AutoRefresh = kFalse);
  ///@}

  /// @name Scrolling
  ///@{

  /// Scrolls the columns by a small or a large step.
  /// @param IsIncrement non-zero: to the right
  /// @param IsLarge kTrue for a page
  /// @param AutoRefresh kTrue to repaint
  void Scroll_Horiz(Bool16 IsIncrement, Bool16 IsLarge = kFalse, Bool16 AutoRefresh = kFalse);
  /// Scrolls the rows by a small or a large step.
  /// @param IsIncrement non-zero: down
  /// @param IsLarge kTrue for a page
  /// @param AutoRefresh kTrue to repaint
  void Scroll_Vert(Bool16 IsIncrement, Bool16 IsLarge = kFalse, Bool16 AutoRefresh = kFalse);
  /// @return the horizontal scroll position in pixels
  std::int32_t HSCROLL_VALUE();
  /// @return the largest horizontal scroll position
  std::int32_t HSCROLL_MAX();
  /// @return the vertical scroll position: the index of the first row shown
  std::int32_t VSCROLL_VALUE();
  /// @return the largest vertical scroll position, in rows
  std::int32_t VSCROLL_MAX();
  ///@}

  /// @name Measuring
  ///@{

  /// Measures a text's width as the control draws it.
  /// @param hDC the device context whose font measures (the control's hDC())
  /// @param sString the text
  /// @param SingleLine kTrue to measure it as one line (line breaks as spaces)
  /// @return the width in pixels plus one
  /// @throws Error 6 when the width leaves the 32-bit range
  std::int32_t TextWidthU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine = kFalse);
  /// Measures a text's height as the control draws it.
  /// @param hDC the device context whose font measures (the control's hDC())
  /// @param sString the text
  /// @param SingleLine kTrue to measure it as one line
  /// @return the height in pixels plus one
  /// @throws Error 6 when the height leaves the 32-bit range
  std::int32_t TextHeightU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine = kFalse);
  ///@}

  /// @name Information
  ///@{

  /// @return "Major.Minor.Revision"
  std::u16string version();
  /// @return the major version number
  std::int16_t Major();
  /// @return the minor version number
  std::int16_t Minor();
  /// @return the revision number
  std::int16_t Revision();
  /// @return the authors and the maker in brackets (a build setting)
  std::u16string Creator();
  /// @return the project's contact address (a build setting)
  std::u16string Email();
  /// @return the project's web address (a build setting)
  std::u16string WebPage();
  ///@}

  /// @name Appearance
  /// A setter given the current value does nothing; one that changes it
  /// repaints and reports PropertyChanged with the property's name.
  ///@{

  /// @return the header's background colour
  Color HeaderBckColor();
  /// Sets the header's background colour.
  /// @param value the colour
  void HeaderBckColor(Color value);
  /// @return the colour of the grid lines and header borders
  Color BorderColor();
  /// Sets the colour of the grid lines and header borders.
  /// @param value the colour
  void BorderColor(Color value);
  /// @return the text colour
  Color FontColor();
  /// Sets the text colour (the selection's fill follows).
  /// @param value the colour
  void FontColor(Color value);
  /// @return the background colour
  Color BackColor();
  /// Sets the background colour (the selection's fill follows).
  /// @param value the colour
  void BackColor(Color value);
  /// @return kTrue when several rows may be selected
  Bool16 Multiselect();
  /// Switches multiple selection on or off.
  /// @param value kTrue for multiple selection
  void Multiselect(Bool16 value);
  /// @return kTrue when the column header is shown
  Bool16 HasColumnheader();
  /// Shows or hides the column header.
  /// @param value kTrue to show it
  void HasColumnheader(Bool16 value);
  /// @return kTrue when rows have check boxes
  Bool16 HasCheckBox();
  /// Shows or hides the rows' check boxes.
  /// @param value kTrue to show them
  void HasCheckBox(Bool16 value);
  /// @return kTrue when horizontal grid lines are drawn
  Bool16 HasHorizBorder();
  /// Shows or hides the horizontal grid lines.
  /// @param value kTrue to draw them
  void HasHorizBorder(Bool16 value);
  /// @return the scale of every fixed measure (bars, paddings, lines, the font's pixel size); 1 by default
  float Scale();
  /// Draws the list `value` times bigger for a screen of that many pixels per point: the bars, paddings,
  /// check box, lines and the font's pixel size; column widths and the horizontal scroll value are
  /// multiplied by new / old. Run-time only (never stored). Repaints and reports PropertyChanged.
  /// @param value from 1 to 4
  /// @throws Error 380 for a value outside 1 to 4 or not a number (nothing changes)
  void Scale(float value);
  /// @return kTrue when the list is laid out right to left
  Bool16 RightToLeft();
  /// Mirrors the whole list: column 0 at the right edge, the check box at the right of its row, texts
  /// aligned right, the vertical bar on the left, the horizontal bar running the other way; the mouse,
  /// the arrow keys and the accessibility view follow. Run-time only. Repaints and reports PropertyChanged.
  /// @param value kTrue to mirror
  void RightToLeft(Bool16 value);
  /// @return the font the control draws in (shared, not a copy)
  std::shared_ptr<Font> font();
  /// Draws in `value` from now on and follows its changes; repaints and reports PropertyChanged.
  /// @param value the font, shared with the caller
  /// @throws Error 91 when `value` is empty (nothing changes), 6 when its size makes the row height overflow
  void font(const std::shared_ptr<Font>& value);
  ///@}

  /// @name Window messages
  ///@{

  /// @return the surface window's handle
  std::int32_t Hwnd();
  /// @return the surface's device context handle (for TextWidthU and TextHeightU)
  std::int32_t hDC();
  /// @return the window procedure the surface had before the control hooked it
  std::int32_t OrigWndproc();
  /// Puts the surface window's original procedure back.
  void Unhook();
  /// The surface window's procedure: scrolls on kWmMouseWheel, passes every
  /// message on to the original procedure.
  /// @param Hwnd the window
  /// @param uMsg the message (kWmMouseWheel scrolls)
  /// @param wParam the message's word parameter (WheelParam())
  /// @param lParam the message's long parameter
  /// @param IsLarge kTrue to scroll by pages
  /// @param AutoRefresh kTrue to repaint
  /// @return the original procedure's result
  std::int32_t WheelWindowProc(std::int32_t Hwnd, std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam,
                               Bool16 IsLarge = kFalse, Bool16 AutoRefresh = kFalse);
  ///@}

  /// @name Files
  ///@{

  /// Saves the header and every row as a semicolon-separated file.
  /// @param FN the file's name
  /// @param IsUnicode kTrue for UTF-16 little-endian, otherwise the narrow code page
  /// @param IsBOM kTrue to start a UTF-16 file with a byte-order mark
  /// @return kTrue, or kFalse on any failure (the file is then left as it was)
  Bool16 SaveCSV(std::u16string_view FN, Bool16 IsUnicode = kFalse, Bool16 IsBOM = kFalse);
  /// Replaces the list by a file that SaveCSV wrote (no events fire).
  /// @param FN the file's name
  /// @param Buff_Size the read buffer's size in bytes
  /// @param IsUnicode kTrue to read UTF-16, otherwise the narrow code page
  /// @return kTrue, or kFalse on any failure
  Bool16 LoadCSV(std::u16string_view FN, std::int32_t Buff_Size = 32768, Bool16 IsUnicode = kFalse);
  ///@}

  /// @name Rows where they lie (the extension interface)
  ///@{

  /// Replaces the list by a file as LoadCSV(FN, 32768, IsUnicode) does,
  /// but returns once the first page of rows is in: a thread reads the rest
  /// and the control's timer appends it, raising RowsCounted as it goes.
  /// Every member, and every key or click, first waits for the rest, so it
  /// gives what it gives after LoadCSV; only the repaints and the
  /// accessibility view show the rows counted so far. The file is only read.
  /// @param FN the file's name
  /// @param IsUnicode kTrue to read UTF-16, otherwise the narrow code page
  /// A file under 1 MiB is read whole before the call returns.
  /// @return kFalse, the list untouched, when the file cannot be opened or
  ///   is empty; for a file read whole before the return, what LoadCSV
  ///   returns; otherwise kTrue (a read that stops later leaves the rows
  ///   read so far, as LoadCSV does, and OpenComplete() tells)
  Bool16 OpenCSV(std::u16string_view FN, Bool16 IsUnicode = kFalse);
  /// @return whether OpenCSV's rows are still being counted (their
  ///   widths are measured after that, and a member waits for them)
  bool Counting() const;
  /// @return once Counting() is false: whether the last OpenCSV read its
  ///   whole file (what LoadCSV would have returned)
  bool OpenComplete() const;
  /// The rows in the list now, without waiting for OpenCSV's rest (a
  /// viewer's title while it counts); ItemCount waits.
  /// @return the count of rows so far
  std::int32_t CountedRows() const;
  /// SetDefWidthAllCol over the rows so far, without waiting for OpenCSV's
  /// rest: a viewer sizes its columns to the first page while the rest is
  /// counted, and calls SetDefWidthAllCol once it is all there.
  void FitColumnsSoFar();
  /// Shows a host's own rows (see RowSource): the list is replaced by the
  /// source's rows, in its order, with its flags, as runs of rows not read
  /// yet (as OpenCSV's); a row's texts are read when the list first needs
  /// them (drawn, read by a member or the accessibility view) and kept.
  /// The columns stay the host's: set ColumnCount and the headers before or
  /// after.
  ///
  /// While a source is set the rows are read-only: InsertItem, RemoveItem,
  /// EditItem, EditItemCol and RemoveCol return kFalse and change nothing;
  /// CLEAR, LoadCSV and OpenCSV take the source off. SortByCol asks the
  /// source's Sort first, FindString (and type-ahead) its Find; a sort the
  /// source does not do, and SaveCSV, read every row into the list first,
  /// then take the list's own way; a find it does not do reads the rows in
  /// turn, keeping the one found. The columns' widths (SetDefWidthAllCol)
  /// read every row once, keeping none. The source's notifications: changed
  /// rows are read again (each keeps its flags); an insert, a
  /// removal or a reset replaces the rows as a new SetRowSource does (the
  /// selection and check marks come from the source again).
  ///
  /// The source must outlive the control, or be taken off (nullptr) first.
  /// Repaints.
  /// @param source the rows, or nullptr to take the source off (the list is then empty)
  void SetRowSource(RowSource* source);
  /// @return the source SetRowSource set, or nullptr
  RowSource* GetRowSource();
  ///@}

  /// @name Keyboard selection and copying (the extension interface)
  ///@{

  /// Whether the keys move a focus row and select (see the README's
  /// keyboard table) instead of only scrolling.
  /// @return kTrue or kFalse (the default: the keys only scroll)
  Bool16 KeyboardSelection();
  /// Switches keyboard selection on (kTrue) or off (any other value) and repaints.
  /// @param value kTrue for on
  void KeyboardSelection(Bool16 value);
  /// @return the row with the keyboard focus, -1 for none
  std::int32_t FocusedItem();
  /// Moves the keyboard focus (the selection stays as it is), scrolls the
  /// row into view and repaints; raises no ItemFocus. An index outside the
  /// list changes nothing.
  /// @param value a row, or -1 for none
  void FocusedItem(std::int32_t value);
  /// @return the column type-ahead searches; negative: type-ahead is off
  std::int32_t TypeAheadColumn();
  /// Sets the column type-ahead searches (default 0); a negative value turns it off.
  /// @param value the column
  void TypeAheadColumn(std::int32_t value);
  /// The selected rows from the top (or, with none selected, the focused
  /// row) as Ctrl+C copies them: the cells as shown (line breaks and tabs as
  /// blanks, a masked column as its mask), parted by tabs, each row ended by
  /// a line feed.
  /// @param WithHeader kTrue to put the column names first
  /// @return the text; empty when no row is selected or focused
  std::u16string CopySelection(Bool16 WithHeader = kFalse);
  ///@}

  /// @name Looks (the extension interface)
  ///@{

  /// How the column's texts (cells and header) end when they are too wide
  /// for their box: cut at the box, or shortened at grapheme clusters to
  /// end in "…". A masked column shortens its mask. Repaints on a change.
  /// @param ColumnIndex the column
  /// @param Mode 0 cut (the default), 1 "…" at the end, 2 "…" in the middle
  /// @return kTrue, or kFalse (nothing changes) when there is no such column or Mode is none of these
  Bool16 SetColumnEllipsis(std::int32_t ColumnIndex, std::int32_t Mode);
  /// @return kTrue when a cut text's whole text is the tooltip where the host gives none
  Bool16 CellToolTips();
  /// Where the pointer rests on a cell or header text that does not fit and
  /// the host's ToolTipText is empty, the tooltip shows the whole text
  /// (never for a masked column's cells). Reports PropertyChanged.
  /// @param value kTrue to show them (kFalse is the default)
  void CellToolTips(Bool16 value);
  /// Draws a sort arrow at the right end of the column's header, in the
  /// header text's colour; the header text gives up its room. One column at
  /// a time: an arrow on one takes it off any other. Repaints on a change.
  /// @param ColumnIndex the column
  /// @param Order 0 none (takes this column's arrow off), 1 rising, 2 falling
  /// @return kTrue, or kFalse (nothing changes) when there is no such column or Order is none of these
  Bool16 SetSortIndicator(std::int32_t ColumnIndex, std::int32_t Order);
  ///@}

  /// The typed event callbacks, called after Host::RaiseEvent.
  Events& events;
  /// The drawing surface: pixels to show, input to deliver.
  Surface PicMain;
  /// @return the number of repaints so far: a host shows PicMain again when it grew
  std::int64_t PaintCount() const;

 private:
  friend Control& Internals(Gridmantle& control);
  explicit Gridmantle(std::shared_ptr<Control> impl);
  std::shared_ptr<Control> impl_;
};

}  // namespace gm
