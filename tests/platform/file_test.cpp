// File access: names, creation modes, sizes, share modes, the byte-pair
// swap, and the replacing open of the writer.
#include "platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace gm::platform {
namespace {

// Runs the handle-based file calls against real files in a temporary folder made fresh for each
// fixture test, and checks both what a call returns and what is then on disk. Two ways of writing
// are compared: OpenFileHandle acts on the named file at once, while OpenFileForReplace leaves a
// regular target alone until CommitFile. A handle must end in CloseHandle or CommitFile before
// teardown, which expects none open. The narrow code page, the process mask and the early-sync
// setting outlive a single call, so tests that change them put them back. T and F fill the flags
// in the order read, write, share reading, share writing.
constexpr Bool16 T = -1, F = 0;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/gm-file-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array, not
    // a pointer to a literal.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing, so the handle count below is
    // still checked.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    EXPECT_EQ(OpenFileCount(), 0u) << "a handle was left open";
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The conversion takes the bytes as UTF-8, so a name that is not valid UTF-8 cannot pass through
  // here; such a test appends UTF-16 text to the folder's name instead.
  std::u16string Wide(const std::string& name) const { return std::filesystem::path(Path(name)).u16string(); }
  static std::string Read(const std::string& path) {
    // A missing file also reads as "", so a test that must tell missing from empty checks for
    // existence separately.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  static bool Put(FileHandle h, const std::string& s) {
    std::uint32_t n = 0;
    // A short write counts as a failure even when WriteFile returns true.
    return WriteFile(h, s.data(), static_cast<std::uint32_t>(s.size()), &n) && n == s.size();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

TEST(SwapBytePairs, SwapsPairsAndLeavesAnOddLastByte) {
  std::vector<std::uint8_t> b{1, 2, 3, 4, 5};
  SwapBytePairs(b);
  EXPECT_EQ(b, (std::vector<std::uint8_t>{2, 1, 4, 3, 5}));
  std::vector<std::uint8_t> empty;
  SwapBytePairs(empty);
  EXPECT_TRUE(empty.empty());
}

TEST_F(FileTest, CreationModes) {
  const std::string file = Path("a.bin");
  EXPECT_EQ(OpenFileHandle(Wide("a.bin"), T, F, T, T, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(std::filesystem::exists(file)) << "OPEN_EXISTING never creates";
  Write(file, "old longer content");
  FileHandle h = OpenFileHandle(Wide("a.bin"), F, T, T, F, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The handle is still open and nothing has been written, so the truncation must happen in the
  // open itself.
  EXPECT_EQ(Read(file), "") << "CREATE_ALWAYS truncates";
  EXPECT_TRUE(Put(h, "new"));
  std::uint8_t buf[4];
  std::uint32_t got = 9;
  EXPECT_FALSE(ReadFile(h, buf, 4, &got)) << "no read access asked";
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h)) << "closed already";
  h = OpenFileHandle(Wide("a.bin"), T, F, T, T, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Asking for 4 bytes of a 3-byte file succeeds with a count of 3. The next read succeeds with 0:
  // the end of the file shows in the count, not in the return value.
  EXPECT_TRUE(ReadFile(h, buf, 4, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_TRUE(ReadFile(h, buf, 4, &got));
  EXPECT_EQ(got, 0u) << "end of file";
  EXPECT_EQ(QueryFileSize(h), 3);
  CloseHandle(h);
  EXPECT_EQ(OpenFileHandle(std::filesystem::path(dir_).u16string(), T, F, T, T, OPEN_EXISTING), INVALID_HANDLE_VALUE)
      << "a folder is not a file";
}

TEST_F(FileTest, NamesWideNarrowAndInvalid) {
  // UTF-8 on disk for the wide name.
  Write(Path("\xE6\x97\xA5\xE6\x9C\xAC.txt"), "x");
  FileHandle h = OpenFileHandle(Wide("\xE6\x97\xA5\xE6\x9C\xAC.txt"), T, F, T, T, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // A name stored in the narrow code page's bytes opens by the narrow attempt.
  Write(Path("caf\xE9.txt"), "x");
  const std::u16string cafe = std::filesystem::path(dir_).u16string() + u"/caf\u00e9.txt";
  // No file has the UTF-8 form of this name (C3 A9 for é), so the open can succeed only through
  // the single byte E9.
  h = OpenFileHandle(cafe, T, F, T, T, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(SetNarrowCodePage("WINDOWS-1251"));  // no é there: no narrow name, no '?' look-alike
  Write(Path("caf?.txt"), "x");
  EXPECT_EQ(OpenFileHandle(cafe, T, F, T, T, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // The code page holds beyond this test, so it goes back before anything else depends on it.
  ASSERT_TRUE(SetNarrowCodePage("WINDOWS-1252"));
  // Not valid UTF-16, or holding U+0000: nothing is opened or created.
  const std::u16string base = std::filesystem::path(dir_).u16string() + u"/";
  // The explicit length 3 keeps the U+0000 inside the string; built from the literal alone, it
  // would end after "a".
  for (const std::u16string& bad : {base + u"x\xD800", base + u"\xDC00y", base + std::u16string(u"a\0b", 3), std::u16string()}) {
    EXPECT_EQ(OpenFileHandle(bad, F, T, T, F, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenFileForReplace(bad, T, F), INVALID_HANDLE_VALUE);
  }
  // A name cut at its U+0000 would have left a file "a" here. The order is by unsigned byte: '?'
  // (3F) sorts before E9, and 'c' before E6.
  EXPECT_EQ(Names(), (std::vector<std::string>{"caf?.txt", "caf\xE9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"}));
}

TEST_F(FileTest, SizesBeyond32Bits) {
  // 0xFFFFFFFF has a low half equal to GetFileSize's failure value, so only the last error tells
  // it from a failure. 0x100000005 splits into high 1 and low 5. The final 7 needs high to be 0.
  struct Case { std::int64_t size; } cases[] = {{0xFFFFFFFFll}, {0x100000005ll}, {7}};
  for (const Case& c : cases) {
    const std::string file = Path("sparse");
    const int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Extending by ftruncate sets the size without writing the data, so a file over 4 GiB costs
    // almost no disk space.
    ASSERT_EQ(::ftruncate(fd, c.size), 0);
    ::close(fd);
    const FileHandle h = OpenFileHandle(Wide("sparse"), T, F, T, T, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starting at 99 shows that the high half is stored even when it is 0.
    std::uint32_t high = 99;
    const std::uint32_t low = GetFileSize(h, &high);
    EXPECT_EQ(low, static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(high, static_cast<std::uint32_t>(c.size >> 32));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(QueryFileSize(h), c.size);
    CloseHandle(h);
  }
  EXPECT_EQ(QueryFileSize(INVALID_HANDLE_VALUE), 0);
  EXPECT_EQ(QueryFileSize(12345), 0) << "not a handle";
}

TEST_F(FileTest, ShareModesBetweenOurOwnFiles) {
  Write(Path("s"), "data");
  // The second open succeeds only if each side shares the access the other one uses. In the fifth
  // case the writer shares reading, but the new reader does not share writing, so it is refused;
  // the sixth differs only in that flag and opens.
  struct Open { Bool16 read, write, share_read, share_write; };
  struct Case {
    Open first, second;
    bool second_opens;
  } cases[] = {
      {{T, F, T, T}, {T, F, T, T}, true},   // two readers that share everything
      {{T, F, T, T}, {F, T, T, F}, true},   // the writer's open while a reader shares writing
      {{T, F, T, F}, {F, T, T, F}, false},  // a reader that does not share writing
      {{F, T, T, F}, {F, T, T, F}, false},  // two writers
      {{F, T, T, F}, {T, F, T, F}, false},  // a reader that does not let the writer on
      {{F, T, T, F}, {T, F, T, T}, true},
      {{F, T, F, F}, {T, F, T, T}, false},  // the writer shares nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    const FileHandle a = OpenFileHandle(Wide("s"), c.first.read, c.first.write, c.first.share_read,
                                        c.first.share_write, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    const FileHandle b = OpenFileHandle(Wide("s"), c.second.read, c.second.write, c.second.share_read,
                                        c.second.share_write, OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second_opens);
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    } else {
      CloseHandle(b);
    }
    // Without this close, the first handle would still restrict the opens of the next case.
    CloseHandle(a);
  }
  // A refused CREATE_ALWAYS truncates nothing.
  const FileHandle reader = OpenFileHandle(Wide("s"), T, F, T, F, OPEN_EXISTING);
  // The share check has to come before the truncation, or "data" would be lost although the open
  // fails.
  EXPECT_EQ(OpenFileHandle(Wide("s"), F, T, T, F, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenFileForReplace(Wide("s"), T, F), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read(Path("s")), "data");
  CloseHandle(reader);
}

TEST_F(FileTest, AReplacingOpenChangesTheTargetOnlyAtCommit) {
  const std::string file = Path("t.csv");
  Write(file, "old");
  // 0604 is an unlikely default for a new file, so finding it after the commit shows that the mode
  // was taken from the old target.
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  FileHandle h = OpenFileForReplace(Wide("t.csv"), T, F);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Put(h, "new content"));
  EXPECT_EQ(Read(file), "old") << "not yet";
  // A commit also ends the handle, which is why no CloseHandle follows.
  EXPECT_TRUE(CommitFile(h));
  EXPECT_EQ(Read(file), "new content");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // The sole name left shows that the pending content leaves no extra file in the folder.
  EXPECT_EQ(Names(), std::vector<std::string>{"t.csv"});

  // Closed without a commit: dropped.
  h = OpenFileForReplace(Wide("t.csv"), T, F);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Put(h, "abandoned"));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(Read(file), "new content");
  EXPECT_EQ(Names(), std::vector<std::string>{"t.csv"});

  // A new file gets the permission bits of the process's mask.
  const mode_t mask = ::umask(027);
  // The mask 027 applies only during this open: 0666 without those bits is 0640. The commit runs
  // under the restored mask and the file still ends as 0640.
  h = OpenFileForReplace(Wide("fresh.csv"), T, F);
  ::umask(mask);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(std::filesystem::exists(Path("fresh.csv")));
  // Nothing was written, yet the commit creates the file.
  EXPECT_TRUE(CommitFile(h));
  ASSERT_EQ(::stat(Path("fresh.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A link whose text is no path to its file (/proc/self/fd of an unnamed
// file) is written through, never followed to a file its text happens to name.
TEST_F(FileTest, ALinkThatNamesNoPathIsWrittenThrough) {
  const int fd = ::memfd_create("gm-unnamed", 0);
  if (fd < 0) GTEST_SKIP() << "no memfd_create";
  ASSERT_EQ(::write(fd, "old", 3), 3);
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char text[256] = {};
  // readlink adds no terminator; the one byte held back from the zeroed buffer supplies it.
  ASSERT_GT(::readlink(link.c_str(), text, sizeof text - 1), 0);
  FileHandle h = OpenFileForReplace(std::filesystem::path(link).u16string(), T, F);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Put(h, "new content"));
  EXPECT_TRUE(CommitFile(h));
  char got[32] = {};
  // The descriptor's own offset stands at 3 after the first write, so pread names offset 0. "new
  // content" is 11 bytes long.
  EXPECT_EQ(::pread(fd, got, sizeof got, 0), 11);
  EXPECT_EQ(std::string(got), "new content");
  EXPECT_FALSE(std::filesystem::exists(text)) << "a file was made at the link's text " << text;
  ::close(fd);
}

// A large save is synced while it is written. What those syncs say counts:
// a failed one fails the commit (the commit's own sync would not hear of it
// again) and leaves the target as it was; a handle closed instead drops the
// content whatever they say.
TEST_F(FileTest, SyncsWhileALargeSaveIsWrittenReportTheirFailureAtCommit) {
  // The fault is the errno the early sync reports, 0 for none. The error is compared only in the
  // committed cases.
  struct Case {
    int fault;
    bool commit;
    std::uint32_t error;
  };
  const Case cases[] = {{0, true, ERROR_SUCCESS},
                        {EIO, true, ERROR_GEN_FAILURE},
                        {ENOSPC, true, ERROR_HANDLE_DISK_FULL},
                        {EIO, false, ERROR_SUCCESS}};
  std::string big(5u << 20, '\0');  // past the first start of writeback
  // The letters repeat every 23 bytes, which does not divide a power-of-two block, so a misplaced
  // block would not match.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  const std::string file = Path("t.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fault " << c.fault << (c.commit ? ", committed" : ", closed"));
    // Each case starts from "old", since a successful one leaves the large content behind.
    Write(file, "old");
    SetEarlySyncForTest(1, c.fault);
    FileHandle h = OpenFileForReplace(Wide("t.csv"), T, F);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The write succeeds even with a fault set; the failure is held until the commit.
    EXPECT_TRUE(Put(h, big));
    if (c.commit) {
      EXPECT_EQ(CommitFile(h), c.fault == 0);
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      EXPECT_TRUE(CloseHandle(h));
    }
    SetEarlySyncForTest(0, 0);
    // Comparing to a bool first keeps a failure message from printing 5 MiB of text.
    EXPECT_EQ(Read(file) == big, c.fault == 0) << "replaced only by a save whose syncs all succeeded";
    if (c.fault != 0) {
      EXPECT_EQ(Read(file), "old");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"t.csv"});
  }
}

TEST_F(FileTest, AFailedWriteIsReportedAndNothingIsReplaced) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FileHandle h = OpenFileForReplace(u"/dev/full", T, F);  // a device: written in place
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Put(h, std::string(10000, 'x')));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_DISK_FULL);
  // The earlier write failure makes the commit fail too, and even a failed commit releases the
  // handle, as the count of 0 shows.
  EXPECT_FALSE(CommitFile(h));
  EXPECT_EQ(OpenFileCount(), 0u);
}

TEST_F(FileTest, APipeWithoutAPeerOpensWithoutWaiting) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A blocking read-only open of a FIFO would wait for a writer, so this returns only if the open
  // is non-blocking.
  const FileHandle h = OpenFileHandle(Wide("fifo"), T, F, T, T, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(QueryFileSize(h), 0);
  // This handle is a reader of the FIFO; left open, it would give the next open the peer that must
  // be absent.
  CloseHandle(h);
  EXPECT_EQ(OpenFileForReplace(Wide("fifo"), T, F), INVALID_HANDLE_VALUE) << "no reader: the open fails, it does not hang";
}

}  // namespace
}  // namespace gm::platform
