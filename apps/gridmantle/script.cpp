// gridmantle script: the automation host.
//
// Flow: read a line (at most kMaxLineBytes) -> parse it once into a Command
// (its verb's row of the verb table, the tokens checked by that row; an `on`
// line is a chain of Commands, one per `on`, the innermost the handler) ->
// run the row's action against the current control -> everything the
// control raises meanwhile is printed by the host's sink, which then runs the
// script's `on` handler for it. A parse error, an unknown verb or a verb used
// without a control ends the run with exit status 2; a member's failure is
// printed and the run goes on. A handler that fails stops the output where
// it is; the control finishes what it was doing, silently, and the run ends
// with the error once control is back at the script's line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "apps/gridmantle/commands.h"
#include "apps/gridmantle/json.h"
#include "apps/gridmantle/script.h"
#include "apps/gridmantle/script_host.h"
#include "control/dispatch.h"
#include "control/internal.h"
#include "model/errors.h"
#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "platform/text_engine.h"

namespace gm::app {

namespace {

constexpr std::uint32_t kWmMouseWheel = 522;
// Property-bag files: what a host reports when it cannot use one.
constexpr std::int32_t kErrFileNotFound = 53;
constexpr std::int32_t kErrFileAccess = 75;
constexpr std::int32_t kErrBadFileFormat = 321;
constexpr std::uintmax_t kMaxBagFileBytes = 1 << 20;  // bags are a few hundred bytes

// The whole of a property-bag file: 0, 53 when it cannot be opened, 321 when
// it is far too large to be a bag or cannot be read.
std::int32_t ReadBagFile(const std::string& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return kErrFileNotFound;
  std::string buf(kMaxBagFileBytes + 1, '\0');
  f.read(buf.data(), static_cast<std::streamsize>(buf.size()));
  if (f.bad()) return kErrBadFileFormat;
  const auto got = static_cast<std::size_t>(f.gcount());
  if (got > kMaxBagFileBytes) return kErrBadFileFormat;
  buf.resize(got);
  *text = std::move(buf);
  return 0;
}

// ---- commands -------------------------------------------------------------------

struct Token {
  bool is_json = false;
  std::string word;  // a bare word, or the token's text as written
  JsonValue value;
};

struct VerbRow;

struct Command {
  int line = 0;
  const VerbRow* row = nullptr;
  std::string verb;
  std::vector<Token> toks;
  std::string rest;                // echo: the text; snapshot / writeprops / readprops: the file
  std::string event;               // on: the event, lower case
  std::shared_ptr<Command> sub;    // on: the handler (none: remove it)
};

struct ParseError {
  std::string why;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The argument kinds of the verbs, checked when a line is read.
std::int64_t IntArg(const Command& c, std::size_t k, std::int64_t lo, std::int64_t hi, const char* what) {
  if (k >= c.toks.size()) throw ParseError{c.verb + ": missing " + what};
  const Token& t = c.toks[k];
  if (!t.is_json || t.value.kind != JsonValue::Kind::Number || !t.value.is_int || t.value.i < lo || t.value.i > hi)
    throw ParseError{c.verb + ": " + what + " must be an integer from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not " + t.word};
  return t.value.i;
}

double NumArg(const Command& c, std::size_t k, const char* what) {
  if (k >= c.toks.size()) throw ParseError{c.verb + ": missing " + what};
  const Token& t = c.toks[k];
  if (!t.is_json || t.value.kind != JsonValue::Kind::Number || !std::isfinite(t.value.d) || std::fabs(t.value.d) > 1e30)
    throw ParseError{c.verb + ": " + what + " must be a number, not " + t.word};
  return t.value.d;
}

std::string NameArg(const Command& c, std::size_t k, const char* what) {
  if (k >= c.toks.size()) throw ParseError{c.verb + ": missing " + what};
  const Token& t = c.toks[k];
  if (!t.is_json) return t.word;
  // Escaped as printed: the name goes into result lines and messages as it is.
  if (t.value.kind == JsonValue::Kind::String) return EscapedText(t.value.s);
  throw ParseError{c.verb + ": " + what + " must be a name, not " + t.word};
}

void ArgCount(const Command& c, std::size_t lo, std::size_t hi) {
  if (c.toks.size() < lo || c.toks.size() > hi) {
    std::string want = lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
    throw ParseError{c.verb + " takes " + want + " argument" + (hi == 1 ? "" : "s") + ", not " +
                     std::to_string(c.toks.size())};
  }
}

// Member arguments: JSON values; objects only where the verb allows them.
void MemberArgs(const Command& c, std::size_t from, bool allow_object) {
  for (std::size_t k = from; k < c.toks.size(); ++k) {
    const Token& t = c.toks[k];
    if (!t.is_json) throw ParseError{c.verb + ": argument " + t.word + " is not a JSON value"};
    if (t.value.kind == JsonValue::Kind::Object) {
      if (!allow_object) throw ParseError{c.verb + ": an object is not accepted here"};
      platform::Font scratch;
      std::string why;
      if (!ApplyFontObject(t.value, scratch, &why)) throw ParseError{c.verb + ": " + why};
    }
    if (t.value.kind == JsonValue::Kind::Array)
      for (const JsonValue& item : t.value.items)
        if (item.kind != JsonValue::Kind::String) throw ParseError{c.verb + ": an array holds strings only"};
  }
}

const char* const kEventNames[] = {"itemclick", "itemcheck", "columnclick", "columnarrange", "columnresizing",
                                   "starthorizscroll", "endhorizscroll", "startvertscroll", "endvertscroll",
                                   "keydown", "keypress", "keyup", "dblclick", "mousedown", "mouseup",
                                   "mousemove", "resize", "terminate", "propertychanged"};

// ---- peek names ------------------------------------------------------------------

using Peeker = std::string (*)(const Control&);

std::string Num(std::int64_t v) { return std::to_string(v); }

#define GM_FIELD(name) {#name, [](const Control& c) { return Num(c.name); }}
const std::map<std::string, Peeker>& StateFields() {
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
      GM_FIELD(mLastShift),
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

const char* const kColumnFields[] = {"HeaderValue", "Width", "MaxWidth", "IsPassword"};
const char* const kRowFields[] = {"Serial", "Flags", "cells", "Text", "Prev", "Next", "PrevCell", "NextCell"};

// A peek name: a plain one, or an indexed record "PREFIX[N].FIELD".
struct PeekName {
  enum class Kind { Plain, HLayout, VLayout, Column, Row } kind = Kind::Plain;
  std::string field;
  std::int64_t index = 0;
};

bool ParseIndexed(std::string_view name, std::string_view prefix, std::int64_t* index, std::string* field) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  if (name.empty() || name.front() != '[') return false;
  const std::size_t close = name.find(']');
  if (close == std::string_view::npos || close == 1 || close > 10) return false;
  std::int64_t v = 0;
  for (std::size_t k = 1; k < close; ++k) {
    if (name[k] < '0' || name[k] > '9') return false;
    v = v * 10 + (name[k] - '0');
  }
  if (close + 1 >= name.size() || name[close + 1] != '.') return false;
  *index = v;
  *field = std::string(name.substr(close + 2));
  return true;
}

template <std::size_t N>
bool OneOf(const std::string& s, const char* const (&names)[N]) {
  for (const char* n : names)
    if (s == n) return true;
  return false;
}

PeekName ParsePeekName(const std::string& name) {
  PeekName p;
  if (StateFields().count(name)) {
    p.field = name;
    return p;
  }
  for (const auto& [prefix, kind] : {std::pair{"mHScrollLayout.", PeekName::Kind::HLayout},
                                     std::pair{"mVScrollLayout.", PeekName::Kind::VLayout}}) {
    const std::string_view pre = prefix;
    if (name.compare(0, pre.size(), pre) == 0 && LayoutFields().count(name.substr(pre.size()))) {
      p.kind = kind;
      p.field = name.substr(pre.size());
      return p;
    }
  }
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

// ---- the interpreter ---------------------------------------------------------------

struct ScriptFail {
  int line;
  std::string why;
};

// How a verb reads the rest of its line.
enum class Tail : std::uint8_t {
  Args,  // blank-separated tokens: JSON values, or bare words for names
  Text,  // echo: the text as it stands
  File,  // a file name as it stands, or as one JSON string
  On,    // on: an event, then the handler (itself a line of this format)
};

class Interpreter;

// One row per verb: how its line is read, what its arguments must be (checked
// when the line is read; throws ParseError), and what it does.
struct VerbRow {
  const char* name;
  Tail tail;
  bool needs_control;  // the action runs with the current control, else the line fails
  void (*check)(const Command& c, const ScriptOptions& o);
  void (*run)(Interpreter& in, const Command& c, Gridmantle* ctl);
};

// Reads one line at a time, refusing lines longer than kMaxLineBytes
// without holding more than that.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : buf_(in.rdbuf()) {}
  enum class Got { Line, End, TooLong };
  Got Next(std::string* out) {
    out->clear();
    if (!buf_) return Got::End;
    int ch = buf_->sbumpc();
    if (ch == std::char_traits<char>::eof()) return Got::End;
    while (ch != std::char_traits<char>::eof() && ch != '\n') {
      if (out->size() == kMaxLineBytes) return Got::TooLong;
      out->push_back(static_cast<char>(ch));
      ch = buf_->sbumpc();
    }
    return Got::Line;
  }

 private:
  std::streambuf* buf_;
};

class StdOutput : public ScriptOutput {
 public:
  void Out(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void Err(std::string_view text) override {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
};

// The end of the UTF-8 character that starts at s[k] (s is valid UTF-8).
std::size_t CharEnd(std::string_view s, std::size_t k) {
  if (k >= s.size()) return s.size();
  ++k;
  while (k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) ++k;
  return k;
}

bool HasLoneSurrogate(std::u16string_view s) {
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char16_t u = s[k];
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
      ++k;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDFFF) return true;
  }
  return false;
}

class Interpreter {
 public:
  explicit Interpreter(const ScriptOptions& options) : opts_(options) {
    out_ = opts_.output ? opts_.output : &std_out_;
    host_.on_event = [this](EventId id, std::span<const Variant> args) { OnEvent(id, args); };
    host_.on_property_changed = [this](std::u16string_view name) { OnPropertyChanged(name); };
  }
  ~Interpreter() {
    // After an error the run stops where it is: a silent teardown, then the
    // host's procedures go.
    muted_ = true;
    control_.reset();
    for (std::int32_t proc : procs_) platform::UnregisterWndProc(proc);
    if (!opts_.output) std::fflush(stdout);
  }

