// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/cfgmake/unmake.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "tools/cfgmake/johab.h"

namespace cfgmake {
namespace {

// Turns a definition file back into the readable source from which make gives the same bytes, or
// throws with the number of the line that prevents it. DefinitionLines splits and checks the line
// ends of the whole file first, then hands out lines in order as text or numbers. Unmaker reads
// the sections in their fixed order and appends records to out_, trimming empty records at the end
// that make fills in again. Columns are measured in Johab bytes while the text itself is UTF-8, so
// each Cell carries both. The source is returned only when the whole definition has been accepted.
constexpr int SaveSlots = 10, Entries = 100, HelpLines = 100, Items = 256;
// Both limits count Johab bytes: 70 for the footer and help lines, 30 for entry names, item names
// and description lines.
constexpr std::size_t LineWidth = 70, NameWidth = 30;
constexpr int KindString = 1, KindReference = 2, KindItem = 3;

// A source text with the Johab width it takes on screen (one column a byte),
// for lining up columns.
struct Cell {
  std::string utf8;
  // Kept apart from utf8.size() because a Hangul syllable is two bytes in Johab and three in
  // UTF-8; padding by the latter would put the bars out of line.
  std::size_t columns = 0;
};

// The numbers stay as the text that was read, already checked by Whole(), so they are written out
// unchanged. The name is in its final form, quotes included.
struct Entry {
  Cell name;
  std::string pos, max, kind;
};

// Holds fields ready to print: an unused name is already the two quotes \"\", which Blank() relies
// on.
struct Item {
  std::string code;
  Cell name;
  Cell lines[4];
};

// Reads the definition line by line, as MakeDefinition writes it, and stops
// with the line number at the first thing it could not have written.
class DefinitionLines {
 public:
  // Line ends are checked for the whole file before any content is. The lines are views into the
  // definition and name_ is a reference, so the caller's buffers must outlive this object.
  DefinitionLines(std::string_view definition, const std::string& name) : name_(name) {
    if (definition.empty()) throw std::invalid_argument(name + ": the file is empty");
    std::size_t start = 0;
    while (start < definition.size()) {
      const std::size_t cr = definition.find('\r', start);
      const std::size_t lf = definition.find('\n', start);
      const int number = static_cast<int>(lines_.size()) + 1;
      // npos is the largest value, so an LF with no CR after it is caught here as well. With
      // neither left, the two are equal and the next check reports the unfinished last line.
      if (lf < cr) FailAt(number, "the line ends in LF alone (a definition's lines end in CR LF)");
      if (cr == std::string_view::npos) FailAt(number, "the last line has no CR LF");
      // The size is tested first, so a CR as the very last byte is reported without reading past
      // the end.
      if (cr + 1 == definition.size() || definition[cr + 1] != '\n') {
        FailAt(number, "the line ends in CR alone (a definition's lines end in CR LF)");
      }
      lines_.push_back(definition.substr(start, cr - start));
      // A file that ends in CR LF leaves start at its size, so no empty extra line is added.
      start = cr + 2;
    }
  }

  // The line that Next() will return, counted from 1. Callers keep it before reading a record so
  // that they can later report a line further back.
  int Number() const { return next_; }

  std::string_view Next(const char* what) {
    if (next_ > static_cast<int>(lines_.size())) {
      // The counts are 4 header lines, 10 saves, 100 entries of 4 lines and 100 help lines, 514 in
      // all; 256 items of 6 lines add 1536.
      throw std::invalid_argument(name_ + ":" + std::to_string(next_) + ": the file ends here, where " + what +
                                  " should follow (a definition has 514 lines, 2050 with items)");
    }
    // next_ counts from 1 and the vector from 0. After the step, next_ - 1 is the line just
    // returned, the one Fail() names.
    return lines_[static_cast<std::size_t>(next_++ - 1)];
  }

