// The CSV writer byte for byte, and what a failed write leaves behind.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "csv/csv.h"
#include "csv/csv_test_util.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace gm::csv_test {
namespace {

using csv::SaveCSV;

// The same model is saved five times over one path, so each exact byte comparison also shows that
// the earlier save left nothing behind. The last field of a row line is its flags as a plain
// number: the checked row ends in 2.
TEST(CsvWriter, TheExampleFileInEveryEncoding) {
  ScratchDir dir;
  TestModel m;
  m.Columns({u"Name", u"Size"});
  m.Add({u"7", u"5"}, model::RowFlagChecked);
  const std::string file = dir.Path("example.csv");
  // Building the model may have counted repaints, so the counter restarts here and the check at
  // the end sees only what SaveCSV causes.
  m.repaints = 0;
  const std::u16string text = u"\"Name\";\"Size\"\r\n7;5;2\r\n";
  struct Case {
    Bool16 unicode, bom;
    std::string bytes;
  } cases[] = {
      {kFalse, kFalse, "\"Name\";\"Size\"\r\n7;5;2\r\n"},
      {kFalse, kTrue, "\"Name\";\"Size\"\r\n7;5;2\r\n"},  // no mark in the narrow code page
      {kTrue, kFalse, Le(text)},                          // starts 22 00
      {kTrue, kTrue, std::string("\xFF\xFE") + Le(text)},
      {1, 1, "\"Name\";\"Size\"\r\n7;5;2\r\n"},  // only -1 is True
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unicode << " " << c.bom);
    ASSERT_EQ(SaveCSV(m, WideName(file), c.unicode, c.bom), kTrue);
    EXPECT_EQ(ReadBytes(file), c.bytes);
  }
  EXPECT_EQ(m.repaints, 0);
}

// Header texts are quoted whatever they hold, while a cell is quoted only for a separator or a
// quote. Quotes inside are doubled: x" becomes "x""" in both places. Spaces and line breaks alone
// do not make a cell quoted.
TEST(CsvWriter, QuotingOfHeadersAndCells) {
  struct Case {
    std::u16string text;
    std::string header, cell;  // as written in the header line and in a row line
  } cases[] = {
      {u"plain", "\"plain\"", "plain"},
      {u"", "\"\"", ""},
      {u"x\"", "\"x\"\"\"", "\"x\"\"\""},
      {u"a;b\"c", "\"a;b\"\"c\"", "\"a;b\"\"c\""},
      {u"a;b", "\"a;b\"", "\"a;b\""},
      {u"  lead and trail  ", "\"  lead and trail  \"", "  lead and trail  "},
      {u"two\r\nlines", "\"two\r\nlines\"", "two\r\nlines"},
      {u"\"\"", "\"\"\"\"\"\"", "\"\"\"\"\"\""},
  };
  ScratchDir dir;
  const std::string file = dir.Path("q.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    TestModel m;
    m.Columns({c.text});
    m.Add({c.text}, 0);
    ASSERT_EQ(SaveCSV(m, WideName(file)), kTrue);
    // With the last two arguments left out, the file comes out in the narrow code page without a
    // mark.
    EXPECT_EQ(ReadBytes(file), c.header + "\r\n" + c.cell + ";0\r\n");
  }
}

// Quotes and separators at every place in texts of 0 to 40 units, many
// rows deep, so they fall on both sides of every flush and search step; the
// first six units of `alphabet` are plain, the last two ";" and the quote.
void SavesRandomTextsQuoted(const char16_t (&alphabet)[8]) {
  // A fixed seed makes every run draw the same texts. The unsigned product wraps by definition,
  // and the draws are bits 16 to 30, so they range from 0 to 32767.
  std::uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // The quote is looked for first, because a text holding both special characters needs its quotes
  // doubled as well as the outer pair. A ";" alone needs only the outer pair.
  auto encode = [](const std::u16string& t) {  // the quoting rule, spelt out
    if (t.find(u'"') != std::u16string::npos) {
      std::u16string q = u"\"";
      for (char16_t c : t) q += c == u'"' ? std::u16string(u"\"\"") : std::u16string(1, c);
      return q + u"\"";
    }
    return t.find(u';') != std::u16string::npos ? u"\"" + t + u"\"" : t;
  };
  TestModel m;
  m.Columns({u"A", u"B"});
  std::u16string expect = u"\"A\";\"B\"\r\n";
  for (int r = 0; r < 2000; ++r) {
    std::u16string cells[2];
    for (std::u16string& t : cells) {
      // Lengths run from 0 to 40. A quarter of the draws can reach the two special units among 8,
      // so about one unit in 16 is special, or roughly one in a text of 20.
      const std::size_t len = next() % 41;
      // Mostly plain, now and then one or two of the special characters.
      for (std::size_t k = 0; k < len; ++k) t.push_back(alphabet[next() % (next() % 4 == 0 ? 8 : 6)]);
    }
    m.Add({cells[0], cells[1]}, r);
    expect += encode(cells[0]) + u";" + encode(cells[1]) + u";" + U16(std::to_string(r)) + u"\r\n";
  }
  ScratchDir dir;
  const std::string file = dir.Path("random.csv");
  ASSERT_EQ(SaveCSV(m, WideName(file), kTrue, kFalse), kTrue);
  EXPECT_EQ(ReadBytes(file), Le(expect));
}

