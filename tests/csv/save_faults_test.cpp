// Saves under faults, in every kind of target: a regular file, a symbolic
// link, a file with two names, and another user's file in a sticky folder
// (the kinds a replacing save treats differently). The faults are real: a
// saving process killed at random moments, a full tmpfs, a file-size limit.
// After each, the target holds its old content or the complete new one, or
// (for the targets written in place) the complete new content waits in the
// side copy .NAME.gm-copy; nothing else is left beside it once a save
// completes.
//
// Other users and mounts are made where the test runs as root: a child takes
// an unused uid with setuid (no account needed), a tmpfs is mounted in a
// private mount namespace. Elsewhere those cases are skipped, saying why.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "csv/csv.h"
#include "csv/csv_test_util.h"
#include "platform/file.h"

namespace gm::csv_test {
namespace {

using csv::SaveCSV;

constexpr uid_t kOwner = 40001;  // owns the sticky folder's file
constexpr uid_t kSaver = 40002;  // saves it

enum class Kind { Regular, Link, TwoNames, Sticky };
const char* Name(Kind k) {
  switch (k) {
    case Kind::Regular: return "a regular file";
    case Kind::Link: return "a symbolic link";
    case Kind::TwoNames: return "a file with two names";
    default: return "another user's file in a sticky folder";
  }
}
bool InPlace(Kind k) { return k == Kind::TwoNames || k == Kind::Sticky; }

// One target of a kind, set up in `root` with `content`: the name to save to,
// the folder and name of the file that is replaced, and every name that
// belongs in that folder.
struct Target {
  Kind kind;
  std::string folder, save_path, file;
  std::set<std::string> names;
  std::string FilePath() const { return folder + "/" + file; }
  std::string Copy() const { return folder + "/." + file + ".gm-copy"; }
};

Target MakeTarget(Kind kind, const std::string& root, const std::string& content) {
  Target t{kind, root, root + "/real.csv", "real.csv", {"real.csv"}};
  switch (kind) {
    case Kind::Regular: break;
    case Kind::Link:
      t.save_path = root + "/link.csv";
      t.names.insert("link.csv");
      break;
    case Kind::TwoNames: t.names.insert("other.csv"); break;
    case Kind::Sticky:
      t.folder = root + "/shared";
      t.save_path = t.folder + "/real.csv";
      EXPECT_EQ(::mkdir(t.folder.c_str(), 0777), 0);
      EXPECT_EQ(::chmod(t.folder.c_str(), 01777), 0);
      break;
  }
  WriteBytes(t.FilePath(), content);
  if (kind == Kind::Link) {
    EXPECT_EQ(::symlink("real.csv", t.save_path.c_str()), 0);
  }
  if (kind == Kind::TwoNames) {
    EXPECT_EQ(::link(t.FilePath().c_str(), (root + "/other.csv").c_str()), 0);
  }
  if (kind == Kind::Sticky) {
    EXPECT_EQ(::chown(t.FilePath().c_str(), kOwner, kOwner), 0);
    EXPECT_EQ(::chmod(t.FilePath().c_str(), 0666), 0);
  }
  return t;
}

// Runs `save` in a child process (as the saving user for the sticky folder)
// and gives its exit status; 77 when the child could not become that user.
int InChild(Kind kind, const std::function<int()>& save) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (kind == Kind::Sticky && (::setgid(kSaver) != 0 || ::setuid(kSaver) != 0)) _exit(77);
    _exit(save());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> Extras(const Target& t) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(t.folder)) {
    const std::string n = e.path().filename().string();
    if (!t.names.count(n) && n != "shared") out.push_back(n);
  }
  return out;
}

// The bytes of a file, read at once (the kill test reads megabytes after each kill).
std::string Slurp(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat st;
  if (::fstat(fd, &st) == 0) out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  ::close(fd);
  return out;
}

// Lists whose files differ in content and size.
void Fill(TestModel& m, int rows, const std::u16string& tag) {
  m.Columns({u"Name", u"Value"});
  for (int r = 0; r < rows; ++r) m.Add({tag + U16(std::to_string(r)) + u" some text", u"value " + tag}, r & 2);
}
std::string FileOf(TestModel& m, const std::string& scratch) {
  EXPECT_EQ(SaveCSV(m, WideName(scratch), kTrue, kTrue), kTrue);
  return Slurp(scratch);
}

