// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/scan_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "core/runtime.h"
#include "storage/digest.h"
#include "storage/files.h"
#include "storage/output.h"

namespace editor::scan {
namespace {

// Layout, numbers little-endian: "ZARNFIND", version (4 bytes), text flag,
// form, number of encodings in the table, the Every form's encodings (1
// byte each), text length (4), identity length (4) and bytes, the last
// file's size (8); then for Every the last file's bytes, for Dense those and
// one set a position, for Sparse the number of places (8), each place's
// position (8) and set (1), and the places' old bytes; last the digest (8)
// of everything before it.
constexpr std::string_view Magic = "ZARNFIND";
// Parse accepts exactly this number, so a change of the layout above needs a new one, or old files
// would be read by the wrong layout.
constexpr std::uint32_t Version = 1;

// Whatever goes through Put enters the digest and the file alike. The calls must follow the order
// in which Parse reads, and Finish must come last.
class Writer {
 public:
  explicit Writer(const std::string& path) : file_(path) {}
  void Put(std::string_view bytes) {
    digest_.Add(bytes.data(), bytes.size());
    file_.Append(bytes);
  }
  // The width is at most 8, the size of the buffer; higher bytes of v are dropped. 300 in 4 bytes
  // becomes 44, 1, 0, 0.
  void Number(std::uint64_t v, int width) {
    char bytes[8];
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<char>(v >> (8 * i) & 0xFF);
    Put({bytes, static_cast<std::size_t>(width)});
  }
  // The digest goes straight to the file, not through Put, since it covers only the bytes before
  // it.
  void Finish() {
    const std::uint64_t d = digest_.Value();
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(d >> (8 * i) & 0xFF);
    file_.Append({bytes, 8});
    file_.Commit();
  }

 private:
  storage::StreamedFile file_;
  storage::Digest digest_;
};

// Reads the fields in order; a field past the end throws.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::string_view Take(std::uint64_t n) {
    // at_ never passes the size, so the subtraction cannot wrap, while at_ + n could for a huge
    // length read from a damaged file.
    if (n > bytes_.size() - at_) throw std::runtime_error("it ends too soon");
    const std::string_view field = bytes_.substr(at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return field;
  }
  std::uint64_t Number(int width) {
    const std::string_view b = Take(static_cast<std::uint64_t>(width));
    std::uint64_t v = 0;
    // Goes from the last byte down: 44, 1 gives 1 * 256 + 44 = 300. The cast keeps bytes above 127
    // from turning negative.
    for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return v;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

void Require(bool ok, const char* why) {
  if (!ok) throw std::runtime_error(why);
}

// Whether no byte of `bytes` has a bit that `allowed` has not, looked at
// eight bytes at a time.
bool OnlyBits(std::string_view bytes, EncodingSet allowed) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    seen |= word;
  }
  for (; i < bytes.size(); ++i) seen |= static_cast<unsigned char>(bytes[i]);
  // Folds the eight bytes into the lowest one, so the machine's byte order does not matter. A 0x40
  // in byte 5 moves to byte 1, then to byte 0, where an allowed 0x3F does not cover it.
  for (int shift = 32; shift >= 8; shift /= 2) seen |= seen >> shift;
  return (seen & 0xFF & ~std::uint64_t{allowed}) == 0;
}

// Throws std::runtime_error at the first rule broken. For Every and Dense the result's `last` is a
// view into `bytes`, which must therefore outlive it; a Sparse result copies what it needs.
Candidates Parse(std::string_view bytes, const std::string& identity) {
  // The 8 is the digest at the end; on a shorter input the size() - 8 below would wrap.
  Require(bytes.size() >= Magic.size() + 8 && bytes.substr(0, Magic.size()) == Magic, "it is no file of candidates");
  storage::Digest digest;
  digest.Add(bytes.data(), bytes.size() - 8);
  Reader tail(bytes.substr(bytes.size() - 8));
  Require(tail.Number(8) == digest.Value(), "it is damaged (its digest does not match)");
  Reader r(bytes.substr(0, bytes.size() - 8));
  r.Take(Magic.size());
  Require(r.Number(4) == Version, "it was written by another version");
  Candidates c;
  c.text = r.Number(1) != 0;
  const std::uint64_t form = r.Number(1);
  Require(form <= 2, "it is damaged (unknown form)");
  c.form = static_cast<Candidates::Form>(form);
  Require(r.Number(1) == EncodingCount, "it was written by another version (other encodings)");
  c.encodings = static_cast<EncodingSet>(r.Number(1));
  c.textLength = static_cast<std::uint32_t>(r.Number(4));
  Require(r.Take(r.Number(4)) == identity, "it belongs to another game");
  c.size = r.Number(8);
  const EncodingSet allowed = c.text ? 1 : EveryEncoding;
  Require((c.encodings & ~allowed) == 0 && (!c.text || c.form != Candidates::Form::Every),
          "it is damaged (bad encodings)");
  if (c.form != Candidates::Form::Sparse) c.last = r.Take(c.size);
  if (c.form == Candidates::Form::Dense) {
    const std::string_view sets = r.Take(c.size);
    Require(OnlyBits(sets, allowed), "it is damaged (bad sets)");
    const auto* first = reinterpret_cast<const EncodingSet*>(sets.data());
    c.sets.assign(first, first + sets.size());
  }
  if (c.form == Candidates::Form::Sparse) {
    const std::uint64_t n = r.Number(8);
    // Places are distinct positions below the size, so there cannot be more of them than bytes.
    // This is tested before memory is reserved for them.
    Require(n <= c.size, "it is damaged (too many places)");
    c.places.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
      // Braces evaluate their parts from left to right, so the position is read before the set, as
      // it was written.
      const Place p{r.Number(8), static_cast<EncodingSet>(r.Number(1))};
      // Positions must rise strictly, which also rules out duplicates, and a place with an empty
      // set would be no candidate at all.
      Require(
          p.pos < c.size && (c.places.empty() || p.pos > c.places.back().pos) && p.set != 0 && (p.set & ~allowed) == 0,
          "it is damaged (bad places)");
      c.places.push_back(p);
    }
    // Old bytes lie in the order of the places, OldWidth() each: three number places take 3 * 4 =
    // 12 bytes.
    c.oldBytes = r.Take(n * c.OldWidth());
  }
  Require(r.AtEnd(), "it is damaged (bytes after its end)");
  return c;
}

}  // namespace

