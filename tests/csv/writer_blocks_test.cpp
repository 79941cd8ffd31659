// The writer's output blocks: files of several blocks, a text larger than a
// block, wide lists walked a row at a time, byte for byte in both encodings.
#include "csv/csv.h"
#include "csv/csv_test_util.h"
#include "platform/codepage.h"

namespace gm::csv_test {
namespace {

using csv::SaveCSV;

// The line of a row as the quoting rule spells it.
std::u16string Encode(const std::u16string& t) {
  if (t.find(u'"') != std::u16string::npos) {
    std::u16string q = u"\"";
    for (char16_t c : t) q += c == u'"' ? std::u16string(u"\"\"") : std::u16string(1, c);
    return q + u"\"";
  }
  return t.find(u';') != std::u16string::npos ? u"\"" + t + u"\"" : t;
}

TEST(CsvWriterBlocks, ListsOfManyBlocksAndTextsLargerThanABlock) {
  for (int columns : {3, 40}) {  // rows walked in groups, and one at a time
    SCOPED_TRACE(columns);
    TestModel m;
    std::vector<std::u16string> headers;
    std::u16string expect;
    for (int c = 0; c < columns; ++c) {
      headers.push_back(U16("C" + std::to_string(c)));
      expect += (c ? u";\"" : u"\"") + headers.back() + u"\"";
    }
    expect += u"\r\n";
    m.ColumnCount(columns);
    for (int c = 0; c < columns; ++c) m.SetColumnheaderValue(c, headers[static_cast<std::size_t>(c)]);
    std::uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const char16_t alphabet[] = {u'a', u'\u00e9', u'b', u' ', u';', u'"'};  // all in the narrow code page
    const int rows = columns == 3 ? 30000 : 3000;  // about 2 MB of text either way
    for (int r = 0; r < rows; ++r) {
      std::vector<std::u16string> cells;
      const int k = static_cast<int>(next() % static_cast<std::uint32_t>(columns + 1));  // short rows too
      for (int c = 0; c < k; ++c) {
        std::u16string t;
        const std::size_t len = next() % 30;
        for (std::size_t i = 0; i < len; ++i) t.push_back(alphabet[next() % (next() % 8 == 0 ? 6 : 4)]);
        cells.push_back(t);
      }
      // One text larger than a whole block, and one just under half a block.
      if (r == rows / 2) cells.assign(1, std::u16string(700000, u'x') + u";" + std::u16string(5, u'"'));
      if (r == rows / 3) cells.assign(1, std::u16string(262140, u'y'));
      m.Add(cells, r - rows / 2);
      for (int c = 0; c < columns; ++c) expect += (c < static_cast<int>(cells.size()) ? Encode(cells[static_cast<std::size_t>(c)]) : u"") + u";";
      expect += U16(std::to_string(r - rows / 2)) + u"\r\n";
    }
    ScratchDir dir;
    const std::string file = dir.Path("blocks.csv");
    ASSERT_EQ(SaveCSV(m, WideName(file), kTrue, kTrue), kTrue);
    ASSERT_EQ(ReadBytes(file), std::string("\xFF\xFE") + Le(expect));
    ASSERT_EQ(SaveCSV(m, WideName(file), kFalse), kTrue);
    ASSERT_EQ(ReadBytes(file), platform::ToNarrow(expect));
  }
}

}  // namespace
}  // namespace gm::csv_test
