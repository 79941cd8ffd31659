// The SQLite row source. Row n is the table's n-th row in rowid order: its
// rowid is the first rowid plus n where the rowids have no gaps (nearly
// every table), otherwise the n-th of the rowids read once at the open.
// Rows are read in pages of consecutive rows by one range query each and
// kept in a small cache; the list keeps what it shows, so the cache only
// has to serve the rows the list reads in turn (a frame, a find of its
// own, the widths).
#include "gridmantle/sqlite_source.h"
#include "gridmantle/types.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace gm::sqlite {

namespace {

constexpr std::int32_t kPageRows = 128;
constexpr std::size_t kCachedPages = 32;

std::string Quoted(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    q += c;
    if (c == '"') q += '"';
  }
  q += '"';
  return q;
}

// A statement that finalizes itself.
class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const std::string& sql) { ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) == SQLITE_OK; }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& o) noexcept : st_(o.st_), ok_(o.ok_) { o.st_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept {
    std::swap(st_, o.st_);
    std::swap(ok_, o.ok_);
    return *this;
  }
  bool ok() const { return ok_ && st_ != nullptr; }
  sqlite3_stmt* get() const { return st_; }
  bool Row() { return sqlite3_step(st_) == SQLITE_ROW; }

 private:
  sqlite3_stmt* st_ = nullptr;
  bool ok_ = false;
};

// A result column's value as the source's cell text.
void ValueText(sqlite3_stmt* st, int i, std::u16string& out) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
      out.clear();
      return;
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
      // Ill-formed bytes read as U+FFFD, as the public conversion gives them.
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
      out = gm::FromUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
      return;
    }
    default: {
      const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(st, i));
      const int bytes = sqlite3_column_bytes16(st, i);
      if (p == nullptr) out.clear();
      else out.assign(p, static_cast<std::size_t>(bytes) / 2);
    }
  }
}

// UTF-16 to UTF-8; false for a lone surrogate.
bool ToUtf8(const std::u16string& s, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}

std::string DbWhy(sqlite3* db, const std::string& what) { return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"); }

sqlite3* OpenDb(const std::string& path, std::string* why) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    *why = DbWhy(db, path);
    sqlite3_close(db);
    return nullptr;
  }
  // A read on the schema tells a file that is no database.
  Stmt probe(db, "SELECT count(*) FROM sqlite_schema");
  if (!probe.ok() || !probe.Row()) {
    *why = DbWhy(db, path);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

struct SqliteSource::Impl {
  sqlite3* db = nullptr;
  std::string table, from;  // the name, and the quoted name for queries
  std::string rid;          // the rowid's name that no column takes
  std::vector<std::string> columns;  // quoted
  std::vector<std::u16string> names;
  std::int32_t count = 0;
  sqlite3_int64 first_rid = 0;
  bool dense = true;
  std::vector<sqlite3_int64> rowids;  // every rowid, where they have gaps
  Stmt range;  // the columns of the rows with rowids ?1 to ?2, in order
  struct Page {
    std::int32_t first = -1, rows = 0;
    std::uint64_t used = 0;
    std::vector<std::u16string> cells;  // rows x columns
  };
  std::vector<Page> pages;
  std::uint64_t clock = 0;
  std::int64_t pages_read = 0;
  std::int32_t last_row = -1;  // the row read last

  ~Impl() {
    range = Stmt();
    sqlite3_close(db);
  }

  sqlite3_int64 RowidOf(std::int32_t row) const { return dense ? first_rid + row : rowids[static_cast<std::size_t>(row)]; }
  std::int32_t RowOf(sqlite3_int64 rowid) const {
    if (dense) return static_cast<std::int32_t>(rowid - first_rid);
    const auto it = std::lower_bound(rowids.begin(), rowids.end(), rowid);
    return it != rowids.end() && *it == rowid ? static_cast<std::int32_t>(it - rowids.begin()) : -1;
  }
  std::string SelectColumns() const {
    std::string s;
    for (const std::string& c : columns) s += ", " + c;
    return s;
  }

  bool Count(std::string* why) {
    Stmt c(db, "SELECT count(*) FROM " + from);
    if (!c.ok() || !c.Row()) {
      *why = DbWhy(db, table);
      return false;
    }
    const sqlite3_int64 n = sqlite3_column_int64(c.get(), 0);
    if (n > std::numeric_limits<std::int32_t>::max()) {
      *why = table + ": " + std::to_string(n) + " rows, more than a list takes (2147483647)";
      return false;
    }
    count = static_cast<std::int32_t>(n);
    Stmt lo(db, "SELECT min(" + rid + ") FROM " + from), hi(db, "SELECT max(" + rid + ") FROM " + from);
    if (!lo.ok() || !hi.ok() || !lo.Row() || !hi.Row()) {
      *why = DbWhy(db, table);
      return false;
    }
    first_rid = sqlite3_column_int64(lo.get(), 0);
    const sqlite3_int64 last = sqlite3_column_int64(hi.get(), 0);
    dense = count == 0 || (last >= first_rid && static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first_rid) ==
                                                       static_cast<std::uint64_t>(count) - 1);
    rowids.clear();
    if (!dense) {
      rowids.reserve(static_cast<std::size_t>(count));
      Stmt all(db, "SELECT " + rid + " FROM " + from + " ORDER BY " + rid);
      if (!all.ok()) {
        *why = DbWhy(db, table);
        return false;
      }
      while (all.Row()) rowids.push_back(sqlite3_column_int64(all.get(), 0));
      count = static_cast<std::int32_t>(std::min<std::size_t>(rowids.size(), static_cast<std::size_t>(count)));
      rowids.resize(static_cast<std::size_t>(count));
    }
    pages.clear();
    last_row = -1;
    return true;
  }

  // The page holding `row`: a cached one, or one read now. Rows read in
  // turn (a frame, a walk in the table's order) come a page at a time; a row
  // far from the last one read (a sorted list's rows) comes alone, so that
  // reading rows in another order costs one row each, not a page each.
  const Page* PageOf(std::int32_t row) {
    for (Page& p : pages) {
      if (row >= p.first && row < p.first + p.rows) {
        p.used = ++clock;
        last_row = row;
        return &p;
      }
    }
    const bool in_turn = last_row >= 0 && row >= last_row - 1 && row <= last_row + 1;
    const bool first_page = pages_read == 0;
    last_row = row;
    const std::int32_t first = in_turn || first_page ? row - row % kPageRows : row;
    Page* p = nullptr;
    if (pages.size() < kCachedPages) {
      p = &pages.emplace_back();
    } else {
      p = &*std::min_element(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.used < b.used; });
    }
    p->first = first;
    p->used = ++clock;
    p->rows = in_turn || first_page ? std::min(kPageRows, count - first) : 1;
    const std::size_t cols = columns.size();
    p->cells.resize(static_cast<std::size_t>(kPageRows) * cols);
    for (auto& c : p->cells) c.clear();
    ++pages_read;
    sqlite3_stmt* st = range.get();
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, RowidOf(first));
    sqlite3_bind_int64(st, 2, RowidOf(first + p->rows - 1));
    std::int32_t k = 0;
    while (k < p->rows && sqlite3_step(st) == SQLITE_ROW) {
      for (std::size_t c = 0; c < cols; ++c) ValueText(st, static_cast<int>(c), p->cells[static_cast<std::size_t>(k) * cols + c]);
      ++k;
    }
    sqlite3_reset(st);
    return p;
  }
};