TEST(CsvWriter, QuotingOfRandomTextsOfEveryLength) {
  SavesRandomTextsQuoted({u'a', u'b', u'c', u'd', u'e', u' ', u';', u'"'});
}

// Texts stored a byte per unit (Latin-1) and as UTF-16 (one unit past it) side by side.
TEST(CsvWriter, QuotingOfRandomTextsInBothStoredForms) {
  SavesRandomTextsQuoted({u'a', u'\u00E9', u'\u00FF', u'\u0100', u'\u4E2D', u' ', u';', u'"'});
}

TEST(CsvWriter, ShortRowsFlagsMaskedColumnsAndAnEmptyList) {
  ScratchDir dir;
  const std::string file = dir.Path("rows.csv");
  TestModel m;
  m.Columns({u"A", u"B", u"C"});
  ASSERT_EQ(SaveCSV(m, WideName(file)), kTrue);
  EXPECT_EQ(ReadBytes(file), "\"A\";\"B\";\"C\"\r\n") << "an empty list writes the header alone";

  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
  // before the minus is applied.
  m.Add({u"only"}, -2147483647 - 1);
  // The fourth text lies past the last column and is left out of the file; the short row above is
  // padded with empty fields instead.
  m.Add({u"p", u"q", u"r", u"beyond"}, 2147483647);
  m.Add({u"", u"", u""}, 1);
  m.SetColumnPassword(1, kTrue);  // masked on screen, stored like any text
  ASSERT_EQ(SaveCSV(m, WideName(file)), kTrue);
  EXPECT_EQ(ReadBytes(file),
            "\"A\";\"B\";\"C\"\r\n"
            "only;;;-2147483648\r\n"
            "p;q;r;2147483647\r\n"
            ";;;1\r\n");
  // For no row, RowFields returns false and leaves the array as it was, which the stale entry
  // shows. For a row it replaces the content and pads it to the column count.
  StringArray fields{u"stale"};
  EXPECT_FALSE(csv::RowFields(m, model::kNone, fields));
  EXPECT_EQ(fields.Items, std::vector<std::u16string>{u"stale"});
  ASSERT_TRUE(csv::RowFields(m, m.FindRowNode(0), fields));
  EXPECT_EQ(fields.Items, (std::vector<std::u16string>{u"only", u"", u""}));
}

TEST(CsvWriter, NarrowCodePageAndLongLists) {
  // Past several 4096-unit flushes, with texts of every length, in both
  // encodings; the expected bytes are put together here from the rules.
  ScratchDir dir;
  const std::string file = dir.Path("long.csv");
  TestModel m;
  m.Columns({u"K", u"\u00c9t\u00e9"});
  std::u16string expect = u"\"K\";\"\u00c9t\u00e9\"\r\n";
  for (int r = 0; r < 3000; ++r) {
    // The first text cycles through lengths 0 to 36 and the second through five lengths, so line
    // lengths keep shifting against the flush boundary. The flags run from -1500 to 1499, which
    // varies sign and digit count too.
    std::u16string a(static_cast<std::size_t>(r % 37), u'a' + r % 26);
    std::u16string b = u"caf\u00e9 \u65e5" + std::u16string(static_cast<std::size_t>(r % 5), u'x');
    m.Add({a, b}, r - 1500);
    expect += a + u";" + b + u";" + U16(std::to_string(r - 1500)) + u"\r\n";
  }
  ASSERT_EQ(SaveCSV(m, WideName(file), kTrue, kTrue), kTrue);
  EXPECT_EQ(ReadBytes(file), std::string("\xFF\xFE") + Le(expect));
  ASSERT_EQ(SaveCSV(m, WideName(file)), kTrue);
  const std::string narrow = ReadBytes(file);
  EXPECT_EQ(narrow, platform::ToNarrow(expect));
  // These literal bytes do not rest on ToNarrow, which made the expectation above. The header line
  // is 11 bytes: 3 for the first name, 1 separator, 5 for the second name and 2 for the line end.
  EXPECT_EQ(narrow.substr(0, 11), "\"K\";\"\xC9t\xE9\"\r\n");
  EXPECT_NE(narrow.find("caf\xE9 ?"), std::string::npos) << "a character outside the code page is '?'";
}

