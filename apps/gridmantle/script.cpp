// gridmantle script: the automation host.
//
// Flow: read a line -> parse it into a Command (verb + tokens, checked
// against the verb's arguments) -> run it against the current control ->
// everything the control raises meanwhile is printed by the host's sink,
// which then runs the script's `on` handler for it (a Command parsed when
// the `on` line was read). A parse error, an unknown verb or a verb used
// without a control ends the run with exit status 2; a member's failure is
// printed and the run goes on.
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
#include "apps/gridmantle/script_host.h"
#include "control/dispatch.h"
#include "control/gridmantle.h"
#include "model/errors.h"
#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "platform/text_engine.h"

namespace gm::app {

namespace {

constexpr int kMaxHandlerDepth = 64;      // handlers raising events that run handlers ...
constexpr std::int64_t kMaxExtent = 8192;  // pixels per side: refuses sizes that would exhaust memory
constexpr std::uint32_t kWmMouseWheel = 522;

// ---- commands -------------------------------------------------------------------

struct Token {
  bool is_json = false;
  std::string word;  // a bare word, or the token's text as written
  JsonValue value;
};

struct Command {
  int line = 0;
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
  if (t.value.kind == JsonValue::Kind::String) return Utf16ToUtf8(t.value.s);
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

using Peeker = std::string (*)(Gridmantle&);

std::string Num(std::int64_t v) { return std::to_string(v); }

#define GM_FIELD(name) {#name, [](Gridmantle& c) { return Num(c.name); }}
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
      {"paints", [](Gridmantle& c) { return Num(c.PaintCount()); }},
      {"surface.width", [](Gridmantle& c) { return Num(c.PicMain.Width()); }},
      {"surface.height", [](Gridmantle& c) { return Num(c.PicMain.Height()); }},
      {"pointer", [](Gridmantle& c) { return Num(c.PicMain.MousePointer); }},
      {"tooltip", [](Gridmantle& c) { return JsonString(c.PicMain.ToolTipText); }},
      {"timer.enabled", [](Gridmantle& c) { return c.TimerMouse ? Num(c.TimerMouse->Enabled() ? -1 : 0) : std::string("null"); }},
      {"timer.interval", [](Gridmantle& c) { return c.TimerMouse ? Num(c.TimerMouse->Interval()) : std::string("null"); }},
      {"font.Name", [](Gridmantle& c) { return JsonString(c.PicMain.FontAttributes().Name); }},
      {"font.Size", [](Gridmantle& c) { return FormatDouble(static_cast<double>(c.PicMain.FontAttributes().Size) / platform::kSizeScale); }},
      {"font.Bold", [](Gridmantle& c) { return Num(c.PicMain.FontAttributes().Bold ? -1 : 0); }},
      {"font.Italic", [](Gridmantle& c) { return Num(c.PicMain.FontAttributes().Italic ? -1 : 0); }},
      {"font.Underline", [](Gridmantle& c) { return Num(c.PicMain.FontAttributes().Underline ? -1 : 0); }},
      {"font.Strikethrough", [](Gridmantle& c) { return Num(c.PicMain.FontAttributes().Strikethrough ? -1 : 0); }},
      {"font.Weight", [](Gridmantle& c) { return Num(c.PicMain.FontAttributes().Weight); }},
      {"font.Charset", [](Gridmantle& c) { return Num(c.PicMain.FontAttributes().Charset); }},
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

class Interpreter {
 public:
  Interpreter() {
    host_.on_event = [this](EventId id, std::span<const Variant> args) { OnEvent(id, args); };
    host_.on_property_changed = [this](std::u16string_view name) { OnPropertyChanged(name); };
  }
  ~Interpreter() {
    // After an error the run stops where it is: a silent teardown, then the
    // host's procedures go.
    muted_ = true;
    control_.reset();
    for (std::int32_t proc : procs_) platform::UnregisterWndProc(proc);
    std::fflush(stdout);
  }

