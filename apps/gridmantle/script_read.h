// The automation host's reading: a script's lines into Commands, each
// checked against its verb's row of the syntax table when it is read, so a
// bad line ends the run before anything of it runs (script.cpp runs them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/gridmantle/json.h"
#include "apps/gridmantle/script.h"

namespace gm::app::scripting {

struct Token {
  bool is_json = false;
  std::string word;  // a bare word, or the token's text as written
  JsonValue value;
};

// How a verb reads the rest of its line.
enum class Tail : std::uint8_t {
  Args,  // blank-separated tokens: JSON values, or bare words for names
  Text,  // echo: the text as it stands
  File,  // a file name as it stands, or as one JSON string
  On,    // on: an event, then the handler (itself a line of this format)
};

struct Command;

// One row per verb: how its line is read and what its arguments must be
// (checked when the line is read; throws ParseError). script.cpp holds
// what each verb does, by the same name.
struct VerbSyntax {
  const char* name;
  Tail tail;
  bool needs_control;  // the verb runs with the current control, else the line fails
  void (*check)(const Command& c, const ScriptOptions& o);
};

// The rows, in the order of the verb table; new verbs are new rows.
std::span<const VerbSyntax> VerbSyntaxTable();

struct Command {
  int line = 0;
  const VerbSyntax* row = nullptr;
  std::string verb;
  std::vector<Token> toks;
  std::string rest;                // echo: the text; snapshot / writeprops / readprops: the file
  std::string event;               // on: the event, lower case
  std::shared_ptr<Command> sub;    // on: the handler (none: remove it)
};

struct ParseError {
  std::string why;
};

// One line, read once: nullptr for a blank line or a comment; an `on` line
// is a chain of Commands, one per `on`, the innermost the handler. Throws
// ParseError.
std::shared_ptr<Command> ParseLine(std::string_view text, int line, const ScriptOptions& o);

// Reads one line at a time, refusing lines longer than kMaxLineBytes
// without holding more than that.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : buf_(in.rdbuf()) {}
  enum class Got { Line, End, TooLong };
  Got Next(std::string* out);

 private:
  std::streambuf* buf_;
};

std::string Lower(std::string_view s);
bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view s);

// The argument kinds of the verbs, checked when a line is read (each throws
// ParseError naming the verb and the argument).
std::int64_t IntArg(const Command& c, std::size_t k, std::int64_t lo, std::int64_t hi, const char* what);
double NumArg(const Command& c, std::size_t k, const char* what);
std::string NameArg(const Command& c, std::size_t k, const char* what);
void ArgCount(const Command& c, std::size_t lo, std::size_t hi);
// Member arguments: JSON values; objects only where the verb allows them.
void MemberArgs(const Command& c, std::size_t from, bool allow_object);

// The end of the UTF-8 character that starts at s[k] (s is valid UTF-8).
std::size_t CharEnd(std::string_view s, std::size_t k);
bool HasLoneSurrogate(std::u16string_view s);

template <std::size_t N>
bool OneOf(const std::string& s, const char* const (&names)[N]) {
  for (const char* n : names)
    if (s == n) return true;
  return false;
}

}  // namespace gm::app::scripting