TEST(CsvWriter, SavingOverALongerFileLeavesNothingOfIt) {
  ScratchDir dir;
  const std::string file = dir.Path("over.csv");
  // The new content is only 10 bytes, so a save that wrote over the start without cutting the file
  // would leave a long run of Z.
  WriteBytes(file, std::string(100000, 'Z'));
  ::chmod(file.c_str(), 0640);
  TestModel m;
  m.Columns({u"H"});
  m.Add({u"v"}, 0);
  ASSERT_EQ(SaveCSV(m, WideName(file)), kTrue);
  EXPECT_EQ(ReadBytes(file), "\"H\"\r\nv;0\r\n");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replacement keeps the permission bits";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"over.csv"}) << "no temporary file is left";
}

TEST(CsvWriter, ALinkIsWrittenThroughAndStaysALink) {
  ScratchDir dir;
  const std::string real = dir.Path("real.csv"), link = dir.Path("link.csv");
  WriteBytes(real, "old content that is longer");
  // The target is relative, so it resolves against the link's own folder. Renaming a finished file
  // onto the link's path would replace the link and leave real.csv old.
  ASSERT_EQ(::symlink("real.csv", link.c_str()), 0);
  TestModel m;
  m.Columns({u"H"});
  ASSERT_EQ(SaveCSV(m, WideName(link)), kTrue);
  struct stat st;
  // lstat describes the link itself, where stat would follow it and report a regular file in
  // either case.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(real), "\"H\"\r\n");
}

TEST(CsvWriter, AFileWithoutWritePermissionIsNotReplaced) {
  // Its folder lets anyone add files, so only the file's own bits say no.
  // As root the check runs in a child that has become another user.
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string file = dir.Path("ro.csv");
  WriteBytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // The result is a plain bool rather than test assertions, since a forked child can hand back
  // only an exit code.
  auto attempt = [&] {
    TestModel m;
    m.Columns({u"H"});
    return SaveCSV(m, WideName(file)) == kFalse && ReadBytes(file) == "old";
  };
  // Root passes over permission bits, so only an ordinary user can try the save directly in this
  // process.
  if (::geteuid() != 0) {
    EXPECT_TRUE(attempt());
    return;
  }
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group changes first, because giving up root also gives up the right to change it. Exit
    // code 77 tells the parent to skip, apart from 0 for success and 1 for failure. _exit keeps
    // the child from running the scratch folder's cleanup, which belongs to the parent.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(77);
    _exit(attempt() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become another user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the read-only file was replaced";
  EXPECT_EQ(ReadBytes(file), "old");
}

TEST(CsvWriter, AFileWithTwoNamesIsWrittenInPlace) {
  ScratchDir dir;
  const std::string a = dir.Path("a.csv"), b = dir.Path("b.csv");
  WriteBytes(a, "old");
  // A hard link makes both names share one inode. Replacing a.csv by a rename would give it a new
  // inode and leave b.csv showing "old".
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  TestModel m;
  m.Columns({u"H"});
  ASSERT_EQ(SaveCSV(m, WideName(a)), kTrue);
  EXPECT_EQ(ReadBytes(a), "\"H\"\r\n");
  EXPECT_EQ(ReadBytes(b), "\"H\"\r\n") << "both names still show one file";
}

TEST(CsvWriter, AFileThatCannotBeCreatedGivesFalse) {
  ScratchDir dir;
  TestModel m;
  m.Columns({u"H"});
  m.Add({u"v"}, 0);
  EXPECT_EQ(SaveCSV(m, WideName(dir.Path("no/such/folder.csv"))), kFalse);
  EXPECT_EQ(SaveCSV(m, u""), kFalse);
  EXPECT_EQ(SaveCSV(m, std::u16string(u"/tmp/bad\xD800name.csv")), kFalse) << "not valid UTF-16";
  EXPECT_EQ(SaveCSV(m, WideName(dir.path())), kFalse) << "a folder";
  EXPECT_EQ(m.ItemCount(), 1);
  // None of the failed saves above may leave a file open.
  EXPECT_EQ(platform::OpenFileCount(), 0u);
}

// A list big enough that its file takes many writes.
void FillBig(TestModel& m) {
  m.Columns({u"A", u"B"});
  for (int r = 0; r < 20000; ++r) m.Add({u"row text " + U16(std::to_string(r)), u"more text"}, r & 3);
}

// The device accepts being opened but fails writes with ENOSPC, so the error arises after a
// successful open. Both encodings must report it.
TEST(CsvWriter, AFullDeviceGivesFalse) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TestModel m;
  FillBig(m);
  EXPECT_EQ(SaveCSV(m, u"/dev/full", kTrue, kTrue), kFalse);
  EXPECT_EQ(SaveCSV(m, u"/dev/full"), kFalse);
  EXPECT_EQ(platform::OpenFileCount(), 0u);
}

