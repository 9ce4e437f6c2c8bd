// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Writing a whole file that a tool makes (a definition, a source): the bytes
// go to a new file beside it, which then replaces the old one in one step,
// so a failed write never leaves half a file under the name.
#include <memory>
#include <string>
#include <string_view>

namespace storage {

// A symlink is followed to the file it points to, which is replaced and the
// link kept; a file that is replaced keeps its permission bits. A name that
// stands for a folder, FIFO, device or socket is refused (BadArgument) and
// left alone. Failure 61 when the disk is full or the file-size limit is
// reached, 70 when the folder may not be written; the message names the file.
void WriteWholeFile(const std::string& name, std::string_view bytes);

// Moves a file that may not be trusted out of the way, to NAME.bad (an
// older one is replaced), and returns that name. Failures name the file.
std::string SetAside(const std::string& name);

class NewFile;

// The same, for a file made piece by piece (larger than memory, perhaps):
// Append puts bytes into the new file, Commit replaces the old one with it.
// Without Commit the old file stays and the new one is removed.
class StreamedFile {
 public:
  explicit StreamedFile(const std::string& name);
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  void Append(std::string_view bytes);
  void Commit();

 private:
  std::string name_, path_;
  std::unique_ptr<NewFile> file_;
};

}  // namespace storage