// A scratch folder others may enter, for the sticky folder's users.
struct OpenScratch : ScratchDir {
  OpenScratch() { ::chmod(path().c_str(), 0755); }
};

bool CanBecomeOthers() { return ::geteuid() == 0; }

// The kinds this run can set up.
std::vector<Kind> Kinds() {
  std::vector<Kind> k{Kind::Regular, Kind::Link, Kind::TwoNames};
  if (CanBecomeOthers()) k.push_back(Kind::Sticky);
  return k;
}

TEST(SaveFaults, ASaveKilledAtAnyMomentLeavesWholeData) {
  if (!CanBecomeOthers()) std::printf("sticky folder skipped: another user needs root\n");
  OpenScratch dir;
  TestModel a, b;
  Fill(a, 20000, u"a");  // 1 and 1.4 MB in UTF-16
  Fill(b, 27000, u"bb");
  const std::string A = FileOf(a, dir.Path("ref-a.csv")), B = FileOf(b, dir.Path("ref-b.csv"));
  ::unlink(dir.Path("ref-a.csv").c_str());
  ::unlink(dir.Path("ref-b.csv").c_str());
  // The kills fall anywhere in about two saves of the slowest kind (written in
  // place), whatever this machine's and build's speed.
  std::int64_t window_us;
  {
    OpenScratch scratch;
    const Target t = MakeTarget(Kind::TwoNames, scratch.path(), A);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SaveCSV(b, WideName(t.save_path), kTrue, kTrue), kTrue);
    window_us = 2 * std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  }
  std::mt19937 rng(20);
  for (Kind kind : Kinds()) {
    SCOPED_TRACE(Name(kind));
    OpenScratch root;
    const Target t = MakeTarget(kind, root.path(), A);
    int whole = 0, cut = 0, side = 0, seen_a = 0, seen_b = 0;
    for (int kill = 0; kill < 20; ++kill) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        if (kind == Kind::Sticky && (::setgid(kSaver) != 0 || ::setuid(kSaver) != 0)) _exit(77);
        (void)!::write(ready[1], "x", 1);
        for (int k = 0;; ++k) SaveCSV(k % 2 ? a : b, WideName(t.save_path), kTrue, kTrue);
      }
      ::close(ready[1]);
      char c;
      ASSERT_EQ(::read(ready[0], &c, 1), 1);
      ::close(ready[0]);
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, window_us)(rng)));
      ::kill(pid, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself";

      const std::string now = Slurp(t.save_path);
      const bool complete = now == A || now == B;
      struct stat st;
      const bool has_copy = ::stat(t.Copy().c_str(), &st) == 0;
      if (has_copy) {
        ++side;
        const std::string copy = Slurp(t.Copy());
        EXPECT_TRUE(copy == A || copy == B) << "kill " << kill << ": the side copy is not complete";
      }
      if (complete) {
        ++whole;
        (now == A ? seen_a : seen_b)++;
      } else {
        ++cut;
        EXPECT_TRUE(InPlace(kind)) << "kill " << kill << ": the target is cut (" << now.size() << " bytes)";
        EXPECT_TRUE(has_copy) << "kill " << kill << ": the target is cut and no complete copy is left";
      }
      for (const std::string& n : Extras(t)) {
        // Only a complete content file, for an instant before its rename, or the side copy.
        EXPECT_TRUE(n == "." + t.file + ".gm-copy" || n == "." + t.file + ".gm-new") << "kill " << kill << ": " << n;
        if (n == "." + t.file + ".gm-new") {
          const std::string s = Slurp(t.folder + "/" + n);
          EXPECT_TRUE(s == A || s == B) << "kill " << kill << ": an incomplete " << n;
        }
      }
      if (kind == Kind::Link) {
        ASSERT_EQ(::lstat(t.save_path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
      }
      if (kind == Kind::TwoNames) {
        struct stat other;
        ASSERT_EQ(::stat(t.FilePath().c_str(), &st), 0);
        ASSERT_EQ(::stat((root.path() + "/other.csv").c_str(), &other), 0);
        EXPECT_EQ(st.st_ino, other.st_ino) << "the two names came apart";
      }
      if (kind == Kind::Sticky) {
        ASSERT_EQ(::stat(t.FilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOwner) << "the file changed its owner";
        EXPECT_EQ(st.st_mode & 07777, 0666u);
      }
      if (::testing::Test::HasFailure()) break;
    }
    // The next save completes and removes whatever a killed one left.
    EXPECT_EQ(InChild(kind, [&] { return SaveCSV(a, WideName(t.save_path), kTrue, kTrue) == kTrue ? 0 : 1; }), 0);
    EXPECT_EQ(Slurp(t.save_path), A);
    EXPECT_EQ(Extras(t), std::vector<std::string>{}) << "left after a complete save";
    std::printf("%s: %d kills; the target whole %d times (the first list %d, the second %d), cut with a complete copy beside %d; a side copy present %d\n",
                Name(kind), whole + cut, whole, seen_a, seen_b, cut, side);
  }
}

// A write error in the middle of the copy into a target written in place:
// False, the target cut, the complete content in the side copy; the next
// save completes and removes it.
TEST(SaveFaults, AWriteErrorInTheMiddleOfAnInPlaceCopyKeepsTheCompleteCopy) {
  ScratchDir dir;
  TestModel a, b;
  Fill(a, 30000, u"a");
  Fill(b, 30000, u"bb");
  const Target t = MakeTarget(Kind::TwoNames, dir.path(), "old");
  platform::FailCopyIntoTargetAfter(std::uint64_t(1) << 20);
  const Bool16 failed = SaveCSV(b, WideName(t.save_path), kTrue, kTrue);
  platform::FailCopyIntoTargetAfter(UINT64_MAX);
  EXPECT_EQ(failed, kFalse);
  const std::string B = ReadBytes(t.Copy());
  EXPECT_GT(B.size(), std::size_t(1) << 20);
  EXPECT_EQ(B.compare(0, 2, "\xFF\xFE"), 0) << "the side copy is the whole new file";
  const std::string cut = ReadBytes(t.save_path);
  EXPECT_NE(cut, B);
  EXPECT_EQ(B.compare(0, 1 << 20, cut, 0, 1 << 20), 0) << "the target holds the copy's first part";
  EXPECT_EQ(SaveCSV(a, WideName(t.save_path), kTrue, kTrue), kTrue);
  EXPECT_EQ(Extras(t), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes(dir.Path("other.csv")), ReadBytes(t.save_path));
}

// A small tmpfs of our own in a private mount namespace; every kind of
// target in it. A list too big for it fails and changes nothing; one that
// fits once but not twice is saved where the target is replaced and refused
// where it is written in place (which needs the room twice), the old content
// kept.
TEST(SaveFaults, AFullFileSystemChangesNoTarget) {
  if (!CanBecomeOthers()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    char tmpl[] = "/tmp/gm-save-full-XXXXXX";
    if (!::mkdtemp(tmpl)) _exit(77);
    const std::string mnt = tmpl;
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=512k,mode=0755") != 0) _exit(77);
    TestModel big, medium;
    Fill(big, 20000, u"b");   // about 900 KB in UTF-16
    Fill(medium, 5000, u"m");  // about 220 KB
    const std::string old = "\"Old\"\r\nkept;0\r\n";
    int failures = 0;
    for (Kind kind : Kinds()) {
      for (TestModel* m : {&big, &medium}) {
        const std::string root = mnt + "/t";
        ::mkdir(root.c_str(), 0755);
        const Target t = MakeTarget(kind, root, old);
        const bool fits = m == &medium && !InPlace(kind);
        const int r = InChild(kind, [&] { return SaveCSV(*m, WideName(t.save_path), kTrue, kTrue) == kTrue ? 1 : 0; });
        const std::string now = ReadBytes(t.save_path);
        const bool ok = r == (fits ? 1 : 0) && (fits ? now.size() > 200000 : now == old) && Extras(t).empty();
        if (!ok) {
          std::fprintf(stderr, "full tmpfs, %s, %s list: result %d, %zu bytes, %zu stray files\n", Name(kind),
                       m == &big ? "big" : "medium", r, now.size(), Extras(t).size());
          ++failures;
        }
        std::filesystem::remove_all(root);
      }
    }
    ::umount(mnt.c_str());
    ::rmdir(mnt.c_str());
    _exit(failures == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the lines above";
}

// The file-size limit makes writes past it fail (EFBIG), as a full disk does.
TEST(SaveFaults, AFileSizeLimitChangesNoTarget) {
  OpenScratch dir;
  TestModel m;
  Fill(m, 20000, u"b");
  const std::string old = "\"Old\"\r\nkept;0\r\n";
  for (Kind kind : Kinds()) {
    SCOPED_TRACE(Name(kind));
    const std::string root = dir.Path(std::to_string(static_cast<int>(kind)));
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const Target t = MakeTarget(kind, root, old);
    const int r = InChild(kind, [&] {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit small {64 * 1024, 64 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 77;
      return SaveCSV(m, WideName(t.save_path), kTrue, kTrue) == kFalse ? 0 : 1;
    });
    EXPECT_EQ(r, 0) << "the save said True";
    EXPECT_EQ(ReadBytes(t.save_path), old);
    EXPECT_EQ(Extras(t), std::vector<std::string>{});
  }
}

// Owners, groups and modes stay; root obeys the read-only bits; the user's
// temporary folder takes the side copy where the target's folder takes no
// new file; leftovers of killed saves go with the next save.
TEST(SaveFaults, OwnersModesFoldersAndLeftovers) {
  TestModel m;
  Fill(m, 10, u"n");
  {
    SCOPED_TRACE("root and a read-only file");
    ScratchDir dir;
    const std::string f = dir.Path("ro.csv");
    WriteBytes(f, "old");
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    EXPECT_EQ(SaveCSV(m, WideName(f)), kFalse);
    EXPECT_EQ(ReadBytes(f), "old");
  }
  {
    SCOPED_TRACE("leftovers");
    ScratchDir dir;
    const std::string f = dir.Path("x.csv");
    WriteBytes(f, "old");
    WriteBytes(dir.Path(".x.csv.gm-new"), "half a save");
    WriteBytes(dir.Path(".x.csv.gm-copy"), "an older complete save");
    ASSERT_EQ(SaveCSV(m, WideName(f)), kTrue);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"x.csv"});
    // A new file in a folder with the system's default mode.
    const mode_t mask = ::umask(027);
    ASSERT_EQ(SaveCSV(m, WideName(dir.Path("fresh.csv"))), kTrue);
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(dir.Path("fresh.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A name with no room for the side names is written in place.
    const std::string longest = dir.Path(std::string(255 - 4, 'n') + ".csv");
    WriteBytes(longest, "old");
    ASSERT_EQ(SaveCSV(m, WideName(longest)), kTrue);
    EXPECT_EQ(ReadBytes(longest), ReadBytes(dir.Path("x.csv")));
    ::unlink(longest.c_str());
    // A link to a file not there yet: the file is made, the link stays.
    ASSERT_EQ(::symlink("made.csv", dir.Path("dangling.csv").c_str()), 0);
    ASSERT_EQ(SaveCSV(m, WideName(dir.Path("dangling.csv"))), kTrue);
    EXPECT_EQ(ReadBytes(dir.Path("made.csv")), ReadBytes(dir.Path("x.csv")));
    ASSERT_EQ(::lstat(dir.Path("dangling.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
  if (!CanBecomeOthers()) {
    std::printf("other users' files skipped: another user needs root\n");
    return;
  }
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner;
  } cases[] = {
      {"a group member's file in a shared folder", 0777, 0},
      {"another user's file in a sticky folder", 01777, 0},
      {"a folder that takes no new file", 0555, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OpenScratch dir;
    OpenScratch temp;  // the saver's temporary folder
    ASSERT_EQ(::chmod(temp.path().c_str(), 0777), 0);
    const std::string folder = dir.Path("f"), file = folder + "/list.csv";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), kOwner, kSaver), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    ASSERT_EQ(::chmod(folder.c_str(), k.folder_mode), 0);
    const int r = InChild(Kind::Sticky, [&] {
      ::setenv("TMPDIR", temp.path().c_str(), 1);
      return SaveCSV(m, WideName(file)) == kTrue ? 0 : 1;
    });
    ASSERT_NE(r, 77) << "cannot become another user";
    EXPECT_EQ(r, 0);
    EXPECT_NE(ReadBytes(file), "old");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_gid, kSaver);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f"});
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"list.csv"});
    EXPECT_EQ(temp.Names(), std::vector<std::string>{}) << "the side copy in the temporary folder was left";
    ::chmod(folder.c_str(), 0755);
  }
}

}  // namespace
}  // namespace gm::csv_test