TEST(CsvWriter, AFileSizeLimitGivesFalseAndKeepsTheOldFile) {
  // The file-size limit makes writes past it fail (EFBIG) the way a full disk does.
  ScratchDir dir;
  const std::string file = dir.Path("keep.csv");
  const std::string old = "\"Old\"\r\nkept;0\r\n";
  WriteBytes(file, old);
  TestModel m;
  FillBig(m);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, before {};
  // By default SIGXFSZ ends the process; while it is ignored, the write returns an error that
  // SaveCSV can report.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  struct rlimit small = saved;
  // Only the soft limit drops, so an unprivileged process can raise it again. The last row alone
  // takes 28 bytes in the narrow encoding, so 20000 rows go far past 64 KiB in either one.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The three results are kept and checked only after the limit and the signal handler are
  // restored, because both apply to the whole test process, including any file it reports to.
  const Bool16 unicode = SaveCSV(m, WideName(file), kTrue, kTrue);
  const Bool16 narrow = SaveCSV(m, WideName(file));
  const Bool16 fresh = SaveCSV(m, WideName(dir.Path("new.csv")));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_EQ(unicode, kFalse);
  EXPECT_EQ(narrow, kFalse);
  EXPECT_EQ(fresh, kFalse);
  EXPECT_EQ(ReadBytes(file), old);
  // This also covers the third save, which had no old file to keep: new.csv must not exist at all.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.csv"}) << "no partial file is left";
  EXPECT_EQ(SaveCSV(m, WideName(file)), kTrue) << "without the limit it fits";
}

TEST(CsvWriter, AFullFileSystemGivesFalseAndKeepsTheOldFile) {
  // A small tmpfs of our own, in a child with its own mount namespace.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Making every mount private stops the tmpfs from spreading back to the parent's namespace.
    // Both calls need privileges, so a refusal means a skip.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    // mkdtemp fills in the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/gm-csv-full-XXXXXX";
    if (!::mkdtemp(tmpl)) _exit(77);
    const std::string dir = tmpl;
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
      ::rmdir(dir.c_str());
      _exit(77);
    }
    const std::string file = dir + "/keep.csv";
    const std::string old = "\"Old\"\r\nkept;0\r\n";
    WriteBytes(file, old);
    int status = 0;
    {
      // _exit runs no destructors, so this block is what destroys the model, before the file
      // system is unmounted.
      TestModel m;
      FillBig(m);  // about 600 KB in UTF-16
      // Each failed check sets its own bit, so one exit code carries them all: 5 means the save
      // said True and a temporary file was left. The sum is at most 7 and cannot be mistaken for
      // 77.
      if (SaveCSV(m, WideName(file), kTrue, kTrue) != kFalse) status |= 1;
      if (ReadBytes(file) != old) status |= 2;
      int entries = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() != "." ? 1 : 0;
      if (entries != 1) status |= 4;
    }
    ::umount(dir.c_str());
    ::rmdir(dir.c_str());
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The parent turns each bit back into its own message, since assertions made in the child would
  // not reach this test's result.
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the save said True";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the old file changed";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "a temporary file was left";
}

}  // namespace
}  // namespace gm::csv_test
