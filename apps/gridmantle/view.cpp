// gridmantle view FILE.csv: the control on a CSV file in an SDL2 window (or
// on a table of an SQLite database, --table, read where it lies).
//
// The viewer is a host built on the SDL2 adapter (gridmantle/sdl2.h), which
// does the window's part: surface, input, wheel, timer, pointer, tooltip.
// What is the viewer's own:
//   - the file: loaded into the control, saved back (Ctrl+S), reloaded (F5);
//   - find (Ctrl+F, type, Enter; F3 again), in a bar of its own below the
//     list, which also shows the last result and the viewer's keys, so that
//     nothing the viewer says covers a cell;
//   - the keys: keyboard selection on (a focus row, Shift and Ctrl ranges,
//     type-ahead, the header by Ctrl+Tab, Ctrl+C), unless --seed-keys asks
//     for the keys that only scroll; F1 shows them in the bar;
//   - the title bar: the file, the row count, the last result (never the
//     events, which a screen reader would read as the window's name);
//   - with --sort-on-click, a click on a column's header sorts by it
//     (again: the other way), and the header's arrow shows it;
//   - --log-events and --log-frames, printed as the automation host does;
//   - the list on the accessibility bus (the adapter's AT-SPI bridge) when
//     the desktop has one.
// The viewer's keys are handled in the host's KeyDown handler.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/gridmantle/commands.h"
#include "apps/gridmantle/listfile.h"

#ifndef GM_HAVE_SDL2

namespace gm::app {
int RunView(int, char**) {
  std::fprintf(stderr,
               "gridmantle view: this gridmantle was built without SDL2, which the window needs.\n"
               "  Install it (Debian: apt-get install libsdl2-dev, or scripts/deps.sh) and build again:\n"
               "  cmake -S . -B build/release && cmake --build build/release\n"
               "  Without a window, `gridmantle render FILE.csv -o OUT.png` draws the same list.\n");
  return 1;
}
}  // namespace gm::app

#else

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/gridmantle/json.h"
#include "gridmantle/atspi_bridge.h"
#include "gridmantle/sdl2.h"
#include "gridmantle/text.h"

namespace gm::app {

namespace {

using Steady = std::chrono::steady_clock;
double MsSince(Steady::time_point t) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

struct ViewOptions {
  ListOptions list;
  bool log_events = false, log_frames = false, wheel_large = false, accessibility = true, sort_on_click = false;
  bool seed_keys = false;  // the keys only scroll, as without keyboard selection
  std::int64_t frames = 0;  // quit after this many frames; 0: run until closed
  std::u16string tooltip;
};

// The list's keys, as F1 shows them in the bar and --help lists them.
constexpr const char* kListKeysHelp =
    "Up Down PgUp PgDn Home End move, Shift+ extend, Ctrl+ focus only, Ctrl+Space select, Space check, "
    "Ctrl+A all, letters find, Ctrl+C copy, Ctrl+Tab header (Left Right, Enter click, Ctrl+Plus fit, Esc back)";
constexpr const char* kSeedKeysHelp = "Up Down PgUp PgDn Home End Left Right scroll (--seed-keys)";

// The find bar's colours: the viewer's words in black, its keys in grey.
constexpr Color kBarBack = 0xF0F0F0, kBarLine = 0xA0A0A0, kBarText = 0x000000, kBarKeys = 0x707070;
constexpr int kBarPadding = 4;

class Viewer : private sdl2::LoopService {
 public:
  explicit Viewer(const ViewOptions& o) : o_(o) {}
  int Run();

 private:
  class Bar;
  bool Open(std::string* why);
  void OnEvent(EventId id, std::span<const Variant> args);
  void OnViewerKey(std::int16_t key, std::int16_t shift);
  void OnFindChar(std::int16_t ch);
  void SortBy(std::int32_t column);
  void Save();
  void Reload();
  void Find(bool again);
  void Status(std::string s) {
    status_ = std::move(s);
    std::fprintf(stderr, "gridmantle view: %s\n", status_.c_str());
    Redraw();
  }
  // The viewer's own part of the window changed (the find bar): the event
  // being handled causes the next frame.
  void Redraw() {
    if (in_event_) frame_caused_ = true;
    window_->Invalidate();
  }
  void NoteFrameCause();
  // The loop's turn, before the window is presented: the title.
  int Prepare() override { return -1; }
  void Dispatch() override;
  void DrawBar(SDL_Surface* out);
  void Presented();

