// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

#include "core/runtime.h"
#include "storage/files.h"
#include "storage/unique_fd.h"

namespace storage {

// Presents a file's bytes as one read-only block, data_ and size_, backed either by a private
// mapping or by copy_. Standard input, named "-", is read into copy_, while a non-empty regular
// file is mapped. mapped_ records which backing is in use, and the destructor goes by it.
MappedFile::MappedFile(const std::string& name) {
  if (name == "-") {
    copy_.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    data_ = copy_.data();
    size_ = copy_.size();
    return;
  }
  const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) core::Fail(FailureCodeForErrno(errno), name + ": cannot open: " + std::strerror(errno));
  struct stat st {};
  // An empty file is copied too, because mmap refuses a length of 0.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    copy_ = ReadWholeFile(name);
    data_ = copy_.data();
    size_ = copy_.size();
    return;
  }
  size_ = static_cast<std::size_t>(st.st_size);
  // The mapping stays valid after the descriptor is closed, so fd can be local.
  void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (at == MAP_FAILED) core::Fail(FailureCodeForErrno(errno), name + ": cannot map: " + std::strerror(errno));
  // Read ahead of a sequential scan, in large steps.
  ::madvise(at, size_, MADV_SEQUENTIAL);
  data_ = static_cast<const char*>(at);
  mapped_ = true;
}

MappedFile::~MappedFile() {
  // Otherwise data_ points into copy_, which frees its own memory.
  if (mapped_) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace storage
