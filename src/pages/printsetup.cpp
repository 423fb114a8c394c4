// F4's print setup (see pages.h): print.conf read and written, and the one
// place that decides what F4 prints to (F4PageOptions).
//
// The file is read once, when the setup is first asked for; a faulty one is
// never written over unless the user saves new choices in the Print To window.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pages/pages.h"
#include "platform/files.h"

namespace {

struct OutputName {
  PrintOutput output;
  const char* name;
};
constexpr OutputName OutputNames[] = {
    {PrintOutput::Printer, "printer"}, {PrintOutput::Queue, "queue"}, {PrintOutput::Command, "command"},
    {PrintOutput::Pdf, "pdf"},         {PrintOutput::Png, "png"},     {PrintOutput::Svg, "svg"},
};

// A print.conf larger than this is no settings file.
constexpr size_t SetupFileMax = 64 * 1024;

// The file's settings are held process-wide. loaded is set before the file is read, so a missing
// or faulty file is not read again until ForgetPrintSetup. note keeps why the file was turned down
// until TakePrintSetupNote takes it.
struct SetupState {
  bool loaded = false;
  PrintSetup setup;
  std::string note;
};
SetupState State;

// '\n' is not a blank because lines are split at it first. '\r' is a blank so that lines ending in
// CRLF trim to the same text.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// A line without its comment: "#" at its start or after a blank.
std::string_view WithoutComment(std::string_view line) {
  // A '#' inside a word stays: "stock a#b # roll" becomes "stock a#b ".
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '#' && (at == 0 || Blank(line[at - 1]))) return line.substr(0, at);
  }
  return line;
}

// from_chars must use the whole text, so "12x" and "+5" fail, and so does a number too large for
// long long. low and high are inclusive.
bool ReadNumber(std::string_view text, long long low, long long high, long long& value) {
  auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  return fault == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Only lowercase "yes" or "no" is taken. Anything else leaves value as it was.
bool ReadYesNo(std::string_view text, bool& value) {
  if (text == "yes" || text == "no") {
    value = text == "yes";
    return true;
  }
  return false;
}

// One setting's value into setup; empty, or why it is not one.
std::string ReadSetting(std::string_view key, std::string_view value, PrintSetup& setup) {
  // Fields are changed in place, and output may already be set when a later check fails.
  // ParsePrintSetup resets the whole setup on any failure, so such partial changes are never kept.
  long long number = 0;
  if (key == "output") {
    size_t blank = value.find_first_of(" \t");
    std::string_view kind = value.substr(0, blank);
    // "queue  office@srv" gives kind "queue" and rest "office@srv". A value with no blank gives an
    // empty rest.
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : Trimmed(value.substr(blank));
    if (!FindPrintOutput(kind, setup.output)) {
      return "output must be printer, queue NAME, command CMD, pdf FILE, png FILE or svg FILE";
    }
    if (setup.output == PrintOutput::Printer) {
      if (!rest.empty()) return "output printer takes nothing after it";
    } else if (rest.empty()) {
      return "output " + std::string(kind) + " needs " +
             (setup.output == PrintOutput::Queue     ? "a queue name"
              : setup.output == PrintOutput::Command ? "a command"
                                                     : "a file name");
    } else if (setup.output == PrintOutput::Queue && rest.find_first_of(" \t") != std::string_view::npos) {
      return "a queue name has no blanks";
    }
    // Printer also stores its empty rest, so an earlier target is cleared.
    setup.target = std::string(rest);
  } else if (key == "stock") {
    if (value.empty() || value.find_first_of(" \t") != std::string_view::npos) return "stock needs one name";
    setup.stock = std::string(value);
  } else if (key == "first") {
    if (!ReadNumber(value, 1, 99999, number)) return "first needs a label's place, 1 to 99999";
    setup.first = uint32_t(number);
  } else if (key == "outlines" || key == "fit") {
    if (!ReadYesNo(value, key == "fit" ? setup.fit : setup.outlines)) return std::string(key) + " needs yes or no";
  } else if (key == "dpi") {
    if (!ReadNumber(value, PageDpiMin, PageDpiMax, number)) {
      return "dpi needs a number from " + std::to_string(PageDpiMin) + " to " + std::to_string(PageDpiMax);
    }
    setup.dpi = int(number);
  } else if (key == "user-a" || key == "user-b") {
    const CodeTypeInfo* type = FindCodeType(value);
    if (!type) return std::string(key) + " needs a code type (kestrova-print --barcodes lists them)";
    (key == "user-a" ? setup.userA : setup.userB) = type->type;
  } else {
    return "unknown setting \"" + std::string(key) + "\"";
  }
  return "";
}

}  // namespace

