// gridmantle script: the automation host, running. Reading is in
// script_read.cpp, peek's names and values in script_peek.cpp.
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
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/gridmantle/commands.h"
#include "apps/gridmantle/json.h"
#include "apps/gridmantle/script.h"
#include "apps/gridmantle/script_host.h"
#include "apps/gridmantle/script_peek.h"
#include "apps/gridmantle/script_read.h"
#include "control/dispatch.h"
#include "control/internal.h"
#include "model/errors.h"
#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "text/text_engine.h"

namespace gm::app {

namespace {

using namespace scripting;

// Runs a line-based script against one grid control and prints what happens. The interpreter
// alternates between reading and running: a line becomes a checked command, the command acts, and
// the next line is read after that, so an error far down the script appears after the output of
// the lines above it. Checks done while reading let the actions use token values directly, without
// testing them again. The current control, the event handlers and the mute flag are the state that
// commands share, and handlers re-enter the same execution path while the control's own code is
// still on the stack. A check-only run goes through the same reading with the actions left out.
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
  // One byte more than the limit is requested, so a file of exactly 1048576 bytes passes while a
  // longer one shows itself by a count of 1048577, without reading the rest of it.
  std::string buf(kMaxBagFileBytes + 1, '\0');
  f.read(buf.data(), static_cast<std::streamsize>(buf.size()));
  // Reaching the end early sets the eof and fail bits on any file shorter than the buffer, which
  // is the normal case, so only the bad bit counts as a read error.
  if (f.bad()) return kErrBadFileFormat;
  const auto got = static_cast<std::size_t>(f.gcount());
  if (got > kMaxBagFileBytes) return kErrBadFileFormat;
  buf.resize(got);
  *text = std::move(buf);
  return 0;
}

// ---- the interpreter ---------------------------------------------------------------

struct ScriptFail {
  int line;
  std::string why;
};

class Interpreter;

// What each verb does, by the name of its row in the syntax table.
struct VerbAction {
  const char* name;
  void (*run)(Interpreter& in, const Command& c, Gridmantle* ctl);
};

class StdOutput : public ScriptOutput {
 public:
  void Out(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void Err(std::string_view text) override {
    // Standard output is buffered, so it is flushed first. Otherwise an error could show up ahead
    // of the lines that were printed before it.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
};


class Interpreter {
 public:
  explicit Interpreter(const ScriptOptions& options) : opts_(options) {
    // Without an output from the options, everything goes to the process's own streams. An output
    // that is supplied stays the caller's and must outlive the interpreter.
    out_ = opts_.output ? opts_.output : &std_out_;
    host_.on_event = [this](EventId id, std::span<const Variant> args) { OnEvent(id, args); };
    host_.on_property_changed = [this](std::u16string_view name) { OnPropertyChanged(name); };
  }
  ~Interpreter() {
    // After an error the run stops where it is: a silent teardown, then the
    // host's procedures go.
    muted_ = true;
    // HookWheel may have made one of these procedures the control's window procedure, so the
    // control has to go before they are unregistered.
    control_.reset();
    for (std::int32_t proc : procs_) platform::UnregisterWndProc(proc);
    if (!opts_.output) std::fflush(stdout);
  }

  // Returns the exit status. With `run` false the lines are only read.
  int Run(std::istream& in, bool run) {
    // Alternates reading and running until the end of input. Both a reading error and a failure
    // during the run end up in the single catch below, which prints one message and returns 2.
    LineReader reader(in);
    std::string text;
    int line = 0;
    try {
      while (true) {
        const LineReader::Got got = reader.Next(&text);
        if (got == LineReader::Got::End) break;
        // Counted before the length test, so that an overlong line is reported under its own
        // number.
        ++line;
        if (got == LineReader::Got::TooLong)
          throw ScriptFail{line, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes"};
        // A UTF-8 byte order mark is dropped from the first line only; left in place it would
        // become part of the first verb.
        if (line == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        std::shared_ptr<Command> cmd;
        try {
          cmd = ParseLine(text, line, opts_);
        } catch (const ParseError& e) {
          throw ScriptFail{line, e.why};
        }
        // Blank lines and comments give a null command. With `run` false nothing executes, so no
        // control comes into being and the closing step after the loop has nothing to do.
        if (cmd && run) {
          Execute(*cmd);
          // A failure inside a handler was held back while the control's code was on the stack.
          // Here that code has returned, so it can be thrown.
          ThrowPending();
        }
      }
      // The host closes: the control still alive is torn down like any other,
      // and the events of its teardown are printed.
      if (control_) {
        // Done here rather than left to the destructor, which mutes the output first. A handler
        // can fail during this teardown too, hence the second check after it.
        DropControl();
        ThrowPending();
      }
    } catch (const ScriptFail& f) {
      // For a failed handler this is the line of its `on`, which may lie far above the line that
      // raised the event.
      out_->Err("error: line " + std::to_string(f.line) + ": " + SafeText(f.why) + "\n");
      return 2;
    }
    return 0;
  }

 private:
  // ---- the verb table ---------------------------------------------------------------
  // New verbs are new rows here and in the syntax table; none of these may
  // change its meaning.
  static std::span<const VerbAction> Actions() {
    using I = Interpreter;
    using C = const Command&;
    static const VerbAction kRows[] = {
        // reading and the host side
        {"echo", [](I& in, C c, Gridmantle*) { in.Print(c.rest); }},
        {"on", [](I& in, C c, Gridmantle*) { in.RunOn(c); }},
        {"host", [](I& in, C c, Gridmantle*) { in.RunHost(c); }},
        {"tick", [](I& in, C c, Gridmantle*) { in.host_.clock.Advance(c.toks[0].value.i); }},
        // control life
        {"new", [](I& in, C c, Gridmantle*) { in.RunNew(c); }},
        {"destroy", [](I& in, C, Gridmantle*) { in.DropControl(); }},
        {"resize", [](I& in, C c, Gridmantle* ctl) {
           in.Guarded("resize", [&] { ctl->SetExtent(static_cast<std::int32_t>(c.toks[0].value.i), static_cast<std::int32_t>(c.toks[1].value.i)); });
         }},
        {"lostfocus", [](I& in, C, Gridmantle* ctl) {
           in.Guarded("lostfocus", [&] { ctl->UserControl_LostFocus(); });
         }},
        {"gotfocus", [](I& in, C, Gridmantle* ctl) {
           in.Guarded("gotfocus", [&] { ctl->UserControl_GotFocus(); });
         }},
        {"clipboard", [](I& in, C, Gridmantle*) { in.Print("clipboard = " + JsonString(in.host_.clipboard)); }},
        // members
        {"call", [](I& in, C c, Gridmantle* ctl) { in.RunCall(c, *ctl); }},
        {"put", [](I& in, C c, Gridmantle* ctl) { in.RunPut(c, *ctl, MemberKind::kPut); }},
        {"putref", [](I& in, C c, Gridmantle* ctl) { in.RunPut(c, *ctl, MemberKind::kPutRef); }},
        {"invoke", [](I& in, C c, Gridmantle* ctl) { in.RunInvoke(c, *ctl); }},
        {"fontattr", [](I&, C c, Gridmantle* ctl) {
           const std::shared_ptr<Font> font = StateView(*ctl).mFont;
           if (!font) return;
           std::string why;
           SetFontAttribute(*font, NameArg(c, 0, ""), c.toks[1].value, &why);  // checked when read
         }},
        // input
        {"mousedown", [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) { p.FireMouseDown(b, s, x, y); });
         }},
        {"mouseup", [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) { p.FireMouseUp(b, s, x, y); });
         }},
        {"mousemove", [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) { p.FireMouseMove(b, s, x, y); });
         }},
        {"click", [](I& in, C c, Gridmantle* ctl) {
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) {
             p.FireMouseDown(b, s, x, y);
             p.FireMouseUp(b, s, x, y);
           });
         }},
        {"doubleclick", [](I& in, C c, Gridmantle* ctl) {
           // What a surface delivers for a double click.
           in.Mouse(c, *ctl, [](Surface& p, std::int16_t b, std::int16_t s, float x, float y) {
             p.FireMouseDown(b, s, x, y);
             p.FireMouseUp(b, s, x, y);
             p.FireDblClick();
             p.FireMouseUp(b, s, x, y);
           });
         }},
        {"dblclick", [](I& in, C, Gridmantle* ctl) {
           in.Guarded("dblclick", [&] { ctl->PicMain.FireDblClick(); });
         }},
        {"keydown", [](I& in, C c, Gridmantle* ctl) {
           const auto k = static_cast<std::int16_t>(c.toks[0].value.i);
           const auto s = static_cast<std::int16_t>(c.toks[1].value.i);
           in.Guarded("keydown", [&] { ctl->PicMain.FireKeyDown(k, s); });
         }},
        {"keyup", [](I& in, C c, Gridmantle* ctl) {
           const auto k = static_cast<std::int16_t>(c.toks[0].value.i);
           const auto s = static_cast<std::int16_t>(c.toks[1].value.i);
           in.Guarded("keyup", [&] { ctl->PicMain.FireKeyUp(k, s); });
         }},
        {"keypress", [](I& in, C c, Gridmantle* ctl) {
           in.Guarded("keypress", [&] { ctl->PicMain.FireKeyPress(static_cast<std::int16_t>(c.toks[0].value.i)); });
         }},
        {"hookwheel", [](I& in, C c, Gridmantle* ctl) {
           in.HookWheel(*ctl, static_cast<std::int16_t>(c.toks[0].value.i));
         }},
        {"wheel", [](I& in, C c, Gridmantle* ctl) {
           const auto delta = static_cast<std::uint32_t>(static_cast<std::uint16_t>(c.toks[0].value.i));
           const auto keys = static_cast<std::uint32_t>(c.toks[1].value.i);
           const auto wparam = static_cast<std::int32_t>((delta << 16) | keys);
           in.Guarded("wheel", [&] { platform::SendMessageA(ctl->PicMain.hWnd(), kWmMouseWheel, wparam, 0); });
         }},
        // looking
        {"peek", [](I& in, C c, Gridmantle* ctl) { in.Print(PeekLine(*ctl, NameArg(c, 0, ""))); }},
        {"pixel", [](I& in, C c, Gridmantle* ctl) { in.RunPixel(c, *ctl); }},
        {"snapshot", [](I& in, C c, Gridmantle* ctl) {
           std::string error;
           if (!platform::WritePng(StateView(*ctl).PicMain.Pixels(), in.MapPath(c.rest), &error)) in.Fail(c, "snapshot: " + error);
         }},
        {"writeprops", [](I& in, C c, Gridmantle* ctl) { in.RunWriteProps(c, *ctl); }},
        {"readprops", [](I& in, C c, Gridmantle* ctl) { in.RunReadProps(c, *ctl); }},
    };
    return kRows;
  }

  // The action of a row of the syntax table.
  using RunFn = void (*)(Interpreter&, const Command&, Gridmantle*);
  static RunFn ActionOf(const VerbSyntax* row) {
    static const std::vector<RunFn> by_row = [] {
      std::vector<RunFn> runs;
      for (const VerbSyntax& syntax : VerbSyntaxTable()) {
        RunFn run = nullptr;
        for (const VerbAction& a : Actions())
          if (std::string_view(a.name) == syntax.name) run = a.run;
        if (!run) std::abort();  // a verb that can be read must be able to run
        runs.push_back(run);
      }
      return runs;
    }();
    return by_row[static_cast<std::size_t>(row - VerbSyntaxTable().data())];
  }

  // ---- printing -------------------------------------------------------------------
  void Print(const std::string& line) {
    // Every result and event line passes through here, so one flag silences them all. The error
    // message of Run does not, and still appears when muted.
    if (muted_) return;
    std::string text = line;
    text.push_back('\n');
    out_->Out(text);
  }

  // The event line is complete and printed before the handler runs, so whatever the handler prints
  // appears below its event.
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
    // After a first failure the control may go on raising events; none of them may start a handler
    // again.
    if (pending_) return;
    const auto it = handlers_.find(event);
    if (it == handlers_.end()) return;
    const std::shared_ptr<Command> cmd = it->second;  // the handler may replace itself
    // The depth grows when a handler's command raises an event that has a handler itself, for
    // example a handler that triggers its own event. The limit turns endless recursion into an
    // ordinary script error.
    if (depth_ >= kMaxHandlerDepth) return Keep(ScriptFail{cmd->line, "handlers nested too deeply"});
    ++depth_;
    try {
      Execute(*cmd);
    } catch (const ScriptFail& f) {
      // Kept instead of rethrown, since the exception would otherwise unwind through the control's
      // code in the middle of its work.
      Keep(f);
    }
    --depth_;
  }

  void Keep(const ScriptFail& f) {
    // The first failure wins; a later one is usually a consequence of it.
    if (!pending_) pending_ = std::make_unique<ScriptFail>(f);
    muted_ = true;
  }

  void ThrowPending() {
    // Throws a copy. The stored failure and the mute stay in force, as the run ends here.
    if (pending_) throw ScriptFail(*pending_);
  }

  // Takes the number from the command, so a failing handler is reported at the line that defined
  // it.
  [[noreturn]] void Fail(const Command& c, const std::string& why) { throw ScriptFail{c.line, why}; }

  // Returns a shared reference rather than a plain pointer, so that Execute can hold on to the
  // control.
  std::shared_ptr<Gridmantle> Need(const Command& c) {
    if (!control_) Fail(c, c.verb + " without a control");
    return control_;
  }

  std::string MapPath(const std::string& name) const { return opts_.map_path ? opts_.map_path(name) : name; }

  // ---- members ---------------------------------------------------------------------
  static const MemberInfo* Spelling(std::string_view name) {
    for (const auto* table : {&MemberTable(), &ExtensionMemberTable()})
      for (const MemberInfo& m : *table)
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
      if (!c.row->needs_control) return ActionOf(c.row)(*this, c, nullptr);
      // The local reference keeps the control alive while the verb runs,
      // even if a handler drops it.
      const std::shared_ptr<Gridmantle> keep = Need(c);
      ActionOf(c.row)(*this, c, keep.get());
    } catch (const ParseError& e) {
      Fail(c, e.why);
    }
  }

  // Runs a step that may fail the way a member does. A runtime error or lack of memory prints one
  // line with its number and the script goes on; success prints nothing, and other exceptions pass
  // through.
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
    // One handler per event: a new one replaces the old. The command is shared, so a handler that
    // is replaced while running stays alive through the copy held in RunHandler. Erasing an event
    // without a handler has no effect.
    if (c.sub) handlers_[c.event] = c.sub;
    else handlers_.erase(c.event);
  }

  void RunHost(const Command& c) {
    const Token& t = c.toks[1];
    if (Lower(NameArg(c, 0, "")) == "tooltip") {
      // A null value switches the tooltip off, which is different from an empty string: that
      // leaves it present but empty.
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
      // A handler of the teardown above may have made a control: the new
      // one takes its place, and its teardown follows. control_ is never
      // assigned over a control (a teardown inside the assignment would run
      // handlers that set control_ while it is half assigned).
      std::shared_ptr<Gridmantle> displaced = std::exchange(control_, made);
      displaced.reset();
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
    // The kind must match exactly: there is no fallback from put to putref or back.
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
    for (const auto* table : {&MemberTable(), &ExtensionMemberTable()})
      for (const MemberInfo& any : *table)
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
    // The file is opened only after the control has filled the bag, so a control that fails here
    // does not wipe out an existing file.
    if (!ok) return;
    // A file that cannot be written is the host's failure, as it would
    // be when saving a form: reported like a member's, and the run goes on.
    std::FILE* f = std::fopen(MapPath(c.rest).c_str(), "wb");
    const std::string text = bag.Serialise();
    bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may reach the disk only on closing, so a failed close counts as a failed write
    // even if fwrite accepted all the bytes.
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
    // The bag is parsed only if the file was read. An unreadable file keeps its own status, and
    // text that does not parse is reported as 321.
    if (status != 0 || !bag.Load(text, &why)) {
      Print("readprops ! " + std::to_string(status != 0 ? status : kErrBadFileFormat));
      return;
    }
    bool ok = false;
    Guarded("readprops", [&] {
      ctl.ReadProperties(bag);
      ok = true;
    });
    // On failure Guarded has already printed the line, so exactly one result line appears either
    // way.
    if (ok) Print("readprops = null");
  }

  // The teardown of the current control (printed), unless something else
  // still holds it: then it ends when that lets go.
  void DropControl() {
    // Clearing control_ before the teardown means a handler running during it finds no current
    // control, and one that uses `new` gets a fresh control that is not dropped again here. For
    // the destroy verb, Execute still holds a reference, so the teardown happens as Execute lets
    // go.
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

  // A copy, so the caller's options object may go away after construction; the output it points to
  // may not.
  ScriptOptions opts_;
  StdOutput std_out_;
  ScriptOutput* out_ = nullptr;
  RecordingHost host_;
  std::shared_ptr<Gridmantle> control_;
  // Keyed by the event name in lower case. Neither destroy nor new clears it, so handlers stay in
  // place for the next control.
  std::map<std::string, std::shared_ptr<Command>> handlers_;
  std::vector<std::int32_t> procs_;
  // How many handlers are running inside one another at the moment; 0 while the script's own line
  // is at work.
  int depth_ = 0;
  // Goes from false to true once and is not reset: either a handler failed or the interpreter is
  // being destroyed.
  bool muted_ = false;
  std::unique_ptr<ScriptFail> pending_;  // a handler's failure, reported when its line is done
};

}  // namespace

int RunScriptStream(std::istream& in, const ScriptOptions& options) {
  Interpreter interp(options);
  return interp.Run(in, true);
}

// Stops at the first bad line with status 2, like a real run, but creates no control and prints no
// results. The limits in the options still apply, so they should be those of the intended run.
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
    // A folder opens for reading here; only its first read fails.
    std::error_code ec;
    if (in && std::filesystem::is_directory(file, ec)) errno = EISDIR, in.close();
    if (!in.is_open()) {
      std::fprintf(stderr, "error: cannot open %s: %s\n", file, std::strerror(errno));
      return 2;
    }
    src = &in;
  }
  int status;
  try {
    status = RunScriptStream(*src, ScriptOptions{});
  } catch (const std::ios_base::failure&) {
    // A read error in the middle of the script (an I/O error of its disk).
    std::fflush(stdout);
    std::fprintf(stderr, "error: cannot read %s: %s\n", file && std::strcmp(file, "-") != 0 ? file : "standard input",
                 std::strerror(errno != 0 ? errno : EIO));
    return 2;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace gm::app