  // Returns the exit status.
  int Run(std::istream& in) {
    std::string text;
    int line = 0;
    try {
      while (std::getline(in, text)) {
        ++line;
        if (line == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        std::shared_ptr<Command> cmd;
        try {
          cmd = ParseLine(text, line);
        } catch (const ParseError& e) {
          throw ScriptFail{line, e.why};
        }
        if (cmd) Execute(*cmd);
      }
      // The host closes: the control still alive is torn down like any other,
      // and the events of its teardown are printed.
      if (control_) DropControl();
    } catch (const ScriptFail& f) {
      std::fflush(stdout);
      std::fprintf(stderr, "error: line %d: %s\n", f.line, f.why.c_str());
      return 2;
    }
    return 0;
  }

 private:
  // ---- reading -----------------------------------------------------------------
  static std::shared_ptr<Command> ParseLine(std::string_view text, int line) {
    std::string_view s = TrimBlanks(text);
    if (s.empty() || s.front() == '#') return nullptr;
    std::u16string check;
    if (!Utf8ToUtf16(s, &check)) throw ParseError{"the line is not valid UTF-8"};
    auto cmd = std::make_shared<Command>();
    cmd->line = line;
    std::size_t p = 0;
    while (p < s.size() && !IsBlank(s[p])) ++p;
    cmd->verb = Lower(s.substr(0, p));
    std::string_view rest = TrimBlanks(s.substr(p));
    const std::string& v = cmd->verb;

    if (v == "echo") {
      cmd->rest = std::string(rest);
      return cmd;
    }
    if (v == "on") {
      std::size_t q = 0;
      while (q < rest.size() && !IsBlank(rest[q])) ++q;
      if (q == 0) throw ParseError{"on: missing event name"};
      cmd->event = Lower(rest.substr(0, q));
      if (!OneOf(cmd->event, kEventNames)) throw ParseError{"on: no such event " + std::string(rest.substr(0, q))};
      cmd->sub = ParseLine(rest.substr(q), line);
      return cmd;
    }
    if (v == "snapshot" || v == "writeprops" || v == "readprops") {
      // A file name as it stands, or as a JSON string.
      if (rest.empty()) throw ParseError{v + ": missing file name"};
      if (rest.front() == '"') {
        std::size_t q = 0;
        JsonValue val;
        std::string why;
        if (!ParseJson(rest, &q, &val, &why)) throw ParseError{v + ": " + why};
        if (val.kind != JsonValue::Kind::String || !TrimBlanks(rest.substr(q)).empty())
          throw ParseError{v + ": the file name is one string"};
        cmd->rest = Utf16ToUtf8(val.s);
      } else {
        cmd->rest = std::string(rest);
      }
      if (cmd->rest.empty() || cmd->rest.find('\0') != std::string::npos) throw ParseError{v + ": bad file name"};
      return cmd;
    }

    // Tokens: JSON values, or bare words for names.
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
          throw ParseError{"unexpected text after a value: " + std::string(rest.substr(start, q - start + 1))};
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
    Check(*cmd);
    return cmd;
  }

  static void Check(Command& c) {
    const std::string& v = c.verb;
    if (v == "new" || v == "resize") {
      ArgCount(c, 2, 2);
      IntArg(c, 0, 0, kMaxExtent, "width");
      IntArg(c, 1, 0, kMaxExtent, "height");
    } else if (v == "destroy" || v == "lostfocus" || v == "dblclick") {
      ArgCount(c, 0, 0);
    } else if (v == "call") {
      if (c.toks.empty()) throw ParseError{"call: missing member name"};
      NameArg(c, 0, "member name");
      MemberArgs(c, 1, false);
    } else if (v == "put" || v == "putref") {
      if (c.toks.empty()) throw ParseError{v + ": missing member name"};
      NameArg(c, 0, "member name");
      MemberArgs(c, 1, v == "putref");
    } else if (v == "invoke") {
      if (c.toks.size() < 2) throw ParseError{"invoke: KIND and DISPID expected"};
      const std::string kind = Lower(NameArg(c, 0, "kind"));
      if (kind != "method" && kind != "get" && kind != "put" && kind != "putref")
        throw ParseError{"invoke: kind must be method, get, put or putref"};
      IntArg(c, 1, INT32_MIN, UINT32_MAX, "DISPID");
      MemberArgs(c, 2, kind == "putref");
    } else if (v == "fontattr") {
      ArgCount(c, 2, 2);
      const std::string attr = NameArg(c, 0, "attribute");
      if (!c.toks[1].is_json) throw ParseError{"fontattr: the value must be a JSON value"};
      platform::Font scratch;
      std::string why;
      if (!SetFontAttribute(scratch, attr, c.toks[1].value, &why)) throw ParseError{"fontattr: " + why};
    } else if (v == "mousedown" || v == "mouseup" || v == "mousemove" || v == "click" || v == "doubleclick") {
      ArgCount(c, 4, 4);
      IntArg(c, 0, INT16_MIN, INT16_MAX, "button");
      IntArg(c, 1, INT16_MIN, INT16_MAX, "shift");
      NumArg(c, 2, "x");
      NumArg(c, 3, "y");
    } else if (v == "keydown" || v == "keyup") {
      ArgCount(c, 2, 2);
      IntArg(c, 0, INT16_MIN, INT16_MAX, "key code");
      IntArg(c, 1, INT16_MIN, INT16_MAX, "shift");
    } else if (v == "keypress") {
      ArgCount(c, 1, 1);
      IntArg(c, 0, INT16_MIN, INT16_MAX, "key");
    } else if (v == "hookwheel") {
      ArgCount(c, 1, 1);
      IntArg(c, 0, INT16_MIN, INT16_MAX, "ISLARGE");
    } else if (v == "wheel") {
      ArgCount(c, 2, 2);
      IntArg(c, 0, INT16_MIN, INT16_MAX, "delta");
      IntArg(c, 1, 0, 0xFFFF, "keys");
    } else if (v == "tick") {
      ArgCount(c, 1, 1);
      IntArg(c, 0, 0, INT32_MAX, "milliseconds");
    } else if (v == "peek") {
      ArgCount(c, 1, 1);
      ParsePeekName(NameArg(c, 0, "name"));
    } else if (v == "pixel") {
      ArgCount(c, 2, 2);
      IntArg(c, 0, 0, kMaxExtent, "x");
      IntArg(c, 1, 0, kMaxExtent, "y");
    } else if (v == "host") {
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
    } else {
      throw ParseError{"unknown verb " + v};
    }
  }

  // ---- printing -------------------------------------------------------------------
  void Print(const std::string& line) {
    if (muted_) return;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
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

  void RunHandler(const std::string& event) {
    const auto it = handlers_.find(event);
    if (it == handlers_.end()) return;
    const std::shared_ptr<Command> cmd = it->second;  // the handler may replace itself
    if (depth_ >= kMaxHandlerDepth) Fail(*cmd, "handlers nested too deeply");
    ++depth_;
    Execute(*cmd);
    --depth_;
  }

  // Inside a handler the control's code is on the stack: stop right here
  // rather than unwind through it.
  [[noreturn]] void Fail(const Command& c, const std::string& why) {
    if (depth_ > 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "error: line %d: %s\n", c.line, why.c_str());
      std::fflush(stderr);
      std::_Exit(2);
    }
    throw ScriptFail{c.line, why};
  }

  std::shared_ptr<Gridmantle> Need(const Command& c) {
    if (!control_) Fail(c, c.verb + " without a control");
    return control_;
  }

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
        case JsonValue::Kind::Null: { Variant x; x.type = Variant::Type::Null; args.push_back(x); break; }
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
    Variant result;
    const std::int32_t status = Invoke(c, *m, args, &result);
    std::string line = shown;
    if (status == 0) {
      line += " = " + (m->kind == MemberKind::Put || m->kind == MemberKind::PutRef ? std::string("null") : VariantJson(result));
    } else {
      line += " ! " + std::to_string(status);
    }
    for (std::size_t k = 0; k < m->params.size(); ++k) {
      if (!m->params[k].inout) continue;
      line += std::string(" ; ") + m->params[k].name + "=" + (k < args.size() ? VariantJson(args[k]) : "null");
    }
    Print(line);
  }

