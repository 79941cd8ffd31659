/// @file
/// A host's own rows: the list shows them where they are and asks only for
/// what it draws, finds or sorts (Gridmantle::SetRowSource).
///
/// Every call on a source is made on the host's user-interface thread,
/// except where a member says otherwise.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gm {

/// Rows the list reads instead of holding them. Row numbers are the
/// source's own, 0 to RowCount() - 1, in the source's order; the list keeps
/// its own order of them (after a sort, its own or the source's) and its
/// own selection and check marks, so a sort never renumbers the source.
///
/// A source is read-only to the list: EditItem, EditItemCol, InsertItem and
/// RemoveItem return kFalse and change nothing while a source is set.
class RowSource {
 public:
  /// What a source tells the list of changes to its rows.
  class Listener {
   public:
    /// Rows were added before source row `at` (RowCount() already counts
    /// them). The list puts them before the row that followed them in the
    /// source (after the one before them when they are the last); every
    /// other row keeps its selection, check mark and focus.
    /// @param at where the first new row is now
    /// @param count how many
    virtual void RowsInserted(std::int32_t at, std::int32_t count) = 0;
    /// Rows were removed (RowCount() no longer counts them): they leave
    /// the list as RemoveItem takes a row out; the rest keep their marks.
    /// @param at the first removed row
    /// @param count how many
    virtual void RowsRemoved(std::int32_t at, std::int32_t count) = 0;
    /// The texts of rows changed: the list reads them again (the
    /// selection and check marks it has for them stay).
    /// @param at the first changed row
    /// @param count how many
    virtual void RowsChanged(std::int32_t at, std::int32_t count) = 0;
    /// Everything may have changed: the list reads its rows again.
    virtual void RowsReset() = 0;

   protected:
    ~Listener() = default;
  };

  virtual ~RowSource() = default;

  /// How many rows there are.
  /// @return the count, 0 or more
  virtual std::int32_t RowCount() = 0;
  /// One cell's text.
  /// @param row the source row
  /// @param col the column, 0 or more
  /// @param out the text (left empty for a column the row does not have)
  virtual void CellText(std::int32_t row, std::int32_t col, std::u16string& out) = 0;
  /// A row's flags as InsertItem's CheckVal gives them (1 selected, 2 checked).
  /// @param row the source row
  /// @return the flags; 0 by default
  virtual std::int32_t RowFlags(std::int32_t row) {
    (void)row;
    return 0;
  }
  /// One cell's text as the list's find compares it: true when it matches.
  using CellMatch = std::function<bool(std::u16string_view)>;
  /// A sort done by the source itself, in an order of its own choosing (a
  /// database's ORDER BY): on true, `order` holds every source row once, in
  /// the sorted order, and the list shows them so; on false the list sorts
  /// by reading the cells.
  /// @param col the column
  /// @param ascending the direction
  /// @param order set to the rows in their sorted order
  /// @return whether the source sorted
  virtual bool Sort(std::int32_t col, bool ascending, std::vector<std::int32_t>& order) {
    (void)col;
    (void)ascending;
    (void)order;
    return false;
  }
  /// A find done by the source itself, with FindString's meaning of its
  /// parameters, over source rows from `from` on in the source's order. It
  /// must give the answer the list's own find would give: `match` is the
  /// list's comparison of one cell, which a source may use to decide on
  /// rows its own search keeps (a query that narrows the rows).
  /// @param from the first source row to look at
  /// @param col the column, or -1 for any
  /// @param text what to look for
  /// @param whole true: the whole cell; false: contained in it
  /// @param text_compare true: text comparison (case folded); false: binary
  /// @param match the list's comparison of one cell's text
  /// @param found the first source row found, or -1
  /// @return whether the source did the find (false: the list reads the cells)
  virtual bool Find(std::int32_t from, std::int32_t col, const std::u16string& text, bool whole, bool text_compare,
                    const CellMatch& match, std::int32_t& found) {
    (void)from;
    (void)col;
    (void)text;
    (void)whole;
    (void)text_compare;
    (void)match;
    (void)found;
    return false;
  }
  /// The list's listener, given by SetRowSource (nullptr when the source is taken off).
  /// @param listener whom to tell of changes
  virtual void SetListener(Listener* listener) { listener_ = listener; }

 protected:
  /// The listener set by SetListener(), nullptr for none.
  Listener* listener_ = nullptr;
};

}  // namespace gm
