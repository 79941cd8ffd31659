// The CSV reader with worker threads: whatever the threads and the batch
// size, a load gives the same rows, flags, column widths and result as one
// that cuts every line on the caller's thread, including a load that stops.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "csv/csv.h"
#include "csv/csv_test_util.h"
#include "platform/background.h"
#include "platform/codepage.h"
#include "text/text_engine.h"

namespace gm::csv_test {
namespace {

using csv::LoadCSV;
using csv::SetLoadThreads;

// Measures stored cells through a font with a snapshot (the fixed-metrics
// engine's, 7 pixels a unit like the model's own measuring), so cells are
// measured on the workers; FontFree keeps the model's measuring only.
class FontModel : public TestModel {
 public:
  explicit FontModel(bool with_font) : with_font_(with_font) {}

 protected:
  platform::RealFont* LineFont() override {
    static std::unique_ptr<platform::TextEngine> engine = platform::MakeFixedMetricsEngine();
    return with_font_ ? engine->Realize(platform::FontAttrs{}) : nullptr;
  }

 private:
  bool with_font_;
};

struct Outcome {
  Bool16 result;
  std::vector<std::u16string> rows;  // flags and texts, one string per row
  std::vector<std::int32_t> widths;  // MaxWidth per column
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

class CsvReaderThreads : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLoadThreads();
    ASSERT_TRUE(platform::SetNarrowCodePage("WINDOWS-1252"));
  }

  // Loads the bytes with `threads` workers (0: none) in batches of `batch` units.
  Outcome Load(const std::string& bytes, std::int32_t threads, std::int32_t batch, bool font, bool unicode,
               std::int32_t buff = 32768, std::uint32_t fail_node_after = 0) {
    const std::string file = dir_.Path("in.csv");
    WriteBytes(file, bytes);
    SetLoadThreads(threads, 0, batch);
    FontModel m(font);
    if (fail_node_after > 0) m.Store().FailNodeAllocations(8, fail_node_after);
    Outcome o;
    o.result = LoadCSV(m, WideName(file), buff, unicode ? kTrue : kFalse);
    for (std::int32_t r = 0; r < m.ItemCount(); ++r) {
      std::u16string line = U16(std::to_string(m.Flags(r)));
      for (const std::u16string& t : m.Row(r)) line += u"|" + t;
      o.rows.push_back(line);
    }
    for (std::int32_t c = 0; c < m.mColumnCount; ++c) o.widths.push_back(m.mColumns[static_cast<std::size_t>(c)].MaxWidth);
    return o;
  }

  // Every way of sharing the load gives what the caller's thread alone gives.
  void ExpectSameEveryWay(const std::string& bytes, bool unicode, std::size_t want_rows, Bool16 want_result,
                          std::uint32_t fail_node_after = 0) {
    constexpr std::size_t kAny = static_cast<std::size_t>(-1);
    for (bool font : {true, false}) {
      SCOPED_TRACE(font ? "measured on the workers" : "measured when stored");
      const Outcome ref = Load(bytes, 0, 1 << 20, font, unicode, 32768, fail_node_after);
      if (want_rows != kAny) {
        ASSERT_EQ(ref.rows.size(), want_rows);
      }
      ASSERT_EQ(ref.result, want_result);
      for (std::int32_t threads : {1, 3}) {
        for (std::int32_t batch : {2, 37, 1000, 1 << 20}) {
          for (std::int32_t buff : {128, 32768}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, batches of " << batch << ", chunks of " << buff);
            ASSERT_EQ(Load(bytes, threads, batch, font, unicode, buff, fail_node_after), ref);
          }
        }
      }
    }
  }

