// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// File services: the existence test, whole-file reading for text files, and
// byte-addressed access at offsets for save files. Failures are run-time
// failures whose message names the file.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace storage {

// True when `name` is an existing regular file (links are followed);
// directories and other special files do not count.
bool IsRegularFile(const std::string& name);

// The real path (symlinks resolved) of `path`; empty when it cannot be had.
std::string RealPath(const std::string& path);

// The real path (symlinks resolved) of the folder that holds `name`; empty
// when it cannot be had.
std::string RealFolderOf(const std::string& name);

// The whole content of a regular file of at most WholeFileLimit bytes. A
// FIFO, a device or a folder is refused by name before it is opened (one
// would wait for a writer forever, another never end), and so is a larger
// file (what is read whole is a definition, its source or a small save).
inline constexpr std::int64_t WholeFileLimit = std::int64_t{256} << 20;
std::string ReadWholeFile(const std::string& name);

// What a file that is there but not a regular one is ("a FIFO", "a device",
// "a folder", "a socket"), for a refusal that names it.
const char* NodeKind(mode_t mode);

// A file opened for reading and writing raw bytes, or for reading only where
// the system refuses write access. Closed when the object goes.
class ByteFile {
 public:
  explicit ByteFile(const std::string& name);
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // n bytes from `offset`; bytes at or beyond the end of the file read as 0.
  std::string ReadAt(std::int64_t offset, std::size_t n);
  // Writes the bytes at `offset`, making the file longer where needed.
  // Failure 61 when fewer bytes are written than asked, 70 for a file that
  // could be opened for reading only.
  void WriteAt(std::int64_t offset, const std::string& bytes);
  bool Writable() const { return writable_; }

 private:
  std::string name_;
  int fd_ = -1;
  bool writable_ = false;
};

// The failure code for a failed system call's errno.
int FailureCodeForErrno(int error);

}  // namespace storage
