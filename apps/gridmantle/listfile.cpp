// Options, loading and event lines shared by `render` and `view`.
#include "apps/gridmantle/listfile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "apps/gridmantle/json.h"
#include "model/errors.h"
#include "platform/bitmap.h"
#include "platform/codepage.h"
#ifdef GM_HAVE_SQLITE
#include "gridmantle/sqlite_source.h"
#endif

namespace gm::app {

namespace {

// The whole text must be the number: no blanks, no plus, nothing after it. *out is not to be used
// on false, since 12x still stores 12 before it is refused.
bool ParseInt(std::string_view s, std::int64_t* out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end;
}

// 0xBBGGRR (the control's own order, system colours included), a decimal
// number, or #RRGGBB as web colours are written.
bool ParseColor(std::string_view s, std::uint32_t* out) {
  std::uint64_t v = 0;
  const char* end = s.data() + s.size();
  // Web order has red first, the control has it last, so the outer bytes change places: #FF8000
  // becomes 0x0080FF.
  if (s.size() == 7 && s[0] == '#') {
    auto [p, ec] = std::from_chars(s.data() + 1, end, v, 16);
    if (ec != std::errc() || p != end) return false;
    *out = static_cast<std::uint32_t>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
    return true;
  }
  // A bare 0x is too short to count as hexadecimal; it is then read as decimal, stops at the x and
  // is refused.
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const char* begin = s.data() + (hex ? 2 : 0);
  if (begin == end) return false;
  auto [p, ec] = std::from_chars(begin, end, v, hex ? 16 : 10);
  // All 32 bits are allowed, since system colours have the top bit set, as in 0x80000005.
  if (ec != std::errc() || p != end || v > 0xFFFFFFFFull) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

std::string RuntimeWhy(const RuntimeError& e) {
  // This one error gets a sentence a user can act on; others are shown by number only.
  if (e.number() == kErrNotSupported)
    return "this build of the control does not support it yet (run-time error 445)";
  return "run-time error " + std::to_string(e.number());
}

// Reads the first bytes: the file must exist, be a file, be readable and not empty.
bool ProbeFile(const std::string& file, unsigned char head[2], std::size_t* got, std::string* why) {
  std::error_code ec;
  // Tested before opening, since on Linux fopen can open a directory for reading and the failed
  // read would then look like an empty file. With ec the test does not throw; a path it cannot
  // look at counts as no directory, and fopen reports the reason.
  if (std::filesystem::is_directory(file, ec)) {
    *why = file + ": is a directory, not a CSV file";
    return false;
  }
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    *why = file + ": " + std::strerror(errno);
    return false;
  }
  *got = std::fread(head, 1, 2, f);
  std::fclose(f);
  // One byte is enough to go on; Encoding copes with *got being 1.
  if (*got == 0) {
    *why = file + ": the file is empty";
    return false;
  }
  return true;
}

// The encoding, from the first bytes and the user's flag.
void Encoding(bool unicode_flag, const unsigned char head[2], std::size_t got, LoadResult* result) {
  // A mark counts only when both bytes were read.
  const bool le_mark = got == 2 && head[0] == 0xFF && head[1] == 0xFE;
  const bool be_mark = got == 2 && head[0] == 0xFE && head[1] == 0xFF;
  // A mark wins over the flag: with --unicode and FE FF the mode says big-endian. Load reads
  // result->unicode, so this has to run before it.
  result->unicode = unicode_flag || le_mark || be_mark;
  result->bom = le_mark || be_mark;
  if (le_mark) result->mode = "UTF-16 little-endian (byte-order mark FF FE)";
  else if (be_mark) result->mode = "UTF-16 big-endian (byte-order mark FE FF)";
  else if (unicode_flag) result->mode = "UTF-16 little-endian (--unicode, no byte-order mark)";
  else result->mode = "narrow code page " + platform::NarrowCodePage();
}

// An SQLite table through the list's row source: the columns named by the
// table's, the rows read where they lie, the widths fitted to every row.
bool LoadTable(Gridmantle& ctl, const ListOptions& o, LoadResult* result, std::string* why) {
#ifdef GM_HAVE_SQLITE
  // Reached when the file is a database but no --table was given. This always fails, and the
  // message lists the tables to choose from.
  if (o.table.empty()) {
    std::vector<std::string> tables;
    std::string list;
    if (sqlite::SqliteSource::Tables(o.file, &tables, why)) {
      for (const std::string& t : tables) list += (list.empty() ? "" : ", ") + t;
      *why = o.file + ": an SQLite database; --table NAME says which table to show (" +
             (list.empty() ? std::string("it has none") : "it has " + list) + ")";
    }
    return false;
  }
  std::shared_ptr<sqlite::SqliteSource> source = sqlite::SqliteSource::Open(o.file, o.table, why);
  if (!source) return false;
  try {
    // The control is given a bare pointer while result->source owns the object, so the control
    // lets go before the owner does.
    ctl.SetRowSource(nullptr);
    result->source.reset();
    const auto& names = source->ColumnNames();
    // One column for each of the table's, counted before the headers are set by index.
    ctl.ColumnCount(static_cast<std::int32_t>(names.size()));
    for (std::size_t c = 0; c < names.size(); ++c)
      ctl.SetColumnheaderValue(static_cast<std::int32_t>(c), names[c], kFalse);
    ctl.SetRowSource(source.get());
    ctl.SetDefWidthAllCol(kFalse);
  } catch (const RuntimeError& e) {
    // The new source is still owned by the local pointer and dies on return, so the control must
    // drop it here or be left with a dangling pointer.
    ctl.SetRowSource(nullptr);
    *why = o.file + ": cannot show table " + o.table + ": " + RuntimeWhy(e);
    return false;
  }
  // The name is read before the move empties the local pointer. The move hands over ownership
  // without moving the source itself, so the pointer the control has stays good.
  result->table = source->TableName();
  result->source = std::move(source);
  result->mode = "SQLite table " + result->table;
  result->unicode = result->bom = result->counting = false;
  result->complete = true;
  result->incomplete.clear();
  return true;
#else
  (void)ctl;
  (void)result;
  *why = o.file + (o.table.empty() ? ": an SQLite database" : "") +
         ": this gridmantle was built without SQLite (Debian: apt-get install libsqlite3-dev, or scripts/deps.sh, "
         "and build again)";
  return false;
#endif
}

// False on a failure; a load that stops early is no failure, but
// result->complete is false then.
bool Load(Gridmantle& ctl, const std::string& file, bool load, LoadResult* result, std::string* why) {
  // The control takes file names as UTF-16, hence a name that is not UTF-8 cannot be passed on.
  std::u16string fn;
  if (!Utf8ToUtf16(file, &fn)) {
    *why = file + ": the file name is not UTF-8";
    return false;
  }
  try {
    if (!load) {
      // The rows stay to be counted; the first page is in already.
      if (ctl.OpenCSV(fn, result->unicode ? kTrue : kFalse) != kTrue) {
        *why = file + ": cannot open it";
        return false;
      }
      result->counting = ctl.Counting();
      // Rows are still being counted, so complete is only provisional and the widths fit just the
      // rows known so far. FinishOpen settles both later.
      if (result->counting) {
        result->complete = true;
        result->incomplete.clear();
        ctl.FitColumnsSoFar();
        return true;
      }
      // The count was over at once, so the final state can be set without a wait worth noting.
      FinishOpen(ctl, file, result);
      return true;
    }
    // Unlike the failure of OpenCSV above, a result other than kTrue is no error here: the rows
    // read so far stay and the reason goes into result->incomplete.
    result->complete = ctl.LoadCSV(fn, 1 << 20, result->unicode ? kTrue : kFalse) == kTrue;
    result->incomplete.clear();
    if (!result->complete)
      result->incomplete = file + ": could not be read to its end (" + std::to_string(ctl.ItemCount()) + " rows read)";
    ctl.SetDefWidthAllCol(kFalse);
  } catch (const RuntimeError& e) {
    *why = file + ": cannot load it: " + RuntimeWhy(e);
    return false;
  }
  return true;
}

}  // namespace

void FinishOpen(Gridmantle& ctl, const std::string& file, LoadResult* result) {
  // Has to come first: OpenComplete and ItemCount below are final only once all rows are in.
  ctl.SetDefWidthAllCol(kFalse);  // waits for the rest
  result->counting = false;
  result->complete = ctl.OpenComplete();
  result->incomplete.clear();
  if (!result->complete)
    result->incomplete = file + ": could not be read to its end (" + std::to_string(ctl.ItemCount()) + " rows read)";
}

// A file that cannot be opened or is shorter than 16 bytes is simply no database; the reason for
// it is not reported here.
bool IsSqliteFile(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char head[16] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The text has 15 characters, and the sixteenth byte compared is its closing NUL, which the file
  // header has as well.
  return got == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0;
}

// Lists the options ParseListOption takes, with limits that are checked in the functions below; a
// change to an option or a range has to be made in both places.
const char* ListOptionsHelp() {
  return "  --table NAME          FILE is an SQLite database: show its table NAME, read where it lies\n"
         "                        (read-only; its rows are the table's in rowid order)\n"
         "  --unicode             read the file as UTF-16 (found by itself when it has a byte-order mark)\n"
         "  --load                copy the whole file in before the first frame (LoadCSV) instead of\n"
         "                        showing it at once and counting its rows behind (OpenCSV)\n"
         "  --size WxH            size in pixels at scale 1 (render 640x400, view 800x600)\n"
         "  --scale S             draw everything S times bigger, S from 1 to 4 (the picture or window\n"
         "                        too); view follows the screen's scale without it\n"
         "  --rtl                 right-to-left layout (view: also in an ar, he, fa or ur locale)\n"
         "  --font \"NAME\" SIZE    font name and size in points\n"
         "  --colors B,F,H,R      back, font, header and border colours: 0xBBGGRR or #RRGGBB;\n"
         "                        an empty place keeps the default\n"
         "  --multiselect         multiple selection\n"
         "  --no-checkbox         no check boxes\n"
         "  --no-header           no column header\n"
         "  --password COL        mask a column's texts (may be repeated)\n"
         "  --select ROW          select a row (may be repeated)\n"
         "  --scroll ROW          make ROW the first row shown\n"
         "  --fixed-metrics       the fixed-metrics text engine instead of the real fonts\n";
}

namespace {

// Each sets *why and returns false for a value it cannot take.
bool ParseScaleValue(std::string_view v, std::optional<float>* out, std::string* why) {
  double sc = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), sc);
  // Written as a negated range so that nan, which from_chars can read, is refused too: every
  // comparison with it is false.
  if (ec != std::errc() || p != v.data() + v.size() || !(sc >= 1 && sc <= 4)) {
    *why = "--scale: expected a number from 1 to 4, got '" + std::string(v) + "'";
    return false;
  }
  *out = static_cast<float>(sc);
  return true;
}