  ViewOptions o_;
  sdl2::Loop loop_;
  std::unique_ptr<sdl2::Window> window_;
  Gridmantle* ctl_ = nullptr;
  // The find bar's measures, at the scale its strip was made for when the
  // window opened (the adapter's strip keeps its height): the default font
  // at that scale's pixel size, the padding and the line above the bar.
  FontAttrs bar_font_;
  int bar_padding_ = kBarPadding, bar_line_ = 1;
  LoadResult loaded_;
  std::string status_, title_;
  // Find: Ctrl+F starts typing a query (shown in the bar), Enter looks, F3 looks again.
  bool typing_query_ = false;
  std::u16string query_;
  // The column the last header click sorted by (-1: none) and which way.
  std::int32_t sort_column_ = -1;
  bool sort_rising_ = true;
  // Ctrl+S onto a file the list holds only part of waits for a second Ctrl+S.
  bool save_armed_ = false;
  // Frames: a frame's time runs from the arrival of the input that caused
  // it (the first since the last frame after which the control repainted or
  // the find bar changed) to its presentation (copy, window update). Input
  // that causes nothing (a mouse motion, a key-up) starts no clock, so rest
  // is never counted. A frame no input caused (a timer tick, the tooltip) is
  // timed from the end of the loop's turn that brought it.
  Steady::time_point start_ = Steady::now();
  std::int64_t frame_count_ = 0;
  double worst_frame_ms_ = 0, first_frame_ms_ = 0;
  Steady::time_point last_frame_, present_start_;
  Steady::time_point event_at_, frame_start_;
  std::int64_t paints_at_event_ = 0;
  bool in_event_ = false, frame_caused_ = false, frame_started_ = false;
};

// The viewer's hook on its window: frame times and the find bar.
class Viewer::Bar : public sdl2::WindowHook {
 public:
  explicit Bar(Viewer& v) : v_(v) {}
  bool OnSdlEvent(sdl2::Window&, const SDL_Event&) override {
    v_.NoteFrameCause();  // the event before this one
    v_.event_at_ = Steady::now();
    v_.paints_at_event_ = v_.ctl_ ? v_.ctl_->PaintCount() : 0;
    v_.in_event_ = true;
    return false;
  }
  void OnPresent(sdl2::Window&, SDL_Surface* out) override {
    v_.present_start_ = Steady::now();
    v_.DrawBar(out);
  }
  void OnPresented(sdl2::Window&) override { v_.Presented(); }

