// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/definition_source/make.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/runtime.h"
#include "editor/model/definition_reader.h"
#include "editor/model/globals.h"
#include "tools/definition_source/as_written.h"
#include "tools/definition_source/johab.h"

namespace definition_source {
namespace {

using editor::KindItem;
using editor::KindReference;
using editor::KindString;

// The sections' sizes of the editor's tables, as counts of records.
constexpr auto SaveSlots = static_cast<std::size_t>(editor::SaveSlots);
// The counts fix the length of the output: 4 text lines, 10 save names, 100 entries of 4 lines and
// 100 help lines make 514, and 256 items of 6 lines add 1536.
constexpr auto Entries = static_cast<std::size_t>(editor::MaxEntries);
constexpr auto HelpLines = static_cast<std::size_t>(editor::MaxHelpLines);
constexpr auto Items = static_cast<std::size_t>(editor::MaxItems);
// Both widths count Johab bytes after conversion, not characters: a Hangul syllable takes two of
// them.
constexpr std::size_t LineWidth = 70;
constexpr std::size_t NameWidth = 30;

// Each record keeps the exact bytes of an as-written: record after it
// ("" when make writes it its own way).
struct Entry {
  std::string name;
  // The defaults matter: Written uses Entry{} to fill the slots the source does not list, which
  // gives an empty line and three zeros.
  std::int32_t pos = 0, max = 0;
  int kind = 0;
  std::string written;
};

struct Item {
  std::string name;
  int code = 0;
  std::string lines[4];
  std::string written;
};

// A default TextLine is written as an empty line, the filler for save names and help lines that
// are not listed.
struct TextLine {
  std::string text, written;
};

struct Definition {
  TextLine header, title, footer, nosave;
  std::vector<TextLine> saves, help;
  std::vector<Entry> entries;
  std::vector<Item> items;
  std::string trailing;
  // Set by the first record with an empty name. After that a named record is refused, unless it
  // has as-written bytes: those branches set the flags but do not test them.
  bool unusedEntry = false, unusedItem = false;
  // The code of the item records after the listed ones: 0, or the row's
  // code in code order (row k has code k - 1).
  bool unusedCodeIsRow = false;
  // Read fills the text and the source lines; the entries are added by Make from the finished
  // list.
  SideSource side;
};

// Turns the source into a Definition in one pass. Read drops blank lines and comments and pairs
// each record with the as-written: record after it; Record then picks the field by keyword and
// checks the value. Failures go through Fail, which names the line in `line_`, so that must be set
// before anything that can fail is called.
class SourceReader {
 public:
  SourceReader(std::string_view source, const std::string& name) : source_(source), name_(name) {}

