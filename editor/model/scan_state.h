// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The candidates of a search kept between runs, so that the game can be
// played and saved again before the next narrowing. The file names the game
// it belongs to; one that is damaged, of another version or of another game
// is set aside (NAME.bad) with a note, and never trusted.
#include <memory>
#include <optional>
#include <string>

#include "editor/model/scan.h"
#include "storage/mapped_file.h"

namespace editor::scan {

struct KeptCandidates {
  std::optional<Candidates> candidates;       // none: missing, or set aside
  std::string note;                           // why a file was set aside, in English
  std::unique_ptr<storage::MappedFile> file;  // holds the bytes `candidates` looks at
};

// Reads the candidates of `path`, kept for the game `identity`.
KeptCandidates LoadCandidates(const std::string& path, const std::string& identity);

// Writes them to `path` as one transaction (the old file stays until the new
// one is complete).
void SaveCandidates(const std::string& path, const std::string& identity, const Candidates& candidates);

}  // namespace editor::scan