bool ParseSizeValue(std::string_view v, ListOptions* o, std::string* why) {
  const std::size_t x = v.find('x');
  std::int64_t w = 0, h = 0;
  // The missing x is tested first, since x + 1 would otherwise wrap round to 0. 640x400 splits
  // into 640 and 400; in 640x400x2 the second part is 400x2, which ParseInt refuses. The limits
  // also make the casts below lossless.
  if (x == std::string_view::npos || !ParseInt(v.substr(0, x), &w) || !ParseInt(v.substr(x + 1), &h) || w < 1 ||
      h < 1 || w > 16384 || h > 16384) {
    *why = "--size: expected WIDTHxHEIGHT, each from 1 to 16384, got '" + std::string(v) + "'";
    return false;
  }
  o->width = static_cast<std::int32_t>(w);
  o->height = static_cast<std::int32_t>(h);
  return true;
}

bool ParseFontValues(std::string_view v, std::string_view size, ListOptions* o, std::string* why) {
  std::u16string name;
  if (v.empty() || !Utf8ToUtf16(v, &name)) {
    *why = "--font: expected a font name (UTF-8) and a size";
    return false;
  }
  double pt = 0;
  auto [p, ec] = std::from_chars(size.data(), size.data() + size.size(), pt);
  // !(pt > 0) turns away nan along with zero and negative sizes, and the upper bound turns away
  // infinity.
  if (ec != std::errc() || p != size.data() + size.size() || !(pt > 0) || pt > 1000) {
    *why = "--font: the size must be a number of points above 0 and up to 1000, got '" + std::string(size) + "'";
    return false;
  }
  // Name and size are set together, after both were checked; LoadList tests the name alone and
  // then reads both.
  o->font_name = name;
  o->font_size = pt;
  return true;
}

