// Two processes save onto the same target at once, for every kind of target
// a replacing save treats differently: a new file, a regular file, a
// symbolic link, a file with two names, another user's file in a sticky
// folder (root only: the saver takes an unused uid), and a pipe. The first
// saver stops in the middle of its content and waits for the test; the
// second must then wait for it (and save after it) or, past its bound,
// give up with False, never mixing its content with the first's.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "csv/csv.h"
#include "csv/csv_test_util.h"
#include "platform/file.h"

namespace gm::csv_test {
namespace {

using csv::SaveCSV;

constexpr uid_t kOwner = 40011;  // owns the sticky folder's file
constexpr uid_t kSaver = 40012;  // both savers

enum class Kind { New, Regular, Link, TwoNames, Sticky, Pipe };
const char* Name(Kind k) {
  switch (k) {
    case Kind::New: return "a new file";
    case Kind::Regular: return "a regular file";
    case Kind::Link: return "a symbolic link";
    case Kind::TwoNames: return "a file with two names";
    case Kind::Sticky: return "another user's file in a sticky folder";
    default: return "a pipe";
  }
}

std::vector<Kind> Kinds() {
  std::vector<Kind> k{Kind::New, Kind::Regular, Kind::Link, Kind::TwoNames, Kind::Pipe};
  if (::geteuid() == 0) k.push_back(Kind::Sticky);
  return k;
}

// One target of a kind in `root`: the name both save to, the file that
// holds the content afterwards, and the names that belong in its folder.
struct Target {
  Kind kind;
  std::string folder, save_path, file_path;
  std::set<std::string> names;
};

Target MakeTarget(Kind kind, const std::string& root) {
  Target t{kind, root, root + "/t.csv", root + "/t.csv", {"t.csv"}};
  const std::string old = "\"old\"\r\n";
  switch (kind) {
    case Kind::New: break;
    case Kind::Regular: WriteBytes(t.file_path, old); break;
    case Kind::Link:
      WriteBytes(root + "/real.csv", old);
      EXPECT_EQ(::symlink("real.csv", t.save_path.c_str()), 0);
      t.file_path = root + "/real.csv";
      t.names.insert("real.csv");
      break;
    case Kind::TwoNames:
      WriteBytes(t.file_path, old);
      EXPECT_EQ(::link(t.file_path.c_str(), (root + "/t2.csv").c_str()), 0);
      t.names.insert("t2.csv");
      break;
    case Kind::Sticky:
      t.folder = root + "/shared";
      t.save_path = t.file_path = t.folder + "/t.csv";
      EXPECT_EQ(::mkdir(t.folder.c_str(), 0777), 0);
      EXPECT_EQ(::chmod(t.folder.c_str(), 01777), 0);
      WriteBytes(t.file_path, old);
      EXPECT_EQ(::chown(t.file_path.c_str(), kOwner, kOwner), 0);
      EXPECT_EQ(::chmod(t.file_path.c_str(), 0666), 0);
      break;
    case Kind::Pipe: EXPECT_EQ(::mkfifo(t.save_path.c_str(), 0600), 0); break;
  }
  return t;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  out.erase("shared");
  return out;
}

// A child process as the saving user; `run` gives its exit status.
pid_t Child(Kind kind, const std::function<int()>& run) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (kind == Kind::Sticky && (::setgid(kSaver) != 0 || ::setuid(kSaver) != 0)) _exit(77);
    _exit(run());
  }
  return pid;
}

// The exit status of a child, waited for up to `ms`; -1 while it still runs.
int ExitWithin(pid_t pid, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool ReadByte(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char c;
  return ::poll(&p, 1, ms) == 1 && ::read(fd, &c, 1) == 1;
}

// What the other end of a pipe target receives, read on a thread of its own
// until `want` bytes came or a few seconds passed.
class PipeReader {
 public:
  PipeReader(const std::string& path, std::size_t want)
      : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)),  // also a writer: no end of file between the saves
        thread_([this, want] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          char buf[65536];
          while (got_.size() < want && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            const ssize_t r = ::read(fd_, buf, sizeof buf);
            if (r > 0) got_.append(buf, static_cast<std::size_t>(r));
          }
        }) {}
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::string Take() {
    thread_.join();
    return got_;
  }

 private:
  int fd_;
  std::string got_;
  std::thread thread_;
};

void Fill(TestModel& m, int rows, const std::u16string& tag) {
  m.Columns({u"Name", u"Value"});
  for (int r = 0; r < rows; ++r) m.Add({tag + U16(std::to_string(r)) + u" some text", u"value " + tag}, r & 2);
}

std::string ContentOf(TestModel& m, const std::string& scratch) {
  EXPECT_EQ(SaveCSV(m, WideName(scratch), kTrue, kTrue), kTrue);
  std::string s = ReadBytes(scratch);
  ::unlink(scratch.c_str());
  return s;
}

