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

// The file a name stands for: the name itself, or for a symlink the file it
// points to at the end of its chain (which need not exist yet), so that
// replacing it keeps the link.
std::string FollowLinks(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) FailWrite(name, "follow the link", errno);
    target.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  FailWrite(name, "follow the link", ELOOP);
}

// The file that a new version of `name` replaces (`path`, see FollowLinks),
// refused unless it is a regular file or not there; whether it is there,
// with its status in `st`.
bool Target(const std::string& name, std::string& path, struct stat& st) {
  path = FollowLinks(name);
  const bool there = ::stat(path.c_str(), &st) == 0;
  if (there && !S_ISREG(st.st_mode)) {
    core::Fail(core::BadArgument, name + ": " + NodeKind(st.st_mode) + ", not a regular file: nothing is written");
  }
  return there;
}

}  // namespace

// Removes the new file unless it has replaced the old one.
class NewFile {
 public:
  // The new file takes the permission bits of the file it replaces, when
  // there is one (`old`), and otherwise 0666 less the umask.
  NewFile(const std::string& name, const std::string& path, const struct stat* old)
      : path_(path + ".new-" + std::to_string(::getpid())) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) FailWrite(name, "write", errno);
    if (old != nullptr && ::fchmod(fd_, old->st_mode & 07777) != 0) FailWrite(name, "write", errno);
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
  }

  void Replace(const std::string& name, const std::string& path) {
    if (::fsync(fd_) != 0) FailWrite(name, "write", errno);
    if (::close(fd_) != 0) {
      fd_ = -1;
      FailWrite(name, "write", errno);
    }
    fd_ = -1;
    if (::rename(path_.c_str(), path.c_str()) != 0) FailWrite(name, "replace", errno);
    kept_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

void WriteWholeFile(const std::string& name, std::string_view bytes) {
  std::string path;
  struct stat st {};
  const bool there = Target(name, path, st);
  NewFile file(name, path, there ? &st : nullptr);
  file.Write(name, bytes);
  file.Replace(name, path);
}

std::string SetAside(const std::string& name) {
  std::string aside = name + ".bad";
  if (::rename(name.c_str(), aside.c_str()) != 0) FailWrite(name, "set aside", errno);
  return aside;
}

StreamedFile::StreamedFile(const std::string& name) : name_(name) {
  struct stat st {};
  const bool there = Target(name, path_, st);
  file_ = std::make_unique<NewFile>(name, path_, there ? &st : nullptr);
}

StreamedFile::~StreamedFile() = default;

void StreamedFile::Append(std::string_view bytes) { file_->Write(name_, bytes); }

void StreamedFile::Commit() { file_->Replace(name_, path_); }

}  // namespace storage