bool ParseColorsValue(std::string_view v, ListOptions* o, std::string* why) {
  // The order of the slots is the order of the places in the option: back, font, header, border.
  std::optional<std::uint32_t>* slots[] = {&o->back, &o->fore, &o->header, &o->border};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = v.find(',', start);
    const bool last = comma == std::string_view::npos;
    // The text must run out of commas exactly at the fourth place. Too few places are noticed when
    // the last comes early, too many when the fourth still has a comma after it.
    if (last != (i == 3)) {
      *why = "--colors: expected four places, back,font,header,border, got '" + std::string(v) + "'";
      return false;
    }
    const std::string_view item = v.substr(start, last ? std::string_view::npos : comma - start);
    std::uint32_t c = 0;
    // An empty place leaves its slot alone: 0xFFFFFF,,#FF0000, sets back and header only. Places
    // before a bad one have been stored by the time it is refused.
    if (!item.empty()) {
      if (!ParseColor(item, &c)) {
        *why = "--colors: '" + std::string(item) + "' is not a colour (0xBBGGRR or #RRGGBB)";
        return false;
      }
      *slots[i] = c;
    }
    // After the last place comma is npos and this wraps to 0, which does no harm because the loop
    // ends there.
    start = comma + 1;
  }
  return true;
}

}  // namespace

