// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Finding where a save file keeps a value, as a value scanner does: every
// place of a file starts as a candidate (or the places that hold a value the
// user saw), and each later save of the same slot keeps only the places
// whose value moved as the user says (increased, decreased, unchanged,
// changed, by N, within A..B, equal to V). A place is a position with the
// encodings (width and sign) it may hold the number in, or the start of a
// text. The encodings come from one table, so another encoding is one more
// row in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor::scan {

// How a save file may keep a number: its bytes, least significant first,
// read as a signed or an unsigned number.
struct Encoding {
  int width;
  bool isSigned;
};
inline constexpr Encoding Encodings[] = {{1, false}, {1, true}, {2, false}, {2, true}, {4, false}, {4, true}};
inline constexpr int EncodingCount = static_cast<int>(std::size(Encodings));
// The widest encoding: a place needs this many bytes at most.
inline constexpr int WidestEncoding = 4;

// A set of encodings: bit e stands for Encodings[e].
using EncodingSet = std::uint8_t;
inline constexpr EncodingSet EveryEncoding = (1u << EncodingCount) - 1;

// The encodings of `width` bytes.
EncodingSet EncodingsOfWidth(int width);
// The number that encoding `e` reads from the bytes at `at`.
std::int64_t Decode(int e, const unsigned char* at);
// Whether encoding `e` can keep `value`.
bool Encodable(int e, std::int64_t value);

enum class Test : std::uint8_t { Every, Equal, Within, Increased, Decreased, Unchanged, Changed, By, Text };

// What the value at a place does in the file now (compared with the file
// before, for the tests that compare).
struct Condition {
  Test test = Test::Every;
  std::int64_t low = 0, high = 0;         // Equal: low; Within: low..high; By: the change, low
  std::string text;                       // Text: the bytes (Johab)
  EncodingSet encodings = EveryEncoding;  // only these encodings are looked at
};

// Whether the test compares the file with the one before.
bool Compares(Test test);

struct Place {
  std::uint64_t pos = 0;  // from 0
  EncodingSet set = 0;    // for a text: 1
};

// The places still in question, as of the last file looked at.
struct Candidates {
  bool text = false;
  std::uint32_t textLength = 0;  // a text: the longest text looked for
  std::uint64_t size = 0;        // the last file's size; no place runs past it
  enum class Form : std::uint8_t { Every, Dense, Sparse } form = Form::Sparse;
  EncodingSet encodings = EveryEncoding;  // Every: the encodings of each place
  std::vector<EncodingSet> sets;          // Dense: one set a position (Every: none, all of them)
  std::vector<Place> places;              // Sparse, in position order
  // The value of each place in the last file: the whole file (Every,
  // Dense), or OldWidth() bytes a place (Sparse).
  std::string_view last;
  std::string oldBytes;

  std::size_t OldWidth() const { return text ? textLength : WidestEncoding; }
};

// A byte string looked for, and the starts of it found, in order: at most
// `cap` + 1 of them (one more than `cap` tells that there are too many to
// list).
struct Sought {
  std::string bytes;
  std::size_t cap = SIZE_MAX;
  std::vector<std::uint64_t> starts;
};

// Fills the starts of each of `sought` in `hay`, reading it once for all of
// them (up to 16 at a time): the first and last bytes of every one are
// compared with 32 starts at once (16 without AVX2), and only where they
// agree the whole.
void FindEach(std::string_view hay, std::vector<Sought>& sought);

// The candidates a file gives on its own: every place of it (Test::Every),
// or the places whose value meets an Equal, Within or Text condition.
// `now` must outlive the result (Every and Dense keep a view of it). The
// byte strings of `also` are looked for in `now` too, in the same pass as
// the condition's own value where it is searched for.
Candidates Start(std::string_view now, const Condition& condition, std::vector<Sought>* also = nullptr);

// Keeps of `before` the places whose value in `now` meets `condition`;
// `old` is the file before in full when there is one (the pairs of
// --changed A B), otherwise the values kept in `before` are compared. The
// result keeps a view of `now`. A text condition on number candidates, or a
// number one on text candidates, starts afresh from `now`.
Candidates Narrow(const Candidates& before, std::string_view now, const Condition& condition,
                  std::string_view old = {});

// What the candidates come to: places counted once per width (a text once),
// and the first `limit` of them as (position from 1, width) pairs.
struct Listed {
  std::int64_t pos = 0;
  int width = 0;
  bool text = false;
  bool operator==(const Listed&) const = default;
};
struct Tally {
  std::int64_t count = 0;
  std::vector<Listed> listed;
};
Tally Count(const Candidates& c, std::size_t limit);

// The starts of `needle` in `hay`, as FindEach finds them.
std::vector<std::uint64_t> FindAll(std::string_view hay, std::string_view needle, std::size_t cap);

// Runs of bytes that differ between two files, positions from 0: a run ends
// at the first equal byte; the longer file's extra bytes are one more run.
struct Run {
  std::uint64_t pos = 0, length = 0;
};
std::vector<Run> DifferingRuns(std::string_view a, std::string_view b);

}  // namespace editor::scan
