// The text form of the settings records. Writing walks the record field by
// field; reading takes one statement per line, keeps the attribute runs until
// the label's height and width are known, and checks every value against the
// loader's limits as it goes, so a fault names its own line.
#include "settings/textform.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "platform/cp437.h"

namespace {

// The form's values in the order the Define Label form shows them, with the
// ranges the loader accepts.
enum class FormValue { Count, Height, Width, Spacing, Margin, PerLine, Start, SequenceWidth };
// Each entry pairs a value with the name written before its colon, which is also the name matched
// without regard to ASCII case on reading, and with the inclusive range LabelStatement checks it
// against.
struct FormValueInfo {
  FormValue id;
  const char* name;
  long long low, high;
};
// The order here is the order LabelText writes the values, and an entry's index is also its slot
// in TextReader's formSeen.
constexpr FormValueInfo FormValues[] = {
    {FormValue::Count, "Number of labels", 0, LabelCountMax},
    {FormValue::Height, "Height of labels", 1, LabelLineCount},
    {FormValue::Width, "Width of labels", 1, LabelLineMax},
    {FormValue::Spacing, "Space Between labels", 0, LabelSpacingMax},
    {FormValue::Margin, "Left Margin", 0, LeftMarginMax},
    {FormValue::PerLine, "Labels per line", 0, LabelsPerLineMax},
    {FormValue::Start, "Start # for Sequence", INT32_MIN, INT32_MAX},
    {FormValue::SequenceWidth, "Width of Sequence", -SequenceWidthMax, SequenceWidthMax},
};
constexpr int FormValueCount = int(std::size(FormValues));

// Widening to long long lets one std::to_string call write unsigned counts and the signed sequence
// fields alike; the final return is reached only by an id outside the enumeration.
long long GetFormValue(const LabelDefinitionRecord& label, FormValue id) {
  switch (id) {
    case FormValue::Count: return label.LabelCount;
    case FormValue::Height: return label.LabelHeight;
    case FormValue::Width: return label.LabelWidth;
    case FormValue::Spacing: return label.LabelSpacing;
    case FormValue::Margin: return label.LeftMargin;
    case FormValue::PerLine: return label.LabelsPerLine;
    case FormValue::Start: return label.SequenceStart;
    case FormValue::SequenceWidth: return label.SequenceWidth;
  }
  return 0;
}

// The casts narrow without a check of their own; LabelStatement calls this only after the value
// passed the field's low and high, so those ranges must fit each field's type.
void SetFormValue(LabelDefinitionRecord& label, FormValue id, long long value) {
  switch (id) {
    case FormValue::Count: label.LabelCount = uint16_t(value); break;
    case FormValue::Height: label.LabelHeight = uint8_t(value); break;
    case FormValue::Width: label.LabelWidth = uint8_t(value); break;
    case FormValue::Spacing: label.LabelSpacing = uint8_t(value); break;
    case FormValue::Margin: label.LeftMargin = uint8_t(value); break;
    case FormValue::PerLine: label.LabelsPerLine = uint8_t(value); break;
    case FormValue::Start: label.SequenceStart = int32_t(value); break;
    case FormValue::SequenceWidth: label.SequenceWidth = int8_t(value); break;
  }
}

// "label definition" is the first statement ReadTextForm accepts for a label; the '#' lines before
// it are skipped on reading.
const char* const LabelHeader =
    "# Kestrova label definition: kestrova-print --from-text builds the .LBL file from it.\n"
    "# Text: \\1-\\9 merge fields, \\N sequence number, \\xNN other control bytes, \\\\ and \\\".\n"
    "label definition\n";
const char* const PrinterHeader =
    "# Kestrova printer definition: kestrova-print --from-text builds the .PRN file from it.\n"
    "# Each code in decimal bytes; those after \"past\" are stored beyond the code's length.\n"
    "printer definition\n";

// Label characters as a quoted string.
std::string Quoted(const uint8_t* bytes, size_t count) {
  // Each case here is undone by an escape in TextReader's TakeQuoted: backslash and quote get a
  // backslash, bytes 1-9 become \1-\9, SequenceMarker becomes \N, and other bytes below 0x20, 0x7F
  // and 0xFF become \x with two upper-case hex digits, so 0x1B is written \x1B; byte 0 becomes
  // \x00.
  std::string out = "\"";
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += char(byte);
    } else if (byte >= 0x01 && byte <= 0x09) {
      out += '\\';
      out += char('0' + byte);
    } else if (byte == SequenceMarker) {
      out += "\\N";
    } else if (byte < 0x20 || byte == 0x7F || byte == 0xFF) {
      // 0xFF is a no-break space on screen: as a glyph it would pass for a blank.
      static const char Hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    } else {
      AppendCp437Glyph(out, byte);
    }
  }
  return out + "\"";
}

