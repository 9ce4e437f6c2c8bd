// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/runtime.h"

namespace storage {
namespace {

// The error comes in as a value, so building the message cannot disturb it through errno.
[[noreturn]] void FailFile(const std::string& name, const char* doing, int error) {
  core::Fail(FailureCodeForErrno(error), name + ": cannot " + doing + ": " + std::strerror(error));
}

}  // namespace

int FailureCodeForErrno(int error) {
  switch (error) {
    case ENOENT:
      return core::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return core::PermissionDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return core::DiskFull;
    case ENOMEM:
      return core::OutOfMemory;
    default:
      return core::PathAccessError;
  }
}

bool IsRegularFile(const std::string& name) {
  struct stat st {};
  // A zero byte inside the name would end the C string early, and stat would then answer for a
  // different, shorter name.
  return !name.empty() && name.find('\0') == std::string::npos && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string RealPath(const std::string& path) {
  std::string real;
  // Given nullptr, realpath allocates the result itself, so it has to be freed here.
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    real = resolved;
    std::free(resolved);
  }
  return real;
}

std::string RealFolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  // "a/b/x.sav" gives "a/b", "/x.sav" gives "/", and a bare "x.sav" gives the current folder.
  return RealPath(slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash));
}

// Expects a mode that is not a regular file's: whatever none of the tests takes is called a
// socket.
const char* NodeKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a socket";
}

std::string ReadWholeFile(const std::string& name) {
  // Run before the open with fd -1, after it on the opened file, and whenever the buffer fills; it
  // closes a real descriptor before failing.
  const auto refuse = [&name](const struct stat& st, int fd) {
    const bool regular = S_ISREG(st.st_mode);
    if (regular && st.st_size <= WholeFileLimit) return;
    if (fd >= 0) ::close(fd);
    if (!regular) core::Fail(core::BadArgument, name + ": " + NodeKind(st.st_mode) + ", not a regular file: not read");
    core::Fail(core::BadArgument, name + ": too large to read whole (" + std::to_string(st.st_size) +
                                      " bytes; at most " + std::to_string(WholeFileLimit >> 20) + " MiB)");
  };
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) FailFile(name, "open", errno);
  refuse(st, -1);
  // The open does not wait should the name have become a FIFO meanwhile,
  // and what it opened is looked at again.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) FailFile(name, "open", errno);
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    FailFile(name, "open", error);
  }
  refuse(st, fd);
  // Read straight into a buffer of the file's size (a save file may be
  // large), growing it only for a file that grows meanwhile, up to the limit.
  std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == content.size()) {
      // A full buffer proves the file holds at least this many bytes, so the limit is tested
      // against that count. The buffer never exceeds WholeFileLimit + 1, and filling that is
      // refused, so the resize below always makes room.
      st.st_size = static_cast<off_t>(done);
      refuse(st, fd);
      content.resize(std::min<std::size_t>(content.size() * 2, WholeFileLimit + 1));
    }
    const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      FailFile(name, "read", error);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // Cuts off the unused zero bytes, also when the file turned out shorter than its status said.
  content.resize(done);
  return content;
}

ByteFile::ByteFile(const std::string& name) : name_(name) {
  if (!IsRegularFile(name)) {
    // A directory or a device counts as no file at all, as in the
    // existence test; opening one as a save file would read nonsense.
    struct stat st {};
    // Tells a name that stat cannot reach, reported with its own errno, from one that exists but
    // is not a regular file.
    if (::stat(name.c_str(), &st) != 0) FailFile(name, "open", errno);
    core::Fail(core::FileNotFound, name + ": cannot open: not a regular file");
  }
  fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  writable_ = fd_ >= 0;
  // Only a refusal of write access leads to a second try for reading. If that fails too, errno
  // below is the second open's.
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) FailFile(name, "open", errno);
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ByteFile::ReadAt(std::int64_t offset, std::size_t n) {
  // Filled with zeros beforehand, which is what gives bytes past the end their value: 128 bytes at
  // offset 100 of a 150-byte file are 50 from the file and 78 zeros.
  std::string bytes(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    // pread takes its own offset and leaves the file position alone, so calls do not depend on
    // each other's order. It may return fewer bytes than asked, hence the loop.
    const ssize_t got =
        ::pread(fd_, bytes.data() + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      FailFile(name_, "read", errno);
    }
    if (got == 0) break;  // the end of the file: the rest stays zero
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

void ByteFile::WriteAt(std::int64_t offset, const std::string& bytes) {
  // Checked before the loop, so even an empty write fails on a file open for reading only.
  if (!writable_) FailFile(name_, "write (the file is read-only)", EACCES);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Bytes written by earlier rounds stay in the file; the message says how many.
      core::Fail(error == ENOSPC || error == EFBIG || error == EDQUOT ? core::DiskFull : FailureCodeForErrno(error),
                 name_ + ": " + std::to_string(done) + " of " + std::to_string(bytes.size()) +
                     " bytes written: " + std::strerror(error));
    }
    // Without this, a write that makes no progress would repeat forever.
    if (put == 0) core::Fail(core::DiskFull, name_ + ": no room to write");
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace storage