  Definition Read() {
    Definition d;
    // Editors that add a byte-order mark hide it; said by name, it is not
    // taken for part of the first keyword.
    if (source_.starts_with("\xEF\xBB\xBF")) {
      line_ = 1;
      Fail("the source starts with a UTF-8 byte-order mark (EF BB BF); save it without one");
    }
    // Records are taken with the as-written: record that follows them.
    struct Line {
      int number;
      std::string_view text;
    };
    std::vector<Line> records;
    int number = 0;
    for (std::size_t start = 0; start < source_.size();) {
      // A last line without a line end is still taken, up to the end of the source.
      std::size_t end = source_.find('\n', start);
      if (end == std::string_view::npos) end = source_.size();
      std::string_view line = source_.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Skipped lines are counted too, so that the numbers in messages match what a text editor
      // shows.
      ++number;
      // Since blank lines and comments are gone before the pairing below, they may stand between a
      // record and its as-written: line.
      if (!line.empty() && line.front() != '#') records.push_back({number, line});
      start = end + 1;
    }
    for (std::size_t r = 0; r < records.size(); ++r) {
      std::string written;
      if (r + 1 < records.size() && records[r + 1].text.starts_with("as-written:")) {
        // Errors in the escapes belong to the as-written: line, so `line_` points there first and
        // goes back to the record itself before Record is called.
        line_ = writtenLine_ = records[r + 1].number;
        written = Unescaped(Value(records[r + 1].text));
        // An empty string means "no as-written bytes" from here on, so a record that gives none
        // has to be refused rather than passed along.
        if (written.empty()) Fail("as-written: gives no bytes");
      }
      line_ = records[r].number;
      Record(records[r].text, written, d);
      // Steps over the as-written: record just used. One that follows no record, or another
      // as-written:, is not paired and ends in Record as an unknown keyword.
      if (!written.empty()) ++r;
    }
    return d;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { FailAt(line_, what); }
  [[noreturn]] void FailAt(int line, const std::string& what) const {
    throw std::invalid_argument(name_ + ":" + std::to_string(line) + ": " + what);
  }

  // The value of a record: after the colon, one blank dropped.
  static std::string_view Value(std::string_view line) {
    std::string_view value = line.substr(line.find(':') + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return value;
  }

  std::string Unescaped(std::string_view text) const {
    try {
      return UnescapedBytes(text);
    } catch (const std::invalid_argument& error) {
      Fail(std::string("as-written: ") + error.what());
    }
  }

  // The fields of as-written bytes, read as the editor reads them: line
  // fields ('L') and number fields of 32 or 16 bits ('4', '2') in the order
  // of `shape`, taking every byte. Texts are given as ShownText shows them.
  struct WrittenFields {
    std::vector<std::string> texts;
    std::vector<std::int64_t> numbers;
  };
  // The results are split by type, each in reading order: shape "L442" gives the name in texts[0]
  // and position, maximum and kind in numbers[0] to numbers[2].
  WrittenFields ReadWritten(const std::string& written, std::string_view shape) const {
    WrittenFields read;
    editor::DefinitionReader in(written);
    try {
      for (const char f : shape) {
        if (f == 'L') {
          read.texts.emplace_back(in.ReadLineField());
        } else {
          read.numbers.push_back(in.ReadNumberField(f == '4' ? 32 : 16));
        }
      }
    } catch (const core::RuntimeFailure& failure) {
      const std::string what = failure.what();
      FailAt(writtenLine_, "the as-written bytes do not read as this record: " + what.substr(what.find(": ") + 2));
    }
    // Bytes left over would be written too and push the records after this one out of their
    // places, since the file is read purely by line order.
    if (in.Position() != written.size()) FailAt(writtenLine_, "the as-written bytes hold more than this record");
    return read;
  }

  // A text the as-written bytes give: it must be the one the record shows.
  std::string WrittenText(const std::string& johab, std::string_view shown, const char* what) const {
    // The comparison is made in the form of ShownText, because the bytes need not be plain Johab
    // text; what is returned is the bytes as they are, not the shown form.
    if (ShownText(johab) != shown) {
      Fail(std::string(what) + " is '" + std::string(shown) + "' here but '" + ShownText(johab) +
           "' in the as-written bytes; change both, or drop the as-written: line");
    }
    return johab;
  }

  void SameNumber(std::int64_t read, std::string_view given, const char* what) const {
    // The whole 32-bit range is allowed here: equality with the number read is the only test, so
    // values that a plain record may not have can stand beside as-written bytes.
    if (Number(given, INT32_MIN, INT32_MAX, what) != read) {
      Fail(std::string(what) + " is " + std::string(given) + " here but " + std::to_string(read) +
           " in the as-written bytes; change both, or drop the as-written: line");
    }
  }

  // A text record: from the source, or from its as-written bytes.
  TextLine TextOf(std::string_view value, std::size_t width, const char* what, const std::string& written) const {
    // The width applies to plain text alone; as-written text may be longer.
    if (written.empty()) return {Text(value, width, what), ""};
    return {WrittenText(ReadWritten(written, "L").texts[0], value, what), written};
  }

  std::string Johab(std::string_view utf8) const {
    try {
      return ToJohab(utf8);
    } catch (const std::invalid_argument& error) {
      Fail(error.what());
    }
  }

  std::string Text(std::string_view value, std::size_t width, const char* what) const {
    std::string text = Johab(value);
    // Measured after the conversion, and a width of 0 means no limit. A name of 16 Hangul
    // syllables is 32 bytes and is refused at a width of 30.
    if (width > 0 && text.size() > width) {
      Fail(std::string(what) + " is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(width));
    }
    return text;
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }

  // A text field without the double quotes around it, which keep blanks at
  // its ends (and "" stands for the empty name of an unused record).
  static std::string_view Unquote(std::string_view s) {
    // Two characters at least are needed, so a lone quote stays text and does not count as both
    // ends.
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
  }

  // A text for a message: between quotes, with bytes that do not show
  // (tabs, control bytes) as \xNN.
  static std::string Shown(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) {
        constexpr char Hex[] = "0123456789ABCDEF";
        // High nibble first: a tab, byte 0x09, shows as \x09.
        out += {'\\', 'x', Hex[b >> 4], Hex[b & 15]};
      } else {
        out += c;
      }
    }
    return out + "'";
  }

  // The fields between bars, trimmed of blanks. A tab at a field's end
  // is refused: it would stay in the field, where it does not show.
  std::vector<std::string_view> Fields(std::string_view value, std::size_t count, const char* form) const {
    // Bars cannot be escaped, so each one starts a new field; a bar at the very end gives one
    // more, empty field, which counts towards `count`.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = value.find('|', start);
      fields.push_back(Trim(value.substr(start, bar == std::string_view::npos ? bar : bar - start)));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    if (fields.size() != count) Fail(std::string("expected ") + form);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (!fields[k].empty() && (fields[k].front() == '\t' || fields[k].back() == '\t')) {
        Fail("field " + std::to_string(k + 1) + " of " + form + " is " + Shown(fields[k]) +
             ", with a tab at its end; put blanks around the '|', not tabs");
      }
    }
    return fields;
  }

