// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/runtime.h"
#include "storage/files.h"

namespace storage {
namespace {

[[noreturn]] void FailWrite(const std::string& name, const char* doing, int error) {
  core::Fail(FailureCodeForErrno(error), name + ": cannot " + doing + ": " + std::strerror(error));
}

// Removes the new file unless it has replaced the old one.
class NewFile {
 public:
  explicit NewFile(const std::string& name) : path_(name + ".new-" + std::to_string(::getpid())) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) FailWrite(name, "write", errno);
  }
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void Write(const std::string& name, std::string_view bytes) {
    // A file-size limit should fail the write, not end the program.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += static_cast<std::size_t>(put);
    }
    ::sigaction(SIGXFSZ, &old, nullptr);
    if (error != 0) FailWrite(name, "write", error);
    if (::fsync(fd_) != 0) FailWrite(name, "write", errno);
  }

  void Replace(const std::string& name) {
    if (::close(fd_) != 0) {
      fd_ = -1;
      FailWrite(name, "write", errno);
    }
    fd_ = -1;
    if (::rename(path_.c_str(), name.c_str()) != 0) FailWrite(name, "replace", errno);
    kept_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

void WriteWholeFile(const std::string& name, std::string_view bytes) {
  NewFile file(name);
  file.Write(name, bytes);
  file.Replace(name);
}

}  // namespace storage