// False means only that the argument is no list option, so the caller can try its own. A known
// option with a bad or missing value returns true with *why set, which the caller has to check. *k
// is left on the last argument used.
bool ParseListOption(int argc, char** argv, int* k, ListOptions* o, std::string* why) {
  const std::string_view a = argv[*k];
  auto value = [&](std::string_view* out) {
    // Takes the next argument whatever it looks like, even one that starts with dashes.
    if (*k + 1 >= argc) {
      *why = std::string(a) + ": a value is missing";
      return false;
    }
    *out = argv[++*k];
    return true;
  };
  // Rows and columns count from 0. Only the range of the type is checked here; whether the list
  // has such a row is known after loading, in LoadList.
  auto row_like = [&](std::int32_t* out) {
    std::string_view v;
    if (!value(&v)) return false;
    std::int64_t n = 0;
    if (!ParseInt(v, &n) || n < 0 || n > INT32_MAX) {
      *why = std::string(a) + ": expected a number from 0 up, got '" + std::string(v) + "'";
      return false;
    }
    *out = static_cast<std::int32_t>(n);
    return true;
  };
  std::string_view v;
  if (a == "--unicode") {
    o->unicode = true;
  } else if (a == "--load") {
    o->load = true;
  } else if (a == "--table") {
    if (!value(&v)) return true;
    if (v.empty()) {
      *why = "--table: the table's name is empty";
      return true;
    }
    o->table = std::string(v);
  } else if (a == "--fixed-metrics") {
    o->fixed_metrics = true;
  } else if (a == "--multiselect") {
    o->multiselect = true;
  } else if (a == "--no-checkbox") {
    o->no_checkbox = true;
  } else if (a == "--no-header") {
    o->no_header = true;
  } else if (a == "--rtl") {
    o->rtl = true;
  } else if (a == "--scale") {
    if (value(&v)) ParseScaleValue(v, &o->scale, why);
  } else if (a == "--size") {
    if (value(&v)) ParseSizeValue(v, o, why);
  } else if (a == "--font") {
    std::string_view size;
    // The left side runs first, so the name is taken before the size.
    if (value(&v) && value(&size)) ParseFontValues(v, size, o, why);
  } else if (a == "--colors") {
    if (value(&v)) ParseColorsValue(v, o, why);
  } else if (a == "--password") {
    std::int32_t col = 0;
    if (row_like(&col)) o->password_cols.push_back(col);
  } else if (a == "--select") {
    std::int32_t row = 0;
    if (row_like(&row)) o->select_rows.push_back(row);
  } else if (a == "--scroll") {
    std::int32_t row = 0;
    // A repeated --scroll replaces the earlier one, whereas --password and --select collect
    // theirs.
    if (row_like(&row)) o->scroll_row = row;
  } else {
    return false;
  }
  return true;
}