  // A record that may stand once: the line of its first appearance.
  void Once(std::string_view keyword, int& seen) const {
    // Source lines count from 1, so 0 can stand for "not yet seen".
    if (seen != 0) {
      Fail("a second '" + std::string(keyword) + ":' record (the first is on line " + std::to_string(seen) + ")");
    }
    seen = line_;
  }

  std::int64_t Number(std::string_view text, std::int64_t low, std::int64_t high, const char* what) const {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared as well:
    // "12a" would otherwise pass as 12. A leading plus sign or blank is refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
      Fail(std::string(what) + " '" + std::string(text) + "' is no whole number in " + std::to_string(low) + ".." +
           std::to_string(high));
    }
    return value;
  }

  template <typename T>
  void Add(std::vector<T>& list, T value, std::size_t limit, const char* what) const {
    // Tested before the record is added, so a list may be filled to exactly its limit; the Written
    // loops, which stop at the same counts, then leave nothing out.
    if (list.size() == limit) Fail(std::string("more than ") + std::to_string(limit) + " " + what);
    list.push_back(std::move(value));
  }

  void Record(std::string_view line, const std::string& written, Definition& d) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) Fail("expected 'keyword: value'");
    const std::string_view keyword = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!value.empty() && value.front() == '\t') {
      Fail("a tab after '" + std::string(keyword) + ":'; the value follows the colon after one blank");
    }

    // The keywords whose records have bytes of their own in the output. The others (trailing,
    // side, unused-item-code) have no record that as-written bytes could replace.
    const bool text = keyword == "header" || keyword == "title" || keyword == "footer" || keyword == "nosave" ||
                      keyword == "save" || keyword == "help" || keyword == "entry" || keyword == "item";
    if (!written.empty() && !text) Fail("as-written: follows no record of ZARN.CFG");

    if (keyword == "header") {
      Once(keyword, seen_.header);
      d.header = TextOf(value, 0, "the header", written);
    } else if (keyword == "title") {
      Once(keyword, seen_.title);
      d.title = TextOf(value, 0, "the title", written);
    } else if (keyword == "footer") {
      Once(keyword, seen_.footer);
      d.footer = TextOf(value, LineWidth, "the footer line", written);
    } else if (keyword == "nosave") {
      Once(keyword, seen_.nosave);
      d.nosave = TextOf(value, 0, "the missing-file message", written);
    } else if (keyword == "save") {
      Add(d.saves, TextOf(value, 0, "a save-file name", written), SaveSlots, "save files");
    } else if (keyword == "help") {
      Add(d.help, TextOf(value, LineWidth, "the help line", written), HelpLines, "help lines");
    } else if (keyword == "entry" && !written.empty()) {
      // The as-written forms of entry and item are tested before the plain ones further down: the
      // first match wins, and the plain branches ignore `written`.
      const auto f = Fields(value, 4, "NAME | POSITION | MAXIMUM | KIND");
      const WrittenFields r = ReadWritten(written, "L442");
      Entry e{WrittenText(r.texts[0], Unquote(f[0]), "the entry name"), static_cast<std::int32_t>(r.numbers[0]),
              static_cast<std::int32_t>(r.numbers[1]), static_cast<int>(r.numbers[2]), written};
      SameNumber(e.pos, f[1], "the position");
      SameNumber(e.max, f[2], "the maximum");
      SameNumber(e.kind, f[3], "the kind");
      // An empty name in the bytes marks an unused record just as "" does in a plain one.
      d.unusedEntry = d.unusedEntry || e.name.empty();
      Add(d.entries, std::move(e), Entries, "entries");
    } else if (keyword == "item" && !written.empty()) {
      const auto f = Fields(value, 6, "CODE | NAME | LINE 1 | LINE 2 | LINE 3 | LINE 4");
      const WrittenFields r = ReadWritten(written, "L2LLLL");
      Item item;
      item.name = WrittenText(r.texts[0], Unquote(f[1]), "the item name");
      item.code = static_cast<int>(r.numbers[0]);
      SameNumber(item.code, f[0], "the item code");
      for (int k = 0; k < 4; ++k)
        item.lines[k] = WrittenText(r.texts[k + 1], Unquote(f[k + 2]), "the description line");
      item.written = written;
      d.unusedItem = d.unusedItem || item.name.empty();
      Add(d.items, std::move(item), Items, "items");
    } else if (keyword == "trailing") {
      Once(keyword, seen_.trailing);
      d.trailing = Unescaped(value);
    } else if (keyword == "entry") {
      const auto f = Fields(value, 4, "NAME | POSITION | MAXIMUM | KIND");
      Entry e;
      // Judged by the field before its quotes are taken off, so that a name left out by mistake is
      // told apart from a deliberate "".
      const bool unused = f[0] == "\"\"";
      e.name = Text(Unquote(f[0]), NameWidth, "the entry name");
      if (e.name.empty() && !unused) Fail("an entry needs a name (\"\" marks an unused record)");
      if (!unused && d.unusedEntry) Fail("an entry after an unused record; the editor lists none after it");
      d.unusedEntry = d.unusedEntry || unused;
      // The kind is read before the other numbers because their ranges depend on it.
      e.kind = static_cast<int>(Number(f[3], 0, 3, "the kind"));
      // The editor fails on a position below 1 or a string length outside
      // 0..32767; a reference's position is never used, nor anything of an
      // unused record but its kind.
      const bool anyPos = unused || e.kind == KindReference, anyMax = unused || e.kind != KindString;
      // A reference (kind 2) may thus have position 0, while a number entry needs at least 1; a
      // string with maximum 40000 is refused, a number entry with the same maximum is not.
      e.pos = static_cast<std::int32_t>(Number(f[1], anyPos ? INT32_MIN : 1, INT32_MAX, "the position"));
      e.max =
          static_cast<std::int32_t>(Number(f[2], anyMax ? INT32_MIN : 0, anyMax ? INT32_MAX : 32767, "the maximum"));
      Add(d.entries, std::move(e), Entries, "entries");
    } else if (keyword == "item") {
      const auto f = Fields(value, 6, "CODE | NAME | LINE 1 | LINE 2 | LINE 3 | LINE 4");
      Item item;
      item.code = static_cast<int>(Number(f[0], 0, 255, "the item code"));
      const bool unused = f[1] == "\"\"";
      item.name = Text(Unquote(f[1]), NameWidth, "the item name");
      if (item.name.empty() && !unused) Fail("an item needs a name (\"\" marks an unused record)");
      if (!unused && d.unusedItem) Fail("an item after an unused record; the editor lists none after it");
      d.unusedItem = d.unusedItem || unused;
      for (int k = 0; k < 4; ++k) item.lines[k] = Text(Unquote(f[k + 2]), NameWidth, "the description line");
      Add(d.items, std::move(item), Items, "items");
    } else if (keyword == "side") {
      // Text and line number grow together, one number for each line of the text, so that line n
      // of the side file can be traced back to sourceLines[n - 1].
      d.side.text += std::string(value) + "\n";
      d.side.sourceLines.push_back(line_);
    } else if (keyword == "unused-item-code") {
      Once(keyword, seen_.unusedItemCode);
      if (value != "0" && value != "row") Fail("expected 'unused-item-code: 0' or 'unused-item-code: row'");
      d.unusedCodeIsRow = value == "row";
    } else {
      Fail("unknown keyword " + Shown(keyword));
    }
  }

  std::string_view source_;
  // A reference, not a copy: the caller's string has to outlive the reader.
  const std::string& name_;
  int line_ = 0;
  int writtenLine_ = 0;  // of the as-written: record being read
  // The lines of the records that may stand once (0: not yet).
  struct {
    int header = 0, title = 0, footer = 0, nosave = 0, unusedItemCode = 0, trailing = 0;
  } seen_;
};