  ScratchDir dir_;
};

// A header, then rows of every kind the reader tells apart: plain, quoted,
// a ';' in quotes, empty lines, lone CR and LF inside fields, spaces after
// separators, surrogate pairs, missing and extra fields, flags in every
// form, and a line far longer than a batch.
std::u16string Mixed(int rows) {
  std::u16string t = u"\r\n\"ID\";\"Name\";\"Note\"\r\n";
  for (int r = 0; r < rows; ++r) {
    const std::u16string n = U16(std::to_string(r));
    switch (r % 9) {
      case 0: t += u"R" + n + u";" + U16(std::string(static_cast<std::size_t>(r % 23), 'w')) + u";x;2\r\n"; break;
      case 1: t += u"\"q\"\"" + n + u"\";\"a;b\";  spaced;0\r\n"; break;
      case 2: t += u"\r\n"; break;
      case 3: t += u"lone\rcr" + n + u";lone\nlf;\U0001F600\u00e9;1e1\r\n"; break;
      case 4: t += u"only" + n + u"\r\n"; break;
      case 5: t += u"a;b;c;d;e;f; -3.5\r\n"; break;
      case 6: t += u"\"unclosed" + n + u";x;7\r\n"; break;
      case 7: t += U16(std::string(static_cast<std::size_t>(300 + r % 50), 'L')) + u";" + n + u";;\r\n"; break;
      default: t += n + u";" + n + n + u";" + n + n + n + u"; 12\r\n"; break;
    }
  }
  return t + u"last;without;5";
}

// Rows of Mixed(rows) before row `before` (every ninth line is empty).
std::size_t RowsBefore(int before) {
  std::size_t n = 0;
  for (int r = 0; r < before; ++r) n += r % 9 != 2;
  return n;
}

TEST_F(CsvReaderThreads, EveryWayOfSharingGivesTheSameList) {
  const std::u16string text = Mixed(400);
  ExpectSameEveryWay("\xFF\xFE" + Le(text), true, RowsBefore(400) + 1, kTrue);
  // The narrow code page, as UTF-8, its characters cut by small chunks.
  ASSERT_TRUE(platform::SetNarrowCodePage("UTF-8"));
  ExpectSameEveryWay(platform::ToNarrow(text), false, RowsBefore(400) + 1, kTrue);
}

TEST_F(CsvReaderThreads, ALoadThatStopsStopsAtTheSameRow) {
  // A flags field beyond int32 on row 250: the rows before it stay.
  std::u16string text = Mixed(300);
  const std::size_t at = text.find(u"R252;");
  ASSERT_NE(at, std::u16string::npos);
  text.insert(at, u"bad;flags;here;99999999999\r\n");
  const std::string bytes = "\xFF\xFE" + Le(text);
  ExpectSameEveryWay(bytes, true, RowsBefore(252), kFalse);
  // No memory for a node: the load stops at the same place, the widths as far as it got.
  ExpectSameEveryWay("\xFF\xFE" + Le(Mixed(300)), true, static_cast<std::size_t>(-1), kFalse, 400);
}

// The workers are one fewer than the CPUs the process may use: on one CPU
// a large load starts no thread at all (a child pinned to one CPU, its
// queue empty from the fork), and gives the same list.
TEST_F(CsvReaderThreads, ALoadOnOneCpuStartsNoThread) {
  const std::string bytes = "\xFF\xFE" + Le(Mixed(400));
  const Outcome ref = Load(bytes, 0, 1000, false, true);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof one, &one) != 0) _exit(10);
    int first = 0;
    while (!CPU_ISSET(first, &one)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(11);
    const std::string file = dir_.Path("one.csv");
    WriteBytes(file, bytes);
    SetLoadThreads(-1, 0, 1000);  // workers as the CPUs allow, for any size
    FontModel m(false);
    const Bool16 ok = LoadCSV(m, WideName(file), 32768, kTrue);
    int fault = 0;
    if (ok != ref.result || static_cast<std::size_t>(m.ItemCount()) != ref.rows.size()) fault |= 1;
    if (platform::BackgroundThreads() != 0) fault |= 2;
    _exit(fault);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another list, 2: a thread started";
}

}  // namespace
}  // namespace gm::csv_test