SqliteSource::SqliteSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteSource::~SqliteSource() = default;

bool SqliteSource::Tables(const std::string& path, std::vector<std::string>* names, std::string* why) {
  sqlite3* db = OpenDb(path, why);
  if (!db) return false;
  {
    Stmt st(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    names->clear();
    while (st.ok() && st.Row()) names->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
  }
  sqlite3_close(db);
  return true;
}

std::unique_ptr<SqliteSource> SqliteSource::Open(const std::string& path, const std::string& table, std::string* why) {
  auto impl = std::make_unique<Impl>();
  impl->db = OpenDb(path, why);
  if (!impl->db) return nullptr;
  sqlite3* db = impl->db;
  {
    Stmt find(db, "SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE");
    if (!find.ok()) {
      *why = DbWhy(db, path);
      return nullptr;
    }
    sqlite3_bind_text(find.get(), 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    if (!find.Row()) {
      *why = path + ": no table named '" + table + "'";
      return nullptr;
    }
    impl->table = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 0));
    if (std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 1))) == "view") {
      *why = path + ": '" + impl->table + "' is a view; only a table (with a rowid) can be shown";
      return nullptr;
    }
  }
  impl->from = Quoted(impl->table);
  {
    Stmt all(db, "SELECT * FROM " + impl->from);
    if (!all.ok()) {
      *why = DbWhy(db, impl->table);
      return nullptr;
    }
    const int n = sqlite3_column_count(all.get());
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(all.get(), i);
      impl->columns.push_back(Quoted(name ? name : ""));
      impl->names.emplace_back();
      const auto* name16 = static_cast<const char16_t*>(sqlite3_column_name16(all.get(), i));
      if (name16) impl->names.back() = name16;
    }
  }
  // The rowid under a name no column takes.
  for (const char* alias : {"rowid", "oid", "_rowid_"}) {
    const bool taken = std::any_of(impl->columns.begin(), impl->columns.end(), [&](const std::string& c) {
      return sqlite3_stricmp(c.c_str(), Quoted(alias).c_str()) == 0;
    });
    if (!taken) {
      impl->rid = alias;
      break;
    }
  }
  if (impl->rid.empty() || !Stmt(db, "SELECT " + impl->rid + " FROM " + impl->from).ok()) {
    *why = path + ": '" + impl->table + "' has no rowid (WITHOUT ROWID), which the list pages by";
    return nullptr;
  }
  if (!impl->Count(why)) return nullptr;
  impl->range = Stmt(db, "SELECT " + impl->SelectColumns().substr(2) + " FROM " + impl->from + " WHERE " + impl->rid +
                             " BETWEEN ?1 AND ?2 ORDER BY " + impl->rid);
  if (impl->columns.empty() || !impl->range.ok()) {
    *why = DbWhy(db, impl->table);
    return nullptr;
  }
  return std::unique_ptr<SqliteSource>(new SqliteSource(std::move(impl)));
}