// Works in a fixed order: look at the file, set up the control, bring in the rows, then apply the
// options that name rows or columns. After a failure the control keeps whatever was set before it.
bool LoadList(Gridmantle& ctl, const ListOptions& o, LoadResult* result, std::string* why) {
  unsigned char head[2] = {0, 0};
  std::size_t got = 0;
  if (!ProbeFile(o.file, head, &got, why)) return false;
  Encoding(o.unicode, head, got, result);

  // Names the option being applied, so that the one handler below can say which of them the
  // control refused. It must be set before each call.
  const char* step = "";
  try {
    // Before the rows, so their widths are measured at the scale.
    step = "--scale";
    if (o.scale) ctl.Scale(*o.scale);
    step = "--rtl";
    if (o.rtl) ctl.RightToLeft(kTrue);
    step = "--font";
    if (o.font_name) {
      // The font is changed in place through the pointer the control hands out, and the size is
      // scaled as in SetFontAttribute.
      std::shared_ptr<platform::Font> f = ctl.font();
      f->SetName(*o.font_name);
      f->SetSize(std::llround(*o.font_size * platform::kSizeScale));
    }
    step = "--colors";
    if (o.back) ctl.BackColor(*o.back);
    if (o.fore) ctl.FontColor(*o.fore);
    if (o.header) ctl.HeaderBckColor(*o.header);
    if (o.border) ctl.BorderColor(*o.border);
    step = "--multiselect";
    if (o.multiselect) ctl.Multiselect(kTrue);
    step = "--no-checkbox";
    if (o.no_checkbox) ctl.HasCheckBox(kFalse);
    step = "--no-header";
    if (o.no_header) ctl.HasColumnheader(kFalse);
  } catch (const RuntimeError& e) {
    *why = std::string(step) + ": " + RuntimeWhy(e);
    return false;
  }

  // A database is recognised without --table as well; LoadTable then answers with the names of its
  // tables.
  const bool table = !o.table.empty() || IsSqliteFile(o.file);
  if (table && !IsSqliteFile(o.file)) {
    *why = "--table: " + o.file + " is not an SQLite database";
    return false;
  }
  if (table ? !LoadTable(ctl, o, result, why) : !Load(ctl, o.file, o.load, result, why)) return false;
  // The options below need every row: they wait for the count.
  if (result->counting && (!o.password_cols.empty() || !o.select_rows.empty() || o.scroll_row))
    FinishOpen(ctl, o.file, result);

  for (std::int32_t col : o.password_cols) {
    // With 5 columns, 0 to 4 are valid. The count is the one found in the file, which is why this
    // could not be checked while parsing.
    if (col >= ctl.ColumnCount()) {
      *why = "--password " + std::to_string(col) + ": the file has " + std::to_string(ctl.ColumnCount()) + " columns";
      return false;
    }
    ctl.SetColumnPassword(col, kTrue, kFalse);
  }
  for (std::int32_t row : o.select_rows) {
    // Needs the final number of rows, which the FinishOpen above has made sure of; a row not yet
    // counted would be turned away wrongly.
    if (row >= ctl.ItemCount()) {
      *why = "--select " + std::to_string(row) + ": the file has " + std::to_string(ctl.ItemCount()) + " rows";
      return false;
    }
    ctl.SetItemSelected(row, kTrue, kFalse);
  }
  if (o.scroll_row) {
    if (*o.scroll_row >= ctl.ItemCount()) {
      *why = "--scroll " + std::to_string(*o.scroll_row) + ": the file has " + std::to_string(ctl.ItemCount()) + " rows";
      return false;
    }
    ctl.TrackVisible(*o.scroll_row, kFalse);
  }
  return true;
}

// Reads the same file again without applying the options of LoadList once more. *result is
// replaced only on success, so after a failure it still describes the earlier load.
bool ReloadList(Gridmantle& ctl, const ListOptions& o, LoadResult* result, std::string* why) {
  unsigned char head[2] = {0, 0};
  std::size_t got = 0;
  // Done before the control is touched: if the file has gone or is empty, the list stays as it is.
  if (!ProbeFile(o.file, head, &got, why)) return false;
  LoadResult now;
  // The kind of the earlier load decides, not the file's present content. The old source stays
  // alive in *result until the control has been given the new one; filling *result directly would
  // free it too early.
  if (result->source) {
    if (!LoadTable(ctl, o, &now, why)) return false;
    *result = std::move(now);
    return true;
  }
  // The encoding is found anew, as the file may have been rewritten with another mark.
  Encoding(o.unicode, head, got, &now);
  if (!Load(ctl, o.file, o.load, &now, why)) return false;
  *result = std::move(now);
  return true;
}

std::string EventLine(EventId id, std::span<const Variant> args) {
  std::string line = "event ";
  line += EventName(id);
  // Arguments are printed as JSON, where line breaks in strings are escaped, so an event stays on
  // one line. The arguments 3 and a text a end it with 3 "a".
  for (const Variant& v : args) {
    line += ' ';
    line += VariantJson(v);
  }
  return line;
}

bool WriteSurfacePng(const Surface& surface, const std::string& path, std::string* why) {
  platform::Bitmap picture;
  picture.width = surface.Width();
  picture.height = surface.Height();
  // Takes the pixels as width times height in one run, with no padding between rows. The casts
  // come before the multiplication so that it is done in size_t.
  picture.pixels.assign(surface.Pixels(), surface.Pixels() + std::size_t(picture.width) * std::size_t(picture.height));
  return platform::WritePng(picture, path, why);
}

}  // namespace gm::app
