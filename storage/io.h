// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Inside the storage module: the system calls of a save, each through its
// fault point, retried on EINTR and turned into std::system_error on
// failure, so that one transaction can undo what it did whatever step fails.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "storage/faults.h"

namespace storage {

// A system call of `kind` that a test may make fail: -1 with errno set to
// the injected error, or what the call returns.
template <typename Call>
auto Checked(faults::Kind kind, Call call) -> decltype(call()) {
  if (const int error = faults::Inject(kind)) {
    errno = error;
    return -1;
  }
  return call();
}

[[noreturn]] inline void ThrowErrno(int error = errno) { throw std::system_error(error, std::generic_category()); }

// All n bytes at `offset`; a write that makes no progress counts as a full disk.
void WriteAll(int fd, const char* bytes, std::size_t n, std::int64_t offset);
// n bytes from `offset`; bytes at or beyond the end of the file read as 0.
std::string ReadSome(int fd, std::int64_t offset, std::size_t n);
void Sync(int fd);
// Flushes the folder's entries (new, renamed and removed names) to disk.
void SyncFolder(int dir);
void StatOf(int fd, struct stat& st);

// Whether an errno says that the folder takes no new file.
inline bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// An exclusive advisory lock on the whole of an open file, shared by every
// program that saves through this module: true when it was had, false when
// another open file holds it.
bool TryLock(int fd);

}  // namespace storage