  // The text of the next line in UTF-8; it must convert back to the same
  // bytes and, with `width`, be at most that long.
  Cell Text(const char* what, std::size_t width = 0) {
    const std::string_view line = Next(what);
    std::string utf8;
    try {
      utf8 = FromJohab(line);
    } catch (const std::invalid_argument& error) {
      Fail(std::string(what) + " is not Johab text: " + error.what());
    }
    // Decoding without an error is not enough: if converting back gave other bytes, make could not
    // restore the line.
    if (ToJohab(utf8) != line) Fail(std::string(what) + " does not convert back to the same bytes");
    // A width of 0 means no limit.
    if (width > 0 && line.size() > width) {
      Fail(std::string(what) + " is " + std::to_string(line.size()) + " bytes, more than the " + std::to_string(width) +
           " the editor keeps");
    }
    return {utf8, line.size()};
  }

  // The next line as a number in low..high, written as make writes numbers.
  std::string Whole(const char* what, std::int64_t low, std::int64_t high) {
    std::string line(Next(what));
    std::int64_t value = 0;
    // Eleven characters hold the longest 32-bit value, -2147483648, and keep stoll well within its
    // range.
    bool plain = !line.empty() && line.size() <= 11;
    if (plain) {
      try {
        value = std::stoll(line);
      } catch (const std::exception&) {
        plain = false;
      }
    }
    // stoll accepts a leading blank or plus sign, leading zeros and trailing text. Comparing with
    // the number written afresh refuses them all: \"007\" gives \"7\", which differs.
    if (!plain || std::to_string(value) != line) {
      Fail(std::string(what) + " '" + line + "' is not written as a plain decimal number");
    }
    if (value < low || value > high) {
      Fail(std::string(what) + " " + line + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    }
    return line;
  }

  void ExpectEnd() const {
    if (next_ <= static_cast<int>(lines_.size())) FailAt(next_, "text after the last section");
  }

  // Names the line last read, so it is meant for use after Next(); for an earlier line of a record
  // use FailAt().
  [[noreturn]] void Fail(const std::string& what) const { FailAt(next_ - 1, what); }

  [[noreturn]] void FailAt(int line, const std::string& what) const {
    throw std::invalid_argument(name_ + ":" + std::to_string(line) + ": " + what + "; make cannot write this line");
  }

 private:
  const std::string& name_;
  std::vector<std::string_view> lines_;
  int next_ = 1;
};

// A field of an entry or item record: quoted where its blanks would be
// trimmed or where it looks quoted itself; a bar cannot be said at all.
std::string FieldText(const Cell& field, const std::function<void(const std::string&)>& refuse, const char* what) {
  const std::string& s = field.utf8;
  // The callback is expected to throw. If it returned, the bar would go into the record and split
  // the field.
  if (s.find('|') != std::string::npos) refuse(std::string(what) + " holds a '|', which separates fields");
  // A text that already has quotes at both ends gets a second pair, so that reading takes off only
  // the added one. A single quote mark alone is left as it is.
  const bool quote =
      !s.empty() && (s.front() == ' ' || s.back() == ' ' || (s.size() >= 2 && s.front() == '"' && s.back() == '"'));
  return quote ? '"' + s + '"' : s;
}

std::string Padded(const std::string& text, std::size_t columns, std::size_t width) {
  // The comparison keeps the unsigned subtraction from wrapping when the text is wider than its
  // column.
  return text + std::string(width > columns ? width - columns : 0, ' ');
}

std::string TextRecord(const char* keyword, const Cell& text) {
  return std::string(keyword) + ":" + (text.utf8.empty() ? "" : " " + text.utf8) + "\n";
}

// The records up to the last non-empty one; make fills in the rest.
std::size_t UsedCount(const std::vector<Cell>& lines) {
  // Only the tail is cut. Empty records between used ones are kept so that later ones keep their
  // place: with saves in slots 1 and 3, three records are written.
  std::size_t n = lines.size();
  while (n > 0 && lines[n - 1].utf8.empty()) --n;
  return n;
}

class Unmaker {
 public:
  Unmaker(std::string_view definition, const std::string& name) : in_(definition, name), name_(name) {}

  // The calls follow the order of the sections in the file, since the reader only moves forward.
  // ExpectEnd() must come last to catch lines left over.
  std::string Run() {
    Header();
    Saves();
    const bool items = EntryRecords();
    Help();
    if (items) ItemRecords();
    in_.ExpectEnd();
    return out_;
  }