const std::vector<std::u16string>& SqliteSource::ColumnNames() const { return impl_->names; }
const std::string& SqliteSource::TableName() const { return impl_->table; }
std::int64_t SqliteSource::PagesRead() const { return impl_->pages_read; }

std::int32_t SqliteSource::RowCount() { return impl_->count; }

void SqliteSource::CellText(std::int32_t row, std::int32_t col, std::u16string& out) {
  out.clear();
  if (row < 0 || row >= impl_->count || col < 0 || static_cast<std::size_t>(col) >= impl_->columns.size()) return;
  const Impl::Page* p = impl_->PageOf(row);
  out = p->cells[static_cast<std::size_t>(row - p->first) * impl_->columns.size() + static_cast<std::size_t>(col)];
}

bool SqliteSource::Reload(std::string* why) {
  const bool ok = impl_->Count(why);
  if (!ok) impl_->count = 0, impl_->rowids.clear();
  if (listener_) listener_->RowsReset();
  return ok;
}

bool SqliteSource::Sort(std::int32_t col, bool ascending, std::vector<std::int32_t>& order) {
  Impl& m = *impl_;
  if (col < 0 || static_cast<std::size_t>(col) >= m.columns.size()) return false;
  Stmt st(m.db, "SELECT " + m.rid + " FROM " + m.from + " ORDER BY " + m.columns[static_cast<std::size_t>(col)] +
                    (ascending ? " ASC, " : " DESC, ") + m.rid + " ASC");
  if (!st.ok()) return false;
  order.clear();
  order.reserve(static_cast<std::size_t>(m.count));
  while (st.Row()) {
    const std::int32_t row = m.RowOf(sqlite3_column_int64(st.get(), 0));
    if (row < 0 || row >= m.count) return false;  // the table changed under the list
    order.push_back(row);
  }
  return order.size() == static_cast<std::size_t>(m.count);
}

bool SqliteSource::Find(std::int32_t from, std::int32_t col, const std::u16string& text, bool whole,
                        bool text_compare, const CellMatch& match, std::int32_t& found) {
  Impl& m = *impl_;
  found = -1;
  // A column the table does not have: its cells are the list's own empty ones.
  if (col >= static_cast<std::int32_t>(m.columns.size())) return false;
  if (from < 0) from = 0;
  if (from >= m.count) return true;
  // What narrows the rows, per column: a condition every matching cell meets.
  std::string needle;
  const bool plain = ToUtf8(text, &needle) && needle.find('\0') == std::string::npos &&
                     text.find(u'\uFFFD') == std::u16string::npos;
  const bool ascii = plain && std::all_of(needle.begin(), needle.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string bound = needle;
  if (text_compare) {
    bound.clear();
    for (char c : needle) {
      if (c == '\\' || c == '%' || c == '_') bound += '\\';
      bound += c;
    }
    if (!whole) bound = "%" + bound + "%";
  }
  auto narrow = [&](const std::string& c) -> std::string {
    const std::string e = "ifnull(CAST(" + c + " AS TEXT), '')";
    if (!text_compare) {
      if (!plain) return "1";
      return whole ? e + " = ?2 COLLATE BINARY" : "instr(" + e + ", ?2) > 0";
    }
    if (!ascii) return "1";
    // SQLite folds ASCII only: a text with anything else is left to `match`.
    return "(" + e + " LIKE ?2 ESCAPE '\\' OR length(CAST(" + e + " AS BLOB)) <> length(" + e + "))";
  };
  std::vector<std::size_t> cols;
  if (col >= 0) cols.push_back(static_cast<std::size_t>(col));
  else for (std::size_t c = 0; c < m.columns.size(); ++c) cols.push_back(c);
  std::string where, select;
  for (std::size_t c : cols) {
    where += (where.empty() ? "" : " OR ") + narrow(m.columns[c]);
    select += ", " + m.columns[c];
  }
  Stmt st(m.db, "SELECT " + m.rid + select + " FROM " + m.from + " WHERE " + m.rid + " >= ?1 AND (" + where +
                    ") ORDER BY " + m.rid);
  if (!st.ok()) return false;
  sqlite3_bind_int64(st.get(), 1, m.RowidOf(from));
  if (where.find("?2") != std::string::npos)
    sqlite3_bind_text(st.get(), 2, bound.c_str(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
  std::u16string cell;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    for (std::size_t k = 0; k < cols.size(); ++k) {
      ValueText(st.get(), static_cast<int>(k + 1), cell);
      if (match(cell)) {
        found = m.RowOf(sqlite3_column_int64(st.get(), 0));
        return true;
      }
    }
  }
  return rc == SQLITE_DONE;
}

}  // namespace gm::sqlite