// An output with no entry in OutputNames is named "printer".
const char* PrintOutputName(PrintOutput output) {
  for (const OutputName& entry : OutputNames) {
    if (entry.output == output) return entry.name;
  }
  return "printer";
}

bool FindPrintOutput(std::string_view name, PrintOutput& output) {
  for (const OutputName& entry : OutputNames) {
    if (name == entry.name) {
      output = entry.output;
      return true;
    }
  }
  return false;
}

// It works all or nothing: the first bad line empties setup and fails the whole read. Lines are
// counted from 1, blank and comment lines included, so the number in error matches the file. Keys
// are matched case for case.
bool ParsePrintSetup(std::string_view text, PrintSetup& setup, std::string& error) {
  setup = PrintSetup();
  std::vector<std::string> seen;
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trimmed(WithoutComment(text.substr(at, end - at)));
    at = end + 1;
    ++number;
    if (line.empty()) continue;
    size_t blank = line.find_first_of(" \t");
    std::string key(line.substr(0, blank));
    std::string_view value = blank == std::string_view::npos ? std::string_view() : Trimmed(line.substr(blank));
    std::string reason;
    // A repeated key is reported before its value is read, so "first 5" set twice fails as "first
    // is set twice" even when both values are good.
    for (const std::string& before : seen) {
      if (before == key) reason = key + " is set twice";
    }
    if (reason.empty()) reason = ReadSetting(key, value, setup);
    if (!reason.empty()) {
      error = "line " + std::to_string(number) + ": " + reason;
      // A caller never sees settings from half a file; CurrentPrintSetup keeps the defaults.
      setup = PrintSetup();
      return false;
    }
    seen.push_back(key);
  }
  return true;
}

// Each key is written at most once, in the order ParsePrintSetup accepts. A user-a or user-b line
// is written only when the stored type matches an entry of CodeTypes.
std::string PrintSetupText(const PrintSetup& setup) {
  std::string text = "# What F4 of kestrova prints to: Alt-P on Define Label changes it.\n";
  text += "output " + std::string(PrintOutputName(setup.output));
  if (setup.output != PrintOutput::Printer) text += " " + setup.target;
  text += "\nstock " + setup.stock + "\nfirst " + std::to_string(setup.first) + "\noutlines " +
          (setup.outlines ? "yes" : "no") + "\nfit " + (setup.fit ? "yes" : "no") + "\ndpi " +
          std::to_string(setup.dpi) + "\n";
  for (const CodeTypeInfo& info : CodeTypes()) {
    if (info.type == setup.userA) text += "user-a " + std::string(info.name) + "\n";
  }
  for (const CodeTypeInfo& info : CodeTypes()) {
    if (info.type == setup.userB) text += "user-b " + std::string(info.name) + "\n";
  }
  return text;
}

// XDG_CONFIG_HOME counts only when it starts with '/'. If it does not, HOME/.config is used. An
// empty result means there is no place for the file: reading then keeps the defaults, and saving
// returns ENOENT.
std::string PrintSetupPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/kestrova/print.conf";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "";
  return std::string(home) + "/.config/kestrova/print.conf";
}

// A missing file gives the defaults with no note. Other failures give the defaults and leave a
// note.
const PrintSetup& CurrentPrintSetup() {
  if (State.loaded) return State.setup;
  State.loaded = true;
  State.setup = PrintSetup();
  std::string path = PrintSetupPath();
  if (path.empty()) return State.setup;
  std::vector<uint8_t> data;
  // Asking for one byte past the limit tells an oversized file from one of exactly 64 KB without
  // reading all of it.
  int failure = ReadFilePrefix(path, SetupFileMax + 1, data);
  TakePendingIoError();
  std::string error;
  if (failure == ENOENT) return State.setup;
  if (failure != 0) {
    error = std::strerror(failure);
  } else if (data.size() > SetupFileMax) {
    error = "more than 64 KB is no settings file";
  } else {
    // The return value is not needed here: error stays empty unless the parse failed.
    ParsePrintSetup(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), State.setup,
                    error);
  }
  // Named by its last part: the full path would rarely fit the note's line.
  if (!error.empty()) State.note = path.substr(path.rfind('/') + 1) + ": " + error;
  return State.setup;
}