// " a-b c ..." for the maximal runs of positions holding bit, numbered from first.
std::string Runs(const uint8_t* attrs, int count, uint8_t bit, int first) {
  // Each run starts with its own space so the caller can append it right after the attribute word;
  // with the bit at indices 2, 3, 4 and 7 of 8 and first 1, the result is " 3-5 8".
  std::string out;
  for (int i = 0; i < count;) {
    if (!(attrs[i] & bit)) {
      ++i;
      continue;
    }
    int end = i;
    while (end + 1 < count && (attrs[end + 1] & bit)) ++end;
    out += ' ' + std::to_string(first + i);
    if (end > i) out += '-' + std::to_string(first + end);
    i = end + 1;
  }
  return out;
}

}  // namespace

// Written in the order ReadTextForm takes it back: header, form values, then each label line with
// the attribute runs of its row, then the cells lying past the label's height times width.
std::string LabelText(const LabelDefinitionRecord& label) {
  std::string out = LabelHeader;
  for (const FormValueInfo& field : FormValues) {
    out += std::string(field.name) + ": " + std::to_string(GetFormValue(label, field.id)) + "\n";
  }
  int height = label.LabelHeight, width = label.LabelWidth;
  for (int n = 1; n <= LabelLineCount; ++n) {
    const LabelLineRec& line = label.LabelLines[n - 1];
    int stored = LabelLineMax;
    while (stored > line.length && line.chars[stored - 1] == 0) --stored;
    bool shown = n <= height;
    // A line within the height is always written, even as an empty string; one below it only when
    // it holds bytes.
    if (!shown && stored == 0) continue;
    out += "line " + std::to_string(n) + ": " + Quoted(line.chars, line.length);
    if (stored > line.length) out += " past " + Quoted(line.chars + line.length, stored - line.length);
    out += "\n";
    if (!shown) continue;
    // Row n of the shown label starts at (n - 1) * width in CellAttrs, and runs are numbered from
    // column 1 within that row.
    const uint8_t* cells = label.CellAttrs + (n - 1) * width;
    for (const PrintAttrInfo& attr : PrintAttrTable) {
      std::string runs = Runs(cells, width, attr.bit, 1);
      if (!runs.empty()) out += std::string("  ") + attr.word + runs + "\n";
    }
  }
  // Cells beyond the shown rows keep numbers counting on from used + 1, so a cells statement on
  // reading puts each back at the same index: height 3 and width 20 give used 60, the first such
  // cell being 61.
  int used = height * width;
  for (const PrintAttrInfo& attr : PrintAttrTable) {
    std::string runs = Runs(label.CellAttrs + used, CellAttrCount - used, attr.bit, used + 1);
    if (!runs.empty()) out += std::string("cells ") + attr.word + runs + "\n";
  }
  return out;
}

