// The automation host's reading: lines, tokens, the `on` chains and each
// verb's argument checks. Nothing here runs anything.
#include "apps/gridmantle/script_read.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "apps/gridmantle/commands.h"
#include "apps/gridmantle/script_peek.h"
#include "platform/ascii.h"
#include "platform/font.h"

namespace gm::app::scripting {

namespace {

// Turns one script line into a chain of Commands whose arguments have been checked. ParseLine
// trims the line, peels off the leading `on EVENT` pairs and hands what is left to ParseCommand,
// which finds the verb's row, reads the tail the way that row says and then runs the row's check.
// The checks are built from shared argument readers that throw ParseError at the first mismatch,
// so a Command comes back only when its whole line passed. Nothing is carried from one line to the
// next; only the syntax table and a pointer into it are set up once and kept.
const char* const kEventNames[] = {"itemclick", "itemcheck", "columnclick", "columnarrange", "columnresizing",
                                   "starthorizscroll", "endhorizscroll", "startvertscroll", "endvertscroll",
                                   "keydown", "keypress", "keyup", "dblclick", "mousedown", "mouseup",
                                   "mousemove", "resize", "terminate", "propertychanged",
                                   "itemfocus", "rowscounted", "filechanged"};

// The compare is exact, so the name must already be lower case, as SplitWord delivers it. The
// pointer leads into a static table, so a Command may keep it for as long as it lives.
const VerbSyntax* FindVerb(std::string_view name) {
  for (const VerbSyntax& row : VerbSyntaxTable())
    if (name == row.name) return &row;
  return nullptr;
}

// The first word of s (lower case) and what follows it, trimmed.
std::string SplitWord(std::string_view s, std::string_view* rest) {
  // `Resize  640 480` stops at p = 6: the result is `resize` and rest becomes `640 480`. The rest
  // stays a view into the caller's text, which ParseCommand needs to work out columns.
  std::size_t p = 0;
  while (p < s.size() && !IsBlank(s[p])) ++p;
  *rest = TrimBlanks(s.substr(p));
  return Lower(s.substr(0, p));
}

void CheckNone(const Command& c, const ScriptOptions&) { ArgCount(c, 0, 0); }
void CheckExtent(const Command& c, const ScriptOptions& o) {
  ArgCount(c, 2, 2);
  IntArg(c, 0, 0, o.max_extent, "width");
  IntArg(c, 1, 0, o.max_extent, "height");
}
void CheckCall(const Command& c, const ScriptOptions&) {
  if (c.toks.empty()) throw ParseError{"call: missing member name"};
  NameArg(c, 0, "member name");
  MemberArgs(c, 1, false);
}
// Serves both put and putref; only putref lets an object through to MemberArgs.
void CheckPut(const Command& c, const ScriptOptions&) {
  if (c.toks.empty()) throw ParseError{c.verb + ": missing member name"};
  NameArg(c, 0, "member name");
  MemberArgs(c, 1, c.verb == "putref");
}
void CheckInvoke(const Command& c, const ScriptOptions&) {
  if (c.toks.size() < 2) throw ParseError{"invoke: KIND and DISPID expected"};
  const std::string kind = Lower(NameArg(c, 0, "kind"));
  if (kind != "method" && kind != "get" && kind != "put" && kind != "putref")
    throw ParseError{"invoke: kind must be method, get, put or putref"};
  // The range joins the signed and unsigned 32-bit ranges, so one id can be written either way: -4
  // and 4294967292 have the same low 32 bits and both pass.
  IntArg(c, 1, INT32_MIN, UINT32_MAX, "DISPID");
  MemberArgs(c, 2, kind == "putref");
}
void CheckFontAttr(const Command& c, const ScriptOptions&) {
  ArgCount(c, 2, 2);
  const std::string attr = NameArg(c, 0, "attribute");
  if (!c.toks[1].is_json) throw ParseError{"fontattr: the value must be a JSON value"};
  // The attribute is tried on a throwaway font, so a bad name or value is refused while reading
  // and no control is touched.
  platform::Font scratch;
  std::string why;
  if (!SetFontAttribute(scratch, attr, c.toks[1].value, &why)) throw ParseError{"fontattr: " + why};
}
void CheckMouse(const Command& c, const ScriptOptions&) {
  ArgCount(c, 4, 4);
  IntArg(c, 0, INT16_MIN, INT16_MAX, "button");
  IntArg(c, 1, INT16_MIN, INT16_MAX, "shift");
  NumArg(c, 2, "x");
  NumArg(c, 3, "y");
}
void CheckKey(const Command& c, const ScriptOptions&) {
  ArgCount(c, 2, 2);
  IntArg(c, 0, INT16_MIN, INT16_MAX, "key code");
  IntArg(c, 1, INT16_MIN, INT16_MAX, "shift");
}
void CheckKeyPress(const Command& c, const ScriptOptions&) {
  ArgCount(c, 1, 1);
  IntArg(c, 0, INT16_MIN, INT16_MAX, "key");
}
void CheckHookWheel(const Command& c, const ScriptOptions&) {
  ArgCount(c, 1, 1);
  IntArg(c, 0, INT16_MIN, INT16_MAX, "ISLARGE");
}
void CheckWheel(const Command& c, const ScriptOptions&) {
  ArgCount(c, 2, 2);
  IntArg(c, 0, INT16_MIN, INT16_MAX, "delta");
  IntArg(c, 1, 0, 0xFFFF, "keys");
}
void CheckTick(const Command& c, const ScriptOptions& o) {
  ArgCount(c, 1, 1);
  IntArg(c, 0, 0, o.max_tick, "milliseconds");
}
void CheckPeek(const Command& c, const ScriptOptions&) {
  ArgCount(c, 1, 1);
  CheckPeekName(NameArg(c, 0, "name"));
}
void CheckPixel(const Command& c, const ScriptOptions& o) {
  ArgCount(c, 2, 2);
  // The limit is the largest extent allowed, itself included, since the control's size at run time
  // is not known while the line is read.
  IntArg(c, 0, 0, o.max_extent, "x");
  IntArg(c, 1, 0, o.max_extent, "y");
}
void CheckHost(const Command& c, const ScriptOptions&) {
  if (c.toks.empty()) throw ParseError{"host: tooltip or ambientfont expected"};
  // The setting's name is read before the count is checked, so a first argument that is no name is
  // reported ahead of a wrong number of arguments.
  const std::string what = Lower(NameArg(c, 0, "setting"));
  ArgCount(c, 2, 2);
  const Token& t = c.toks[1];
  if (what == "tooltip") {
    if (!t.is_json || (t.value.kind != JsonValue::Kind::String && t.value.kind != JsonValue::Kind::Null))
      throw ParseError{"host tooltip: a string (or null) expected"};
  } else if (what == "ambientfont") {
    if (!t.is_json || t.value.kind != JsonValue::Kind::Object) throw ParseError{"host ambientfont: a font object expected"};
    // The kind is settled above; this call tries the object's fields on a scratch font.
    MemberArgs(c, 1, true);
  } else {
    throw ParseError{"host: tooltip or ambientfont expected, not " + what};
  }
}

// A line's verb (not `on`) and the rest of it; `text` is the whole line,
// for the columns of messages.
std::shared_ptr<Command> ParseCommand(std::string verb, std::string_view rest, std::string_view text,
                                             int line, const ScriptOptions& o) {
  auto cmd = std::make_shared<Command>();
  cmd->line = line;
  cmd->verb = std::move(verb);
  // The parameter was moved from just above, so everything below must use this reference.
  const std::string& v = cmd->verb;
  cmd->row = FindVerb(v);
  // An unknown verb's arguments are read first: a bad value is named before the verb.
  switch (cmd->row ? cmd->row->tail : Tail::Args) {
    case Tail::On: break;  // handled by ParseLine
    // The text may be empty. It is copied because rest only views the caller's line.
    case Tail::Text: cmd->rest = std::string(rest); break;
    case Tail::File: {
      // A file name as it stands, or as a JSON string.
      if (rest.empty()) throw ParseError{v + ": missing file name"};
      // Without a leading quote the whole tail is the name, inner blanks included: `snapshot my
      // list.png` names `my list.png`. The quoted form allows a name that starts or ends with a
      // blank.
      if (rest.front() == '"') {
        std::size_t q = 0;
        JsonValue val;
        std::string why;
        if (!ParseJson(rest, &q, &val, &why)) throw ParseError{v + ": " + why};
        // ParseJson leaves q just behind the value, so anything but blanks from there on is
        // refused.
        if (val.kind != JsonValue::Kind::String || !TrimBlanks(rest.substr(q)).empty())
          throw ParseError{v + ": the file name is one string"};
        // A lone surrogate has no UTF-8 form, so this must come before the conversion.
        if (HasLoneSurrogate(val.s)) throw ParseError{v + ": bad file name"};
        cmd->rest = Utf16ToUtf8(val.s);
      } else {
        cmd->rest = std::string(rest);
      }
      // An escape in the quoted form can bring in a NUL, where a C string would end early, and
      // `""` gets as far as this line with an empty name.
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
        // The first character decides: a word that begins with a digit or '-' is never a name.
        // `null` counts only as a whole word, so `nullable` stays a name, and `true` is read as a
        // bare word.
        const bool json = c == '"' || c == '[' || c == '{' || c == '-' || (c >= '0' && c <= '9') ||
                          (rest.substr(q, 4) == "null" && (q + 4 == rest.size() || IsBlank(rest[q + 4])));
        if (json) {
          std::string why;
          // The pointer difference holds only because rest is a view into text. In `tick [1` rest
          // starts 5 bytes in and start is 0, so column 6 is reported. Columns count bytes, from
          // the untrimmed start of the line.
          if (!ParseJson(rest, &q, &t.value, &why))
            throw ParseError{why + " at column " + std::to_string(rest.data() - text.data() + start + 1)};
          // Values must be set apart by blanks. CharEnd keeps the message from cutting a
          // multi-byte character: `"a"b c` is quoted as `"a"b`.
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
        // JSON tokens keep their source text too, so that messages can quote the argument as it
        // was written.
        t.word = std::string(rest.substr(start, q - start));
        cmd->toks.push_back(std::move(t));
      }
      break;
    }
  }
  if (!cmd->row) throw ParseError{"unknown verb " + v};
  // Verbs with a Text or File tail have no check; their tail was dealt with in the switch.
  if (cmd->row->check) cmd->row->check(*cmd, o);
  return cmd;
}

}  // namespace

std::string Lower(std::string_view s) { return platform::AsciiLowered(s); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return is dropped at the end only, mixed with blanks in any order, so lines ending in
// CRLF read like the others. The result is a subview of s, never a copy.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Both bounds are included. A bare word, a fraction such as 1.5 and a missing token all throw, so
// the caller can narrow the result to any type that holds lo to hi.
std::int64_t IntArg(const Command& c, std::size_t k, std::int64_t lo, std::int64_t hi, const char* what) {
  if (k >= c.toks.size()) throw ParseError{c.verb + ": missing " + what};
  const Token& t = c.toks[k];
  if (!t.is_json || t.value.kind != JsonValue::Kind::Number || !t.value.is_int || t.value.i < lo || t.value.i > hi)
    throw ParseError{c.verb + ": " + what + " must be an integer from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not " + t.word};
  return t.value.i;
}

// Takes integers and fractions alike, since it reads the double. The magnitude may reach 1e30 but
// not pass it.
double NumArg(const Command& c, std::size_t k, const char* what) {
  if (k >= c.toks.size()) throw ParseError{c.verb + ": missing " + what};
  const Token& t = c.toks[k];
  if (!t.is_json || t.value.kind != JsonValue::Kind::Number || !std::isfinite(t.value.d) || std::fabs(t.value.d) > 1e30)
    throw ParseError{c.verb + ": " + what + " must be a number, not " + t.word};
  return t.value.d;
}

// Accepts a bare word or a JSON string; the string form can carry characters that a bare word may
// not. Numbers and null are refused.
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

// When from equals the token count there is nothing to check and the call passes. An object must
// be one that ApplyFontObject accepts, even where objects are allowed.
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

// The newline is consumed but not stored, and End means that nothing was left to read: `a`, an
// empty line and a last `b` without a newline give three Lines, then End.
LineReader::Got LineReader::Next(std::string* out) {
  out->clear();
  if (!buf_) return Got::End;
  // Kept as an int, so that a byte of 0xFF is not mistaken for the end of the stream.
  int ch = buf_->sbumpc();
  if (ch == std::char_traits<char>::eof()) return Got::End;
  while (ch != std::char_traits<char>::eof() && ch != '\n') {
    // Tested before the append, so a line of exactly kMaxLineBytes passes. On TooLong the rest of
    // the line is still unread, and another call would start in the middle of it.
    if (out->size() == kMaxLineBytes) return Got::TooLong;
    out->push_back(static_cast<char>(ch));
    ch = buf_->sbumpc();
  }
  return Got::Line;
}

// Steps over the lead byte and then the continuation bytes (10xxxxxx): for C3 A9 at k the result
// is k + 2. Past the end it gives the size.
std::size_t CharEnd(std::string_view s, std::size_t k) {
  if (k >= s.size()) return s.size();
  ++k;
  while (k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) ++k;
  return k;
}

bool HasLoneSurrogate(std::u16string_view s) {
  for (std::size_t k = 0; k < s.size(); ++k) {
    const char16_t u = s[k];
    // A high half directly followed by a low half is a pair and both are skipped: D83D DE00
    // passes, while DE00 D83D fails at its first unit.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
      ++k;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDFFF) return true;
  }
  return false;
}

// One line, read once: each `on EVENT` in front of the handler is peeled
// off in a loop (linear in the line's length), up to kMaxOnNesting of them.
std::shared_ptr<Command> ParseLine(std::string_view text, int line, const ScriptOptions& o) {
  std::string_view s = TrimBlanks(text);
  // A '#' starts a comment only here or right after `on EVENT`; in `tick 5 # x` it is refused as
  // unexpected text.
  if (s.empty() || s.front() == '#') return nullptr;
  if (!IsUtf8(s)) throw ParseError{"the line is not valid UTF-8"};
  static const VerbSyntax* const kOn = FindVerb("on");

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
    // Tested before the append, so exactly kMaxOnNesting events are accepted.
    if (events.size() == static_cast<std::size_t>(kMaxOnNesting))
      throw ParseError{"on: handlers nested more than " + std::to_string(kMaxOnNesting) + " deep"};
    events.push_back(std::move(event));
    s = TrimBlanks(rest.substr(q));
    // `on EVENT` alone (or followed by a comment) removes the handler.
    if (s.empty() || s.front() == '#') break;
  }
  // Wraps from the inside out: `on keydown on resize echo x` puts resize around echo, then keydown
  // around resize, and returns keydown. If no handler followed, inner is still null and the
  // innermost `on` gets a null sub.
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

// The rows are built on the first call and last until the program ends, which the row pointers in
// Commands rely on. Names must be lower case, or FindVerb would never match them.
std::span<const VerbSyntax> VerbSyntaxTable() {
  static const VerbSyntax kRows[] = {
      {"echo", Tail::Text, false, nullptr},
      {"on", Tail::On, false, nullptr},
      {"host", Tail::Args, false, CheckHost},
      {"tick", Tail::Args, false, CheckTick},
      {"new", Tail::Args, false, CheckExtent},
      {"destroy", Tail::Args, true, CheckNone},
      {"resize", Tail::Args, true, CheckExtent},
      {"lostfocus", Tail::Args, true, CheckNone},
      {"gotfocus", Tail::Args, true, CheckNone},
      {"clipboard", Tail::Args, false, CheckNone},
      {"call", Tail::Args, true, CheckCall},
      {"put", Tail::Args, true, CheckPut},
      {"putref", Tail::Args, true, CheckPut},
      {"invoke", Tail::Args, true, CheckInvoke},
      {"fontattr", Tail::Args, true, CheckFontAttr},
      {"mousedown", Tail::Args, true, CheckMouse},
      {"mouseup", Tail::Args, true, CheckMouse},
      {"mousemove", Tail::Args, true, CheckMouse},
      {"click", Tail::Args, true, CheckMouse},
      {"doubleclick", Tail::Args, true, CheckMouse},
      {"dblclick", Tail::Args, true, CheckNone},
      {"keydown", Tail::Args, true, CheckKey},
      {"keyup", Tail::Args, true, CheckKey},
      {"keypress", Tail::Args, true, CheckKeyPress},
      {"hookwheel", Tail::Args, true, CheckHookWheel},
      {"wheel", Tail::Args, true, CheckWheel},
      {"peek", Tail::Args, true, CheckPeek},
      {"pixel", Tail::Args, true, CheckPixel},
      {"snapshot", Tail::File, true, nullptr},
      {"writeprops", Tail::File, true, nullptr},
      {"readprops", Tail::File, true, nullptr},
  };
  return kRows;
}

}  // namespace gm::app::scripting