// A missing file gives neither candidates nor a note. The mapping is returned with the candidates
// because they may look into it, so the two must be kept together.
KeptCandidates LoadCandidates(const std::string& path, const std::string& identity) {
  KeptCandidates kept;
  if (!storage::IsRegularFile(path)) return kept;
  kept.file = std::make_unique<storage::MappedFile>(path);
  try {
    kept.candidates = Parse(kept.file->Bytes(), identity);
  } catch (const std::runtime_error& why) {
    // Parse threw before the assignment, so no candidates look into the mapping, and it can be let
    // go before SetAside handles the file.
    kept.file.reset();
    kept.note = path + ": " + why.what() + "; set aside as " + storage::SetAside(path) + ", starting afresh";
  }
  return kept;
}

void SaveCandidates(const std::string& path, const std::string& identity, const Candidates& c) {
  Writer w(path);
  w.Put(Magic);
  w.Number(Version, 4);
  w.Number(c.text ? 1 : 0, 1);
  w.Number(static_cast<std::uint64_t>(c.form), 1);
  w.Number(EncodingCount, 1);
  // A text's places have the one set 1, whatever encodings the search
  // was given.
  w.Number(c.text ? c.encodings & 1 : c.encodings, 1);
  w.Number(c.textLength, 4);
  w.Number(identity.size(), 4);
  w.Put(identity);
  w.Number(c.size, 8);
  // Parse takes exactly c.size bytes here, so `last` must hold at least that many.
  if (c.form != Candidates::Form::Sparse) w.Put(c.last.substr(0, c.size));
  if (c.form == Candidates::Form::Dense) {
    w.Put({reinterpret_cast<const char*>(c.sets.data()), c.sets.size()});
  }
  if (c.form == Candidates::Form::Sparse) {
    w.Number(c.places.size(), 8);
    std::string places;
    // Nine bytes a place: eight of position and one of set. They are gathered first, so that the
    // digest and the file get one long piece instead of two small ones a place.
    places.reserve(c.places.size() * 9);
    for (const Place& p : c.places) {
      for (int i = 0; i < 8; ++i) places.push_back(static_cast<char>(p.pos >> (8 * i) & 0xFF));
      places.push_back(static_cast<char>(p.set));
    }
    w.Put(places);
    w.Put(c.oldBytes);
  }
  w.Finish();
}

}  // namespace editor::scan