// Calling CurrentPrintSetup first means the note exists even if nothing has asked for the setup
// yet. The swap empties it, so each note is handed out once.
std::string TakePrintSetupNote() {
  CurrentPrintSetup();
  std::string note;
  note.swap(State.note);
  return note;
}

// Each parent directory is made in turn, skipping the root, and EEXIST is not an error.
// "/h/u/.config/kestrova/print.conf" tries "/h", "/h/u", "/h/u/.config" and then
// "/h/u/.config/kestrova".
int SavePrintSetup(const PrintSetup& setup) {
  std::string path = PrintSetupPath();
  if (path.empty()) return ENOENT;
  // The directories up to the file's, made as needed.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    int error = MakeDirectory(path.substr(0, slash));
    if (error != 0 && error != EEXIST) return error;
  }
  std::string text = PrintSetupText(setup);
  FileReplacement replacement;
  int error = ReplacementOpen(path, replacement, true);
  // The replacement is committed only when both opening and writing succeeded; otherwise it is
  // abandoned.
  if (error == 0) error = WriteToDescriptor(replacement.fd, text.data(), text.size());
  if (error == 0) {
    error = ReplacementCommit(replacement);
  } else {
    ReplacementAbandon(replacement);
  }
  TakePendingIoError();
  // After a good save the cached setup matches the file, so it is not read again.
  if (error == 0) UsePrintSetup(setup);
  return error;
}

// Setting loaded stops a later CurrentPrintSetup from reading the file over these choices.
void UsePrintSetup(const PrintSetup& setup) {
  State.loaded = true;
  State.setup = setup;
}

// The next CurrentPrintSetup reads the file again, and any old note is dropped.
void ForgetPrintSetup() { State = SetupState(); }

// A non-empty KESTROVA_PRINTER leaves output and target at F4Destination's defaults instead of
// print.conf's. A non-empty KESTROVA_STOCK replaces the stock name. where receives the destination
// before any check.
bool F4PageOptions(PageOptions& options, std::string& error, F4Destination* where) {
  error.clear();
  const PrintSetup& setup = CurrentPrintSetup();
  F4Destination destination;
  const char* printer = std::getenv("KESTROVA_PRINTER");
  const char* stock = std::getenv("KESTROVA_STOCK");
  bool printerSet = printer && *printer, stockSet = stock && *stock;
  if (printerSet) destination.printerFrom = "KESTROVA_PRINTER=" + std::string(printer);
  if (stockSet) destination.stockFrom = "KESTROVA_STOCK=" + std::string(stock);
  if (!printerSet) {
    destination.output = setup.output;
    destination.target = setup.target;
  }
  if (where) *where = destination;
  // When the output is Printer and KESTROVA_STOCK is unset or empty, this returns false with error
  // left empty. That tells the caller there are no page options, without a fault.
  if (!stockSet && destination.output == PrintOutput::Printer) return false;
  options = PageOptions();
  // Printer, queue, command and pdf outputs all get PDF pages; only png and svg differ.
  options.format = destination.output == PrintOutput::Png   ? PageFormat::Png
                   : destination.output == PrintOutput::Svg ? PageFormat::Svg
                                                            : PageFormat::Pdf;
  options.fit = setup.fit;
  options.outlines = setup.outlines;
  options.first = setup.first;
  options.dpi = setup.dpi;
  options.userA = setup.userA;
  options.userB = setup.userB;
  if (FindStock(stockSet ? stock : setup.stock, options.stock, error) != StockFound::Found) return false;
  // A roll has no places to skip: the first label set for sheets is no fault there.
  if (options.stock.roll) options.first = 1;
  error = PageFirstFault(options);
  // A message starting with "--first " has those 8 characters replaced by "the first label ".
  if (error.rfind("--first ", 0) == 0) error.replace(0, 8, "the first label ");
  return error.empty();
}