// The first saver: a replacing open of the target, half of `content`
// written, then it tells `ready` and waits for `go` before the rest and
// the commit. Exit 0 when the commit succeeded.
int FirstSaver(const Target& t, const std::string& content, int ready, int go) {
  const platform::FileHandle h = platform::OpenFileForReplace(WideName(t.save_path), kTrue, kFalse);
  if (h == platform::INVALID_HANDLE_VALUE) return 3;
  const std::size_t half = content.size() / 2;
  std::uint32_t n = 0;
  if (!platform::WriteFile(h, content.data(), static_cast<std::uint32_t>(half), &n)) return 4;
  (void)!::write(ready, "r", 1);
  if (!ReadByte(go, 60000)) return 5;
  if (!platform::WriteFile(h, content.data() + half, static_cast<std::uint32_t>(content.size() - half), &n)) return 4;
  return platform::CommitFile(h) ? 0 : 6;
}

struct Pipes {
  int ready[2], go[2];
  Pipes() {
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
  }
  ~Pipes() {
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  }
};

class SaveConcurrent : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(root_.path().c_str(), 0755);  // the sticky folder's saver enters it
    Fill(a_, 30000, u"a");
    Fill(b_, 2000, u"bb");
    A_ = ContentOf(a_, root_.Path("ref-a.csv"));
    B_ = ContentOf(b_, root_.Path("ref-b.csv"));
  }
  ScratchDir root_;
  TestModel a_, b_;
  std::string A_, B_;
};

TEST_F(SaveConcurrent, TheSecondSaverWaitsForTheFirstAndSavesAfterIt) {
  for (Kind kind : Kinds()) {
    SCOPED_TRACE(Name(kind));
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const Target t = MakeTarget(kind, dir.path());
    std::unique_ptr<PipeReader> reader;
    if (kind == Kind::Pipe) reader = std::make_unique<PipeReader>(t.save_path, A_.size() + B_.size());
    Pipes p;
    const pid_t first = Child(kind, [&] { return FirstSaver(t, A_, p.ready[1], p.go[0]); });
    ASSERT_TRUE(ReadByte(p.ready[0], 30000)) << "the first saver did not start: " << ExitWithin(first, 1000);
    const pid_t second = Child(kind, [&] { return SaveCSV(b_, WideName(t.save_path), kTrue, kTrue) == kTrue ? 0 : 1; });
    // While the first holds the target, the second does not finish.
    const int early = ExitWithin(second, 1000);
    EXPECT_EQ(early, -1) << "the second save ended (status " << early << ") while the first was in the middle of its content";
    (void)!::write(p.go[1], "g", 1);
    EXPECT_EQ(ExitWithin(first, 30000), 0) << "the first save failed";
    if (early == -1) {
      EXPECT_EQ(ExitWithin(second, 30000), 0) << "the second save, after waiting, failed";
    }
    if (kind == Kind::Pipe) {
      const std::string got = reader->Take();
      EXPECT_TRUE(got == A_ + B_) << "the pipe received " << got.size() << " bytes, not the first content then the second";
    } else {
      const std::string now = ReadBytes(t.file_path);
      EXPECT_TRUE(now == B_) << "the target holds " << (now == A_ ? "the first content" : "a mix") << " ("
                             << now.size() << " bytes), not the second, saved last";
      EXPECT_EQ(Names(t.folder), t.names) << "files left beside the target";
    }
    if (kind == Kind::TwoNames) {
      struct stat x, y;
      ASSERT_EQ(::stat(t.file_path.c_str(), &x), 0);
      ASSERT_EQ(::stat((dir.path() + "/t2.csv").c_str(), &y), 0);
      EXPECT_EQ(x.st_ino, y.st_ino) << "the two names came apart";
    }
    if (::testing::Test::HasFailure()) break;
  }
}

TEST_F(SaveConcurrent, PastItsBoundTheSecondSaverGivesUpAndChangesNothing) {
  for (Kind kind : Kinds()) {
    SCOPED_TRACE(Name(kind));
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const Target t = MakeTarget(kind, dir.path());
    std::unique_ptr<PipeReader> reader;
    if (kind == Kind::Pipe) reader = std::make_unique<PipeReader>(t.save_path, A_.size());
    Pipes p;
    const pid_t first = Child(kind, [&] { return FirstSaver(t, A_, p.ready[1], p.go[0]); });
    ASSERT_TRUE(ReadByte(p.ready[0], 30000)) << "the first saver did not start: " << ExitWithin(first, 1000);
    const pid_t second = Child(kind, [&] {
      platform::SetSaveLockWaitForTest(200);
      const bool saved = SaveCSV(b_, WideName(t.save_path), kTrue, kTrue) == kTrue;
      return saved ? 0 : platform::GetLastError() == platform::ERROR_SHARING_VIOLATION ? 1 : 2;
    });
    EXPECT_EQ(ExitWithin(second, 30000), 1) << "the second save did not give up with False and a sharing violation";
    (void)!::write(p.go[1], "g", 1);
    EXPECT_EQ(ExitWithin(first, 30000), 0) << "the first save failed";
    if (kind == Kind::Pipe) {
      EXPECT_TRUE(reader->Take() == A_) << "the pipe received more or less than the first content";
    } else {
      EXPECT_TRUE(ReadBytes(t.file_path) == A_) << "the target does not hold the first content whole";
      EXPECT_EQ(Names(t.folder), t.names) << "files left beside the target";
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace gm::csv_test
