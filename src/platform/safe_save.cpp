// The safe save: replacing opens of the file layer and their commit.
//
// A replacing open (the CSV writer's) never exposes a half-written file
// under the target's name. Symbolic links are followed to the file they name
// (the link stays a link). The new content goes to a file of its own in the
// target's folder, unnamed (O_TMPFILE) where the system allows; writeback
// starts while it is written. CommitFile then syncs it and either
//   renames it over the target (a regular file with one name whose owner,
//   group and mode the new file can take, or a new file), syncing the folder
//   after; or
//   writes it in place (a file with several names, a folder that refuses the
//   rename, as a sticky one does, an owner or group the saver cannot give):
//   the complete content first takes the side name .NAME.gm-copy beside the
//   target (in the user's temporary folder, as NAME.DEV-INO.gm-copy, where the
//   target's folder takes no new file), is copied into the target, which is
//   synced, and only then is the side copy removed.
// .NAME.gm-new is the name a complete content file has for an instant before
// its rename (and the file being written, where there is no O_TMPFILE); the
// next save of the same target removes one left by a killed save.
//
// Two saves of the same target never run at once, in this process or in
// others: each holds an advisory lock (flock) from its plan to its last
// sync, on the target (a new file: on its folder, as there is no file yet;
// a pipe: on the pipe), and on its own content file, which the target may
// become. A second save waits for the lock, up to a bound, and then makes
// its plan again (the first may have replaced the file); past the bound it
// fails with a sharing violation, the target untouched. Within this process
// the share modes refuse the second at once, as before. A file system
// without locks (flock fails otherwise) saves as before, unlocked.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>  // this_thread::sleep_for
#include <vector>

#include "platform/background.h"
#include "platform/file.h"
#include "platform/file_table.h"

namespace gm::platform::files {

// A large save's content is synced while the rest is still being written:
// a thread of the background queue syncs the file again whenever more has gone to it.
// Much of a sync is the device flushing its cache, which on virtual disks
// costs as much as the transfer; done this way it overlaps the building of
// the rest, and the sync at commit has only the last stretch left. An error
// one of these syncs reports is kept for the commit, since a failed
// writeback is reported only once per open file.
class EarlySync {
 public:
  explicit EarlySync(int fd) : fd_(fd) { job_ = StartInBackground([this] { Run(); }); }
  // False when no thread could be had: then nothing is synced early.
  bool Started() const { return job_.Started(); }
  EarlySync(const EarlySync&) = delete;
  EarlySync& operator=(const EarlySync&) = delete;
  ~EarlySync() { Stop(); }
  void More() {
    {
      std::lock_guard lock(mu_);
      ++more_;
    }
    cv_.notify_one();
  }
  // After the syncs asked for: the errno of one that failed, or 0.
  int Stop() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_one();
    job_.Wait();
    return error_;
  }

  static inline std::atomic<int> fault{0};  // test hook: what every early sync reports instead of syncing

 private:
  void Run() {
    std::unique_lock lock(mu_);
    for (;;) {
      // Content asked to be synced is, even once stopping: the commit's
      // sync would have to do it all the same.
      // Woken now and then to see whether the process is ending mid-save.
      while (!cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_ || more_ != seen_; }))
        if (BackgroundExiting()) return;
      if (more_ == seen_) return;
      seen_ = more_;
      lock.unlock();
      const int injected = fault.load(std::memory_order_relaxed);
      const int error = injected != 0 ? injected : ::fdatasync(fd_) == 0 ? 0 : errno;
      lock.lock();
      if (error_ == 0) error_ = error;
    }
  }

  const int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t more_ = 0, seen_ = 0;
  bool stop_ = false;
  int error_ = 0;
  BackgroundJob job_;
};