 private:
  void Header() {
    out_ += "# Written by zarn unmake from " + name_ + ".\n";
    out_ += "# zarn make turns this source back into the same bytes.\n\n";
    out_ += "# The first line is not shown; the title heads the screen, the footer\n";
    out_ += "# (70 bytes at most) stands below it; nosave is the message for a\n# missing save file.\n";
    out_ += TextRecord("header", in_.Text("the header"));
    out_ += TextRecord("title", in_.Text("the title"));
    out_ += TextRecord("footer", in_.Text("the footer line", LineWidth));
    out_ += TextRecord("nosave", in_.Text("the missing-file message"));
  }

  void Saves() {
    std::vector<Cell> saves;
    saves.reserve(SaveSlots);
    for (int s = 0; s < SaveSlots; ++s) saves.push_back(in_.Text("a save-file name"));
    out_ += "\n# The save files of slots 1 to 10.\n";
    for (std::size_t s = 0; s < UsedCount(saves); ++s) out_ += TextRecord("save", saves[s]);
  }

  // Returns whether an entry is of kind item, so that the item section follows.
  bool EntryRecords() {
    std::vector<Entry> entries;
    bool unusedSeen = false, items = false;
    std::size_t used = 0;  // records up to the last one that is not all empty
    for (int i = 0; i < Entries; ++i) {
      // The entry's lines are first for the name, then first + 1, + 2 and + 3 for position,
      // maximum and kind. The checks below run after all four are read and need these numbers.
      const int first = in_.Number();
      const Cell name = in_.Text("the entry name", NameWidth);
      const bool unused = name.utf8.empty();
      // The editor's list ends at the first empty name, so a named entry after it is refused.
      if (!unused && unusedSeen) {
        Refuse(first, "an entry after the first empty entry name, which the editor does not list");
      }
      unusedSeen = unusedSeen || unused;
      Entry e;
      const std::string field = unused ? "\"\"" : FieldText(name, first, "the entry name");
      // Quotes are ASCII, one byte in either encoding, so the growth in UTF-8 bytes, 0 or 2, is
      // also the growth in columns.
      e.name = {field, name.columns + (field.size() - name.utf8.size())};
      e.pos = in_.Whole("the position", INT32_MIN, INT32_MAX);
      e.max = in_.Whole("the maximum", INT32_MIN, INT32_MAX);
      e.kind = in_.Whole("the kind", 0, 3);
      const int kind = std::stoi(e.kind);
      // A reference is exempt from the lower limit of 1, and so is an unused entry.
      if (!unused && kind != KindReference && std::stoll(e.pos) < 1)
        Refuse(first + 1, "the position " + e.pos + " is below 1");
      if (!unused && kind == KindString && (std::stoll(e.max) < 0 || std::stoll(e.max) > 32767)) {
        Refuse(first + 2, "the string length " + e.max + " is outside 0..32767");
      }
      // Counts unused entries too: a kind of 3 on an unnamed record still means that the item
      // section follows.
      items = items || kind == KindItem;
      // An unnamed record with a number other than 0 must be written, or make would fill in zeros.
      // If entry 12 is the last named one and record 20 has a maximum of 5, 20 records are kept.
      if (!unused || e.pos != "0" || e.max != "0" || e.kind != "0") used = entries.size() + 1;
      entries.push_back(std::move(e));
    }
    entries.resize(used);
    WriteEntries(entries);
    return items;
  }

  void WriteEntries(const std::vector<Entry>& entries) {
    // The starting widths are the lengths of the headings name, position and maximum, so a heading
    // never sticks out of its column.
    std::size_t name = 4, pos = 8, max = 7;
    for (const Entry& e : entries) {
      name = std::max(name, e.name.columns);
      pos = std::max(pos, e.pos.size());
      max = std::max(max, e.max.size());
    }
    out_ += "\n# Entries: where each value lives in a save file. The position counts\n";
    out_ += "# bytes from 1; the maximum is the largest number (1 byte up to 255,\n";
    out_ += "# 2 bytes up to 32767, 4 bytes otherwise) or a string's length.\n";
    // The comment sign and its blanks are as wide as \"entry: \", which sets the headings over
    // their columns.
    out_ += "#      " + Padded("name", 4, name) + " | " + Padded("position", 8, pos) + " | " +
            Padded("maximum", 7, max) + " | kind (0 number, 1 string, 2 reference, 3 item)\n";
    for (const Entry& e : entries) {
      out_ += "entry: " + Padded(e.name.utf8, e.name.columns, name) + " | " + Padded(e.pos, e.pos.size(), pos) + " | " +
              Padded(e.max, e.max.size(), max) + " | " + e.kind + "\n";
    }
  }