 private:
  Viewer& v_;
};

bool Viewer::Open(std::string* why) {
  if (!loop_.Open(why)) {
    *why = "cannot open a window: " + *why;
    return false;
  }
  sdl2::WindowOptions wo;
  wo.title = std::filesystem::path(o_.list.file).filename().string();
  wo.width = o_.list.width;
  wo.height = o_.list.height;
  // Without --scale the screen's scale is known only once the window is
  // open: the strip is made for scale 1 then.
  const double bar_scale = std::clamp(o_.list.scale.value_or(1.0f), 1.0f, 4.0f);
  if (bar_scale != 1.0) {
    const auto scaled = [bar_scale](double v) { return std::max(1, static_cast<int>(std::lround(v * bar_scale))); };
    bar_font_.Size = std::llround(static_cast<double>(bar_font_.Size) * bar_scale);
    bar_padding_ = scaled(kBarPadding);
    bar_line_ = scaled(1);
  }
  wo.strip_height = TextLineHeight(bar_font_) + 2 * bar_padding_ + bar_line_;
  wo.wheel_large = o_.wheel_large;
  wo.scale = o_.list.scale.value_or(0.0f);  // without --scale, the screen's
  wo.tooltip = o_.tooltip;
  window_ = sdl2::Window::Open(loop_, wo, why);
  if (!window_) {
    *why = "cannot open a window: " + *why;
    return false;
  }
  ctl_ = &window_->Control();
  window_->OnControlEvent = [this](EventId id, std::span<const Variant> args) { OnEvent(id, args); };
  window_->AddHook(std::make_unique<Bar>(*this));
  if (!o_.seed_keys) ctl_->KeyboardSelection(kTrue);
  if (!LoadList(*ctl_, o_.list, &loaded_, why)) return false;
  std::fprintf(stderr, "gridmantle view: %s: %d rows%s, read as %s\n", o_.list.file.c_str(), ctl_->CountedRows(),
               loaded_.counting ? " so far" : "", loaded_.mode.c_str());
  if (!loaded_.complete) Status(loaded_.incomplete + "; the list is incomplete");
  const SDL_Rect area = window_->ControlArea();
  ctl_->SetExtent(area.w, area.h);  // the full repaint, with the rows
  loop_.AddService(this);
  // Screen readers: where the desktop has a session bus (or names the
  // accessibility bus itself) and does not turn the bridge off, as the
  // toolkits' NO_AT_BRIDGE does.
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (o_.accessibility && !(off && std::string_view(off) == "1") &&
      (std::getenv("DBUS_SESSION_BUS_ADDRESS") || std::getenv("AT_SPI_BUS_ADDRESS"))) {
    std::string a11y_why;
    if (!sdl2::AtspiWindow::Start(loop_, *window_, "gridmantle", &a11y_why))
      std::fprintf(stderr, "gridmantle view: not exposed to screen readers: %s\n", a11y_why.c_str());
  }
  return true;
}

void Viewer::OnEvent(EventId id, std::span<const Variant> args) {
  const std::string line = EventLine(id, args);
  if (o_.log_events) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  if (id == EventId::kKeyDown && args.size() >= 2)
    OnViewerKey(static_cast<std::int16_t>(args[0].i), static_cast<std::int16_t>(args[1].i));
  if (id == EventId::kKeyPress && !args.empty()) OnFindChar(static_cast<std::int16_t>(args[0].i));
  if (id == EventId::kColumnClick && !args.empty() && o_.sort_on_click) SortBy(static_cast<std::int32_t>(args[0].i));
  // An opened file's count: the columns follow the rows so far, then all of them.
  if (id == EventId::kRowsCounted && args.size() >= 2 && loaded_.counting) {
    if (args[1].i != 0) {
      FinishOpen(*ctl_, o_.list.file, &loaded_);
      if (!loaded_.complete) Status(loaded_.incomplete + "; the list is incomplete");
      ctl_->Refresh();
    } else {
      ctl_->FitColumnsSoFar();
    }
  }
}

// A click on a header sorts by its column, rising; another click on the
// same one sorts the other way. The header's arrow says which.
void Viewer::SortBy(std::int32_t column) {
  sort_rising_ = column == sort_column_ ? !sort_rising_ : true;
  sort_column_ = column;
  ctl_->SortByCol(column, sort_rising_ ? kTrue : kFalse, kFalse);
  ctl_->SetSortIndicator(column, sort_rising_ ? 1 : 2);
  ctl_->Refresh();
  Status("sorted by " + Utf16ToUtf8(ctl_->GetColumnheaderValue(column)) + (sort_rising_ ? ", rising" : ", falling"));
}

// The host's KeyDown handler: the viewer's own keys.
void Viewer::OnViewerKey(std::int16_t key, std::int16_t shift) {
  const bool ctrl = (shift & 2) != 0;
  const bool modifier = key == 16 || key == 17 || key == 18;  // Shift, Ctrl, Alt on their own
  if (!modifier && !(ctrl && key == 'S')) save_armed_ = false;
  if (typing_query_) {
    if (key == 13 || key == 27) {
      typing_query_ = false;
      if (!o_.seed_keys) ctl_->KeyboardSelection(kTrue);
      if (key == 13) Find(false);
      else Status("find cancelled");
    }
    return;
  }
  if (ctrl && key == 'S') Save();
  else if (ctrl && key == 'Q') loop_.Quit();
  else if (ctrl && key == 'F') {
    // The query's letters, Space and Enter are the find bar's, not the list's.
    typing_query_ = true;
    query_.clear();
    ctl_->KeyboardSelection(kFalse);
    Redraw();
  } else if (key == 116) Reload();   // F5
  else if (key == 114) Find(true);   // F3
  else if (key == 112) Status(o_.seed_keys ? kSeedKeysHelp : kListKeysHelp);  // F1
}

void Viewer::OnFindChar(std::int16_t ch) {
  if (!typing_query_) return;
  if (ch == 8) {
    if (!query_.empty()) query_.pop_back();
  } else if (static_cast<std::uint16_t>(ch) >= 32 && ch != 127) {
    query_.push_back(static_cast<char16_t>(static_cast<std::uint16_t>(ch)));
  }
  Redraw();
}

// Ctrl+S: the list back into its file, in the encoding it was read in
// (UTF-16 is always written little-endian). The control's writer goes
// through a file beside it, so a failed save leaves the old file whole.
// A list that holds only part of the file is written over it only after a
// second Ctrl+S.
void Viewer::Save() {
  const std::string& file = o_.list.file;
  if (loaded_.source) {
    Status("table " + loaded_.table + " is shown read-only: nothing is saved");
    return;
  }
  if (loaded_.counting) FinishOpen(*ctl_, file, &loaded_);  // the save is of every row
  if (!loaded_.complete && !save_armed_) {
    save_armed_ = true;
    Status("the list is incomplete: Ctrl+S again writes its " + std::to_string(ctl_->ItemCount()) +
           " rows over " + file);
    return;
  }
  save_armed_ = false;
  std::u16string fn;
  Utf8ToUtf16(file, &fn);
  try {
    if (ctl_->SaveCSV(fn, loaded_.unicode ? kTrue : kFalse,
                      loaded_.bom ? kTrue : kFalse) != kTrue) {
      Status("could not write " + file);
      return;
    }
  } catch (const Error& e) {
    Status(std::string("cannot save: ") + e.what());
    return;
  }
  loaded_.complete = true;  // the file now holds the list
  Status("saved " + file);
}

// F5: the file read again as the first open read it (its byte-order mark
// looked for again, or the user's --unicode).
void Viewer::Reload() {
  std::string why;
  if (!ReloadList(*ctl_, o_.list, &loaded_, &why)) {
    Status("reload: " + why);
  } else if (!loaded_.complete) {
    Status("reload: " + loaded_.incomplete + "; the list is incomplete");
  } else {
    Status("reloaded " + o_.list.file + ": " + std::to_string(ctl_->ItemCount()) + " rows, read as " + loaded_.mode);
  }
  // The rows are in the file's order again.
  if (sort_column_ >= 0) ctl_->SetSortIndicator(sort_column_, 0);
  sort_column_ = -1;
  ctl_->Refresh();
}

// Looks for the query in every column, without regard to case, from the row
// after the focused (or else the selected) one (again) or from the top,
// wrapping once. The row found is selected and, with keyboard selection,
// focused.
void Viewer::Find(bool again) {
  if (query_.empty()) {
    Status("nothing to find: Ctrl+F, type, Enter");
    return;
  }
  const std::int32_t focused = ctl_->KeyboardSelection() == kTrue ? ctl_->FocusedItem() : -1;
  const std::int32_t selected = focused >= 0 ? focused : ctl_->GetFirstSelectedItemID();
  const std::int32_t from = again && selected >= 0 ? selected + 1 : 0;
  std::int32_t row = ctl_->FindString(from, -1, query_, kFalse, 1);
  if (row < 0 && from > 0) row = ctl_->FindString(0, -1, query_, kFalse, 1);
  std::string quoted = "\"";
  quoted += Utf16ToUtf8(query_);
  quoted += '"';
  if (row < 0) {
    Status(quoted + " not found");
    return;
  }
  if (ctl_->GetItemSelected(row) != kTrue) ctl_->SetItemSelected(row, kTrue, kFalse);
  ctl_->TrackVisible(row, kFalse);
  if (ctl_->KeyboardSelection() == kTrue) ctl_->FocusedItem(row);
  ctl_->Refresh();
  Status(quoted + " found in row " + std::to_string(row));
}

void Viewer::Dispatch() {
  NoteFrameCause();  // the turn's last event
  in_event_ = false;
  if (!frame_started_) frame_start_ = Steady::now();  // a frame no input caused, if any
  std::string t = std::filesystem::path(o_.list.file).filename().string() + " - ";
  if (loaded_.source) t += "table " + loaded_.table + " - ";
  t += std::to_string(ctl_->CountedRows()) + " rows";
  if (loaded_.counting) t += " (counting)";
  if (!loaded_.complete) t += " (incomplete)";
  if (typing_query_) t += " - find: " + Utf16ToUtf8(query_) + "_";
  else if (!status_.empty()) t += " - " + status_;
  if (t != title_) {
    title_ = t;
    SDL_SetWindowTitle(window_->SdlWindow(), title_.c_str());
  }
}

// The find bar, in the strip below the list: what is being typed or the last
// result on the left, the keys that apply on the right when there is room;
// the other way round while the list is laid out right to left.
void Viewer::DrawBar(SDL_Surface* out) {
  const SDL_Rect area = window_->ControlArea();
  const int w = out->w, h = out->h - area.h;
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint32_t> bar(static_cast<std::size_t>(w) * h, kBarBack);
  std::u16string words;
  // The keys that apply, the longest form that fits beside the words.
  std::vector<std::u16string_view> keys;
  if (typing_query_) {
    words = u"Find: " + query_ + u"_";
    keys = {u"Enter find   Esc cancel"};
  } else {
    words = FromUtf8(status_);
    keys = {u"F1 keys   Ctrl+F find   F3 again   F5 reload   Ctrl+S save   Ctrl+Q quit",
            u"Ctrl+F find   F3 again   F5 reload   Ctrl+S save   Ctrl+Q quit"};
  }
  const int line = std::min(bar_line_, h);
  std::fill_n(bar.begin(), static_cast<std::size_t>(w) * line, kBarLine);
  const PixelView below_line{bar.data() + static_cast<std::size_t>(w) * line, w, h - line, w * 4};
  const int pad = bar_padding_;
  const bool rtl = ctl_ && ctl_->RightToLeft() == kTrue;
  const int words_w = words.empty() ? 0 : TextLineWidth(bar_font_, words);
  // The words' far edge from the side they start at (0 without words).
  const int words_end = words.empty() ? 0 : pad + words_w;
  if (!words.empty()) DrawTextLine(below_line, rtl ? w - pad - words_w : pad, pad, bar_font_, words, kBarText);
  for (std::u16string_view k : keys) {
    const int keys_w = TextLineWidth(bar_font_, k);
    if (w - pad - keys_w < words_end + 3 * pad) continue;
    DrawTextLine(below_line, rtl ? pad : w - pad - keys_w, pad, bar_font_, k, kBarKeys);
    break;
  }
  auto* dst = static_cast<Uint8*>(out->pixels) + area.h * out->pitch;
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_XBGR8888, bar.data(), w * 4, out->format->format, dst, out->pitch);
}

// After an event has been handled: whether it caused the next frame.
void Viewer::NoteFrameCause() {
  if (!in_event_) return;
  in_event_ = false;
  if (!frame_started_ && (frame_caused_ || (ctl_ && ctl_->PaintCount() != paints_at_event_))) {
    frame_start_ = event_at_;
    frame_started_ = true;
  }
  frame_caused_ = false;
}

void Viewer::Presented() {
  const double present_ms = MsSince(present_start_);
  ++frame_count_;
  const double frame_ms = MsSince(frame_start_);
  frame_started_ = false;
  const double since_last = frame_count_ > 1 ? MsSince(last_frame_) : 0;
  last_frame_ = Steady::now();
  if (frame_count_ == 1) first_frame_ms_ = MsSince(start_);
  else worst_frame_ms_ = std::max(worst_frame_ms_, frame_ms);
  if (o_.log_frames) {
    if (frame_count_ == 1) std::printf("frame 1 first %.1f ms after start\n", first_frame_ms_);
    else
      std::printf("frame %lld %.2f ms (copy to the window %.2f ms), %.1f ms after the last\n",
                  static_cast<long long>(frame_count_), frame_ms, present_ms, since_last);
    std::fflush(stdout);
  }
  if (o_.frames > 0 && frame_count_ >= o_.frames) loop_.Quit();
}

int Viewer::Run() {
  int status = 0;
  try {
    if (std::string why; !Open(&why)) {
      std::fprintf(stderr, "gridmantle view: %s\n", why.c_str());
      status = 1;
    } else {
      loop_.Run();
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "gridmantle view: the control failed: %s\n", e.what());
    status = 1;
  }
  if (o_.log_frames && frame_count_ > 0)
    std::printf("frames %lld first %.1f ms worst %.2f ms\n", static_cast<long long>(frame_count_), first_frame_ms_,
                worst_frame_ms_);
  loop_.RemoveService(this);
  window_.reset();  // the control's teardown, then the window
  return status;
}

void ViewUsage() {
  std::printf("usage: gridmantle view FILE.csv [options]\n"
               "       gridmantle view FILE.sqlite --table NAME [options]\n%s"
               "  --log-events          print every event of the control on standard output\n"
               "  --log-frames          print each frame's time, and the first and worst at the end\n"
               "  --frames N            quit after N frames\n"
               "  --tooltip TEXT        the ToolTipText the viewer offers the control (none by default)\n"
               "  --wheel-large         one wheel notch scrolls a page\n"
               "  --sort-on-click       a click on a column's header sorts by it (again: the other way)\n"
               "  --no-accessibility    do not expose the list to screen readers (AT-SPI)\n"
               "  --seed-keys           the keys only scroll the list (no focus row, no keyboard selection)\n"
               "keys: Ctrl+F find (type, Enter), F3 find again, F5 reload, Ctrl+S save (not a table), Ctrl+Q quit,\n"
               "      F1 the list's keys\n"
               "list: Up/Down/Page Up/Page Down/Home/End move the focus row and select it alone;\n"
               "      with Shift they select from the anchor to it (multiple selection), with Ctrl they\n"
               "      only move the focus; Ctrl+Space toggles the row's selection, Space its check box,\n"
               "      Ctrl+A selects all; typing letters goes to the next row starting with them;\n"
               "      Ctrl+C or Ctrl+Insert copies the rows (tab-separated); Left/Right scroll;\n"
               "      Ctrl+Tab goes into the header: Left/Right move, Enter or Space click the column,\n"
               "      Ctrl+Plus fits every column, Esc or Down goes back to the rows\n",
               ListOptionsHelp());
}

// The locale's language (LC_ALL, else LC_MESSAGES, else LANG, as the C
// library reads them) is written right to left: Arabic, Hebrew, Persian, Urdu.
bool RightToLeftLocale() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    if (value && *value) break;
  }
  if (!value) return false;
  const std::string_view v(value);
  const std::string_view lang = v.substr(0, v.find_first_of("_.@"));
  for (std::string_view rtl : {"ar", "he", "iw", "fa", "ur"})
    if (lang == rtl) return true;
  return false;
}

}  // namespace