  // ---- verbs -----------------------------------------------------------------------
  void Execute(const Command& c) {
    const std::string& v = c.verb;
    if (v == "echo") return Print(c.rest);
    if (v == "on") {
      if (c.sub) handlers_[c.event] = c.sub;
      else handlers_.erase(c.event);
      return;
    }
    if (v == "tick") {
      host_.clock.Advance(c.toks[0].value.i);
      return;
    }
    if (v == "host") {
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
      return;
    }
    if (v == "new") {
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
      return;
    }

    // Everything below needs a control; the local reference keeps it alive
    // while the verb runs, even if a handler drops it.
    const std::shared_ptr<Gridmantle> keep = Need(c);
    Gridmantle& ctl = *keep;
    auto guarded = [&](const char* what, auto&& fn) {
      try {
        fn();
      } catch (const RuntimeError& e) {
        Print(std::string(what) + " ! " + std::to_string(e.number()));
      } catch (const std::bad_alloc&) {
        Print(std::string(what) + " ! " + std::to_string(kErrOutOfMemory));
      }
    };

    if (v == "destroy") {
      DropControl();
    } else if (v == "resize") {
      guarded("resize", [&] {
        ctl.SetExtent(static_cast<std::int32_t>(c.toks[0].value.i), static_cast<std::int32_t>(c.toks[1].value.i));
      });
    } else if (v == "lostfocus") {
      guarded("lostfocus", [&] { ctl.UserControl_LostFocus(); });
    } else if (v == "call") {
      const std::string name = NameArg(c, 0, "");
      const MemberInfo* m = FindMember(name, MemberKind::Method);
      if (!m) m = FindMember(name, MemberKind::Get);
      const MemberInfo* spelt = Spelling(name);
      std::vector<Variant> args = Args(c, 1);
      CallMember(ctl, spelt ? spelt->name : name, m, args);
    } else if (v == "put" || v == "putref") {
      const std::string name = NameArg(c, 0, "");
      const MemberInfo* m = FindMember(name, v == "put" ? MemberKind::Put : MemberKind::PutRef);
      const MemberInfo* spelt = Spelling(name);
      std::vector<Variant> args = Args(c, 1);
      CallMember(ctl, spelt ? spelt->name : name, m, args);
    } else if (v == "invoke") {
      const std::string kind = Lower(NameArg(c, 0, ""));
      const MemberKind k = kind == "method" ? MemberKind::Method
                           : kind == "get"  ? MemberKind::Get
                           : kind == "put"  ? MemberKind::Put
                                            : MemberKind::PutRef;
      const auto dispid = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.toks[1].value.i));
      const MemberInfo* m = FindMember(dispid, k);
      const MemberInfo* spelt = m;
      for (const MemberInfo& any : MemberTable())
        if (!spelt && any.dispid == dispid) spelt = &any;
      std::vector<Variant> args = Args(c, 2);
      CallMember(ctl, spelt ? spelt->name : c.toks[1].word, m, args);
    } else if (v == "fontattr") {
      if (ctl.mFont) {
        std::string why;
        SetFontAttribute(*ctl.mFont, NameArg(c, 0, ""), c.toks[1].value, &why);
      }
    } else if (v == "mousedown" || v == "mouseup" || v == "mousemove" || v == "click" || v == "doubleclick") {
      const auto b = static_cast<std::int16_t>(c.toks[0].value.i);
      const auto s = static_cast<std::int16_t>(c.toks[1].value.i);
      const auto x = static_cast<float>(c.toks[2].value.d);
      const auto y = static_cast<float>(c.toks[3].value.d);
      platform::Surface& pic = ctl.PicMain;
      guarded(v.c_str(), [&] {
        if (v == "mousedown") pic.FireMouseDown(b, s, x, y);
        else if (v == "mouseup") pic.FireMouseUp(b, s, x, y);
        else if (v == "mousemove") pic.FireMouseMove(b, s, x, y);
        else if (v == "click") {
          pic.FireMouseDown(b, s, x, y);
          pic.FireMouseUp(b, s, x, y);
        } else {
          // What a surface delivers for a double click.
          pic.FireMouseDown(b, s, x, y);
          pic.FireMouseUp(b, s, x, y);
          pic.FireDblClick();
          pic.FireMouseUp(b, s, x, y);
        }
      });
    } else if (v == "dblclick") {
      guarded("dblclick", [&] { ctl.PicMain.FireDblClick(); });
    } else if (v == "keydown" || v == "keyup") {
      const auto k = static_cast<std::int16_t>(c.toks[0].value.i);
      const auto s = static_cast<std::int16_t>(c.toks[1].value.i);
      guarded(v.c_str(), [&] {
        if (v == "keydown") ctl.PicMain.FireKeyDown(k, s);
        else ctl.PicMain.FireKeyUp(k, s);
      });
    } else if (v == "keypress") {
      guarded("keypress", [&] { ctl.PicMain.FireKeyPress(static_cast<std::int16_t>(c.toks[0].value.i)); });
    } else if (v == "hookwheel") {
      HookWheel(ctl, static_cast<std::int16_t>(c.toks[0].value.i));
    } else if (v == "wheel") {
      const auto delta = static_cast<std::uint32_t>(static_cast<std::uint16_t>(c.toks[0].value.i));
      const auto keys = static_cast<std::uint32_t>(c.toks[1].value.i);
      const auto wparam = static_cast<std::int32_t>((delta << 16) | keys);
      guarded("wheel", [&] { platform::SendMessageA(ctl.PicMain.hWnd(), kWmMouseWheel, wparam, 0); });
    } else if (v == "peek") {
      Peek(c, ctl);
    } else if (v == "pixel") {
      const auto x = static_cast<std::int32_t>(c.toks[0].value.i);
      const auto y = static_cast<std::int32_t>(c.toks[1].value.i);
      const platform::Bitmap& bmp = ctl.PicMain.Pixels();
      if (!bmp.Contains(x, y))
        Fail(c, "pixel " + std::to_string(x) + " " + std::to_string(y) + " is outside the " +
                    std::to_string(bmp.width) + "x" + std::to_string(bmp.height) + " surface");
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(bmp.At(x, y) & 0xFFFFFF));
      Print("pixel " + std::to_string(x) + " " + std::to_string(y) + " = " + buf);
    } else if (v == "snapshot") {
      std::string error;
      if (!platform::WritePng(ctl.PicMain.Pixels(), c.rest, &error)) Fail(c, "snapshot: " + error);
    } else if (v == "writeprops") {
      JsonPropertyBag bag;
      bool ok = false;
      guarded("writeprops", [&] {
        ctl.WriteProperties(bag);
        ok = true;
      });
      if (ok) {
        std::FILE* f = std::fopen(c.rest.c_str(), "wb");
        const std::string text = bag.Serialise();
        const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f && std::fclose(f) != 0) Fail(c, "writeprops: cannot write " + c.rest);
        if (!written) Fail(c, "writeprops: cannot write " + c.rest + ": " + std::strerror(errno));
        Print("writeprops = null");
      }
    } else if (v == "readprops") {
      std::ifstream f(c.rest, std::ios::binary);
      if (!f) Fail(c, "readprops: cannot open " + c.rest);
      std::stringstream ss;
      ss << f.rdbuf();
      JsonPropertyBag bag;
      std::string why;
      if (!bag.Load(ss.str(), &why)) Fail(c, "readprops: " + c.rest + ": " + why);
      bool ok = false;
      guarded("readprops", [&] {
        ctl.ReadProperties(bag);
        ok = true;
      });
      if (ok) Print("readprops = null");
    }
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
    const std::int32_t status = InvokeByName(ctl, "Hwnd", MemberKind::Get, none, &hwnd);
    if (status != 0) {
      Print("Hwnd ! " + std::to_string(status));
      return;
    }
    std::weak_ptr<Gridmantle> weak = ctl.weak_from_this();
    const std::int32_t proc = platform::RegisterWndProc(
        [this, weak, is_large](platform::HWND h, std::uint32_t msg, std::int32_t wp, std::int32_t lp) -> std::int32_t {
          const std::shared_ptr<Gridmantle> c = weak.lock();
          if (!c) return 0;
          const MemberInfo* m = FindMember("WheelWindowProc", MemberKind::Method);
          if (!m) return 0;
          Variant is_large_arg;
          is_large_arg.type = Variant::Type::Bool;
          is_large_arg.i = is_large;
          std::vector<Variant> args = {Variant::I4(static_cast<std::int32_t>(h)), Variant::I4(static_cast<std::int32_t>(msg)),
                                       Variant::I4(wp), Variant::I4(lp), is_large_arg, Variant::Bool(true)};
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
    std::string value;
    switch (p.kind) {
      case PeekName::Kind::Plain: value = StateFields().at(p.field)(ctl); break;
      case PeekName::Kind::HLayout: value = Num(ctl.mHScrollLayout.*LayoutFields().at(p.field)); break;
      case PeekName::Kind::VLayout: value = Num(ctl.mVScrollLayout.*LayoutFields().at(p.field)); break;
      case PeekName::Kind::Column: {
        if (p.index >= static_cast<std::int64_t>(ctl.mColumns.size())) {
          Print(name + " ! " + std::to_string(kErrSubscript));
          return;
        }
        const model::ColumnInfo& col = ctl.mColumns[static_cast<std::size_t>(p.index)];
        if (p.field == "HeaderValue") value = JsonString(col.HeaderValue);
        else if (p.field == "Width") value = Num(col.Width);
        else if (p.field == "MaxWidth") value = Num(col.MaxWidth);
        else value = Num(col.IsPassword);
        break;
      }
      case PeekName::Kind::Row: {
        if (p.index >= ctl.mItemCount) {
          Print(name + " ! " + std::to_string(kErrSubscript));
          return;
        }
        const model::NodeRef ref = ctl.FindRowNode(static_cast<std::int32_t>(p.index));
        if (ref == model::kNone) {
          Print(name + " ! " + std::to_string(kErrSubscript));
          return;
        }
        model::RowStore& store = ctl.Store();
        const model::Node& node = store.At(ref);
        if (p.field == "Serial") value = Num(node.Serial);
        else if (p.field == "Flags") value = Num(node.Flags);
        else if (p.field == "Text") value = JsonString(store.Text(node.Text));
        else if (p.field == "Prev") value = Num(node.Prev);
        else if (p.field == "Next") value = Num(node.Next);
        else if (p.field == "PrevCell") value = Num(node.PrevCell);
        else if (p.field == "NextCell") value = Num(node.NextCell);
        else {
          // The chain's nodes, the row node included; bounded so a broken chain cannot hang us.
          std::int64_t n = 1;
          for (model::NodeRef cell = node.NextCell; cell != model::kNone && n <= (1 << 20); cell = store.At(cell).NextCell) ++n;
          value = Num(n);
        }
        break;
      }
    }
    Print(name + " = " + value);
  }

  RecordingHost host_;
  std::shared_ptr<Gridmantle> control_;
  std::map<std::string, std::shared_ptr<Command>> handlers_;
  std::vector<std::int32_t> procs_;
  int depth_ = 0;
  bool muted_ = false;
};

}  // namespace

int RunScript(int argc, char** argv) {
  bool fixed = false;
  const char* file = nullptr;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--fixed-metrics") == 0) {
      fixed = true;
    } else if (argv[k][0] == '-' && argv[k][1] != '\0') {
      std::fprintf(stderr, "error: unknown option %s\nusage: gridmantle script [--fixed-metrics] [FILE]\n", argv[k]);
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
  int status;
  {
    Interpreter interp;
    status = interp.Run(*src);
  }
  std::fflush(stdout);
  return status;
}

}  // namespace gm::app
