// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "storage/unique_fd.h"

namespace storage {

using faults::Kind;

void WriteAll(int fd, const char* bytes, std::size_t n, std::int64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = Checked(Kind::Write, [&] {
      return ::pwrite(fd, bytes + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) ThrowErrno();
    if (put == 0) ThrowErrno(ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

std::string ReadSome(int fd, std::int64_t offset, std::size_t n) {
  std::string bytes(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = Checked(Kind::Read, [&] {
      return ::pread(fd, bytes.data() + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno();
    if (got == 0) break;  // the end of the file: the rest stays zero
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

void Sync(int fd) {
  if (Checked(Kind::Sync, [&] { return ::fsync(fd); }) != 0) ThrowErrno();
}

void SyncFolder(int dir) {
  // The folder may be held for lookups only; syncing needs it open for reading.
  const UniqueFd readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Sync(readable.valid() ? readable.get() : dir);
}

void StatOf(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) ThrowErrno();
}

bool TryLock(int fd) {
#ifdef F_OFD_SETLK
  // Open-file-description locks: held by the open file, not the process,
  // so that two saves in one process exclude each other too, and released
  // by the system when the file is closed or its holder dies.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    // No such locks on this file system: the whole-file lock of BSD, which
    // behaves the same for one open file.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
  }
  return true;
#else
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
#endif
}

}  // namespace storage