namespace {

constexpr std::uint64_t kEarlySyncBytes = std::uint64_t(16) << 20;
// How long a save waits for another save of the same target.
constexpr int kSaveLockWaitMs = 10000;
std::atomic<int> g_save_lock_wait_ms{kSaveLockWaitMs};  // test hook
std::uint64_t g_early_sync_from = kEarlySyncBytes;  // test hook

// Stops a replacing entry's early syncs: the errno of one that failed, or 0.
int StopEarlySync(Entry& e) {
  if (!e.early) return 0;
  const int error = e.early->Stop();
  e.early.reset();
  return error;
}

std::uint64_t g_copy_fault = UINT64_MAX;  // test hook: the copy into a target fails past this many bytes

// The file a path names once symbolic links in its last part are followed
// (the path itself when it is no link); false for a loop or a link that
// cannot be read. The link stays as it is; its target is what gets replaced.
bool FollowLinks(std::string path, std::string* out) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = std::move(path);
      return true;
    }
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) return false;
    to.resize(static_cast<std::size_t>(n));
    if (to[0] != '/') {
      const std::size_t slash = path.rfind('/');
      to = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + to;
    }
    path = std::move(to);
  }
  errno = ELOOP;
  return false;
}

// The user's temporary folder.
std::string TempFolder() {
  const char* t = ::getenv("TMPDIR");
  return t && t[0] == '/' ? std::string(t) : std::string("/tmp");
}

// May this process replace the file? The mode bits decide, for root too: root
// is refused a file that has no write bit at all (as 0444), where anyone else
// asks the system (mode bits and access lists).
bool MayWrite(const std::string& path, const struct stat& st) {
  if (::geteuid() == 0) {
    if ((st.st_mode & 0222) == 0) {
      errno = EACCES;
      return false;
    }
    return true;
  }
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// An unnamed file can be given a name through /proc, or by a process with
// the capability AT_EMPTY_PATH asks for (root, here).
bool CanLinkUnnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
  return can;
}