int RunView(int argc, char** argv) {
  ViewOptions o;
  o.list.width = 800;
  o.list.height = 600;
  for (int k = 0; k < argc; ++k) {
    const std::string_view a = argv[k];
    std::string why;
    if (a == "--log-events") {
      o.log_events = true;
    } else if (a == "--log-frames") {
      o.log_frames = true;
    } else if (a == "--wheel-large") {
      o.wheel_large = true;
    } else if (a == "--no-accessibility") {
      o.accessibility = false;
    } else if (a == "--seed-keys") {
      o.seed_keys = true;
    } else if (a == "--sort-on-click") {
      o.sort_on_click = true;
    } else if (a == "--frames" || a == "--tooltip") {
      if (k + 1 >= argc) {
        std::fprintf(stderr, "gridmantle view: %s: a value is missing\n", argv[k]);
        return 2;
      }
      const std::string v = argv[++k];
      if (a == "--tooltip") {
        if (!Utf8ToUtf16(v, &o.tooltip)) {
          std::fprintf(stderr, "gridmantle view: --tooltip: the text is not UTF-8\n");
          return 2;
        }
      } else {
        char* end = nullptr;
        o.frames = std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || *end != 0 || o.frames < 1) {
          std::fprintf(stderr, "gridmantle view: --frames: expected a number from 1 up, got '%s'\n", v.c_str());
          return 2;
        }
      }
    } else if (a == "-h" || a == "--help") {
      ViewUsage();
      return 0;
    } else if (ParseListOption(argc, argv, &k, &o.list, &why)) {
      if (!why.empty()) {
        std::fprintf(stderr, "gridmantle view: %s\n", why.c_str());
        return 1;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "gridmantle view: unknown option %s (see gridmantle view --help)\n", argv[k]);
      return 2;
    } else if (o.list.file.empty()) {
      o.list.file = argv[k];
    } else {
      std::fprintf(stderr, "gridmantle view: one file only\n");
      return 2;
    }
  }
  if (o.list.file.empty()) {
    std::fprintf(stderr, "gridmantle view: FILE.csv is missing (see gridmantle view --help)\n");
    return 2;
  }
  if (o.list.fixed_metrics) UseFixedMetrics(true);
  if (RightToLeftLocale()) o.list.rtl = true;
  Viewer viewer(o);
  return viewer.Run();
}

}  // namespace gm::app

#endif
