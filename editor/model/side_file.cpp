// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/side_file.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/utf8.h"
#include "editor/model/codec.h"
#include "editor/model/globals.h"

namespace editor {
namespace {

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // At the last word find_first_of gives npos, which min turns into the line's length. The words
    // are views into the line, so the line must outlive them.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// Carries the line number, so that each refusal can name its line, and a view of the definition's
// entries, which must outlive the reader.
class LineReader {
 public:
  LineReader(int line, std::span<const EntryShape> entries) : line_(line), entries_(entries) {}

  [[noreturn]] void Refuse(const std::string& why) const { throw SideFileError(line_, why); }

  // Takes decimal with an optional minus, or hexadecimal after 0x without a sign. A bare "0x"
  // counts as decimal and is refused at its x, as is "-0x10".
  std::int64_t Number(std::string_view text, const std::string& what) const {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const bool negative = !hex && !text.empty() && text[0] == '-';
    std::string_view digits = text.substr(hex ? 2 : negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
    // The magnitude is read unsigned because the negative side reaches one further:
    // 9223372036854775808 is accepted with a minus and refused without.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    // from_chars stops quietly at the first character that is no digit, so `end` must be compared
    // too, or "12a" would pass as 12.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || magnitude > limit) {
      Refuse(what + " '" + std::string(text) + "' is no number");
    }
    // The subtraction is done unsigned, where wrapping is defined: negating 2^63 as a signed
    // number would overflow.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  }

  // Both bounds are allowed values.
  std::int64_t Within(std::string_view text, const std::string& what, std::int64_t low, std::int64_t high) const {
    const std::int64_t n = Number(text, what);
    if (n < low || n > high) {
      Refuse(what + " " + std::string(text) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    }
    return n;
  }

  // Entries count from 1. What this returns is a valid argument for Shape, which does no check of
  // its own.
  int Entry(std::string_view text) const {
    const std::int64_t n = Number(text, "the entry");
    if (n < 1 || n > static_cast<std::int64_t>(entries_.size())) {
      Refuse("there is no entry " + std::string(text) + " (the definition has " + std::to_string(entries_.size()) +
             ")");
    }
    return static_cast<int>(n);
  }

  const EntryShape& Shape(int entry) const { return entries_[static_cast<std::size_t>(entry - 1)]; }

  // Number and flag lines both need a place in the file; positions count from 1, so 0 or less
  // means there is none.
  void NeedNumberEntry(int entry, const char* record) const {
    if (Shape(entry).kind != KindNumber) {
      Refuse("entry " + std::to_string(entry) + " is no number entry, so it takes no " + record + " line");
    }
    if (Shape(entry).position <= 0) Refuse("entry " + std::to_string(entry) + " has no position in the file");
  }

  int line() const { return line_; }

 private:
  int line_;
  std::span<const EntryShape> entries_;
};

// A word "key=value": the key and value; none for a bare word.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view word) {
  // Splits at the first equals sign only, so "unit=a=b" has the key "unit" and the value "a=b".
  const std::size_t eq = word.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::pair{word.substr(0, eq), word.substr(eq + 1)};
}

// The words after the entry may come in any order, and a repeated one replaces the earlier. Rules
// that involve two of them therefore wait until the loop is done.
NumberLayout ReadNumber(const LineReader& r, const std::vector<std::string_view>& words) {
  if (words.size() < 2) r.Refuse("a number line names its entry: number ENTRY ...");
  NumberLayout layout;
  layout.line = r.line();
  layout.entry = r.Entry(words[1]);
  r.NeedNumberEntry(layout.entry, "number");
  // 0 stands for a width not given; NumberWidth then derives it from the entry's maximum.
  layout.format.width = 0;
  for (std::size_t k = 2; k < words.size(); ++k) {
    const std::string_view w = words[k];
    const auto kv = KeyValue(w);
    if (w == "signed") {
      layout.format.isSigned = true;
    } else if (w == "big" || w == "little") {
      layout.format.order = w == "big" ? ByteOrder::Big : ByteOrder::Little;
    } else if (w == "bcd" || w == "binary") {
      layout.format.encoding = w == "bcd" ? Encoding::Bcd : Encoding::Binary;
    } else if (kv && kv->first == "width") {
      const std::int64_t width = r.Number(kv->second, "the width");
      if (width != 1 && width != 2 && width != 4 && width != 8) r.Refuse("the width must be 1, 2, 4 or 8 bytes");
      layout.format.width = static_cast<int>(width);
    } else if (kv && (kv->first == "min" || kv->first == "max")) {
      (kv->first == "min" ? layout.low : layout.high) = r.Number(kv->second, "the " + std::string(kv->first));
    } else if (kv && kv->first == "scale") {
      const std::size_t slash = kv->second.find('/');
      // Without a slash, substr takes the whole value and the divisor keeps its default. "1/10"
      // gives 1 and 10; since both start at 1, a divisor of zero is refused.
      layout.scaleNumerator = r.Within(kv->second.substr(0, slash), "the scale", 1, 1000000);
      if (slash != std::string_view::npos) {
        layout.scaleDenominator = r.Within(kv->second.substr(slash + 1), "the scale's divisor", 1, 1000000);
      }
    } else if (kv && kv->first == "unit") {
      layout.unit = std::string(kv->second);
    } else {
      r.Refuse("a number line takes signed, big, little, bcd, binary, width=, min=, max=, scale= and unit=, not '" +
               std::string(w) + "'");
    }
  }
  if (layout.format.isSigned && layout.format.encoding == Encoding::Bcd) r.Refuse("a BCD number has no sign");
  if (layout.low && layout.high && *layout.low > *layout.high) r.Refuse("min is above max");
  // The range needs the real width, so it is put into a copy; the layout itself keeps its 0 when
  // the line gave no width.
  NumberFormat format = layout.format;
  format.width = NumberWidth(layout, r.Shape(layout.entry));
  const NumberRange range = RangeOf(format);
  // Each bound given must be a value the field can hold; one left out is skipped.
  for (const auto& bound : {layout.low, layout.high}) {
    if (bound && (*bound < range.low || *bound > range.high)) {
      r.Refuse(std::to_string(*bound) + " does not fit the entry's " + std::to_string(format.width) + " bytes (" +
               std::to_string(range.low) + ".." + std::to_string(range.high) + ")");
    }
  }
  return layout;
}

FlagLayout ReadFlag(const LineReader& r, const std::vector<std::string_view>& words) {
  if (words.size() < 2) r.Refuse("a flag line names its entry: flag ENTRY bits=B ...");
  FlagLayout layout;
  layout.line = r.line();
  layout.entry = r.Entry(words[1]);
  r.NeedNumberEntry(layout.entry, "flag");
  bool bits = false;
  for (std::size_t k = 2; k < words.size(); ++k) {
    const auto kv = KeyValue(words[k]);
    if (kv && kv->first == "bits") {
      const std::size_t dash = kv->second.find('-');
      // "2-4" gives low 2 and high 4, stored as first bit 2 and count 3. The last bit is read with
      // `low` as its lower bound, so "5-3" is refused and the count stays within 1..8.
      const auto low = static_cast<int>(r.Within(kv->second.substr(0, dash), "the bit", 0, 7));
      const auto high = dash == std::string_view::npos
                            ? low
                            : static_cast<int>(r.Within(kv->second.substr(dash + 1), "the last bit", low, 7));
      layout.bits = {low, high - low + 1};
      bits = true;
    } else if (kv && kv->first == "choices") {
      std::string_view rest = kv->second;
      // Cuts at each bar: "off|on" gives two names. The name is tested before the loop can end, so
      // a doubled bar or one at the end is refused as an empty choice.
      while (true) {
        const std::size_t bar = rest.find('|');
        layout.choices.emplace_back(rest.substr(0, bar));
        if (layout.choices.back().empty()) r.Refuse("a choice has no name");
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
      }
    } else {
      r.Refuse("a flag line takes bits= and choices=, not '" + std::string(words[k]) + "'");
    }
  }
  if (!bits) r.Refuse("a flag line says its bits: bits=B or bits=B-B");
  // Three bits tell 8 values apart, so up to 8 choices fit and fewer are allowed. This waits for
  // the end of the loop because choices= may stand before bits=.
  if (layout.choices.size() > (std::size_t{1} << layout.bits.count)) {
    r.Refuse(std::to_string(layout.choices.size()) + " choices are more than " + std::to_string(layout.bits.count) +
             " bits can tell apart");
  }
  return layout;
}

RecordLayout ReadRecord(const LineReader& r, const std::vector<std::string_view>& words) {
  if (words.size() < 2) r.Refuse("a record line names its entries: record ENTRY[-ENTRY] count=N stride=S");
  RecordLayout layout;
  layout.line = r.line();
  // "3-5" covers entries 3 to 5, both included; without a dash the first entry is also the last.
  const std::size_t dash = words[1].find('-');
  layout.first = r.Entry(words[1].substr(0, dash));
  layout.last = dash == std::string_view::npos ? layout.first : r.Entry(words[1].substr(dash + 1));
  if (layout.last < layout.first) r.Refuse("the record's last entry comes before its first");
  bool count = false, stride = false;
  for (std::size_t k = 2; k < words.size(); ++k) {
    const auto kv = KeyValue(words[k]);
    if (kv && kv->first == "count") {
      layout.count = static_cast<int>(r.Within(kv->second, "the count", 1, MaxRecordCount));
      count = true;
    } else if (kv && kv->first == "stride") {
      layout.stride = r.Within(kv->second, "the stride", 1, storage::GrowthLimit);
      stride = true;
    } else if (kv && kv->first == "name") {
      layout.name = std::string(kv->second);
    } else {
      r.Refuse("a record line takes count=, stride= and name=, not '" + std::string(words[k]) + "'");
    }
  }
  if (!count || !stride) r.Refuse("a record line says count=N and stride=S");
  // References are let through without a position, since FieldWidth gives them no bytes of their
  // own to place.
  for (int e = layout.first; e <= layout.last; ++e) {
    const EntryShape& s = r.Shape(e);
    if (s.kind != KindReference && s.position <= 0) r.Refuse("entry " + std::to_string(e) + " has no position");
  }
  return layout;
}

ChecksumLayout ReadChecksum(const LineReader& r, const std::vector<std::string_view>& words) {
  if (words.size() < 2) r.Refuse("a checksum line names its algorithm: checksum ALGORITHM from=P to=Q at=R");
  ChecksumLayout layout;
  layout.line = r.line();
  layout.algorithm = FindChecksum(words[1]);
  if (layout.algorithm == nullptr) r.Refuse("unknown checksum algorithm '" + std::string(words[1]) + "'");
  bool from = false, to = false, at = false;
  // An upper bound of 2^40 keeps sums such as at + bytes - 1 far from the limit of 64 bits.
  constexpr std::int64_t Last = std::int64_t{1} << 40;
  for (std::size_t k = 2; k < words.size(); ++k) {
    const auto kv = KeyValue(words[k]);
    if (kv && kv->first == "from") {
      layout.from = r.Within(kv->second, "from", 1, Last);
      from = true;
    } else if (kv && kv->first == "to") {
      layout.to = r.Within(kv->second, "to", 1, Last);
      to = true;
    } else if (kv && kv->first == "at") {
      layout.at = r.Within(kv->second, "at", 1, Last);
      at = true;
    } else if (kv && kv->first == "order" && (kv->second == "little" || kv->second == "big")) {
      layout.order = kv->second == "big" ? ByteOrder::Big : ByteOrder::Little;
    } else {
      r.Refuse("a checksum line takes from=, to=, at= and order=little|big, not '" + std::string(words[k]) + "'");
    }
  }
  if (!from || !to || !at) r.Refuse("a checksum line says from=P to=Q at=R");
  if (layout.to < layout.from) r.Refuse("the checksum's range ends before it starts");
  // The last position the checksum itself takes: 4 bytes at 101 end at 104.
  const std::int64_t atEnd = layout.at + layout.algorithm->bytes - 1;
  // Two ranges with both ends included overlap when each starts no later than the other ends. With
  // the range 1..100, 4 bytes at 99 are refused and at 101 accepted. Inside its range, storing the
  // checksum would change the bytes it was computed from.
  if (layout.at <= layout.to && atEnd >= layout.from) {
    r.Refuse("the checksum at " + std::to_string(layout.at) + ".." + std::to_string(atEnd) +
             " lies inside its own range " + std::to_string(layout.from) + ".." + std::to_string(layout.to));
  }
  return layout;
}

// Each entry is said once: by one number or flag line, in one record.
void CheckOnce(const SideFile& side) {
  // Two separate maps, from entry to line: an entry may have a number or flag line and also belong
  // to a record, but may not appear twice in either map.
  std::map<int, int> said, recorded;
  const auto once = [&](std::map<int, int>& seen, int entry, int line, const char* what) {
    // emplace leaves an entry already there as it is, so `it` still gives the line that claimed it
    // first.
    const auto [it, fresh] = seen.emplace(entry, line);
    if (!fresh) {
      throw SideFileError(
          line, "entry " + std::to_string(entry) + " is already " + what + " on line " + std::to_string(it->second));
    }
  };
  for (const NumberLayout& n : side.numbers) once(said, n.entry, n.line, "described");
  for (const FlagLayout& f : side.flags) once(said, f.entry, f.line, "described");
  for (const RecordLayout& r : side.records) {
    for (int e = r.first; e <= r.last; ++e) once(recorded, e, r.line, "in a record");
  }
}

// No field the side file describes may lie over a checksum's place: the
// checksum would overwrite the value on every save.
void CheckChecksumPlaces(const SideFile& side, std::span<const EntryShape> entries) {
  // Needs the complete side file, because FieldWidth looks for number and flag lines that may
  // stand after the record using them.
  for (const ChecksumLayout& c : side.checksums) {
    const std::int64_t atEnd = c.at + c.algorithm->bytes - 1;
    const auto clash = [&](int line, int entry, std::int64_t first, int width) {
      // A field of width 0 takes no bytes and cannot clash; otherwise this is the overlap test of
      // two ranges with both ends included.
      if (width > 0 && first <= atEnd && first + width - 1 >= c.at) {
        throw SideFileError(line, "entry " + std::to_string(entry) + " lies over the checksum of line " +
                                      std::to_string(c.line) + " at " + std::to_string(c.at));
      }
    };
    for (const NumberLayout& n : side.numbers) {
      clash(n.line, n.entry, entries[static_cast<std::size_t>(n.entry - 1)].position,
            NumberWidth(n, entries[static_cast<std::size_t>(n.entry - 1)]));
    }
    for (const FlagLayout& f : side.flags)
      clash(f.line, f.entry, entries[static_cast<std::size_t>(f.entry - 1)].position, 1);
    for (const RecordLayout& r : side.records) {
      for (int e = r.first; e <= r.last; ++e) {
        const EntryShape& s = entries[static_cast<std::size_t>(e - 1)];
        // Tests every copy, as a checksum may lie over a later one only. Position 10 with stride
        // 20 and count 3 gives fields at 10, 30 and 50.
        for (int k = 0; k < r.count; ++k) clash(r.line, e, s.position + k * r.stride, FieldWidth(side, e, s));
      }
    }
  }
}

}  // namespace

// A width on the number line wins over the one that the definition's maximum implies.
int NumberWidth(const NumberLayout& layout, const EntryShape& entry) {
  return layout.format.width != 0 ? layout.format.width : ValueWidth(entry.maximum);
}

// The side file's word comes before the definition's. CheckOnce lets an entry have only one number
// or flag line, so the order of the two loops does not matter in a checked side file.
int FieldWidth(const SideFile& side, int entry, const EntryShape& shape) {
  for (const NumberLayout& n : side.numbers) {
    if (n.entry == entry) return NumberWidth(n, shape);
  }
  for (const FlagLayout& f : side.flags) {
    if (f.entry == entry) return 1;
  }
  switch (shape.kind) {
    case KindNumber:
      return ValueWidth(shape.maximum);
    case KindString:
      // The maximum is read as a signed 16-bit number, so 0xFFFF becomes -1 and is raised to 0,
      // meaning no bytes.
      return std::max<int>(0, static_cast<std::int16_t>(shape.maximum));
    case KindItem:
      return 1;
    // Other kinds take no bytes in the file; the checks on places pass over a width of 0.
    default:
      return 0;
  }
}

// Throws SideFileError at the first line refused. Lines are read on their own first; rules that
// span several lines are checked once all are in.
SideFile ParseSideFile(std::string_view text, std::span<const EntryShape> entries) {
  SideFile side;
  int line = 0;
  std::size_t at = 0;
  // Left in place, the mark would stick to the first word, and that line would be refused as an
  // unknown record.
  if (text.starts_with("\xEF\xBB\xBF")) at = 3;  // a byte order mark says nothing
  while (at < text.size()) {
    // Counted before a line can be skipped, so blank lines and comments count and the number
    // matches what a text editor shows.
    ++line;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view content = text.substr(at, end - at);
    // After a last line without a newline this is one past the size, which ends the loop.
    at = end + 1;
    // Words does not split at a carriage return, so it would become part of the last word.
    if (content.ends_with('\r')) content.remove_suffix(1);
    const LineReader r(line, entries);
    // Comes before the test for comments, so these must be UTF-8 as well.
    if (!core::IsUtf8(content)) r.Refuse("the line is not UTF-8 text");
    const std::vector<std::string_view> words = Words(content);
    // Only a line whose first word starts with # is a comment; later in a line the sign is part of
    // a word.
    if (words.empty() || words[0].starts_with('#')) continue;
    if (words[0] == "number") {
      side.numbers.push_back(ReadNumber(r, words));
    } else if (words[0] == "flag") {
      side.flags.push_back(ReadFlag(r, words));
    } else if (words[0] == "record") {
      side.records.push_back(ReadRecord(r, words));
    } else if (words[0] == "checksum") {
      side.checksums.push_back(ReadChecksum(r, words));
    } else {
      r.Refuse("unknown record '" + std::string(words[0]) + "' (number, flag, record or checksum)");
    }
  }
  CheckOnce(side);
  CheckChecksumPlaces(side, entries);
  return side;
}

// Expects a side file parsed against the same entries, since it indexes them by number without a
// check.
void CheckFitsFile(const SideFile& side, std::span<const EntryShape> entries, std::int64_t size) {
  // `last` is the position of a field's final byte, counted from 1, so one equal to the size still
  // fits.
  const auto past = [&](int line, const std::string& what, std::int64_t last) {
    if (last > size) {
      throw SideFileError(line, what + " runs to position " + std::to_string(last) + ", past the end of the " +
                                    std::to_string(size) + "-byte save file");
    }
  };
  const auto shape = [&](int entry) { return entries[static_cast<std::size_t>(entry - 1)]; };
  for (const NumberLayout& n : side.numbers) {
    // Position 10 with width 4 ends at 13, which needs a file of at least 13 bytes.
    past(n.line, "entry " + std::to_string(n.entry), shape(n.entry).position + NumberWidth(n, shape(n.entry)) - 1);
  }
  for (const FlagLayout& f : side.flags) past(f.line, "entry " + std::to_string(f.entry), shape(f.entry).position);
  for (const RecordLayout& r : side.records) {
    for (int e = r.first; e <= r.last; ++e) {
      const int width = FieldWidth(side, e, shape(e));
      // A field without bytes may have no position either, so there is nothing to measure.
      if (width == 0) continue;
      // Strides are at least 1, so the last copy reaches furthest and stands for the others.
      // Position 10, count 3, stride 20 and width 4 end at 10 + 2 * 20 + 4 - 1 = 53.
      past(r.line, "record " + std::to_string(r.count) + " of entry " + std::to_string(e),
           shape(e).position + (r.count - 1) * r.stride + width - 1);
    }
  }
  for (const ChecksumLayout& c : side.checksums) {
    // The range and the stored checksum are measured apart, as the checksum may lie before or
    // after its range.
    past(c.line, "the checksum's range", c.to);
    past(c.line, "the checksum", c.at + c.algorithm->bytes - 1);
  }
}

}  // namespace editor
