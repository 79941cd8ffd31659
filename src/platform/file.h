// Files: 32-bit handles over POSIX descriptors with the Win32 file calls'
// meaning, and the thin layer the CSV writer and reader use on top of them
// (open by a UTF-16 name, size as a 64-bit count, byte-pair swap).
//
// Names: the wide open converts the UTF-16 name to UTF-8 (a name that is not
// valid UTF-16, or holds U+0000, opens nothing); the narrow open takes the
// name's bytes in the narrow code page, and only when every character has a
// byte form there, so a replacement '?' never opens some other file.
//
// Share modes are kept between the files this process has open through
// these calls (by device and inode): an open that the share modes of the
// others refuse fails, as it would on Win32. Other processes are not asked.
//
// A replacing open (the writer's) never shows a half-written file under the
// target's name: the content goes to a file of its own, synced at
// CommitFile, and then renamed over the target or, where only a write in
// place keeps the file's names, owner or folder, copied into it from a
// complete side copy (file.cpp says which, and the names used). Two
// replacing opens of the same target, in any processes, never overlap: the
// second waits for the first's CommitFile or CloseHandle, up to 10 seconds,
// and then fails with ERROR_SHARING_VIOLATION.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace gm::platform {

using Bool16 = std::int16_t;  // True is -1
using FileHandle = std::int32_t;

inline constexpr FileHandle INVALID_HANDLE_VALUE = -1;
inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr std::uint32_t FILE_SHARE_READ = 1;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 2;
inline constexpr std::int32_t CREATE_ALWAYS = 2;
inline constexpr std::int32_t OPEN_EXISTING = 3;
inline constexpr std::int32_t FILE_BEGIN = 0;
inline constexpr std::uint32_t INVALID_FILE_SIZE = 0xFFFFFFFFu;

// Last-error codes this layer sets (Win32 numbers).
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t ERROR_HANDLE_DISK_FULL = 39;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;

// ---- the platform's calls ------------------------------------------------------

// INVALID_HANDLE_VALUE on failure, with the reason in GetLastError.
FileHandle CreateFileW(std::u16string_view name, std::uint32_t access, std::uint32_t share,
                       std::int32_t disposition);
FileHandle CreateFileA(std::string_view name, std::uint32_t access, std::uint32_t share, std::int32_t disposition);
// The new position's low 32 bits, 0xFFFFFFFF on failure.
std::uint32_t SetFilePointer(FileHandle h, std::int32_t distance, std::int32_t* distance_high, std::int32_t method);
// Low 32 bits of the size; the high ones through *high. INVALID_FILE_SIZE
// with a last error on failure (and for a size whose low part is that, with
// last error 0).
std::uint32_t GetFileSize(FileHandle h, std::uint32_t* high);
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// Up to n bytes; *read is 0 at the end of the file.
bool ReadFile(FileHandle h, void* buffer, std::uint32_t n, std::uint32_t* read);
// A descriptor of its own (close it with close(2)) for the file behind a
// handle opened for reading, for positioned reads that leave the handle's
// position alone; -1 when there is none.
int DuplicateForReading(FileHandle h);
// Whether FileName (as a replacing open reads it; links followed) names the
// file open on descriptor fd: a save onto it may write over its content.
bool NamesFile(std::u16string_view FileName, int fd);
// All n bytes or false; *written is what reached the file.
bool WriteFile(FileHandle h, const void* data, std::uint32_t n, std::uint32_t* written);
// False when the descriptor reported an error at closing (a late write error).
bool CloseHandle(FileHandle h);

// ---- the CSV files' layer ------------------------------------------------------

// The wide name first, then the narrow one; positioned at offset 0.
FileHandle OpenFileHandle(std::u16string_view FileName, Bool16 ReadAccess, Bool16 WriteAccess, Bool16 ShareRead,
                          Bool16 ShareWrite, std::int32_t CreationDisposition);
std::int64_t QueryFileSize(FileHandle h);
void SwapBytePairs(std::span<std::uint8_t> bytes);

// OpenFileHandle for writing with CREATE_ALWAYS, except that the target (a
// symbolic link's target, the link staying) is not touched until CommitFile
// when it is a regular file or does not exist yet: the writes go to a
// content file of their own. A regular target that may not be written (by
// its mode bits, for root too: root is refused a file without any write
// bit) is refused. Devices, pipes and other non-regular targets are opened
// and truncated in place.
FileHandle OpenFileForReplace(std::u16string_view FileName, Bool16 ShareRead, Bool16 ShareWrite);
// Closes a handle of OpenFileForReplace: the content is synced and put in
// the target's place, by a rename (the folder synced after) or by a copy
// into the target from a complete side copy. False when a write on the
// handle failed or the content could not be put in place; the target is
// then as it was, except after a failure in the middle of a copy into it,
// when the side copy keeps the complete content. A replacing handle closed
// with CloseHandle instead is discarded: the target stays.
bool CommitFile(FileHandle h);

// Test hook: sees every ReadFile call (bytes asked for, bytes given). Empty to stop.
void SetReadObserver(std::function<void(std::uint32_t asked, std::uint32_t got)> observer);
// Test hook: a save written in place fails (EIO) in the middle of its copy
// into the target, once more than `bytes` would be copied. UINT64_MAX: never.
void FailCopyIntoTargetAfter(std::uint64_t bytes);
// Test hook: how long a replacing open waits for another save of the same
// target to end before it fails with ERROR_SHARING_VIOLATION (0: the usual
// 10 seconds).
void SetSaveLockWaitForTest(int ms);
// Test hook: a replacing save starts syncing its content while it is written
// once from_bytes have gone to it (0: the usual size); fault, unless 0, is the
// errno each of those syncs reports instead of syncing.
void SetEarlySyncForTest(std::uint64_t from_bytes, int fault);
// Open handles of this layer (for leak checks in tests).
std::size_t OpenFileCount();

}  // namespace gm::platform