  // Returns the exit status. With `run` false the lines are only read.
  int Run(std::istream& in, bool run) {
    LineReader reader(in);
    std::string text;
    int line = 0;
    try {
      while (true) {
        const LineReader::Got got = reader.Next(&text);
        if (got == LineReader::Got::End) break;
        ++line;
        if (got == LineReader::Got::TooLong)
          throw ScriptFail{line, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes"};
        if (line == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        std::shared_ptr<Command> cmd;
        try {
          cmd = ParseLine(text, line, opts_);
        } catch (const ParseError& e) {
          throw ScriptFail{line, e.why};
        }
        if (cmd && run) {
          Execute(*cmd);
          ThrowPending();
        }
      }
      // The host closes: the control still alive is torn down like any other,
      // and the events of its teardown are printed.
      if (control_) {
        DropControl();
        ThrowPending();
      }
    } catch (const ScriptFail& f) {
      out_->Err("error: line " + std::to_string(f.line) + ": " + SafeText(f.why) + "\n");
      return 2;
    }
    return 0;
  }

 private:
  // ---- reading -----------------------------------------------------------------
  static const VerbRow* FindVerb(std::string_view name) {
    for (const VerbRow& row : Verbs())
      if (name == row.name) return &row;
    return nullptr;
  }

  // The first word of s (lower case) and what follows it, trimmed.
  static std::string SplitWord(std::string_view s, std::string_view* rest) {
    std::size_t p = 0;
    while (p < s.size() && !IsBlank(s[p])) ++p;
    *rest = TrimBlanks(s.substr(p));
    return Lower(s.substr(0, p));
  }

  // One line, read once: each `on EVENT` in front of the handler is peeled
  // off in a loop (linear in the line's length), up to kMaxOnNesting of them.
  static std::shared_ptr<Command> ParseLine(std::string_view text, int line, const ScriptOptions& o) {
    std::string_view s = TrimBlanks(text);
    if (s.empty() || s.front() == '#') return nullptr;
    if (!IsUtf8(s)) throw ParseError{"the line is not valid UTF-8"};
    static const VerbRow* const kOn = FindVerb("on");

    std::vector<std::string> events;  // the `on`s in front, outermost first
    std::shared_ptr<Command> inner;
    while (true) {
      std::string_view rest;
      std::string verb = SplitWord(s, &rest);
      if (verb != "on") {
        inner = ParseCommand(std::move(verb), rest, text, line, o);
        break;
      }
      std::size_t q = 0;
      while (q < rest.size() && !IsBlank(rest[q])) ++q;
      if (q == 0) throw ParseError{"on: missing event name"};
      std::string event = Lower(rest.substr(0, q));
      if (!OneOf(event, kEventNames)) throw ParseError{"on: no such event " + std::string(rest.substr(0, q))};
      if (events.size() == static_cast<std::size_t>(kMaxOnNesting))
        throw ParseError{"on: handlers nested more than " + std::to_string(kMaxOnNesting) + " deep"};
      events.push_back(std::move(event));
      s = TrimBlanks(rest.substr(q));
      // `on EVENT` alone (or followed by a comment) removes the handler.
      if (s.empty() || s.front() == '#') break;
    }
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      auto cmd = std::make_shared<Command>();
      cmd->line = line;
      cmd->row = kOn;
      cmd->verb = "on";
      cmd->event = std::move(*it);
      cmd->sub = std::move(inner);
      inner = std::move(cmd);
    }
    return inner;
  }

  // A line's verb (not `on`) and the rest of it; `text` is the whole line,
  // for the columns of messages.
  static std::shared_ptr<Command> ParseCommand(std::string verb, std::string_view rest, std::string_view text,
                                               int line, const ScriptOptions& o) {
    auto cmd = std::make_shared<Command>();
    cmd->line = line;
    cmd->verb = std::move(verb);
    const std::string& v = cmd->verb;
    cmd->row = FindVerb(v);
    // An unknown verb's arguments are read first: a bad value is named before the verb.
    switch (cmd->row ? cmd->row->tail : Tail::Args) {
      case Tail::On: break;  // handled by ParseLine
      case Tail::Text: cmd->rest = std::string(rest); break;
      case Tail::File: {
        // A file name as it stands, or as a JSON string.
        if (rest.empty()) throw ParseError{v + ": missing file name"};
        if (rest.front() == '"') {
          std::size_t q = 0;
          JsonValue val;
          std::string why;
          if (!ParseJson(rest, &q, &val, &why)) throw ParseError{v + ": " + why};
          if (val.kind != JsonValue::Kind::String || !TrimBlanks(rest.substr(q)).empty())
            throw ParseError{v + ": the file name is one string"};
          if (HasLoneSurrogate(val.s)) throw ParseError{v + ": bad file name"};
          cmd->rest = Utf16ToUtf8(val.s);
        } else {
          cmd->rest = std::string(rest);
        }
        if (cmd->rest.empty() || cmd->rest.find('\0') != std::string::npos) throw ParseError{v + ": bad file name"};
        break;
      }
      case Tail::Args: {
        std::size_t q = 0;
        while (true) {
          while (q < rest.size() && IsBlank(rest[q])) ++q;
          if (q >= rest.size()) break;
          Token t;
          const std::size_t start = q;
          const char c = rest[q];
          const bool json = c == '"' || c == '[' || c == '{' || c == '-' || (c >= '0' && c <= '9') ||
                            (rest.substr(q, 4) == "null" && (q + 4 == rest.size() || IsBlank(rest[q + 4])));
          if (json) {
            std::string why;
            if (!ParseJson(rest, &q, &t.value, &why))
              throw ParseError{why + " at column " + std::to_string(rest.data() - text.data() + start + 1)};
            if (q < rest.size() && !IsBlank(rest[q]))
              throw ParseError{"unexpected text after a value: " + std::string(rest.substr(start, CharEnd(rest, q) - start))};
            t.is_json = true;
          } else {
            while (q < rest.size() && !IsBlank(rest[q])) ++q;
            // A bare word is a name: letters, digits, '_', '.', '[', ']'.
            for (std::size_t k = start; k < q; ++k) {
              const char w = rest[k];
              if (!(std::isalnum(static_cast<unsigned char>(w)) || w == '_' || w == '.' || w == '[' || w == ']'))
                throw ParseError{"unexpected text: " + std::string(rest.substr(start, q - start))};
            }
          }
          t.word = std::string(rest.substr(start, q - start));
          cmd->toks.push_back(std::move(t));
        }
        break;
      }
    }
    if (!cmd->row) throw ParseError{"unknown verb " + v};
    if (cmd->row->check) cmd->row->check(*cmd, o);
    return cmd;
  }

  // ---- argument checks of the verb table ----------------------------------------
  static void CheckNone(const Command& c, const ScriptOptions&) { ArgCount(c, 0, 0); }
  static void CheckExtent(const Command& c, const ScriptOptions& o) {
    ArgCount(c, 2, 2);
    IntArg(c, 0, 0, o.max_extent, "width");
    IntArg(c, 1, 0, o.max_extent, "height");
  }
  static void CheckCall(const Command& c, const ScriptOptions&) {
    if (c.toks.empty()) throw ParseError{"call: missing member name"};
    NameArg(c, 0, "member name");
    MemberArgs(c, 1, false);
  }
  static void CheckPut(const Command& c, const ScriptOptions&) {
    if (c.toks.empty()) throw ParseError{c.verb + ": missing member name"};
    NameArg(c, 0, "member name");
    MemberArgs(c, 1, c.verb == "putref");
  }
  static void CheckInvoke(const Command& c, const ScriptOptions&) {
    if (c.toks.size() < 2) throw ParseError{"invoke: KIND and DISPID expected"};
    const std::string kind = Lower(NameArg(c, 0, "kind"));
    if (kind != "method" && kind != "get" && kind != "put" && kind != "putref")
      throw ParseError{"invoke: kind must be method, get, put or putref"};
    IntArg(c, 1, INT32_MIN, UINT32_MAX, "DISPID");
    MemberArgs(c, 2, kind == "putref");
  }
  static void CheckFontAttr(const Command& c, const ScriptOptions&) {
    ArgCount(c, 2, 2);
    const std::string attr = NameArg(c, 0, "attribute");
    if (!c.toks[1].is_json) throw ParseError{"fontattr: the value must be a JSON value"};
    platform::Font scratch;
    std::string why;
    if (!SetFontAttribute(scratch, attr, c.toks[1].value, &why)) throw ParseError{"fontattr: " + why};
  }
  static void CheckMouse(const Command& c, const ScriptOptions&) {
    ArgCount(c, 4, 4);
    IntArg(c, 0, INT16_MIN, INT16_MAX, "button");
    IntArg(c, 1, INT16_MIN, INT16_MAX, "shift");
    NumArg(c, 2, "x");
    NumArg(c, 3, "y");
  }
  static void CheckKey(const Command& c, const ScriptOptions&) {
    ArgCount(c, 2, 2);
    IntArg(c, 0, INT16_MIN, INT16_MAX, "key code");
    IntArg(c, 1, INT16_MIN, INT16_MAX, "shift");
  }
  static void CheckKeyPress(const Command& c, const ScriptOptions&) {
    ArgCount(c, 1, 1);
    IntArg(c, 0, INT16_MIN, INT16_MAX, "key");
  }
  static void CheckHookWheel(const Command& c, const ScriptOptions&) {
    ArgCount(c, 1, 1);
    IntArg(c, 0, INT16_MIN, INT16_MAX, "ISLARGE");
  }
  static void CheckWheel(const Command& c, const ScriptOptions&) {
    ArgCount(c, 2, 2);
    IntArg(c, 0, INT16_MIN, INT16_MAX, "delta");
    IntArg(c, 1, 0, 0xFFFF, "keys");
  }
  static void CheckTick(const Command& c, const ScriptOptions& o) {
    ArgCount(c, 1, 1);
    IntArg(c, 0, 0, o.max_tick, "milliseconds");
  }
  static void CheckPeek(const Command& c, const ScriptOptions&) {
    ArgCount(c, 1, 1);
    ParsePeekName(NameArg(c, 0, "name"));
  }
  static void CheckPixel(const Command& c, const ScriptOptions& o) {
    ArgCount(c, 2, 2);
    IntArg(c, 0, 0, o.max_extent, "x");
    IntArg(c, 1, 0, o.max_extent, "y");
  }
  static void CheckHost(const Command& c, const ScriptOptions&) {
    if (c.toks.empty()) throw ParseError{"host: tooltip or ambientfont expected"};
    const std::string what = Lower(NameArg(c, 0, "setting"));
    ArgCount(c, 2, 2);
    const Token& t = c.toks[1];
    if (what == "tooltip") {
      if (!t.is_json || (t.value.kind != JsonValue::Kind::String && t.value.kind != JsonValue::Kind::Null))
        throw ParseError{"host tooltip: a string (or null) expected"};
    } else if (what == "ambientfont") {
      if (!t.is_json || t.value.kind != JsonValue::Kind::Object) throw ParseError{"host ambientfont: a font object expected"};
      MemberArgs(c, 1, true);
    } else {
      throw ParseError{"host: tooltip or ambientfont expected, not " + what};
    }
  }

  // ---- the verb table ---------------------------------------------------------------
  // New verbs are new rows; none of these may change its meaning.
  static std::span<const VerbRow> Verbs() {
    using I = Interpreter;
    using C = const Command&;
    static const VerbRow kRows[] = {
        // reading and the host side
        {"echo", Tail::Text, false, nullptr, [](I& in, C c, Gridmantle*) { in.Print(c.rest); }},
        {"on", Tail::On, false, nullptr, [](I& in, C c, Gridmantle*) { in.RunOn(c); }},
        {"host", Tail::Args, false, CheckHost, [](I& in, C c, Gridmantle*) { in.RunHost(c); }},
        {"tick", Tail::Args, false, CheckTick, [](I& in, C c, Gridmantle*) { in.host_.clock.Advance(c.toks[0].value.i); }},
        // control life
        {"new", Tail::Args, false, CheckExtent, [](I& in, C c, Gridmantle*) { in.RunNew(c); }},
        {"destroy", Tail::Args, true, CheckNone, [](I& in, C, Gridmantle*) { in.DropControl(); }},
        {"resize", Tail::Args, true, CheckExtent, [](I& in, C c, Gridmantle* ctl) {
           in.Guarded("resize", [&] { ctl->SetExtent(static_cast<std::int32_t>(c.toks[0].value.i), static_cast<std::int32_t>(c.toks[1].value.i)); });
         }},
        {"lostfocus", Tail::Args, true, CheckNone, [](I& in, C, Gridmantle* ctl) {
           in.Guarded("lostfocus", [&] { ctl->UserControl_LostFocus(); });
         }},
        // members
        {"call", Tail::Args, true, CheckCall, [](I& in, C c, Gridmantle* ctl) { in.RunCall(c, *ctl); }},
        {"put", Tail::Args, true, CheckPut, [](I& in, C c, Gridmantle* ctl) { in.RunPut(c, *ctl, MemberKind::kPut); }},
        {"putref", Tail::Args, true, CheckPut, [](I& in, C c, Gridmantle* ctl) { in.RunPut(c, *ctl, MemberKind::kPutRef); }},
        {"invoke", Tail::Args, true, CheckInvoke, [](I& in, C c, Gridmantle* ctl) { in.RunInvoke(c, *ctl); }},
        {"fontattr", Tail::Args, true, CheckFontAttr, [](I&, C c, Gridmantle* ctl) {
           const std::shared_ptr<Font> font = StateView(*ctl).mFont;
           if (!font) return;
           std::string why;
           SetFontAttribute(*font, NameArg(c, 0, ""), c.toks[1].value, &why);  // checked when read
         }},
        // input
        {"mousedown", Tail::Args, true, CheckMouse, [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) { p.FireMouseDown(b, s, x, y); });
         }},
        {"mouseup", Tail::Args, true, CheckMouse, [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) { p.FireMouseUp(b, s, x, y); });
         }},
        {"mousemove", Tail::Args, true, CheckMouse, [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) { p.FireMouseMove(b, s, x, y); });
         }},
        {"click", Tail::Args, true, CheckMouse, [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) {
             p.FireMouseDown(b, s, x, y);
             p.FireMouseUp(b, s, x, y);
           });
         }},
        {"doubleclick", Tail::Args, true, CheckMouse, [](I& in, C c, Gridmantle* ctl) {
           // What a surface delivers for a double click.
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) {
             p.FireMouseDown(b, s, x, y);
             p.FireMouseUp(b, s, x, y);
             p.FireDblClick();
             p.FireMouseUp(b, s, x, y);
           });
         }},
        {"dblclick", Tail::Args, true, CheckNone, [](I& in, C, Gridmantle* ctl) {
           in.Guarded("dblclick", [&] { ctl->PicMain.FireDblClick(); });
         }},
        {"keydown", Tail::Args, true, CheckKey, [](I& in, C c, Gridmantle* ctl) {
           const auto k = static_cast<std::int16_t>(c.toks[0].value.i);
           const auto s = static_cast<std::int16_t>(c.toks[1].value.i);
           in.Guarded("keydown", [&] { ctl->PicMain.FireKeyDown(k, s); });
         }},
        {"keyup", Tail::Args, true, CheckKey, [](I& in, C c, Gridmantle* ctl) {
           const auto k = static_cast<std::int16_t>(c.toks[0].value.i);
           const auto s = static_cast<std::int16_t>(c.toks[1].value.i);
           in.Guarded("keyup", [&] { ctl->PicMain.FireKeyUp(k, s); });
         }},
        {"keypress", Tail::Args, true, CheckKeyPress, [](I& in, C c, Gridmantle* ctl) {
           in.Guarded("keypress", [&] { ctl->PicMain.FireKeyPress(static_cast<std::int16_t>(c.toks[0].value.i)); });
         }},
        {"hookwheel", Tail::Args, true, CheckHookWheel, [](I& in, C c, Gridmantle* ctl) {
           in.HookWheel(*ctl, static_cast<std::int16_t>(c.toks[0].value.i));
         }},
        {"wheel", Tail::Args, true, CheckWheel, [](I& in, C c, Gridmantle* ctl) {
           const auto delta = static_cast<std::uint32_t>(static_cast<std::uint16_t>(c.toks[0].value.i));
           const auto keys = static_cast<std::uint32_t>(c.toks[1].value.i);
           const auto wparam = static_cast<std::int32_t>((delta << 16) | keys);
           in.Guarded("wheel", [&] { platform::SendMessageA(ctl->PicMain.hWnd(), kWmMouseWheel, wparam, 0); });
         }},
        // looking
        {"peek", Tail::Args, true, CheckPeek, [](I& in, C c, Gridmantle* ctl) { in.Peek(c, *ctl); }},
        {"pixel", Tail::Args, true, CheckPixel, [](I& in, C c, Gridmantle* ctl) { in.RunPixel(c, *ctl); }},
        {"snapshot", Tail::File, true, nullptr, [](I& in, C c, Gridmantle* ctl) {
           std::string error;
           if (!platform::WritePng(StateView(*ctl).PicMain.Pixels(), in.MapPath(c.rest), &error)) in.Fail(c, "snapshot: " + error);
         }},
        {"writeprops", Tail::File, true, nullptr, [](I& in, C c, Gridmantle* ctl) { in.RunWriteProps(c, *ctl); }},
        {"readprops", Tail::File, true, nullptr, [](I& in, C c, Gridmantle* ctl) { in.RunReadProps(c, *ctl); }},
    };
    return kRows;
  }

  // ---- printing -------------------------------------------------------------------
  void Print(const std::string& line) {
    if (muted_) return;
    std::string text = line;
    text.push_back('\n');
    out_->Out(text);
  }

  void OnEvent(EventId id, std::span<const Variant> args) {
    if (muted_) return;
    std::string line = "event ";
    line += EventName(id);
    for (const Variant& a : args) {
      line.push_back(' ');
      line += VariantJson(a);
    }
    Print(line);
    RunHandler(Lower(EventName(id)));
  }

  void OnPropertyChanged(std::u16string_view name) {
    if (muted_) return;
    Print("event propertychanged " + JsonString(name));
    RunHandler("propertychanged");
  }

  // The control's code is on the stack below a handler: a failure is kept
  // and the output stops; the control then finishes, and the run ends with
  // the failure when the script's line is done (ThrowPending).
  void RunHandler(const std::string& event) {
    if (pending_) return;
    const auto it = handlers_.find(event);
    if (it == handlers_.end()) return;
    const std::shared_ptr<Command> cmd = it->second;  // the handler may replace itself
    if (depth_ >= kMaxHandlerDepth) return Keep(ScriptFail{cmd->line, "handlers nested too deeply"});
    ++depth_;
    try {
      Execute(*cmd);
    } catch (const ScriptFail& f) {
      Keep(f);
    }
    --depth_;
  }

  void Keep(const ScriptFail& f) {
    if (!pending_) pending_ = std::make_unique<ScriptFail>(f);
    muted_ = true;
  }

  void ThrowPending() {
    if (pending_) throw ScriptFail(*pending_);
  }

  [[noreturn]] void Fail(const Command& c, const std::string& why) { throw ScriptFail{c.line, why}; }

  std::shared_ptr<Gridmantle> Need(const Command& c) {
    if (!control_) Fail(c, c.verb + " without a control");
    return control_;
  }

  std::string MapPath(const std::string& name) const { return opts_.map_path ? opts_.map_path(name) : name; }

  // ---- members ---------------------------------------------------------------------
  static const MemberInfo* Spelling(std::string_view name) {
    for (const MemberInfo& m : MemberTable())
      if (Lower(m.name) == Lower(name)) return &m;
    return nullptr;
  }

  std::vector<Variant> Args(const Command& c, std::size_t from) {
    std::vector<Variant> args;
    for (std::size_t k = from; k < c.toks.size(); ++k) {
      const JsonValue& v = c.toks[k].value;
      switch (v.kind) {
        case JsonValue::Kind::Null: { Variant x; x.type = Variant::Type::kNull; args.push_back(x); break; }
        case JsonValue::Kind::Number: args.push_back(NumberVariant(v)); break;
        case JsonValue::Kind::String: args.push_back(Variant::Str(v.s)); break;
        case JsonValue::Kind::Array: {
          std::vector<std::u16string> items;
          for (const JsonValue& item : v.items) items.push_back(item.s);
          args.push_back(Variant::Array(model::StringArray(std::move(items))));
          break;
        }
        case JsonValue::Kind::Object: {
          auto font = platform::Font::CreateDefault();
          std::string why;
          ApplyFontObject(v, *font, &why);  // checked when the line was read
          args.push_back(Variant::FontRef(std::move(font)));
          break;
        }
      }
    }
    return args;
  }

  void CallMember(Gridmantle& c, const std::string& shown, const MemberInfo* m, std::vector<Variant>& args) {
    if (!m) {
      Print(shown + " ! " + std::to_string(kErrNoSuchMember));
      return;
    }
    if (opts_.map_path) {
      // The sandbox also holds the files that members open (their "FN").
      for (std::size_t k = 0; k < m->params.size() && k < args.size(); ++k) {
        if (std::string_view(m->params[k].name) != "FN" || args[k].type != Variant::Type::kString) continue;
        std::u16string mapped;
        Utf8ToUtf16(MapPath(Utf16ToUtf8(args[k].s)), &mapped);
        args[k].s = std::move(mapped);
      }
    }
    Variant result;
    const std::int32_t status = Invoke(c, *m, args, &result);
    std::string line = shown;
    if (status == 0) {
      line += " = " + (m->kind == MemberKind::kPut || m->kind == MemberKind::kPutRef ? std::string("null") : VariantJson(result));
    } else {
      line += " ! " + std::to_string(status);
    }
    for (std::size_t k = 0; k < m->params.size(); ++k) {
      if (!m->params[k].inout) continue;
      line += std::string(" ; ") + m->params[k].name + "=" + (k < args.size() ? VariantJson(args[k]) : "null");
    }
    Print(line);
  }

  // ---- actions ---------------------------------------------------------------------
  void Execute(const Command& c) {
    try {
      if (!c.row->needs_control) return c.row->run(*this, c, nullptr);
      // The local reference keeps the control alive while the verb runs,
      // even if a handler drops it.
      const std::shared_ptr<Gridmantle> keep = Need(c);
      c.row->run(*this, c, keep.get());
    } catch (const ParseError& e) {
      Fail(c, e.why);
    }
  }

  template <typename Fn>
  void Guarded(const char* what, Fn&& fn) {
    try {
      fn();
    } catch (const RuntimeError& e) {
      Print(std::string(what) + " ! " + std::to_string(e.number()));
    } catch (const std::bad_alloc&) {
      Print(std::string(what) + " ! " + std::to_string(kErrOutOfMemory));
    }
  }

  template <typename Fn>
  void Mouse(const Command& c, Gridmantle& ctl, Fn fn) {
    const auto b = static_cast<std::int16_t>(c.toks[0].value.i);
    const auto s = static_cast<std::int16_t>(c.toks[1].value.i);
    const auto x = static_cast<float>(c.toks[2].value.d);
    const auto y = static_cast<float>(c.toks[3].value.d);
    Surface& pic = ctl.PicMain;
    Guarded(c.verb.c_str(), [&] { fn(pic, b, s, x, y); });
  }

  void RunOn(const Command& c) {
    if (c.sub) handlers_[c.event] = c.sub;
    else handlers_.erase(c.event);
  }

  void RunHost(const Command& c) {
    const Token& t = c.toks[1];
    if (Lower(NameArg(c, 0, "")) == "tooltip") {
      host_.has_tooltip = t.value.kind == JsonValue::Kind::String;
      host_.tooltip = t.value.s;
    } else {
      auto font = platform::Font::CreateDefault();
      std::string why;
      ApplyFontObject(t.value, *font, &why);
      host_.ambient_font = std::move(font);
    }
  }

  void RunNew(const Command& c) {
    DropControl();
    try {
      std::shared_ptr<Gridmantle> made = Gridmantle::Create(host_);
      control_ = made;
      made->SetExtent(static_cast<std::int32_t>(c.toks[0].value.i), static_cast<std::int32_t>(c.toks[1].value.i));
      made->UserControl_Show();
    } catch (const RuntimeError& e) {
      Print("new ! " + std::to_string(e.number()));
    } catch (const std::bad_alloc&) {
      Print("new ! " + std::to_string(kErrOutOfMemory));
    }
  }

  void RunCall(const Command& c, Gridmantle& ctl) {
    const std::string name = NameArg(c, 0, "");
    const MemberInfo* m = FindMember(name, MemberKind::kMethod);
    if (!m) m = FindMember(name, MemberKind::kGet);
    const MemberInfo* spelt = Spelling(name);
    std::vector<Variant> args = Args(c, 1);
    CallMember(ctl, spelt ? spelt->name : name, m, args);
  }

  void RunPut(const Command& c, Gridmantle& ctl, MemberKind kind) {
    const std::string name = NameArg(c, 0, "");
    const MemberInfo* m = FindMember(name, kind);
    const MemberInfo* spelt = Spelling(name);
    std::vector<Variant> args = Args(c, 1);
    CallMember(ctl, spelt ? spelt->name : name, m, args);
  }

  void RunInvoke(const Command& c, Gridmantle& ctl) {
    const std::string kind = Lower(NameArg(c, 0, ""));
    const MemberKind k = kind == "method" ? MemberKind::kMethod
                         : kind == "get"  ? MemberKind::kGet
                         : kind == "put"  ? MemberKind::kPut
                                          : MemberKind::kPutRef;
    const auto dispid = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.toks[1].value.i));
    const MemberInfo* m = FindMember(dispid, k);
    const MemberInfo* spelt = m;
    for (const MemberInfo& any : MemberTable())
      if (!spelt && any.dispid == dispid) spelt = &any;
    std::vector<Variant> args = Args(c, 2);
    CallMember(ctl, spelt ? spelt->name : c.toks[1].word, m, args);
  }

  void RunPixel(const Command& c, Gridmantle& ctl) {
    const auto x = static_cast<std::int32_t>(c.toks[0].value.i);
    const auto y = static_cast<std::int32_t>(c.toks[1].value.i);
    const platform::Bitmap& bmp = StateView(ctl).PicMain.Pixels();
    if (!bmp.Contains(x, y))
      Fail(c, "pixel " + std::to_string(x) + " " + std::to_string(y) + " is outside the " +
                  std::to_string(bmp.width) + "x" + std::to_string(bmp.height) + " surface");
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(bmp.At(x, y) & 0xFFFFFF));
    Print("pixel " + std::to_string(x) + " " + std::to_string(y) + " = " + buf);
  }

  void RunWriteProps(const Command& c, Gridmantle& ctl) {
    JsonPropertyBag bag;
    bool ok = false;
    Guarded("writeprops", [&] {
      ctl.WriteProperties(bag);
      ok = true;
    });
    if (!ok) return;
    // A file that cannot be written is the host's failure, as it would
    // be when saving a form: reported like a member's, and the run goes on.
    std::FILE* f = std::fopen(MapPath(c.rest).c_str(), "wb");
    const std::string text = bag.Serialise();
    bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) written = false;
    Print(written ? "writeprops = null" : "writeprops ! " + std::to_string(kErrFileAccess));
  }

  void RunReadProps(const Command& c, Gridmantle& ctl) {
    // A missing file, or one that is not a property bag, fails like a
    // member; values of the wrong type are the control's to refuse.
    std::string text;
    const std::int32_t status = ReadBagFile(MapPath(c.rest), &text);
    JsonPropertyBag bag;
    std::string why;
    if (status != 0 || !bag.Load(text, &why)) {
      Print("readprops ! " + std::to_string(status != 0 ? status : kErrBadFileFormat));
      return;
    }
    bool ok = false;
    Guarded("readprops", [&] {
      ctl.ReadProperties(bag);
      ok = true;
    });
    if (ok) Print("readprops = null");
  }

  // The teardown of the current control (printed), unless something else
  // still holds it: then it ends when that lets go.
  void DropControl() {
    std::shared_ptr<Gridmantle> old = std::move(control_);
    old.reset();
  }

  void HookWheel(Gridmantle& ctl, std::int16_t is_large) {
    std::vector<Variant> none;
    Variant hwnd;
    const std::int32_t status = InvokeByName(ctl, "Hwnd", MemberKind::kGet, none, &hwnd);
    if (status != 0) {
      Print("Hwnd ! " + std::to_string(status));
      return;
    }
    std::weak_ptr<Gridmantle> weak = ctl.weak_from_this();
    const std::int32_t proc = platform::RegisterWndProc(
        [this, weak, is_large](platform::HWND h, std::uint32_t msg, std::int32_t wp, std::int32_t lp) -> std::int32_t {
          const std::shared_ptr<Gridmantle> c = weak.lock();
          if (!c) return 0;
          const MemberInfo* m = FindMember("WheelWindowProc", MemberKind::kMethod);
          if (!m) return 0;
          Variant is_large_arg;
          is_large_arg.type = Variant::Type::kBool;
          is_large_arg.i = is_large;
          std::vector<Variant> args = {Variant::I4(static_cast<std::int32_t>(h)), Variant::I4(static_cast<std::int32_t>(msg)),
                                       Variant::I4(wp), Variant::I4(lp), is_large_arg, Variant::Boolean(true)};
          Variant result;
          const std::int32_t st = Invoke(*c, *m, args, &result);
          if (st != 0) {
            Print(std::string(m->name) + " ! " + std::to_string(st));
            return 0;
          }
          return static_cast<std::int32_t>(result.i);
        });
    procs_.push_back(proc);
    platform::SetWindowLongA(static_cast<platform::HWND>(hwnd.i), platform::GWL_WNDPROC, proc);
  }

  void Peek(const Command& c, Gridmantle& ctl) {
    const std::string name = NameArg(c, 0, "");
    const PeekName p = ParsePeekName(name);
    const Control& view = StateView(ctl);
    std::string value;
    switch (p.kind) {
      case PeekName::Kind::Plain: value = StateFields().at(p.field)(view); break;
      case PeekName::Kind::HLayout: value = Num(view.mHScrollLayout.*LayoutFields().at(p.field)); break;
      case PeekName::Kind::VLayout: value = Num(view.mVScrollLayout.*LayoutFields().at(p.field)); break;
      case PeekName::Kind::Column: {
        if (p.index >= static_cast<std::int64_t>(view.mColumns.size())) {
          Print(name + " ! " + std::to_string(kErrSubscript));
          return;
        }
        const model::ColumnInfo& col = view.mColumns[static_cast<std::size_t>(p.index)];
        if (p.field == "HeaderValue") value = JsonString(col.HeaderValue);
        else if (p.field == "Width") value = Num(col.Width);
        else if (p.field == "MaxWidth") value = Num(col.MaxWidth);
        else value = Num(col.IsPassword);
        break;
      }
      case PeekName::Kind::Row: {
        if (p.index >= view.mItemCount) {
          Print(name + " ! " + std::to_string(kErrSubscript));
          return;
        }
        const model::NodeRef ref = LocateRow(ctl, static_cast<std::int32_t>(p.index));
        if (ref == model::kNone) {
          Print(name + " ! " + std::to_string(kErrSubscript));
          return;
        }
        const model::RowStore& store = view.Store();
        const model::Node& node = store.At(ref);
        if (p.field == "Serial") value = Num(node.Serial);
        else if (p.field == "Flags") value = Num(node.Flags);
        else if (p.field == "Text") value = JsonString(store.Text(node.Text));
        else if (p.field == "Prev") value = Num(node.Prev);
        else if (p.field == "Next") value = Num(node.Next);
        else if (p.field == "PrevCell") value = Num(model::kNone);  // a row node's is always none
        else if (p.field == "NextCell") value = Num(node.NextCell);
        else {
          // The chain's nodes, the row node included; bounded so a broken chain cannot hang us.
          std::int64_t n = 1;
          for (model::NodeRef cell = node.NextCell; cell != model::kNone && n <= (1 << 20); cell = store.CellAt(cell).NextCell) ++n;
          value = Num(n);
        }
        break;
      }
    }
    Print(name + " = " + value);
  }

  ScriptOptions opts_;
  StdOutput std_out_;
  ScriptOutput* out_ = nullptr;
  RecordingHost host_;
  std::shared_ptr<Gridmantle> control_;
  std::map<std::string, std::shared_ptr<Command>> handlers_;
  std::vector<std::int32_t> procs_;
  int depth_ = 0;
  bool muted_ = false;
  std::unique_ptr<ScriptFail> pending_;  // a handler's failure, reported when its line is done
};

}  // namespace

