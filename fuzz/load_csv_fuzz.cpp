// LoadCSV on arbitrary bytes, through the control's member. The first byte
// chooses the encoding, the narrow code page (single-byte, UTF-8, Shift-JIS,
// the stateful ISO-2022-JP) and the chunk size, so chunk boundaries fall
// everywhere; the rest is the file. In UTF-16 the list is then saved and
// loaded again: after one pass through the writer (which drops the leading
// spaces the format cannot keep) the saved bytes must be stable.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "control/control.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "text/text_engine.h"
#include "platform/timer.h"

namespace {

class QuietHost : public gm::Host {
 public:
  void RaiseEvent(gm::EventId, std::span<const gm::Variant>) override {}
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<gm::platform::Font> AmbientFont() override { return gm::platform::Font::CreateDefault(); }
  bool ToolTipText(std::u16string*) override { return false; }
  gm::platform::Clock& Clock() override { return clock_; }

 private:
  gm::platform::VirtualClock clock_;
};

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "load_csv_fuzz: %s\n", what);
    std::abort();
  }
}

// An in-memory file with a name the file layer can open.
struct MemFile {
  int fd = ::memfd_create("csv", 0);
  std::u16string name;
  MemFile() {
    Require(fd >= 0, "memfd_create");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    name.assign(path.begin(), path.end());
  }
  ~MemFile() { ::close(fd); }
  std::string Bytes() const {
    std::string out(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    Require(::pread(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()), "pread");
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = (gm::platform::SetFixedMetrics(true), true);
  (void)once;
  if (size == 0) return 0;
  const bool unicode = data[0] & 1;
  static const char* const kCodePages[] = {"WINDOWS-1252", "UTF-8", "SHIFT_JIS", "ISO-2022-JP"};
  Require(gm::platform::SetNarrowCodePage(kCodePages[(data[0] >> 1) & 3]), "a known code page");
  const std::int32_t buff = 126 + (data[0] >> 3) * 2;  // 126 gives the smallest chunk, 128
  MemFile in;
  Require(::write(in.fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1), "write");

  QuietHost host;
  std::shared_ptr<gm::Control> c = gm::Control::Create(host);
  const gm::Bool16 loaded = c->LoadCSV(in.name, buff, unicode ? -1 : 0);
  Require(loaded == -1 || loaded == 0, "a Boolean result");
  Require(size > 1 || loaded == 0, "an empty file loads nothing");
  const gm::model::ListModel& m = c->Model();
  Require(m.mColumnCount >= 1 && static_cast<std::size_t>(m.mColumnCount) == m.mColumns.size(),
          "the column count matches the records");
  c->Model().SetDefWidthAllCol(0);
  c->Model().Refresh();
  if (unicode) {
    MemFile a, b, d;
    Require(c->SaveCSV(a.name, -1, -1) == -1, "the list saves");
    Require(c->LoadCSV(a.name, buff, -1) == -1, "a saved file loads");
    Require(c->SaveCSV(b.name, -1, -1) == -1, "the list saves again");
    Require(c->LoadCSV(b.name, 32768, -1) == -1, "a saved file loads again");
    Require(c->SaveCSV(d.name, -1, -1) == -1, "and saves");
    Require(b.Bytes() == d.Bytes(), "a saved list saves the same after loading");
  }
  c.reset();
  Require(gm::platform::OpenFileCount() == 0, "no file left open");
  return 0;
}
