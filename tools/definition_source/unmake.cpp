// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/definition_source/unmake.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/runtime.h"
#include "editor/model/definition_reader.h"
#include "editor/model/definition_text.h"
#include "editor/model/globals.h"
#include "tools/definition_source/as_written.h"
#include "tools/definition_source/johab.h"

namespace definition_source {
namespace {

using editor::KindItem;
using editor::KindReference;
using editor::KindString;
using editor::MaxEntries;
using editor::MaxHelpLines;
using editor::MaxItems;
using editor::SaveSlots;
constexpr std::size_t LineWidth = 70, NameWidth = 30;

// A source text with the Johab width it takes on screen (one column a byte),
// for lining up columns.
struct Cell {
  std::string utf8;
  std::size_t columns = 0;
};

// A record of the definition: its source fields, and its exact bytes when
// make would not write it so ("" when it would).
struct Entry {
  Cell name;
  std::string pos, max, kind, written;
};

struct Item {
  std::string code;
  Cell name;
  Cell lines[4];
  std::string written;
};

struct TextLine {
  Cell text;
  std::string written;
};

// A line field as read: its text and the bytes it took, line end included.
struct Field {
  std::string text;
  std::string_view bytes;
};

// The text of a line field in UTF-8 when make writes it exactly so: Johab
// that converts back to the same bytes, no control byte, at most `width`
// bytes (0: any), and (for the fields of entry and item records) no '|'.
bool PlainText(const std::string& johab, std::size_t width, bool barred, std::string& utf8) {
  if ((width > 0 && johab.size() > width) || (barred && johab.find('|') != std::string::npos)) return false;
  if (std::any_of(johab.begin(), johab.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return false;
  try {
    utf8 = FromJohab(johab);
    return ToJohab(utf8) == johab;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

// A field of an entry or item record: quoted where its blanks would be
// trimmed or where it looks quoted itself.
Cell FieldCell(const std::string& s, std::size_t columns) {
  const bool quote =
      !s.empty() && (s.front() == ' ' || s.back() == ' ' || (s.size() >= 2 && s.front() == '"' && s.back() == '"'));
  return quote ? Cell{'"' + s + '"', columns + 2} : Cell{s, columns};
}

std::string Padded(const std::string& text, std::size_t columns, std::size_t width) {
  return text + std::string(width > columns ? width - columns : 0, ' ');
}

std::string AsWritten(const std::string& bytes) {
  return bytes.empty() ? "" : "as-written: " + EscapedBytes(bytes) + "\n";
}

std::string TextRecord(const char* keyword, const TextLine& line) {
  return std::string(keyword) + ":" + (line.text.utf8.empty() ? "" : " " + line.text.utf8) + "\n" +
         AsWritten(line.written);
}

// The records up to the last one that make would fill in itself.
std::size_t UsedCount(const std::vector<TextLine>& lines) {
  std::size_t n = lines.size();
  while (n > 0 && lines[n - 1].text.utf8.empty() && lines[n - 1].written.empty()) --n;
  return n;
}

class Unmaker {
 public:
  Unmaker(std::string_view definition, const std::string& name) : bytes_(definition), in_(definition), name_(name) {}

  std::string Run() {
    try {
      Header();
      Saves();
      const bool items = EntryRecords();
      Help();
      if (items) ItemRecords();
    } catch (const core::RuntimeFailure& failure) {
      // The editor does not read it either: said with the line it names.
      const std::string what = failure.what();
      std::string message = name_ + ":" + std::to_string(in_.Line()) + ": " + what.substr(what.find(": ") + 2) +
                            " (zarnedit does not read it either)";
      for (const std::string& note : editor::ExplainDefinitionText(bytes_, false)) message += "\n" + note;
      throw std::invalid_argument(message);
    }
    Trailing();
    return out_;
  }

 private:
  Field ReadLine() {
    const std::size_t start = in_.Position();
    std::string text(in_.ReadLineField());
    return {std::move(text), bytes_.substr(start, in_.Position() - start)};
  }

  // A text record: as make writes it, or shown with its exact bytes.
  TextLine Text(std::size_t width) {
    const Field f = ReadLine();
    std::string utf8;
    if (PlainText(f.text, width, false, utf8) && f.bytes == f.text + "\r\n") return {{utf8, f.text.size()}, ""};
    const std::string shown = ShownText(f.text);
    return {{shown, f.text.size()}, std::string(f.bytes)};
  }

  // A field of an entry or item record, and whether make writes it so.
  Cell RecordField(const std::string& johab, std::size_t width, bool& plain) {
    std::string utf8;
    if (!PlainText(johab, width, true, utf8)) {
      plain = false;
      utf8 = ShownText(johab);
    }
    return FieldCell(utf8, johab.size());
  }

  void Header() {
    out_ += "# Written by zarn unmake from " + name_ + ".\n";
    out_ += "# zarn make turns this source back into the same bytes.\n\n";
    out_ += "# The first line is not shown; the title heads the screen, the footer\n";
    out_ += "# (70 bytes at most) stands below it; nosave is the message for a\n# missing save file.\n";
    const TextLine header = Text(0), title = Text(0), footer = Text(LineWidth), nosave = Text(0);
    out_ += TextRecord("header", header) + TextRecord("title", title) + TextRecord("footer", footer) +
            TextRecord("nosave", nosave);
  }

  void Saves() {
    std::vector<TextLine> saves;
    saves.reserve(SaveSlots);
    for (int s = 0; s < SaveSlots; ++s) saves.push_back(Text(0));
    out_ += "\n# The save files of slots 1 to 10.\n";
    for (std::size_t s = 0; s < UsedCount(saves); ++s) out_ += TextRecord("save", saves[s]);
  }

  // Returns whether an entry is of kind item, so that the item section follows.
  bool EntryRecords() {
    std::vector<Entry> entries;
    bool unusedSeen = false, items = false, anyWritten = false;
    std::size_t used = 0;  // records up to the last one that make does not fill in
    for (int i = 0; i < MaxEntries; ++i) {
      const std::size_t start = in_.Position();
      const std::string name(in_.ReadLineField());
      const std::int64_t pos = in_.ReadNumberField(32), max = in_.ReadNumberField(32), kind = in_.ReadNumberField(16);
      const std::string_view bytes = bytes_.substr(start, in_.Position() - start);
      const bool unused = name.empty();
      bool plain = bytes == name + "\r\n" + std::to_string(pos) + "\r\n" + std::to_string(max) + "\r\n" +
                                std::to_string(kind) + "\r\n";
      // What make refuses: records after the first empty name, kinds
      // outside 0..3, positions below 1 and string lengths outside
      // 0..32767 that the editor would fail on.
      plain = plain && !(unusedSeen && !unused) && kind >= 0 && kind <= 3;
      plain = plain && (unused || kind == KindReference || pos >= 1);
      plain = plain && (unused || kind != KindString || (max >= 0 && max <= 32767));
      unusedSeen = unusedSeen || unused;
      Entry e;
      e.name = unused ? Cell{"\"\"", 2} : RecordField(name, NameWidth, plain);
      e.pos = std::to_string(pos);
      e.max = std::to_string(max);
      e.kind = std::to_string(kind);
      if (!plain) e.written = bytes;
      anyWritten = anyWritten || !plain;
      items = items || kind == KindItem;
      if (!unused || pos != 0 || max != 0 || kind != 0 || !plain) used = entries.size() + 1;
      entries.push_back(std::move(e));
    }
    entries.resize(used);
    WriteEntries(entries, anyWritten);
    return items;
  }

  void WriteEntries(const std::vector<Entry>& entries, bool anyWritten) {
    std::size_t name = 4, pos = 8, max = 7;
    for (const Entry& e : entries) {
      name = std::max(name, e.name.columns);
      pos = std::max(pos, e.pos.size());
      max = std::max(max, e.max.size());
    }
    out_ += "\n# Entries: where each value lives in a save file. The position counts\n";
    out_ += "# bytes from 1; the maximum is the largest number (1 byte up to 255,\n";
    out_ += "# 2 bytes up to 32767, 4 bytes otherwise) or a string's length.\n";
    if (anyWritten) {
      out_ += "# A record followed by as-written: stands in ZARN.CFG in another form\n";
      out_ += "# than make writes; make writes those bytes (\\r CR, \\n LF, \\xNN a byte).\n";
    }
    out_ += "#      " + Padded("name", 4, name) + " | " + Padded("position", 8, pos) + " | " +
            Padded("maximum", 7, max) + " | kind (0 number, 1 string, 2 reference, 3 item)\n";
    for (const Entry& e : entries) {
      out_ += "entry: " + Padded(e.name.utf8, e.name.columns, name) + " | " + Padded(e.pos, e.pos.size(), pos) + " | " +
              Padded(e.max, e.max.size(), max) + " | " + e.kind + "\n" + AsWritten(e.written);
    }
  }

  void Help() {
    std::vector<TextLine> help;
    help.reserve(MaxHelpLines);
    for (int h = 0; h < MaxHelpLines; ++h) help.push_back(Text(LineWidth));
    out_ += "\n# Help text (F1), 70 bytes a line at most. Markup: \\14f and \\1b set the\n";
    out_ += "# colours, \\t skips 8 columns, \\a beeps, \\w waits for a key, \\\\ is a\n";
    out_ += "# backslash. The text ends before a line that begins with END.\n";
    for (std::size_t h = 0; h < UsedCount(help); ++h) out_ += TextRecord("help", help[h]);
  }

  void ItemRecords() {
    std::vector<Item> items;
    bool unusedSeen = false;
    for (int k = 0; k < MaxItems; ++k) {
      const std::size_t start = in_.Position();
      const std::string name(in_.ReadLineField());
      const std::int64_t code = in_.ReadNumberField(16);
      std::string lines[4];
      for (std::string& line : lines) line = in_.ReadLineField();
      const std::string_view bytes = bytes_.substr(start, in_.Position() - start);
      const bool unused = name.empty();
      std::string standard = name + "\r\n" + std::to_string(code) + "\r\n";
      for (const std::string& line : lines) standard += line + "\r\n";
      bool plain = bytes == standard && !(unusedSeen && !unused) && code >= 0 && code <= 255;
      unusedSeen = unusedSeen || unused;
      Item item;
      item.name = unused ? Cell{"\"\"", 2} : RecordField(name, NameWidth, plain);
      item.code = std::to_string(code);
      for (int d = 0; d < 4; ++d) item.lines[d] = RecordField(lines[d], NameWidth, plain);
      if (!plain) item.written = bytes;
      items.push_back(std::move(item));
    }
    // Records at the end that hold nothing are left to make, which fills
    // them with code 0 or, with unused-item-code: row, their row's code.
    const bool byRow = Blank(items.back(), std::to_string(MaxItems - 1));
    std::size_t used = items.size();
    while (used > 0 && Blank(items[used - 1], byRow ? std::to_string(used - 1) : "0")) --used;
    items.resize(used);
    WriteItems(items, byRow);
  }

  static bool Blank(const Item& item, const std::string& code) {
    return item.name.utf8 == "\"\"" && item.code == code && item.written.empty() &&
           std::all_of(std::begin(item.lines), std::end(item.lines), [](const Cell& c) { return c.utf8.empty(); });
  }

  void WriteItems(const std::vector<Item>& items, bool byRow) {
    std::size_t code = 4, name = 4, line[3] = {0, 0, 0};
    for (const Item& item : items) {
      code = std::max(code, item.code.size());
      name = std::max(name, item.name.columns);
      for (int d = 0; d < 3; ++d) line[d] = std::max(line[d], item.lines[d].columns);
    }
    out_ += "\n# Items for the entries of kind 3, in code order: the item in row k has\n";
    out_ += "# code k - 1, the byte an item entry stores. Name and description\n";
    out_ += "# lines are 30 bytes at most.\n";
    if (byRow) out_ += "# The item records after the last one listed have their row's code.\nunused-item-code: row\n";
    out_ += "#     " + Padded("code", 4, code) + " | " + Padded("name", 4, name) + " | the four description lines\n";
    for (const Item& item : items) {
      std::string row = "item: " + Padded(item.code, item.code.size(), code) + " | " +
                        Padded(item.name.utf8, item.name.columns, name);
      for (int d = 0; d < 4; ++d) {
        row += " |";
        if (d < 3) {
          row += " " + Padded(item.lines[d].utf8, item.lines[d].columns, line[d]);
        } else if (!item.lines[d].utf8.empty()) {
          row += " " + item.lines[d].utf8;
        }
      }
      while (!row.empty() && row.back() == ' ') row.pop_back();
      out_ += row + "\n" + AsWritten(item.written);
    }
  }

  // The bytes after the last section, which the editor never reads.
  void Trailing() {
    const std::string_view rest = bytes_.substr(in_.Position());
    if (rest.empty()) return;
    out_ += "\n# Bytes after the last section, which the editor does not read.\n";
    out_ += "trailing: " + EscapedBytes(rest) + "\n";
  }

  std::string_view bytes_;
  editor::DefinitionReader in_;
  const std::string& name_;
  std::string out_;
};

}  // namespace

std::string UnmakeDefinition(std::string_view definition, const std::string& name) {
  return Unmaker(definition, name).Run();
}

std::string UnmakeSideFile(std::string_view side, const std::string& name) {
  if (side.empty()) return "";
  std::string out =
      "\n# The side file ZARN.EXT beside ZARN.CFG, one side: record a line, in order\n"
      "# (README: \"Values beyond the four kinds\").\n";
  int number = 0;
  for (std::size_t start = 0; start < side.size();) {
    ++number;
    const std::size_t end = side.find('\n', start);
    const auto refuse = [&](const std::string& why) {
      throw std::invalid_argument(name + ":" + std::to_string(number) + ": " + why +
                                  ", which a side: record cannot give back");
    };
    if (end == std::string_view::npos) refuse("the last line has no line end (LF)");
    const std::string_view line = side.substr(start, end - start);
    // make drops a CR before the LF and refuses a tab after the colon.
    if (line.ends_with('\r')) refuse("the line ends in CR LF");
    if (line.starts_with('\t')) refuse("the line starts with a tab");
    out += line.empty() ? "side:\n" : "side: " + std::string(line) + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace definition_source