int RunScriptStream(std::istream& in, const ScriptOptions& options) {
  Interpreter interp(options);
  return interp.Run(in, true);
}

int CheckScriptStream(std::istream& in, const ScriptOptions& options) {
  Interpreter interp(options);
  return interp.Run(in, false);
}

int RunScript(int argc, char** argv) {
  bool fixed = false;
  const char* file = nullptr;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--fixed-metrics") == 0) {
      fixed = true;
    } else if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
      std::printf("usage: gridmantle script [--fixed-metrics] [FILE]   (FILE - or none: standard input)\n");
      return 0;
    } else if (argv[k][0] == '-' && argv[k][1] != '\0') {
      std::fprintf(stderr, "gridmantle script: unknown option %s (see gridmantle script --help)\n", argv[k]);
      return 2;
    } else if (!file) {
      file = argv[k];
    } else {
      std::fprintf(stderr, "usage: gridmantle script [--fixed-metrics] [FILE]\n");
      return 2;
    }
  }
  // Before anything else, so every font of the run is a fixed-metrics one.
  if (fixed) platform::SetFixedMetrics(true);
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

  std::ifstream in;
  std::istream* src = &std::cin;
  if (file && std::strcmp(file, "-") != 0) {
    in.open(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "error: cannot open %s: %s\n", file, std::strerror(errno));
      return 2;
    }
    src = &in;
  }
  const int status = RunScriptStream(*src, ScriptOptions{});
  std::fflush(stdout);
  return status;
}

}  // namespace gm::app