class Writer {
 public:
  void Line(const std::string& text) { out_ += text + "\r\n"; }
  void Number(std::int64_t value) { Line(std::to_string(value)); }
  // Adds no line end: as-written and trailing bytes bring their own, if they have one.
  void Bytes(const std::string& bytes) { out_ += bytes; }
  // A text record as it was written, or as make writes it.
  void Text(const TextLine& line) {
    if (line.written.empty()) {
      Line(line.text);
    } else {
      Bytes(line.written);
    }
  }
  // Moves the text out, so it is the last call on a Writer.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// The definition file of what the source said.
std::string Written(const Definition& d, const std::string& sourceName) {
  // The output has no keywords or section marks. A record is known by its place alone, so the
  // order of the sections and their full sizes have to be kept.
  Writer w;
  w.Text(d.header);
  w.Text(d.title);
  w.Text(d.footer);
  w.Text(d.nosave);
  for (std::size_t s = 0; s < SaveSlots; ++s) w.Text(s < d.saves.size() ? d.saves[s] : TextLine{});

  bool anyItem = false;
  for (std::size_t i = 0; i < Entries; ++i) {
    const Entry e = i < d.entries.size() ? d.entries[i] : Entry{};
    if (e.written.empty()) {
      w.Line(e.name);
      w.Number(e.pos);
      w.Number(e.max);
      w.Number(e.kind);
    } else {
      w.Bytes(e.written);
    }
    // Looks at the kind of as-written entries as well, whose fields were read from their bytes;
    // filler entries have kind 0 and do not count.
    anyItem = anyItem || e.kind == KindItem;
  }
  for (std::size_t h = 0; h < HelpLines; ++h) w.Text(h < d.help.size() ? d.help[h] : TextLine{});

  if (anyItem) {
    for (std::size_t k = 0; k < Items; ++k) {
      Item item = k < d.items.size() ? d.items[k] : Item{};
      // `k` counts from 0, so the fifth row gets code 4. Listed items keep the code they were
      // given.
      if (k >= d.items.size() && d.unusedCodeIsRow) item.code = static_cast<int>(k);
      if (!item.written.empty()) {
        w.Bytes(item.written);
        continue;
      }
      w.Line(item.name);
      w.Number(item.code);
      for (const std::string& line : item.lines) w.Line(line);
    }
  } else if (!d.items.empty()) {
    // Without the item section the listed items would be lost silently. The message has no line
    // number, for it concerns the source as a whole and is known only after all entries are seen.
    throw std::invalid_argument(sourceName + ": items are listed but no entry is of kind 3");
  }
  w.Bytes(d.trailing);
  return w.Take();
}

}  // namespace

Made Make(std::string_view source, const std::string& sourceName) {
  Definition d = SourceReader(source, sourceName).Read();
  // Written reads neither the side text nor its lines, and moving `side` out leaves `d.entries`
  // whole for the loop below.
  Made made{Written(d, sourceName), std::move(d.side)};
  // Listed entries only, without the fillers: a source with 3 entry records gives 3 elements, in
  // the order kind, position, maximum.
  for (const Entry& e : d.entries) made.side.entries.push_back({e.kind, e.pos, e.max});
  return made;
}

std::string MakeDefinition(std::string_view source, const std::string& sourceName) {
  // The same reading and checks as Make; side: records are parsed here too, but their text is
  // dropped.
  return Written(SourceReader(source, sourceName).Read(), sourceName);
}

}  // namespace definition_source