  void Help() {
    std::vector<Cell> help;
    help.reserve(HelpLines);
    for (int h = 0; h < HelpLines; ++h) help.push_back(in_.Text("the help line", LineWidth));
    out_ += "\n# Help text (F1), 70 bytes a line at most. Markup: \\14f and \\1b set the\n";
    out_ += "# colours, \\t skips 8 columns, \\a beeps, \\w waits for a key, \\\\ is a\n";
    out_ += "# backslash. The text ends before a line that begins with END.\n";
    // Empty help lines between used ones are written as bare records, so blank lines in the text
    // survive.
    for (std::size_t h = 0; h < UsedCount(help); ++h) out_ += TextRecord("help", help[h]);
  }

  void ItemRecords() {
    std::vector<Item> items;
    bool unusedSeen = false;
    for (int k = 0; k < Items; ++k) {
      const int first = in_.Number();
      const Cell name = in_.Text("the item name", NameWidth);
      const bool unused = name.utf8.empty();
      if (!unused && unusedSeen)
        Refuse(first, "an item after the first empty item name, which the editor does not list");
      unusedSeen = unusedSeen || unused;
      Item item;
      const std::string field = unused ? "\"\"" : FieldText(name, first, "the item name");
      item.name = {field, name.columns + (field.size() - name.utf8.size())};
      item.code = in_.Whole("the item code", 0, 255);
      for (int d = 0; d < 4; ++d) {
        const Cell line = in_.Text("the description line", NameWidth);
        // Name and code take the first two lines of an item, so description line d stands at first
        // + 2 + d.
        const std::string text = FieldText(line, first + 2 + d, "the description line");
        item.lines[d] = {text, line.columns + (text.size() - line.utf8.size())};
      }
      items.push_back(std::move(item));
    }
    // Records at the end that hold nothing are left to make, which fills
    // them with code 0 or, with unused-item-code: row, their row's code.
    const bool byRow = Blank(items.back(), std::to_string(Items - 1));
    // The last record alone decides byRow: blank with code 255, it marks codes that follow the
    // row. Blank records are then dropped from the end while their code fits that rule, index 254
    // with code 254 and so on; the first that does not fit is kept, with all before it.
    std::size_t used = items.size();
    while (used > 0 && Blank(items[used - 1], byRow ? std::to_string(used - 1) : "0")) --used;
    items.resize(used);
    WriteItems(items, byRow);
  }

  static bool Blank(const Item& item, const std::string& code) {
    // Two quotes can only mean an unused name here, since a name made of two quote marks would
    // itself have been quoted to four.
    return item.name.utf8 == "\"\"" && item.code == code &&
           std::all_of(std::begin(item.lines), std::end(item.lines), [](const Cell& c) { return c.utf8.empty(); });
  }

  void WriteItems(const std::vector<Item>& items, bool byRow) {
    // Only three description widths are needed, because the fourth line ends the row and is not
    // padded.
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
          // An empty fourth line leaves just its bar, so the record keeps all its fields without a
          // blank at the end.
          row += " " + item.lines[d].utf8;
        }
      }
      while (!row.empty() && row.back() == ' ') row.pop_back();
      out_ += row + "\n";
    }
  }

  [[noreturn]] void Refuse(int line, const std::string& what) const { in_.FailAt(line, what); }
  // Ties the shared quoting rule to a line number. The cfgmake:: prefix is needed because this
  // member hides the free function of the same name.
  std::string FieldText(const Cell& field, int line, const char* what) const {
    return cfgmake::FieldText(
        field, [&](const std::string& why) { Refuse(line, why); }, what);
  }

  DefinitionLines in_;
  const std::string& name_;
  std::string out_;
};

}  // namespace

// The name appears only in messages and in the source's first comment. The Unmaker lives for this
// one expression, so its views and references stay valid.
std::string UnmakeDefinition(std::string_view definition, const std::string& name) {
  return Unmaker(definition, name).Run();
}

}  // namespace cfgmake
