// Files over POSIX descriptors. Flow of an open: name -> path bytes (UTF-8,
// or the narrow code page) -> open(2) without truncating -> the share check
// against our other open files on the same inode -> truncate if asked ->
// a handle in the table (file_table.h). Replacing opens and their commit,
// the safe save, are in safe_save.cpp.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_table.h"

namespace gm::platform::files {

// Opens, reads, writes, seeks and closes files through integer handles that stand for POSIX
// descriptors. A name becomes path bytes, the path becomes a checked descriptor, and the
// descriptor is stored in a shared table whose slot number gives the handle. Later calls turn the
// handle back into its descriptor under the mutex, then do the system call with the mutex
// released. Failures come back as a plain result plus an error code kept per thread, so a caller
// must read the code on the thread that made the call.
thread_local std::uint32_t t_last_error = ERROR_SUCCESS;
// Not recursive: a helper marked as running under it must not call OpenFd, TakeEntry or another
// function that locks it.
std::mutex g_mutex;
// A freed slot stays in place and is reused, because erasing it would shift the index, and so the
// handle, of the entries behind it.
std::vector<Entry> g_entries;

namespace {
// Guarded by g_mutex. It receives the bytes asked for and the bytes read.
std::function<void(std::uint32_t, std::uint32_t)> g_read_observer;

int Fail(std::uint32_t code) {
  t_last_error = code;
  return -1;
}
}  // namespace

// EISDIR maps to access denied so that opening a folder for writing, which open(2) refuses,
// reports the same code as opening one for reading, which OpenPath refuses itself. Codes not
// listed, such as EEXIST, become ERROR_GEN_FAILURE.
std::uint32_t ErrorFromErrno(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_HANDLE_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENAMETOOLONG:
    case EILSEQ: return ERROR_INVALID_NAME;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

// Strict UTF-16 -> UTF-8: false for a lone surrogate or U+0000 (a POSIX
// name cannot hold it).
bool Utf8Name(std::u16string_view name, std::string* out) {
  out->clear();
  // Three bytes per unit is the upper bound: a surrogate pair takes four bytes but uses two units.
  out->reserve(name.size() * 3);
  for (std::size_t i = 0; i < name.size(); ++i) {
    std::uint32_t c = name[i];
    if (c == 0) return false;
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] >= 0xE000) return false;
      // Joins the pair and steps past its second half. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600, written below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  // An empty name is refused too. After a false return, out may hold the part converted so far and
  // must not be used as a path.
  return !out->empty();
}

// Zero is checked before and after the conversion, since c_str() would end the path there and a
// different file would be opened.
bool NarrowName(std::u16string_view name, std::string* out) {
  if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return false;
  return ToNarrowExact(name, out) && !out->empty() && out->find('\0') == std::string::npos;
}

// The test runs both ways: the new access against what each open entry shares, then each entry's
// access against what the new open shares. If an entry is open for writing, a new reader that
// shares only reading is refused by the last test, even if that entry shares reading.
bool SharingAllows(dev_t dev, ino_t ino, std::uint32_t access, std::uint32_t share) {
  for (const Entry& e : g_entries) {
    if (!e.used || e.dev != dev || e.ino != ino) continue;
    if ((access & GENERIC_READ) && !(e.share & FILE_SHARE_READ)) return false;
    if ((access & GENERIC_WRITE) && !(e.share & FILE_SHARE_WRITE)) return false;
    if ((e.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
    if ((e.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
  }
  return true;
}

FileHandle AddEntry(Entry e) {  // under g_mutex
  e.used = true;
  for (std::size_t i = 0; i < g_entries.size(); ++i) {
    if (!g_entries[i].used) {
      g_entries[i] = std::move(e);
      return static_cast<FileHandle>(i + 1);
    }
  }
  // Keeps index + 1 within a positive 32-bit handle.
  if (g_entries.size() >= 0x7FFFFFF0u) return INVALID_HANDLE_VALUE;
  g_entries.push_back(std::move(e));
  return static_cast<FileHandle>(g_entries.size());
}

// The pointer is good only while the mutex is held and until AddEntry, which may grow the vector
// and move its entries.
Entry* Find(FileHandle h) {  // under g_mutex
  if (h <= 0 || static_cast<std::size_t>(h) > g_entries.size()) return nullptr;
  Entry& e = g_entries[static_cast<std::size_t>(h) - 1];
  return e.used ? &e : nullptr;
}

// The descriptor behind `h`, or -1 with the last error set when `h` is not
// open or was not opened with `access` (0: any).
int OpenFd(FileHandle h, std::uint32_t access) {
  std::lock_guard lock(g_mutex);
  Entry* e = Find(h);
  // All requested bits must be present, so asking for read and write fails on a read-only handle.
  if (!e || (e->access & access) != access) {
    t_last_error = e ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
    return -1;
  }
  // The lock ends here, so the caller must keep the handle open until it has finished with the
  // descriptor.
  return e->fd;
}

// open(2) with the Win32 access, share and disposition; the descriptor, or
// -1 with the last error set. Under g_mutex. *st receives the file's status.
int OpenPath(const std::string& path, std::uint32_t access, std::uint32_t share, std::int32_t disposition,
             struct stat* st) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO without a peer must not hang the open
  const bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  flags |= wr ? (rd ? O_RDWR : O_WRONLY) : O_RDONLY;
  bool truncate = false;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: return Fail(ERROR_INVALID_PARAMETER);
  }
  // Checked before open(2), so a CREATE_ALWAYS without write access fails without leaving a new
  // file behind.
  if (truncate && !wr) return Fail(ERROR_INVALID_PARAMETER);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(ErrorFromErrno(errno));
  if (::fstat(fd, st) != 0 || S_ISDIR(st->st_mode)) {
    ::close(fd);
    return Fail(ERROR_ACCESS_DENIED);  // a folder is not a file
  }
  // The check needs the inode, which is known only after the open. The mutex held by the caller
  // keeps two opens from both passing before either is in the table.
  if (!SharingAllows(st->st_dev, st->st_ino, access, share)) {
    ::close(fd);
    return Fail(ERROR_SHARING_VIOLATION);
  }
  // Truncated only once the share check let us in.
  if (truncate && S_ISREG(st->st_mode) && ::ftruncate(fd, 0) != 0) {
    // Saved first because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    return Fail(ErrorFromErrno(e));
  }
  // Back to blocking mode: otherwise a read from a pipe with no data yet would fail with EAGAIN
  // instead of waiting.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

FileHandle OpenByPath(const std::string& path, std::uint32_t access, std::uint32_t share, std::int32_t disposition) {
  std::lock_guard lock(g_mutex);
  struct stat st;
  const int fd = OpenPath(path, access, share, disposition, &st);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  Entry e;
  e.fd = fd;
  e.access = access;
  e.share = share;
  e.dev = st.st_dev;
  e.ino = st.st_ino;
  const FileHandle h = AddEntry(std::move(e));
  if (h == INVALID_HANDLE_VALUE) {
    ::close(fd);
    t_last_error = ERROR_GEN_FAILURE;
  } else {
    t_last_error = ERROR_SUCCESS;
  }
  return h;
}

// Resetting to -1 makes a second call do nothing; closing the old number again could hit an
// unrelated file that has since been given it.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

FileHandle NullToInvalid(FileHandle h) { return h == 0 ? INVALID_HANDLE_VALUE : h; }

// The caller becomes the owner of the entry's descriptors. The slot is reset, so a second close of
// the handle fails until a later open reuses the number.
bool TakeEntry(FileHandle h, Entry* out) {
  std::lock_guard lock(g_mutex);
  Entry* found = Find(h);
  if (!found) {
    t_last_error = ERROR_INVALID_HANDLE;
    return false;
  }
  *out = std::move(*found);
  *found = Entry{};
  return true;
}

}  // namespace gm::platform::files

namespace gm::platform {
using namespace files;

FileHandle CreateFileW(std::u16string_view name, std::uint32_t access, std::uint32_t share, std::int32_t disposition) {
  std::string path;
  if (!Utf8Name(name, &path)) {
    t_last_error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  return OpenByPath(path, access, share, disposition);
}

// The bytes are used as the path unchanged, with no conversion.
FileHandle CreateFileA(std::string_view name, std::uint32_t access, std::uint32_t share, std::int32_t disposition) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    t_last_error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  return OpenByPath(std::string(name), access, share, disposition);
}

std::uint32_t SetFilePointer(FileHandle h, std::int32_t distance, std::int32_t* distance_high, std::int32_t method) {
  const int fd = OpenFd(h, 0);
  if (fd < 0) return INVALID_FILE_SIZE;
  // With a high part, the two halves form one signed 64-bit offset: high -1 and low -10 give -10,
  // high 1 and low 0 give 4 GiB. Without it, distance is sign-extended.
  const std::int64_t offset = distance_high
                                  ? static_cast<std::int64_t>((std::uint64_t(std::uint32_t(*distance_high)) << 32) |
                                                              std::uint32_t(distance))
                                  : distance;
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == 1 ? SEEK_CUR : method == 2 ? SEEK_END : -1;
  if (whence < 0) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return INVALID_FILE_SIZE;
  }
  const off_t pos = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    t_last_error = ErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  if (distance_high) *distance_high = static_cast<std::int32_t>(static_cast<std::uint64_t>(pos) >> 32);
  // Clearing the error matters because the low half of a valid position can equal
  // INVALID_FILE_SIZE; only the error code tells the two apart.
  t_last_error = ERROR_SUCCESS;
  return static_cast<std::uint32_t>(pos);
}

std::uint32_t GetFileSize(FileHandle h, std::uint32_t* high) {
  const int fd = OpenFd(h, 0);
  if (fd < 0) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    t_last_error = ErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  // Only regular files have a size; devices and pipes report 0.
  const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (high) *high = static_cast<std::uint32_t>(size >> 32);
  t_last_error = ERROR_SUCCESS;
  return static_cast<std::uint32_t>(size);
}

std::uint32_t GetLastError() { return t_last_error; }
void SetLastError(std::uint32_t code) { t_last_error = code; }

// Does a single read, so fewer than n bytes may arrive; end of file is success with *read at 0.
// The read pointer must not be null.
bool ReadFile(FileHandle h, void* buffer, std::uint32_t n, std::uint32_t* read) {
  *read = 0;
  int fd;
  std::function<void(std::uint32_t, std::uint32_t)> observer;
  {
    std::lock_guard lock(g_mutex);
    Entry* e = Find(h);
    if (!e || !(e->access & GENERIC_READ)) {
      t_last_error = e ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
      return false;
    }
    fd = e->fd;
    // Copied so that it runs without the mutex and may itself call functions that lock it.
    observer = g_read_observer;
  }
  ssize_t r;
  do {
    r = ::read(fd, buffer, n);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    t_last_error = ErrorFromErrno(errno);
    if (observer) observer(n, 0);
    return false;
  }
  *read = static_cast<std::uint32_t>(r);
  if (observer) observer(n, *read);
  // Set after the observer, whose own file calls could have changed it.
  t_last_error = ERROR_SUCCESS;
  return true;
}

// The caller owns and closes the copy, which outlives the handle but shares its file position:
// reading through one moves the other.
int DuplicateForReading(FileHandle h) {
  const int fd = OpenFd(h, GENERIC_READ);
  return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

bool WriteFile(FileHandle h, const void* data, std::uint32_t n, std::uint32_t* written) {
  *written = 0;
  const int fd = OpenFd(h, GENERIC_WRITE);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  std::uint32_t done = 0;
  int error = 0;
  while (done < n) {
    // A short write continues from where it stopped: if 100 of 250 bytes go out, the next call
    // offers the remaining 150.
    const ssize_t r = ::write(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (r == 0) {
      // A write that makes no progress is reported as a full disk; retrying it could loop forever.
      error = ENOSPC;
      break;
    }
    done += static_cast<std::uint32_t>(r);
  }
  *written = done;
  if (error != 0) {
    std::lock_guard lock(g_mutex);
    // Looked up again because the mutex was not held during the write and the entry may be gone.
    if (Entry* e = Find(h)) e->failed = true;
    t_last_error = ErrorFromErrno(error);
    return false;
  }
  KickWriteback(h, done);
  t_last_error = ERROR_SUCCESS;
  return true;
}

bool CloseHandle(FileHandle h) {
  Entry e;
  if (!TakeEntry(h, &e)) return false;
  // A replacing handle closed without CommitFile leaves the target as it was.
  if (e.save != Save::None) DiscardReplacing(e);
  // EINTR counts as closed and is not retried, since Linux has already released the descriptor by
  // then.
  const bool closed = ::close(e.fd) == 0 || errno == EINTR;
  // Kept before CloseFd, which may change errno.
  const int close_error = errno;
  CloseFd(e.lock_fd);  // a save written in place: its lock
  t_last_error = closed ? ERROR_SUCCESS : ErrorFromErrno(close_error);
  return closed;
}

FileHandle OpenFileHandle(std::u16string_view FileName, Bool16 ReadAccess, Bool16 WriteAccess, Bool16 ShareRead,
                          Bool16 ShareWrite, std::int32_t CreationDisposition) {
  std::uint32_t access = 0, share = 0;
  // Only -1 counts as true for these flags; a 1 is treated as false.
  if (WriteAccess == -1) access = GENERIC_WRITE;
  if (ReadAccess == -1) access |= GENERIC_READ;
  if (ShareRead == -1) share = FILE_SHARE_READ;
  if (ShareWrite == -1) share |= FILE_SHARE_WRITE;
  FileHandle h = NullToInvalid(CreateFileW(FileName, access, share, CreationDisposition));
  if (h == INVALID_HANDLE_VALUE) {
    // The second try finds files whose names on disk are in the narrow code page. A disposition
    // that creates normally succeeds above, under the UTF-8 name.
    std::string narrow;
    if (!NarrowName(FileName, &narrow)) return INVALID_HANDLE_VALUE;
    h = NullToInvalid(CreateFileA(narrow, access, share, CreationDisposition));
    if (h == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  }
  // The result is ignored so that a pipe, which cannot seek, still opens. The seek does replace
  // the last error, so success is judged by the handle.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  return h;
}

std::int64_t QueryFileSize(FileHandle h) {
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::uint32_t high = 0;
  const std::uint32_t low = GetFileSize(h, &high);
  // Both tests are needed: a size of 0x1FFFFFFFF has the low half 0xFFFFFFFF but no error. A
  // failure returns 0, the same as an empty file.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return 0;
  return static_cast<std::int64_t>((std::uint64_t(high) << 32) | low);
}

void SwapBytePairs(std::span<std::uint8_t> bytes) {
  // Rounds down to even, so an odd last byte stays put: 1 2 3 4 5 becomes 2 1 4 3 5.
  const std::size_t n = bytes.size() & ~std::size_t(1);
  for (std::size_t i = 0; i < n; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// A read already under way holds its own copy, so the previous observer may still be called once
// after this returns.
void SetReadObserver(std::function<void(std::uint32_t, std::uint32_t)> observer) {
  std::lock_guard lock(g_mutex);
  g_read_observer = std::move(observer);
}

std::size_t OpenFileCount() {
  std::lock_guard lock(g_mutex);
  // Freed slots remain in the vector, so its size would count too many.
  return static_cast<std::size_t>(std::count_if(g_entries.begin(), g_entries.end(), [](const Entry& e) { return e.used; }));
}

// Compares device and inode instead of text, so a hard link or symbolic link to the open file also
// matches. Both encodings are tried, in the order OpenFileHandle uses.
bool NamesFile(std::u16string_view FileName, int fd) {
  struct stat open_file;
  if (::fstat(fd, &open_file) != 0) return false;
  std::string path;
  for (bool utf8 : {true, false}) {
    struct stat named;
    if ((utf8 ? Utf8Name(FileName, &path) : NarrowName(FileName, &path)) && ::stat(path.c_str(), &named) == 0 &&
        named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino)
      return true;
  }
  return false;
}

}  // namespace gm::platform
