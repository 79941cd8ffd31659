// What `render` and `view` share: a host for one control, the options that
// shape the list (size, font, colours, switches, selection), loading a CSV
// file with its encoding worked out, and the event line both can log.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gridmantle/gridmantle.h"
#include "platform/timer.h"

namespace gm::app {

// A host for a program that shows one control: events go to a callback, the
// timer runs on whatever clock the program gives.
class ProgramHost : public Host {
 public:
  explicit ProgramHost(gm::Clock& clock) : clock_(clock) {}
  std::function<void(EventId, std::span<const Variant>)> on_event;
  std::u16string tooltip;

  void RaiseEvent(EventId id, std::span<const Variant> args) override {
    if (on_event) on_event(id, args);
  }
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<Font> AmbientFont() override { return Font::CreateDefault(); }
  bool ToolTipText(std::u16string* out) override {
    *out = tooltip;
    return true;
  }
  gm::Clock& Clock() override { return clock_; }

 private:
  gm::Clock& clock_;
};

struct ListOptions {
  std::string file;
  bool unicode = false;  // --unicode: UTF-16 whatever the file starts with
  bool load = false;     // --load: copied in by LoadCSV before the first frame, not opened (OpenCSV)
  std::string table;     // --table NAME: the file is an SQLite database, and this table is shown
  bool fixed_metrics = false;
  std::int32_t width = 640, height = 400;
  std::optional<std::u16string> font_name;
  std::optional<double> font_size;
  // --colors back,font,header,border; an empty place keeps the default.
  std::optional<std::uint32_t> back, fore, header, border;
  bool multiselect = false, no_checkbox = false, no_header = false;
  std::optional<float> scale;  // --scale S: the control's Scale, and the picture S times bigger
  bool rtl = false;            // --rtl: RightToLeft
  // The size in pixels at the scale (the size times the scale, rounded).
  std::int32_t ScaledWidth() const { return Scaled(width); }
  std::int32_t ScaledHeight() const { return Scaled(height); }
  std::int32_t Scaled(std::int32_t v) const {
    return scale ? static_cast<std::int32_t>(std::lround(static_cast<double>(v) * *scale)) : v;
  }
  std::vector<std::int32_t> password_cols, select_rows;
  std::optional<std::int32_t> scroll_row;
};

// Takes the option at argv[*k] (and its values) when it is one of the list
// options; returns false when it is not. On a bad value sets *why.
bool ParseListOption(int argc, char** argv, int* k, ListOptions* o, std::string* why);
// The help text of those options, for a usage message.
const char* ListOptionsHelp();

// How a file was read.
struct LoadResult {
  bool unicode = false;
  bool bom = false;  // it starts with a byte-order mark
  std::string mode;  // "UTF-16 (byte-order mark FF FE)", "narrow code page", ...
  // False when the load did not read the whole file (it changed while it was
  // read, a read error, no memory for a row): the list then holds what was
  // read, and `incomplete` says so in one line.
  bool complete = true;
  std::string incomplete;
  // Opened (OpenCSV) and still being counted: `complete` is known once
  // the control's Counting() is false (OpenComplete), and the columns are
  // sized to the rows so far until then (FinishOpen sizes them for all).
  bool counting = false;
  // A table of an SQLite database (--table), shown through the list's row
  // source: the source, which outlives the control's use of it, and its
  // table's name. Read-only: nothing is saved back.
  std::shared_ptr<RowSource> source;
  std::string table;
};

// Whether a file starts as an SQLite database does.
bool IsSqliteFile(const std::string& file);

// After an OpenCSV that was still counting: sizes the columns to every row
// and sets result->complete, as a load would have.
void FinishOpen(Gridmantle& ctl, const std::string& file, LoadResult* result);

// Applies the options that must come before the rows (font, colours,
// switches), loads the file, sizes the columns, then the options that need
// the rows (masked columns, selection, first row). Does not repaint. False
// with a one-line *why on any failure; a load that read only part of the
// file is no failure here (result->complete says it).
bool LoadList(Gridmantle& ctl, const ListOptions& o, LoadResult* result, std::string* why);
// Loads the file again (F5), keeping the appearance, and reading it as the
// first load did: UTF-16 when it now starts with a byte-order mark or the
// options say --unicode, else the narrow code page. *result is set unless
// the file cannot be read at all (false).
bool ReloadList(Gridmantle& ctl, const ListOptions& o, LoadResult* result, std::string* why);

// Writes the surface's pixels as a PNG picture; false with *why on failure.
bool WriteSurfacePng(const Surface& surface, const std::string& path, std::string* why);

// An event as the automation host prints it: event NAME ARG...
std::string EventLine(EventId id, std::span<const Variant> args);

}  // namespace gm::app
