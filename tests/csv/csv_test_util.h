// A list model with font-free measuring, a scratch folder, and file helpers
// for the CSV tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/list_model.h"
#include "model/null_control.h"
#include "model/test_measure.h"

namespace gm::csv_test {

using model::Bool16;
using model::kFalse;
using model::kTrue;
using model::StringArray;

// Tests store bytes in a scratch folder, let the loader fill a TestModel from that file, and
// compare what Row, Flags and Headers give back as plain values. Measuring uses fixed results
// instead of a font, so widths do not depend on installed fonts. NullControl comes first among the
// bases, so it is built before ListModel is given its services.
class TestModel : public test::NullControl, public model::ListModel {
 public:
  TestModel() : model::ListModel(static_cast<model::ModelServices&>(*this)) {
    InitRowsAndColumns();
    mRowHeight = 19;
    mHasCheckBox = kTrue;
  }
  // Counts Repaint calls; a test zeroes it after its own setup to see what a later load adds.
  int repaints = 0;

  // The count is set before the loop, which indexes mColumns without growing it.
  void Columns(std::initializer_list<std::u16string> headers) {
    ColumnCount(static_cast<std::int32_t>(headers.size()));
    std::int32_t k = 0;
    for (const std::u16string& h : headers) mColumns[static_cast<std::size_t>(k++)].HeaderValue = h;
  }
  // A failed ASSERT returns from Add only; the calling test goes on.
  void Add(std::vector<std::u16string> cells, std::int32_t flags = 0) {
    StringArray a(std::move(cells));
    ASSERT_EQ(InsertItem(a, -1, kFalse, flags), kTrue);
  }
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  std::vector<std::u16string> Row(std::int32_t r) {
    StringArray a;
    EXPECT_EQ(GetItem(r, a), kTrue);
    return a.Items;
  }
  // The row is not checked here, so keep r below ItemCount().
  std::int32_t Flags(std::int32_t r) { return Store().At(FindRowNode(r)).Flags; }
  std::vector<std::u16string> Headers() const {
    std::vector<std::u16string> h;
    for (std::int32_t c = 0; c < mColumnCount; ++c) h.push_back(mColumns[static_cast<std::size_t>(c)].HeaderValue);
    return h;
  }

 protected:
  std::int32_t MeasureWidth(std::u16string_view text) override { return model::FixedWidth(text, false); }
  std::int32_t MeasureHeight(std::u16string_view) override { return 13; }
  bool SurfaceFontBold() override { return false; }
  void SetSurfaceFontBold(bool) override {}
  void Repaint() override { ++repaints; }
  void PropertyChanged(std::u16string_view) override {}
};

// A fresh folder under /tmp for one test, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp overwrites the X's in place, so this must be a writable array, copied into path_
    // before it goes out of scope.
    char tmpl[] = "/tmp/gm-csv-test-XXXXXX";
    const char* p = ::mkdtemp(tmpl);
    EXPECT_NE(p, nullptr);
    path_ = p ? p : "/tmp";
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  // Entries of the folder (to see that no temporary file was left).
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order.
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

// Widens byte by byte, so ASCII only: where char is signed, E9 would become U+FFE9.
inline std::u16string U16(const std::string& utf8_ascii) { return std::u16string(utf8_ascii.begin(), utf8_ascii.end()); }

// The UTF-16 form of a UTF-8 file name.
inline std::u16string WideName(const std::string& path) {
  return std::filesystem::path(path).u16string();
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // The explicit size keeps zero bytes, which UTF-16 text is full of; the stream closes on return,
  // so a load can follow at once.
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// UTF-16 little-endian bytes of a text.
inline std::string Le(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}
// High byte first, so the same pair gives D8 3D DE 00; the mark, FE FF, is again the caller's.
inline std::string Be(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

}  // namespace gm::csv_test
