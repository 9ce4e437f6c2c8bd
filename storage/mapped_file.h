// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A whole file seen as bytes in memory without reading it into a buffer: the
// system maps it and brings pages in as they are looked at, so a file larger
// than memory can be searched, and one that is searched once costs no copy.
#include <string>
#include <string_view>

namespace storage {

class MappedFile {
 public:
  // Maps `name` for reading; a file that cannot be mapped (a pipe, "-" for
  // standard input) is read into memory instead. Failures name the file.
  explicit MappedFile(const std::string& name);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::string copy_;  // the bytes of a file that was read instead of mapped
};

}  // namespace storage
