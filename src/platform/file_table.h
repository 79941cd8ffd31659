// The file layer's table of open files, shared by the plain opens
// (file_handles.cpp) and the safe save (safe_save.cpp): one entry per
// handle, under one mutex, and the last error per thread.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace gm::platform::files {

// How a replacing open puts its content in place at commit.
enum class Save : std::uint8_t {
  None,     // not a replacing open (or a device, pipe: written in place as it goes)
  New,      // the target did not exist: the content file takes its name
  Rename,   // renamed over the target
  InPlace,  // copied into the target through the side copy
};

class EarlySync;  // safe_save.cpp

struct Entry {
  bool used = false;
  int fd = -1;  // for a replacing open, the content file
  std::uint32_t access = 0, share = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool failed = false;  // a write on it failed
  // A replacing open.
  Save save = Save::None;
  bool unnamed = false;        // the content file is O_TMPFILE; otherwise it is at new_name
  int dir_fd = -1;             // the target's folder
  std::string name;            // the target's name in it (symbolic links followed)
  int side_fd = -1;            // the folder of new_name and copy_name (dir_fd's copy or the temp folder)
  std::string new_name, copy_name;
  int target_fd = -1;          // InPlace: the target, open for writing
  int lock_fd = -1;            // holds the save's lock on the target, or on the folder of a new one
  bool new_file = false;       // a save of a file that did not exist (dir_dev, dir_ino, name)
  dev_t dir_dev = 0;
  ino_t dir_ino = 0;
  std::uint64_t written = 0, kicked = 0;  // bytes written, and writeback started up to
  std::shared_ptr<EarlySync> early;       // once kEarlySyncBytes are written (shared: the type is the save's own)
};

extern std::mutex g_mutex;
extern std::vector<Entry> g_entries;  // handle = index + 1
extern thread_local std::uint32_t t_last_error;

constexpr std::int32_t CREATE_NEW = 1;
constexpr std::int32_t OPEN_ALWAYS = 4;
constexpr std::int32_t TRUNCATE_EXISTING = 5;

// file_handles.cpp
std::uint32_t ErrorFromErrno(int e);
bool Utf8Name(std::u16string_view name, std::string* out);
bool NarrowName(std::u16string_view name, std::string* out);
// Whether an open with `access` and `share` agrees with every open file of
// ours on the same inode, as Win32 share modes decide. Under g_mutex.
bool SharingAllows(dev_t dev, ino_t ino, std::uint32_t access, std::uint32_t share);
FileHandle AddEntry(Entry e);  // under g_mutex
Entry* Find(FileHandle h);     // under g_mutex
// open(2) with the Win32 access, share and disposition; the descriptor, or
// -1 with the last error set. Under g_mutex. *st receives the file's status.
int OpenPath(const std::string& path, std::uint32_t access, std::uint32_t share, std::int32_t disposition,
             struct stat* st);
FileHandle OpenByPath(const std::string& path, std::uint32_t access, std::uint32_t share, std::int32_t disposition);
void CloseFd(int& fd);
FileHandle NullToInvalid(FileHandle h);
// Moves the handle's entry out of the table, freeing its slot; false (with
// ERROR_INVALID_HANDLE) for a handle that is not open.
bool TakeEntry(FileHandle h, Entry* out);

// safe_save.cpp
// After a write of `bytes` to a replacing entry: starts the writeback.
void KickWriteback(FileHandle h, std::uint32_t bytes);
// A replacing entry closed without its commit: the target stays as it was.
void DiscardReplacing(Entry& e);

}  // namespace gm::platform::files