// A content file in the folder `dir`: unnamed where the system allows (it
// then vanishes with the process, whatever happens), otherwise created at
// `new_name` (a leftover of that name is removed first). -1 with errno.
int CreateContentFile(int dir, const std::string& new_name, bool* unnamed) {
  ::unlinkat(dir, new_name.c_str(), 0);  // a killed save's; never the only complete copy
  // Read too: an in-place save copies from it.
  int fd = CanLinkUnnamed() ? ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
  if (fd >= 0) {
    *unnamed = true;
    return fd;
  }
  if (CanLinkUnnamed() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return -1;
  *unnamed = false;
  do {
    fd = ::openat(dir, new_name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Gives an unnamed content file the name `name` in `dir` (which must be free).
bool LinkUnnamed(int fd, int dir, const std::string& name) {
  if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // Without the capability AT_EMPTY_PATH asks for, through /proc.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The content file under new_name in the side folder, complete and synced.
bool NameContent(Entry& e) {
  if (!e.unnamed) return true;  // it was written there
  if (LinkUnnamed(e.fd, e.side_fd, e.new_name)) return true;
  if (errno != EEXIST) return false;
  ::unlinkat(e.side_fd, e.new_name.c_str(), 0);
  return LinkUnnamed(e.fd, e.side_fd, e.new_name);
}

// Whether a file of `size` bytes is within the process's file-size limit.
bool WithinSizeLimit(std::uint64_t size) {
  struct rlimit r;
  return ::getrlimit(RLIMIT_FSIZE, &r) != 0 || r.rlim_cur == RLIM_INFINITY || size <= r.rlim_cur;
}

// Copies the complete content file into the target, syncs the target. errno
// on failure, and *touched when the target was changed by then; the room is
// made before the first byte of the target changes, so a full disk or the
// size limit leaves the target as it was.
bool CopyIntoTarget(Entry& e, bool* touched) {
  *touched = false;
  struct stat st;
  if (::fstat(e.fd, &st) != 0) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (!WithinSizeLimit(size)) {
    errno = EFBIG;
    return false;
  }
  if (size > 0 && ::fallocate(e.target_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    return false;
  const int from = e.fd;
  std::vector<char> buf(std::size_t(1) << 20);
  std::uint64_t at = 0;
  bool ok = true;
  while (ok && at < size) {
    const ssize_t r = ::pread(from, buf.data(), buf.size(), static_cast<off_t>(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;  // the copy is shorter than it was
      ok = false;
      break;
    }
    *touched = true;
    if (at + static_cast<std::uint64_t>(r) > g_copy_fault) {
      errno = EIO;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < r;) {
      const ssize_t w = ::pwrite(e.target_fd, buf.data() + done, static_cast<std::size_t>(r - done),
                                 static_cast<off_t>(at + static_cast<std::uint64_t>(done)));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        ok = false;
        break;
      }
      done += w;
    }
    at += static_cast<std::uint64_t>(r);
  }
  if (!ok) return false;
  *touched = true;
  return ::ftruncate(e.target_fd, static_cast<off_t>(size)) == 0 && ::fdatasync(e.target_fd) == 0;
}

// ---- one save at a time per target ---------------------------------------------

using LockClock = std::chrono::steady_clock;

// Takes the save's lock on fd, waiting for another holder until the deadline.
// 0 when it is held (or the file system keeps no such locks: then the save
// goes on unlocked), EWOULDBLOCK when another still holds it at the deadline.
int WaitForSaveLock(int fd, LockClock::time_point deadline) {
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return 0;
    const auto now = LockClock::now();
    if (now >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::min<LockClock::duration>(pause, deadline - now));
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
}

LockClock::time_point SaveLockDeadline() {
  return LockClock::now() + std::chrono::milliseconds(g_save_lock_wait_ms.load(std::memory_order_relaxed));
}

// Whether a save of ours is making the new file `name` in the folder
// (dev, ino): `same_name` for that very name, else any name. Under g_mutex.
bool OursMakesNew(dev_t dev, ino_t ino, const std::string& name, bool same_name) {
  for (const Entry& e : g_entries)
    if (e.used && e.new_file && e.dir_dev == dev && e.dir_ino == ino && (!same_name || e.name == name)) return true;
  return false;
}

// A handle written in place as it goes (a pipe, a file only a link reaches),
// locked for the save where the file is a pipe or a regular file: a device
// or a socket is used as it is.
FileHandle LockedInPlace(FileHandle h) {
  if (h == INVALID_HANDLE_VALUE) return h;
  int fd;
  {
    std::lock_guard lock(g_mutex);
    fd = Find(h)->fd;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode))) return h;
  if (WaitForSaveLock(fd, SaveLockDeadline()) != 0) {
    CloseHandle(h);
    t_last_error = ERROR_SHARING_VIOLATION;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// The save's lock: on the target, or on the folder of a new one. -1 (errno
// set) when it cannot be opened.
int OpenSaveLock(const std::string& final_path, bool exists) {
  if (!exists) {
    const std::size_t slash = final_path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : final_path.substr(0, slash + 1);
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  int fd = ::open(final_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == EACCES)  // a file its owner may write but not read
    fd = ::open(final_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  return fd;
}

// Still the plan's file once its lock is held? The save that held the lock
// may have replaced the target, made it, or the links may lead elsewhere
// now. `now` gets the target's state as it is now.
bool StillPlanned(const std::string& path, const std::string& final_path, bool exists, const struct stat& locked,
                  struct stat* now) {
  std::string now_path;
  const bool now_exists = FollowLinks(path, &now_path) && now_path == final_path && ::lstat(final_path.c_str(), now) == 0;
  return now_path == final_path &&
         (exists ? now_exists && S_ISREG(now->st_mode) && now->st_dev == locked.st_dev && now->st_ino == locked.st_ino
                 : !now_exists && errno == ENOENT);
}

FileHandle ReplacePlanned(const std::string& final_path, bool exists, const struct stat& old, std::uint32_t share,
                          int lock_fd);

// A replacing open of one path; see the top of this file. The plan (what
// the path names, and so how it is saved) is made, the save's lock taken,
// and the plan made again when the file changed while the lock was waited for.
FileHandle ReplaceByPath(const std::string& path, std::uint32_t share) {
  constexpr std::uint32_t access = GENERIC_WRITE;
  const LockClock::time_point deadline = SaveLockDeadline();
  for (;;) {
    std::string final_path;
    if (!FollowLinks(path, &final_path)) {
      t_last_error = ErrorFromErrno(errno);
      return INVALID_HANDLE_VALUE;
    }
    if (final_path != path) {
      // Some links are no path to their file (the system's /proc links to
      // unnamed files, pipes and sockets): their text names nothing, or another
      // file. Only the link reaches the file, so it is written through in place.
      struct stat via, at;
      if (::stat(path.c_str(), &via) == 0 &&
          (::stat(final_path.c_str(), &at) != 0 || at.st_dev != via.st_dev || at.st_ino != via.st_ino))
        return LockedInPlace(OpenByPath(path, access, share, CREATE_ALWAYS));
    }
    struct stat old;
    const bool exists = ::lstat(final_path.c_str(), &old) == 0;
    // Devices, pipes and the like have no old content to keep: written in place.
    if ((exists && !S_ISREG(old.st_mode)) || (!exists && errno != ENOENT))
      return LockedInPlace(OpenByPath(final_path, access, share, CREATE_ALWAYS));
    if (exists && !MayWrite(final_path, old)) {
      t_last_error = ErrorFromErrno(errno);
      return INVALID_HANDLE_VALUE;
    }
    const std::size_t slash = final_path.rfind('/');
    const std::string name = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
    int lock_fd = OpenSaveLock(final_path, exists);
    struct stat locked;
    if (lock_fd < 0 || ::fstat(lock_fd, &locked) != 0) {
      // The file went or changed meanwhile: planned again, unless the folder is gone.
      const int error = errno;
      CloseFd(lock_fd);
      if (error == ENOENT && exists && LockClock::now() < deadline) continue;
      t_last_error = ErrorFromErrno(error);
      return INVALID_HANDLE_VALUE;
    }
    bool wait = true;
    {
      // A second save of ours is refused at once, as the share modes say; a
      // new file beside one of ours is made without the folder's lock.
      std::lock_guard lock(g_mutex);
      if (exists ? !SharingAllows(old.st_dev, old.st_ino, access, share)
                 : OursMakesNew(locked.st_dev, locked.st_ino, name, true)) {
        CloseFd(lock_fd);
        t_last_error = ERROR_SHARING_VIOLATION;
        return INVALID_HANDLE_VALUE;
      }
      if (!exists && OursMakesNew(locked.st_dev, locked.st_ino, name, false)) wait = false;
    }
    if (!wait) {
      CloseFd(lock_fd);
    } else if (WaitForSaveLock(lock_fd, deadline) != 0) {
      CloseFd(lock_fd);
      t_last_error = ERROR_SHARING_VIOLATION;
      return INVALID_HANDLE_VALUE;
    }
    struct stat now;
    if (!StillPlanned(path, final_path, exists, locked, &now)) {
      CloseFd(lock_fd);
      if (LockClock::now() < deadline) continue;
      t_last_error = ERROR_SHARING_VIOLATION;
      return INVALID_HANDLE_VALUE;
    }
    if (exists) old = now;  // the link count and owner as they are now
    return ReplacePlanned(final_path, exists, old, share, lock_fd);
  }
}

// A path whose side names would be too long is opened as a plain open would,
// keeping the save's lock (lock_fd, owned from here on) until it closes.
FileHandle OpenPlainLocked(const std::string& final_path, std::uint32_t access, std::uint32_t share, int lock_fd) {
  struct stat st;
  const int fd = OpenPath(final_path, access, share, CREATE_ALWAYS, &st);
  if (fd < 0) {
    const std::uint32_t error = t_last_error;
    CloseFd(lock_fd);
    t_last_error = error;
    return INVALID_HANDLE_VALUE;
  }
  Entry plain;
  plain.fd = fd, plain.access = access, plain.share = share, plain.dev = st.st_dev, plain.ino = st.st_ino;
  plain.lock_fd = lock_fd;
  const FileHandle h = AddEntry(std::move(plain));
  if (h == INVALID_HANDLE_VALUE) {
    ::close(fd);
    CloseFd(lock_fd);
  }
  t_last_error = h == INVALID_HANDLE_VALUE ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
  return h;
}

// The side files in the user's temporary folder, named after the target's
// device and node so that two targets of one name do not meet there. False
// (errno set) when the folder cannot be opened.
bool SideInTempFolder(Entry& e, const struct stat& old) {
  e.side_fd = ::open(TempFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (e.side_fd < 0) return false;
  char id[48];
  std::snprintf(id, sizeof id, ".%llx-%llx", static_cast<unsigned long long>(old.st_dev),
                static_cast<unsigned long long>(old.st_ino));
  e.new_name = e.name + id + ".gm-new";
  e.copy_name = e.name + id + ".gm-copy";
  e.fd = CreateContentFile(e.side_fd, e.new_name, &e.unnamed);
  return true;
}

// The target, opened for a save in place: 0, or the error (EAGAIN: the
// target changed under us).
int OpenTargetInPlace(Entry& e, const std::string& final_path, const struct stat& old) {
  e.target_fd = ::open(final_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (e.target_fd < 0) return errno;
  struct stat now;
  if (::fstat(e.target_fd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) return EAGAIN;
  return 0;
}

// The new file of a rename takes the old one's owner, group and mode; where
// it cannot, the target is written in place and keeps them.
void KeepOwnerAndMode(Entry& e, const struct stat& old) {
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(e.fd, old.st_uid, old.st_gid) != 0)
    e.save = Save::InPlace;
  else
    ::fchmod(e.fd, old.st_mode & 07777);
}

// The planned save's entry in the table; on failure its files are closed
// and the content file made for it is removed.
FileHandle AddReplacing(Entry&& e) {
  const int fd = e.fd, side = e.side_fd, dirfd = e.dir_fd, target = e.target_fd, held = e.lock_fd;
  const bool named = !e.unnamed;
  const std::string new_name = e.new_name;
  const FileHandle h = AddEntry(std::move(e));
  if (h == INVALID_HANDLE_VALUE) {
    ::close(fd);
    if (named) ::unlinkat(side, new_name.c_str(), 0);
    if (side != dirfd) ::close(side);
    ::close(dirfd);
    if (target >= 0) ::close(target);
    if (held >= 0) ::close(held);
    t_last_error = ERROR_GEN_FAILURE;
  } else {
    t_last_error = ERROR_SUCCESS;
  }
  return h;
}

// The rest of a replacing open once the plan holds its lock (lock_fd, which
// it owns from here on: the entry keeps it until the save ends).
FileHandle ReplacePlanned(const std::string& final_path, bool exists, const struct stat& old, std::uint32_t share,
                          int lock_fd) {
  constexpr std::uint32_t access = GENERIC_WRITE;
  std::lock_guard lock(g_mutex);
  const std::size_t slash = final_path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : final_path.substr(0, slash + 1);
  Entry e;
  e.lock_fd = lock_fd;
  e.name = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
  auto fail = [&](int error) {
    CloseFd(e.fd);
    if (e.side_fd != e.dir_fd) CloseFd(e.side_fd);
    CloseFd(e.dir_fd);
    CloseFd(e.target_fd);
    CloseFd(e.lock_fd);
    t_last_error = ErrorFromErrno(error);
    return INVALID_HANDLE_VALUE;
  };
  // Another thread of ours may have opened it while the lock was taken.
  if (exists && !SharingAllows(old.st_dev, old.st_ino, access, share)) {
    fail(0);
    t_last_error = ERROR_SHARING_VIOLATION;
    return INVALID_HANDLE_VALUE;
  }
  if (e.name.empty() || e.name == "." || e.name == "..") {
    fail(0);
    t_last_error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  e.dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (e.dir_fd < 0) return fail(errno);
  struct stat dir_st;
  if (!exists && ::fstat(e.dir_fd, &dir_st) == 0) {
    e.new_file = true;
    e.dir_dev = dir_st.st_dev;
    e.dir_ino = dir_st.st_ino;
  }
  e.save = !exists ? Save::New : old.st_nlink > 1 ? Save::InPlace : Save::Rename;
  e.side_fd = e.dir_fd;
  e.new_name = "." + e.name + ".gm-new";
  e.copy_name = "." + e.name + ".gm-copy";
  if (e.copy_name.size() > NAME_MAX) {
    // No room in the name for the side names: written in place, as a plain open would.
    CloseFd(e.dir_fd);
    return OpenPlainLocked(final_path, access, share, e.lock_fd);
  }
  e.fd = CreateContentFile(e.side_fd, e.new_name, &e.unnamed);
  if (e.fd < 0 && exists && (errno == EACCES || errno == EPERM)) {
    // The folder takes no new file, but the target may be written: the side
    // copy goes to the user's temporary folder and the target is written in place.
    e.save = Save::InPlace;
    if (!SideInTempFolder(e, old)) return fail(errno);
  }
  if (e.fd < 0) return fail(errno);
  // The content file may become the target: a save that finds it there
  // waits until this one has synced the last of it.
  while (::flock(e.fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
  }
  if (e.save == Save::Rename) KeepOwnerAndMode(e, old);
  if (e.save == Save::InPlace) {
    ::fchmod(e.fd, 0600);  // a copy of the user's data: for the user's eyes only
    if (const int error = OpenTargetInPlace(e, final_path, old); error != 0) {
      if (!e.unnamed) ::unlinkat(e.side_fd, e.new_name.c_str(), 0);
      return fail(error);
    }
  }
  e.access = access;
  e.share = share;
  struct stat st;
  ::fstat(e.fd, &st);
  // Share checks look at the target: the file others have open is the old one.
  e.dev = exists ? old.st_dev : st.st_dev;
  e.ino = exists ? old.st_ino : st.st_ino;
  return AddReplacing(std::move(e));
}

// Lets go of the file a rename has just replaced. Giving back its blocks
// happens at the last close and takes tens of milliseconds for a large
// file, so it is done off the saver's thread; the content saved is
// complete and synced by then, and a process that ends first closes it
// all the same.
void ReleaseReplaced(int fd) {
  if (fd < 0) return;
  try {
    if (StartInBackground([fd] { ::close(fd); }).Started()) return;
  } catch (...) {
  }
  ::close(fd);  // no thread to be had: here, then
}

// Closes what a replacing entry holds, besides its content file; the lock
// goes last.
void CloseFolders(Entry& e) {
  if (e.side_fd != e.dir_fd) CloseFd(e.side_fd);
  CloseFd(e.dir_fd);
  CloseFd(e.target_fd);
  CloseFd(e.lock_fd);
}

// The commit of a replacing entry whose content file is complete: synced,
// then put in place. errno on failure; *copy_kept when the side copy holds
// the only complete content (the target was partly written).
bool Commit(Entry& e, bool* copy_kept) {
  *copy_kept = false;
  if (::fsync(e.fd) != 0) return false;
  if (e.save == Save::New && e.unnamed) {
    if (LinkUnnamed(e.fd, e.dir_fd, e.name)) {
      ::fsync(e.dir_fd);  // best effort: the file is in place whatever it says
      return true;
    }
    if (errno != EEXIST) return false;
    e.save = Save::Rename;  // someone made the file meanwhile: replaced as any other
  }
  if (!NameContent(e)) return false;
  if (e.save != Save::InPlace) {
    // The file about to be replaced, held so that the rename does not give
    // back its blocks (see ReleaseReplaced).
    const int replaced = ::openat(e.dir_fd, e.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (::renameat(e.side_fd, e.new_name.c_str(), e.dir_fd, e.name.c_str()) == 0) {
      ::unlinkat(e.dir_fd, e.copy_name.c_str(), 0);  // a killed in-place save's, now out of date
      ::fsync(e.dir_fd);
      ReleaseReplaced(replaced);
      return true;
    }
    if (replaced >= 0) {
      const int error = errno;
      ::close(replaced);
      errno = error;
    }
    // A sticky folder lets us write another user's file but not rename over
    // it: written in place then.
    if (errno != EPERM && errno != EACCES) return false;
    e.target_fd = ::openat(e.dir_fd, e.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (e.target_fd < 0) return false;
    e.save = Save::InPlace;
    ::fchmod(e.fd, 0600);  // now the side copy: for the saver's eyes only
  }
  // The complete content under the side name, replacing an older one at once.
  if (::renameat(e.side_fd, e.new_name.c_str(), e.side_fd, e.copy_name.c_str()) != 0) return false;
  ::fsync(e.side_fd);
  bool touched = false;
  if (!CopyIntoTarget(e, &touched)) {
    const int error = errno;
    if (touched) *copy_kept = true;
    else ::unlinkat(e.side_fd, e.copy_name.c_str(), 0);
    errno = error;
    return false;
  }
  ::unlinkat(e.side_fd, e.copy_name.c_str(), 0);
  ::fsync(e.side_fd);
  return true;
}

}  // namespace

void DiscardReplacing(Entry& e) {
  StopEarlySync(e);  // what it says is of no use to content that is dropped
  if (!e.unnamed) ::unlinkat(e.side_fd, e.new_name.c_str(), 0);
  CloseFolders(e);
}

// A replacing save's content goes to the disk while the save runs, every
// few megabytes, so that the sync at its commit has little left to wait for.
void KickWriteback(FileHandle h, std::uint32_t bytes) {
  constexpr std::uint64_t kKickBytes = std::uint64_t(4) << 20;
  int fd;
  std::uint64_t from, to;
  {
    std::lock_guard lock(g_mutex);
    Entry* e = Find(h);
    if (!e || e->save == Save::None) return;
    e->written += bytes;
    if (e->written - e->kicked < kKickBytes) return;
    fd = e->fd;
    from = e->kicked;
    to = e->kicked = e->written;
    if (e->written >= g_early_sync_from) {
      if (!e->early) {
        try {
          e->early = std::make_shared<EarlySync>(fd);
          if (!e->early->Started()) e->early.reset();
        } catch (...) {
          // no thread: all of it is synced at commit
        }
      }
      if (e->early) e->early->More();
    }
  }
  ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
}

}  // namespace gm::platform::files

namespace gm::platform {
using namespace files;

bool CommitFile(FileHandle h) {
  Entry e;
  if (!TakeEntry(h, &e)) return false;
  if (e.save == Save::None) {
    // close(2) may report a write error the writes did not (on network file systems).
    const bool closed = ::close(e.fd) == 0 || errno == EINTR;
    const int close_error = errno;
    CloseFd(e.lock_fd);
    t_last_error = closed && !e.failed ? ERROR_SUCCESS : ErrorFromErrno(closed ? ENOSPC : close_error);
    return closed && !e.failed;
  }
  bool copy_kept = false;
  const int early_error = StopEarlySync(e);
  bool ok = !e.failed && early_error == 0 && Commit(e, &copy_kept);
  const int error = e.failed ? ENOSPC : early_error != 0 ? early_error : errno;
  ::close(e.fd);  // synced already: what close says adds nothing
  if (!ok) {
    // Nothing of ours is left under a name, but for a side copy that holds the
    // only complete content.
    ::unlinkat(e.side_fd, e.new_name.c_str(), 0);
    (void)copy_kept;
  }
  CloseFolders(e);
  t_last_error = ok ? ERROR_SUCCESS : ErrorFromErrno(error);
  return ok;
}

FileHandle OpenFileForReplace(std::u16string_view FileName, Bool16 ShareRead, Bool16 ShareWrite) {
  std::uint32_t share = 0;
  if (ShareRead == -1) share = FILE_SHARE_READ;
  if (ShareWrite == -1) share |= FILE_SHARE_WRITE;
  std::string path;
  FileHandle h = INVALID_HANDLE_VALUE;
  if (Utf8Name(FileName, &path)) h = NullToInvalid(ReplaceByPath(path, share));
  if (h == INVALID_HANDLE_VALUE) {
    if (!NarrowName(FileName, &path)) return INVALID_HANDLE_VALUE;
    h = NullToInvalid(ReplaceByPath(path, share));
    if (h == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  }
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  return h;
}

void SetSaveLockWaitForTest(int ms) { g_save_lock_wait_ms = ms > 0 ? ms : kSaveLockWaitMs; }

void SetEarlySyncForTest(std::uint64_t from_bytes, int fault) {
  std::lock_guard lock(g_mutex);
  g_early_sync_from = from_bytes == 0 ? kEarlySyncBytes : from_bytes;
  EarlySync::fault = fault;
}

void FailCopyIntoTargetAfter(std::uint64_t bytes) {
  std::lock_guard lock(g_mutex);
  g_copy_fault = bytes;
}

}  // namespace gm::platform
