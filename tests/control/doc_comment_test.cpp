// The public header's doc comments against the member table and the
// control's behaviour: every parameter of every method the table lists is
// described under its table name, and what InsertItem's CheckVal text says
// each flag does is what the control does with it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "gridmantle/gridmantle.h"

namespace {

// The `///` block right above each declaration `NAME(` in the header, by name
// (an overloaded name gets the blocks of all its declarations).
std::map<std::string, std::string> DocBlocks() {
  std::ifstream in(std::string(GM_SOURCE_DIR) + "/include/gridmantle/gridmantle.h");
  std::map<std::string, std::string> out;
  std::string line, block;
  const std::regex decl(R"(^\s+(?:static\s+)?[\w:<>,\s\*&]+?\s\**&?(\w+)\()");
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, 3, "///") == 0) {
      block += line.substr(first + 3) + "\n";
      continue;
    }
    std::smatch m;
    if (std::regex_search(line, m, decl)) out[m[1]] += block;
    block.clear();
  }
  return out;
}

TEST(DocComments, EveryMethodParameterIsDescribedUnderItsTableName) {
  const auto docs = DocBlocks();
  ASSERT_GT(docs.size(), 60u) << "the header was not read";
  int checked = 0;
  for (const gm::MemberInfo& m : gm::MemberTable()) {
    if (m.kind != gm::MemberKind::kMethod) continue;
    auto it = docs.find(m.name);
    ASSERT_NE(it, docs.end()) << m.name << " has no doc comment in gridmantle.h";
    for (const gm::ParamInfo& p : m.params) {
      EXPECT_NE(it->second.find(std::string("@param ") + p.name + " "), std::string::npos)
          << m.name << ": no @param " << p.name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

// "@param CheckVal ... 1 selects it, 2 checks it": each number the text names
// with a verb, tried on a row of its own.
TEST(DocComments, InsertItemsCheckValDoesWhatItsTextSays) {
  const auto docs = DocBlocks();
  const std::string& block = docs.at("InsertItem");
  const auto at = block.find("@param CheckVal");
  ASSERT_NE(at, std::string::npos);
  const std::string text = block.substr(at, block.find('\n', at) - at);
  const std::regex said(R"((\d) (selects|checks))");
  std::map<std::string, int> flag;  // verb -> the number said to do it
  for (std::sregex_iterator i(text.begin(), text.end(), said), end; i != end; ++i) flag[(*i)[2]] = std::stoi((*i)[1]);
  ASSERT_EQ(flag.size(), 2u) << "the text names the flag that selects and the one that checks: " << text;
  EXPECT_NE(text.find("3 both"), std::string::npos) << text;

  struct NullHost : gm::Host {
    void RaiseEvent(gm::EventId, std::span<const gm::Variant>) override {}
    void PropertyChanged(std::u16string_view) override {}
    std::shared_ptr<gm::Font> AmbientFont() override { return gm::Font::CreateDefault(); }
    bool ToolTipText(std::u16string*) override { return false; }
    gm::Clock& Clock() override { return clock; }
    gm::VirtualClock clock;
  } host;
  auto c = gm::Gridmantle::Create(host);
  c->Multiselect(gm::kTrue);  // several rows may be selected at once
  for (int v = 0; v <= 3; ++v) {
    ASSERT_EQ(c->InsertItem({u"row"}, -1, gm::kFalse, v), gm::kTrue);
    const bool selects = (v & flag["selects"]) != 0, checks = (v & flag["checks"]) != 0;
    EXPECT_EQ(c->GetItemSelected(v) == gm::kTrue, selects) << "CheckVal " << v;
    EXPECT_EQ(c->GetItemCheckbox(v) == gm::kTrue, checks) << "CheckVal " << v;
    if (v == 3) {
      EXPECT_TRUE(selects && checks) << "3 is both";
    }
  }
}

}  // namespace