std::string PrinterText(const PrinterCodesRecord& codes) {
  std::string out = PrinterHeader;
  for (int e = 0; e < PrinterCodeCount; ++e) {
    const PrinterCodeRec& entry = codes.entry[e];
    out += std::string(PrinterCodeLabels[e]) + ":";
    // As for label lines, bytes after CodeLength up to the last nonzero one follow the word past:
    // CodeLength 2 with bytes 27, 64, 5 writes 27 64 past 5.
    int stored = PrinterCodeMax;
    while (stored > entry.CodeLength && entry.code[stored - 1] == 0) --stored;
    for (int i = 0; i < stored; ++i) {
      if (i == entry.CodeLength) out += " past";
      out += ' ' + std::to_string(entry.code[i]);
    }
    out += "\n";
  }
  return out;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only ASCII letters are folded; other bytes must match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Takes the first blank-separated word of text.
std::string_view TakeWord(std::string_view& text) {
  // Trimming before and after leaves text at the start of the next word, or empty.
  text = Trimmed(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  text = Trimmed(text.substr(end));
  return word;
}

// True when word is `keyword` (any case); the word is taken then.
bool TakeKeyword(std::string_view& text, std::string_view keyword) {
  // The word is taken from a copy, so on a miss text is left as it was.
  std::string_view rest = text;
  if (!SameNoCase(TakeWord(rest), keyword)) return false;
  text = rest;
  return true;
}

bool ParseWhole(std::string_view text, long long& value) {
  const char* end = text.data() + text.size();
  // from_chars takes a leading minus but no plus sign or blank, and the check on at rejects
  // trailing characters, so " 5" and "5x" both fail.
  auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty();
}

// Why a statement is wrong; empty when it is right.
using Fault = std::string;

// A quoted string at the start of text into code page 437 bytes; text is
// left after the closing quote.
Fault TakeQuoted(std::string_view& text, std::string& bytes) {
  // Plain characters gather in literal and are converted to code page 437 in one go by flush,
  // before each escape and at the closing quote; any zero byte in the converted text is taken as a
  // character that did not convert, so byte 0 can come only from \x00.
  bytes.clear();
  if (text.empty() || text[0] != '"') return "a quoted text was expected";
  size_t at = 1;
  std::string literal;
  auto flush = [&]() -> Fault {
    std::string mapped = Utf8ToCp437(literal, '\0');
    literal.clear();
    if (mapped.find('\0') != std::string::npos) {
      return "a character that code page 437 lacks, or text that is not UTF-8";
    }
    bytes += mapped;
    return {};
  };
  while (true) {
    if (at >= text.size()) return "the text has no closing quote";
    char c = text[at];
    if (c == '"') break;
    uint8_t byte = uint8_t(c);
    // A raw tab or other control byte inside the quotes is refused; only the escapes can put one
    // in.
    if (byte < 0x20 || byte == 0x7F) return "a control character in the text: write it as \\xNN";
    if (c != '\\') {
      literal += c;
      ++at;
      continue;
    }
    if (Fault fault = flush(); !fault.empty()) return fault;
    // A backslash that ends the text reads as escape '\0' and falls through to the unknown-escape
    // fault.
    char escape = at + 1 < text.size() ? text[at + 1] : '\0';
    if (escape == '\\' || escape == '"') {
      bytes += escape;
      at += 2;
    } else if (escape >= '1' && escape <= '9') {
      bytes += char(escape - '0');
      at += 2;
    } else if (escape == 'N') {
      bytes += char(SequenceMarker);
      at += 2;
    } else if (escape == 'x' && at + 3 < text.size() && HexDigit(text[at + 2]) >= 0 &&
               HexDigit(text[at + 3]) >= 0) {
      // Two hex digits make one byte: \x1B gives 1 * 16 + 11 = 27.
      bytes += char(HexDigit(text[at + 2]) * 16 + HexDigit(text[at + 3]));
      at += 4;
    } else {
      return "unknown escape: \\1-\\9, \\N, \\xNN, \\\\ and \\\" are known";
    }
  }
  if (Fault fault = flush(); !fault.empty()) return fault;
  // Trimmed so the caller's TakeKeyword or emptiness check sees the next word at once.
  text = Trimmed(text.substr(at + 1));
  return {};
}

// Ranges "a-b" or "a" within [1, high] into runs.
struct Range {
  int from, to;
};
// Without a dash both halves parse the whole word, so "3" gives the range 3-3; "3-7 10" gives 3-7
// and 10-10, and "-3" fails since the part before the dash is empty.
Fault TakeRanges(std::string_view text, int high, const char* what, std::vector<Range>& ranges) {
  ranges.clear();
  while (!Trimmed(text).empty()) {
    std::string_view word = TakeWord(text);
    size_t dash = word.find('-');
    long long from, to;
    if (!ParseWhole(word.substr(0, dash), from) ||
        !ParseWhole(dash == std::string_view::npos ? word : word.substr(dash + 1), to)) {
      return "\"" + std::string(word) + "\" is no " + what + " or range of them (as 3 or 3-7)";
    }
    if (from < 1 || to > high || from > to) {
      return "\"" + std::string(word) + "\": " + what + "s run from 1 to " + std::to_string(high) +
             ", the first of a range not after the last";
    }
    ranges.push_back({int(from), int(to)});
  }
  if (ranges.empty()) return std::string("no ") + what + "s given";
  return {};
}

const PrintAttrInfo* FindAttr(std::string_view word) {
  for (const PrintAttrInfo& attr : PrintAttrTable) {
    if (SameNoCase(word, attr.word)) return &attr;
  }
  return nullptr;
}

// The reading of one text: statement by statement into result.
struct TextReader {
  // The seen arrays turn a repeated statement into a fault; runs holds column runs of label lines
  // until PlaceRuns, since the height and width may be given after them.
  TextFormResult& result;
  bool formSeen[FormValueCount] = {};
  bool lineSeen[LabelLineCount] = {};
  bool codeSeen[PrinterCodeCount] = {};
  int currentLine = 0;  // the label line the attribute runs below belong to
  struct PendingRun {
    int textLine, labelLine;
    Range columns;
    uint8_t bit;
  };
  std::vector<PendingRun> runs;

  // Three shapes are told apart in turn: "line N:" with its quoted text, an attribute word (after
  // "cells" or not) with ranges, and "Name: value" for a form value.
  Fault LabelStatement(std::string_view statement, int textLine) {
    std::string_view rest = statement;
    if (TakeKeyword(rest, "line")) {
      size_t colon = rest.find(':');
      long long n;
      if (colon == std::string_view::npos || !ParseWhole(Trimmed(rest.substr(0, colon)), n)) {
        return "a label line is written as: line N: \"text\"";
      }
      if (n < 1 || n > LabelLineCount) return "label lines are numbered 1-14";
      if (lineSeen[n - 1]) return "line " + std::to_string(n) + " is given twice";
      lineSeen[n - 1] = true;
      currentLine = int(n);
      rest = Trimmed(rest.substr(colon + 1));
      std::string text, past;
      if (Fault fault = TakeQuoted(rest, text); !fault.empty()) return fault;
      if (TakeKeyword(rest, "past")) {
        if (Fault fault = TakeQuoted(rest, past); !fault.empty()) return fault;
      }
      if (!rest.empty()) return "unexpected text after the closing quote";
      if (text.size() + past.size() > size_t(LabelLineMax)) {
        return "a line holds at most 70 characters, not " + std::to_string(text.size() + past.size());
      }
      // length counts only the text before past; the past bytes follow it in chars.
      LabelLineRec& line = result.label.LabelLines[n - 1];
      line.length = uint8_t(text.size());
      std::memcpy(line.chars, text.data(), text.size());
      std::memcpy(line.chars + text.size(), past.data(), past.size());
      return {};
    }
    // Cells statements give absolute 1-based positions in CellAttrs and are applied at once; runs
    // under a line wait for PlaceRuns.
    bool cells = TakeKeyword(rest, "cells");
    std::string_view word = TakeWord(rest);
    if (const PrintAttrInfo* attr = FindAttr(word)) {
      std::vector<Range> ranges;
      if (cells) {
        if (Fault fault = TakeRanges(rest, CellAttrCount, "cell", ranges); !fault.empty()) return fault;
        for (Range range : ranges) {
          for (int e = range.from; e <= range.to; ++e) result.label.CellAttrs[e - 1] |= attr->bit;
        }
        return {};
      }
      // currentLine is the label line named by the latest line statement, so runs must follow one.
      if (currentLine == 0) return "attribute runs belong below a label line";
      if (Fault fault = TakeRanges(rest, LabelLineMax, "column", ranges); !fault.empty()) return fault;
      for (Range range : ranges) runs.push_back({textLine, currentLine, range, attr->bit});
      return {};
    }
    if (cells) return "\"" + std::string(word) + "\" is no attribute";
    size_t colon = statement.find(':');
    std::string_view name = Trimmed(statement.substr(0, colon));
    // With no colon the loop does not run and the fault names the statement's first word instead.
    for (int i = 0; colon != std::string_view::npos && i < FormValueCount; ++i) {
      const FormValueInfo& field = FormValues[i];
      if (!SameNoCase(name, field.name)) continue;
      if (formSeen[i]) return std::string(field.name) + " is given twice";
      formSeen[i] = true;
      long long value;
      // Range faults are reported on this line: "Width of labels: 0" fails because its low is 1.
      if (!ParseWhole(Trimmed(statement.substr(colon + 1)), value) || value < field.low ||
          value > field.high) {
        return std::string(field.name) + " takes a whole number from " + std::to_string(field.low) +
               " to " + std::to_string(field.high);
      }
      SetFormValue(result.label, field.id, value);
      return {};
    }
    return "unknown statement \"" + std::string(colon == std::string_view::npos ? word : name) + "\"";
  }

  // The attribute runs, now that height and width are known.
  bool PlaceRuns() {
    LabelDefinitionRecord& label = result.label;
    for (const PendingRun& run : runs) {
      if (run.labelLine > label.LabelHeight) {
        result.line = run.textLine;
        result.reason = "attribute runs of line " + std::to_string(run.labelLine) +
                        ", past the label's height of " + std::to_string(label.LabelHeight);
        return false;
      }
      if (run.columns.to > label.LabelWidth) {
        result.line = run.textLine;
        result.reason = "column " + std::to_string(run.columns.to) + " is past the label's width of " +
                        std::to_string(label.LabelWidth);
        return false;
      }
      for (int k = run.columns.from; k <= run.columns.to; ++k) {
        label.CellAttrs[CellIndex(label, run.labelLine, k) - 1] |= run.bit;
      }
    }
    return true;
  }

  // Bytes before the first "past" set CodeLength, those after are stored beyond it; a second
  // "past" is taken as a byte and fails, so "27 64 past 5" stores 27, 64, 5 with CodeLength 2.
  Fault PrinterStatement(std::string_view statement) {
    size_t colon = statement.find(':');
    std::string_view name = Trimmed(statement.substr(0, colon));
    int e = 0;
    while (e < PrinterCodeCount && !SameNoCase(name, PrinterCodeLabels[e])) ++e;
    if (colon == std::string_view::npos || e == PrinterCodeCount) {
      return "unknown statement \"" + std::string(name) + "\"";
    }
    if (codeSeen[e]) return std::string(PrinterCodeLabels[e]) + " is given twice";
    codeSeen[e] = true;
    PrinterCodeRec& entry = result.codes.entry[e];
    std::string_view rest = statement.substr(colon + 1);
    int count = 0;
    bool past = false;
    while (!Trimmed(rest).empty()) {
      std::string_view word = TakeWord(rest);
      if (!past && SameNoCase(word, "past")) {
        past = true;
        continue;
      }
      long long value;
      if (!ParseWhole(word, value) || value < 0 || value > 255) {
        return "\"" + std::string(word) + "\" is no byte: codes are decimal numbers 0-255";
      }
      // Checked before the write, so code never takes more than PrinterCodeMax bytes.
      if (count == PrinterCodeMax) return "a code holds at most 10 bytes";
      entry.code[count++] = uint8_t(value);
      if (!past) entry.CodeLength = uint8_t(count);
    }
    return {};
  }
};

}  // namespace

// Lines split on newlines with a trailing carriage return dropped; blank and '#' lines are
// skipped, the first statement picks the kind, and the first fault stops reading with its 1-based
// text line in result.line.
TextFormResult ReadTextForm(std::string_view text) {
  TextFormResult result;
  DefaultLabelDefinition(result.label);
  TextReader reader{result, {}, {}, {}, 0, {}};
  bool kindKnown = false;
  int textLine = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // With no newline left, the rest of the text is the last line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++textLine;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view statement = Trimmed(raw);
    if (statement.empty() || statement[0] == '#') continue;
    Fault fault;
    if (!kindKnown) {
      kindKnown = true;
      if (SameNoCase(statement, "label definition")) {
        result.kind = TextFormKind::Label;
      } else if (SameNoCase(statement, "printer definition")) {
        result.kind = TextFormKind::Printer;
      } else {
        fault = "the text begins with \"label definition\" or \"printer definition\"";
      }
    } else if (result.kind == TextFormKind::Label) {
      fault = reader.LabelStatement(statement, textLine);
    } else {
      fault = reader.PrinterStatement(statement);
    }
    if (!fault.empty()) {
      result.line = textLine;
      result.reason = fault;
      return result;
    }
  }
  if (!kindKnown) {
    result.line = textLine + 1;
    result.reason = "the text begins with \"label definition\" or \"printer definition\"";
    return result;
  }
  // PlaceRuns sets line and reason itself when it fails.
  if (result.kind == TextFormKind::Label && !reader.PlaceRuns()) return result;
  // Every value was checked on its line; this is the loader's own word on it.
  bool usable = result.kind == TextFormKind::Label ? LabelImageUsable(result.label)
                                                   : PrinterImageUsable(result.codes);
  // No single line is at fault here, so the last line read is given.
  if (!usable) {
    result.line = textLine;
    result.reason = "values out of range";
    return result;
  }
  result.ok = true;
  return result;
}
