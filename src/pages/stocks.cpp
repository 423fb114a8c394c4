// Stocks: the built-in label sheets and the roll, and the user's stock files
// (see pages.h). Sheet sizes are the sheets' published dimensions.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages/pages.h"
#include "platform/files.h"

namespace {

constexpr double Inch = 72, Mm = 72 / 25.4;
// Labels may touch the page's edge within this much (rounding of published sizes).
constexpr double EdgeSlack = 0.5;

Stock Sheet(const char* name, const char* aliases, bool metric, double pageW, double pageH,
            double labelW, double labelH, int columns, int rows, double left, double top,
            double pitchX, double pitchY) {
  double unit = metric ? Mm : Inch;
  Stock stock;
  stock.name = name;
  stock.aliases = aliases;
  stock.metric = metric;
  stock.pageWidth = pageW * unit;
  stock.pageHeight = pageH * unit;
  stock.labelWidth = labelW * unit;
  stock.labelHeight = labelH * unit;
  stock.columns = columns;
  stock.rows = rows;
  stock.left = left * unit;
  stock.top = top * unit;
  stock.pitchX = pitchX * unit;
  stock.pitchY = pitchY * unit;
  return stock;
}

// A label printer's stock: a page per label, pageH 0 for a continuous roll;
// turned labels are fed narrow edge first, their page as wide as the label
// is high. margins: what the printer cannot print at the page's left, top,
// right and bottom edges, in points, as its driver's PPD gives them
// (ImageableArea).
struct Margins {
  double left, top, right, bottom;
};
Stock LabelPrinter(const char* name, const char* aliases, bool metric, double pageW, double pageH,
                   int turn, Margins margins) {
  Stock stock = Sheet(name, aliases, metric, pageW, pageH, pageW, pageH, 1, 1, 0, 0, pageW, pageH);
  stock.continuous = pageH == 0;
  stock.turn = turn;
  stock.marginLeft = margins.left;
  stock.marginTop = margins.top;
  stock.marginRight = margins.right;
  stock.marginBottom = margins.bottom;
  return stock;
}

std::vector<Stock> MakeBuiltIns() {
  Stock roll;
  roll.name = "roll";
  roll.roll = true;
  return {
      roll,
      Sheet("letter-30", "5160 8160", false, 8.5, 11, 2.625, 1, 3, 10, 0.1875, 0.5, 2.75, 1),
      Sheet("letter-20", "5161", false, 8.5, 11, 4, 1, 2, 10, 0.15625, 0.5, 4.1875, 1),
      Sheet("letter-14", "5162", false, 8.5, 11, 4, 4.0 / 3, 2, 7, 0.15625, 5.0 / 6, 4.1875, 4.0 / 3),
      Sheet("letter-10", "5163 8163", false, 8.5, 11, 4, 2, 2, 5, 0.15625, 0.5, 4.1875, 2),
      Sheet("letter-6", "5164", false, 8.5, 11, 4, 10.0 / 3, 2, 3, 0.15625, 0.5, 4.1875, 10.0 / 3),
      Sheet("letter-80", "5167", false, 8.5, 11, 1.75, 0.5, 4, 20, 0.28125, 0.5, 2.0625, 0.5),
      Sheet("a4-21", "L7160", true, 210, 297, 63.5, 38.1, 3, 7, 7.25, 15.15, 66, 38.1),
      Sheet("a4-24", "L7159", true, 210, 297, 63.5, 33.9, 3, 8, 7.25, 12.9, 66, 33.9),
      Sheet("a4-14", "L7163", true, 210, 297, 99.1, 38.1, 2, 7, 4.65, 15.15, 101.6, 38.1),
      Sheet("a4-8", "L7165", true, 210, 297, 99.1, 67.7, 2, 4, 4.65, 13.1, 101.6, 67.7),
      Sheet("a4-65", "L7651", true, 210, 297, 38.1, 21.2, 5, 13, 4.75, 10.7, 40.6, 21.2),
      // The LabelWriter 450's margins (its PPD's): it cannot print the first
      // 5.8 mm of an address label's length, and 1 to 1.5 mm at its other edges.
      LabelPrinter("dymo-89x28", "99010", true, 28, 89, 90, {4.32, 16.56, 2.88, 4.32}),
      LabelPrinter("dymo-89x36", "99012", true, 36, 89, 90, {4.32, 16.08, 2.88, 4.32}),
      LabelPrinter("dymo-54x25", "11352", true, 25, 54, 90, {4.08, 6.48, 2.88, 4.32}),
      // Fed wide edge first: 57 mm across the printer's 56 mm head.
      LabelPrinter("dymo-57x32", "11354", true, 57, 32, 0, {2.88, 4.32, 2.88, 4.32}),
      LabelPrinter("dymo-54x101", "99014", true, 54, 101, 90, {4.32, 15.36, 2.88, 4.32}),
      // The Brother QL's (QL-570's PPD): 3 mm at each end, 1.5 mm at the sides.
      LabelPrinter("ql-29x90", "DK-11201", true, 29, 90, 90, {4.32, 8.4, 4.32, 8.4}),
      LabelPrinter("ql-62x29", "DK-11209", true, 62, 29, 0, {4.32, 8.4, 4.32, 8.4}),
      LabelPrinter("ql-62", "DK-22205", true, 62, 0, 0, {4.32, 8.4, 4.32, 8.4}),
      LabelPrinter("ql-29", "DK-22210", true, 29, 0, 0, {4.32, 8.4, 4.32, 8.4}),
      LabelPrinter("thermal-4x6", "", false, 4, 6, 0, {}),
      LabelPrinter("thermal-4x2", "", false, 4, 2, 0, {}),
      LabelPrinter("thermal-2.25x1.25", "", false, 2.25, 1.25, 0, {}),
      LabelPrinter("thermal-2x1", "", false, 2, 1, 0, {}),
  };
}

// The words of a line, split at white space as a stream would split them
// (no stream: the programs carry no locale machinery for this).
struct Words {
  std::string_view rest;
  bool ok = true;  // false once a word was asked for and none was left

  static bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  Words& operator>>(std::string& word) {
    size_t start = 0;
    while (start < rest.size() && Blank(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !Blank(rest[end])) ++end;
    if (end == start) ok = false;
    if (ok) word.assign(rest.substr(start, end - start));
    rest.remove_prefix(end);
    return *this;
  }
  explicit operator bool() const { return ok; }
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsAlias(const Stock& stock, const std::string& name) {
  Words words{stock.aliases};
  std::string word;
  while (words >> word) {
    if (SameName(word, name)) return true;
  }
  return false;
}

// What is wrong with a stock's geometry, and which of its lines says so;
// an empty reason when nothing.
enum class StockPart { Page, Label, Grid, Offset, Pitch, Margins, Placement };
struct StockFault {
  std::string reason;
  StockPart part = StockPart::Placement;
};

// The smallest label that is one: below it a label is drawn at sizes no
// page can hold.
constexpr double SmallestLabel = 0.01 * Inch;

StockFault GeometryFault(const Stock& s) {
  if (s.continuous) {
    if (!(s.pageWidth > 0)) return {"the page width must be above 0", StockPart::Page};
    if (s.pageWidth > 200 * Inch) return {"the page is larger than 200 inches", StockPart::Page};
    if (s.pageWidth - s.marginLeft - s.marginRight < SmallestLabel) {
      return {"the margins leave no room for a label", StockPart::Margins};
    }
    return {};
  }
  if (!(s.pageWidth > 0 && s.pageHeight > 0)) return {"the page size must be above 0", StockPart::Page};
  if (!(s.labelWidth > 0 && s.labelHeight > 0)) return {"the label size must be above 0", StockPart::Label};
  if (s.labelWidth < SmallestLabel || s.labelHeight < SmallestLabel) {
    return {"the label is smaller than 0.01 inch (0.254 mm)", StockPart::Label};
  }
  // Larger pages than a PDF can describe (200 inches) are no label stock.
  if (s.pageWidth > 200 * Inch || s.pageHeight > 200 * Inch) {
    return {"the page is larger than 200 inches", StockPart::Page};
  }
  if (s.columns < 1 || s.rows < 1 || s.columns > 1000 || s.rows > 1000) {
    return {"the grid must be 1 to 1000 columns and rows", StockPart::Grid};
  }
  if (s.left < 0 || s.top < 0) return {"the offset must not be negative", StockPart::Offset};
  if ((s.columns > 1 && s.pitchX < s.labelWidth) || (s.rows > 1 && s.pitchY < s.labelHeight)) {
    return {"the pitch is smaller than the label: labels would overlap", StockPart::Pitch};
  }
  if (s.left + (s.columns - 1) * s.pitchX + s.labelWidth > s.pageWidth + EdgeSlack ||
      s.top + (s.rows - 1) * s.pitchY + s.labelHeight > s.pageHeight + EdgeSlack) {
    return {"labels lie off the page", StockPart::Placement};
  }
  if (s.pageWidth - s.marginLeft - s.marginRight < SmallestLabel ||
      s.pageHeight - s.marginTop - s.marginBottom < SmallestLabel) {
    return {"the margins leave no room for a label", StockPart::Margins};
  }
  return {};
}

// A length as a person writes one: digits with a sign and a decimal point at
// most. strtod would also take exponents, hexadecimal, "inf" and "nan", which
// no stock is measured in.
bool PlainNumber(const std::string& word) {
  size_t at = word[0] == '+' || word[0] == '-' ? 1 : 0;
  size_t digits = 0, points = 0;
  for (; at < word.size(); ++at) {
    if (word[at] >= '0' && word[at] <= '9') {
      ++digits;
    } else if (word[at] != '.' || ++points > 1) {
      return false;
    }
  }
  return digits > 0;
}

std::string Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(start, end - start + 1));
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::floor(value * 1000 + 0.5) / 1000);
  return text;
}

}  // namespace

const std::vector<Stock>& BuiltInStocks() {
  static const std::vector<Stock> stocks = MakeBuiltIns();
  return stocks;
}

std::string UserStockDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/kestrova/stocks";
}

bool ParseStock(std::string_view text, const std::string& defaultName, Stock& stock,
                std::string& error) {
  stock = Stock();
  stock.name = defaultName;
  // Lengths are read first and given their unit at the end: "units" may come last.
  double page[2], label[2], offset[2] = {0, 0}, pitch[2] = {0, 0}, margins[4] = {0, 0, 0, 0};
  bool havePage = false, haveLabel = false, haveGrid = false, havePitch = false, haveUnits = false;
  std::vector<std::string> seen;
  int lineNumber = 0;
  // The line of each part, for a fault in the geometry they make together.
  int partLines[int(StockPart::Placement)] = {};
  size_t at = 0;
  auto fail = [&](const std::string& reason) {
    error = "line " + std::to_string(lineNumber) + ": " + reason;
    return false;
  };
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trimmed(text.substr(at, end - at));
    at = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    Words words{line};
    std::string key;
    words >> key;
    for (const std::string& earlier : seen) {
      if (earlier == key) return fail("\"" + key + "\" given twice");
    }
    seen.push_back(key);
    // Two numbers; false, with the reason in `odd` when a word looks like a
    // number but is none a stock takes.
    std::string odd;
    auto numbers = [&](double* into, bool whole, int count) {
      std::string word[4], rest;
      for (int i = 0; i < count; ++i) {
        if (!(words >> word[i])) return false;
      }
      if (words >> rest) return false;
      for (int i = 0; i < count; ++i) {
        char* stop = nullptr;
        into[i] = std::strtod(word[i].c_str(), &stop);
        bool number = stop != word[i].c_str() && *stop == '\0';
        if (number && !PlainNumber(word[i])) {
          odd = "\"" + word[i] + "\" is no plain number: write it in digits, such as 8.5";
          return false;
        }
        if (number && !std::isfinite(into[i])) {
          odd = "\"" + word[i] + "\" is far too large a number";
          return false;
        }
        if (!number || (whole && into[i] != std::floor(into[i]))) return false;
      }
      return true;
    };
    auto pair = [&](double* into, bool whole) { return numbers(into, whole, 2); };
    if (key == "name") {
      stock.nameLine = lineNumber;
      stock.name = Trimmed(words.rest);
      if (stock.name.empty() || stock.name.find_first_of(" \t/") != std::string::npos) {
        return fail("the name must be one word");
      }
    } else if (key == "units") {
      std::string unit, rest;
      words >> unit;
      if ((unit != "in" && unit != "mm") || (words >> rest)) return fail("units must be in or mm");
      stock.metric = unit == "mm";
      haveUnits = true;
    } else if (key == "page" || key == "label" || key == "offset" || key == "pitch") {
      double* into = key == "page" ? page : key == "label" ? label : key == "offset" ? offset : pitch;
      if (!pair(into, false)) return fail(odd.empty() ? key + " needs two numbers: width and height" : odd);
      (key == "page" ? partLines[int(StockPart::Page)] : key == "label" ? partLines[int(StockPart::Label)]
       : key == "offset" ? partLines[int(StockPart::Offset)] : partLines[int(StockPart::Pitch)]) = lineNumber;
      havePage = havePage || key == "page";
      haveLabel = haveLabel || key == "label";
      havePitch = havePitch || key == "pitch";
    } else if (key == "grid") {
      double grid[2];
      if (!pair(grid, true) || grid[0] < 1 || grid[1] < 1 || grid[0] > 1000 || grid[1] > 1000) {
        return fail(odd.empty() ? "grid needs two whole numbers from 1 to 1000: columns and rows" : odd);
      }
      partLines[int(StockPart::Grid)] = lineNumber;
      stock.columns = int(grid[0]);
      stock.rows = int(grid[1]);
      haveGrid = true;
    } else if (key == "rotate") {
      std::string turn, rest;
      words >> turn;
      if ((turn != "0" && turn != "90" && turn != "270") || (words >> rest)) {
        return fail("rotate takes 0, 90 or 270 (degrees clockwise)");
      }
      stock.turn = std::atoi(turn.c_str());
    } else if (key == "margins") {
      if (!numbers(margins, false, 4) || *std::min_element(margins, margins + 4) < 0) {
        return fail(odd.empty() ? "margins needs four numbers, 0 or more: left, top, right and bottom" : odd);
      }
      partLines[int(StockPart::Margins)] = lineNumber;
    } else {
      return fail("unknown key \"" + key +
                  "\" (name, units, page, label, grid, offset, pitch, rotate, margins)");
    }
  }
  lineNumber = std::max(lineNumber, 1);
  if (!haveUnits) return fail("no \"units in\" or \"units mm\" line");
  if (!havePage) return fail("no \"page\" line");
  stock.continuous = page[1] == 0;
  if (stock.continuous) {
    // A continuous roll holds one label across, as long as the label.
    for (StockPart part : {StockPart::Label, StockPart::Grid, StockPart::Offset, StockPart::Pitch}) {
      if (partLines[int(part)] == 0) continue;
      lineNumber = partLines[int(part)];
      return fail("a continuous page (page W 0) takes no label, grid, offset or pitch line: "
                  "its label is as wide as the page");
    }
    label[0] = page[0];
    label[1] = 0;
    stock.columns = stock.rows = 1;
    haveLabel = haveGrid = true;
  }
  if (!haveLabel) return fail("no \"label\" line");
  if (!haveGrid) return fail("no \"grid\" line");
  double unit = stock.metric ? Mm : Inch;
  stock.marginLeft = margins[0] * unit;
  stock.marginTop = margins[1] * unit;
  stock.marginRight = margins[2] * unit;
  stock.marginBottom = margins[3] * unit;
  stock.pageWidth = page[0] * unit;
  stock.pageHeight = page[1] * unit;
  stock.labelWidth = label[0] * unit;
  stock.labelHeight = label[1] * unit;
  stock.left = offset[0] * unit;
  stock.top = offset[1] * unit;
  stock.pitchX = (havePitch ? pitch[0] : label[0]) * unit;
  stock.pitchY = (havePitch ? pitch[1] : label[1]) * unit;
  StockFault fault = GeometryFault(stock);
  if (fault.reason.empty()) return true;
  if (fault.part == StockPart::Placement) {
    // Every part places the labels: the last of them read is where the
    // file stops making sense.
    lineNumber = *std::max_element(partLines, partLines + int(StockPart::Placement));
    const char* unitName = stock.metric ? " mm" : " in";
    fault.reason += " (they reach " + Number((stock.left + (stock.columns - 1) * stock.pitchX + stock.labelWidth) / unit) +
                    " x " + Number((stock.top + (stock.rows - 1) * stock.pitchY + stock.labelHeight) / unit) +
                    unitName + " on a page of " + Number(page[0]) + " x " + Number(page[1]) + unitName + ")";
  } else {
    lineNumber = partLines[int(fault.part)] > 0 ? partLines[int(fault.part)] : partLines[int(StockPart::Page)];
  }
  return fail(fault.reason);
}

namespace {
// The built-in stock called name (by its name or an alias), or null.
const Stock* BuiltInCalled(const std::string& name) {
  for (const Stock& builtIn : BuiltInStocks()) {
    if (SameName(builtIn.name, name) || IsAlias(builtIn, name)) return &builtIn;
  }
  return nullptr;
}

// Reads and parses one user stock file; false with "FILE: line N: reason".
// A stock named as a built-in one is refused (a built-in would always be
// chosen before it); clash then names that built-in.
bool LoadUserStock(const std::string& directory, const std::string& entry, Stock& stock,
                   std::string& error, const Stock** clash = nullptr) {
  std::string path = directory + "/" + entry;
  std::vector<uint8_t> data;
  constexpr size_t StockFileMax = 64 * 1024;
  int failure = ReadFilePrefix(path, StockFileMax + 1, data);
  TakePendingIoError();
  if (failure != 0) {
    error = path + ": " + std::strerror(failure);
    return false;
  }
  if (data.size() > StockFileMax) {
    error = path + ": more than 64 KB is no stock file";
    return false;
  }
  std::string stem = entry.substr(0, entry.size() - std::strlen(".stock"));
  if (!ParseStock(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), stem,
                  stock, error)) {
    error = path + ": " + error;
    return false;
  }
  if (const Stock* builtIn = BuiltInCalled(stock.name)) {
    if (clash) *clash = builtIn;
    error = path + ": " +
            (stock.nameLine > 0 ? "line " + std::to_string(stock.nameLine) + ": \"" + stock.name +
                                      "\" is a built-in stock's name: choose another"
                                : "\"" + stock.name + "\" is a built-in stock's name: rename the file");
    return false;
  }
  stock.file = path;
  return true;
}

// The stock files of directory; error gets the reason when the directory is
// there but cannot be read (it may hold stocks that are then not found).
std::vector<DirEntry> UserStockFiles(const std::string& directory, std::string& error) {
  std::vector<DirEntry> entries;
  int failure = SearchDirectory(directory, "*.stock", 0, 10000, entries);
  // The listing passes over a directory it may not read: asked apart.
  if (failure == 0) failure = DirectoryListError(directory);
  TakePendingIoError();
  if (failure != 0 && failure != ENOENT) {
    error = "cannot read " + directory + ": " + std::strerror(failure);
  }
  std::vector<DirEntry> files;
  for (const DirEntry& entry : entries) {
    if (!(entry.attributes & DosAttr::Directory) && entry.name != "..") files.push_back(entry);
  }
  return files;
}
}  // namespace

StockFound FindStock(const std::string& name, Stock& stock, std::string& error) {
  std::string directory = UserStockDirectory();
  std::string listError;
  std::vector<DirEntry> files = UserStockFiles(directory, listError);
  if (const Stock* builtIn = BuiltInCalled(name)) {
    // A user stock meant to be this one is refused rather than passed over
    // for the built-in without a word: its file named so, or its name line.
    for (const DirEntry& entry : files) {
      Stock found;
      const Stock* clash = nullptr;
      if (!LoadUserStock(directory, entry.name, found, error, &clash) &&
          (clash == builtIn || SameName(entry.name, name + ".stock"))) {
        return StockFound::Faulty;
      }
    }
    error.clear();
    stock = *builtIn;
    return StockFound::Found;
  }
  // The file named after the stock first; then any file whose name line names it.
  for (int pass = 0; pass < 2; ++pass) {
    for (const DirEntry& entry : files) {
      bool named = SameName(entry.name, name + ".stock");
      if (pass == 0 && !named) continue;
      Stock found;
      if (!LoadUserStock(directory, entry.name, found, error)) {
        if (pass == 0) return StockFound::Faulty;
        continue;
      }
      if (SameName(found.name, name)) {
        stock = found;
        return StockFound::Found;
      }
    }
  }
  if (!listError.empty()) {
    error = "no stock \"" + name + "\" found: " + listError;
    return StockFound::Faulty;
  }
  error = "unknown stock \"" + name + "\" (kestrova-print --stocks lists them)";
  return StockFound::Unknown;
}

std::string StockListText(std::vector<std::string>& errors) {
  std::vector<Stock> stocks = BuiltInStocks();
  std::string directory = UserStockDirectory();
  std::string listError;
  std::vector<DirEntry> files = UserStockFiles(directory, listError);
  if (!listError.empty()) errors.push_back(listError);
  for (const DirEntry& entry : files) {
    Stock stock;
    std::string error;
    if (LoadUserStock(directory, entry.name, stock, error)) {
      stocks.push_back(stock);
    } else {
      errors.push_back(error);
    }
  }
  std::string text;
  for (const Stock& s : stocks) {
    std::string line = s.name;
    line.resize(std::max<size_t>(line.size() + 1, 12), ' ');
    if (s.roll) {
      line += "a page per row of labels, the row's size";
    } else {
      double unit = s.metric ? Mm : Inch;
      const char* unitName = s.metric ? " mm" : " in";
      if (s.continuous) {
        line += "continuous, " + Number(s.pageWidth / unit) + unitName + " wide, a page as long as the label";
      } else {
        line += Number(s.labelWidth / unit) + " x " + Number(s.labelHeight / unit) + unitName + ", " +
                std::to_string(s.columns) + " x " + std::to_string(s.rows) + " on " +
                Number(s.pageWidth / unit) + " x " + Number(s.pageHeight / unit) + unitName;
      }
      if (s.turn != 0) line += ", the label turned " + std::to_string(s.turn);
      if (s.marginLeft > 0 || s.marginTop > 0 || s.marginRight > 0 || s.marginBottom > 0) {
        line += ", margins " + Number(s.marginLeft / unit) + " " + Number(s.marginTop / unit) + " " +
                Number(s.marginRight / unit) + " " + Number(s.marginBottom / unit) + unitName;
      }
      if (!s.aliases.empty()) line += " (" + s.aliases + ")";
      if (!s.file.empty()) line += " from " + s.file;
    }
    text += line + "\n";
  }
  return text;
}

LabelDefinitionRecord PageRunLabel(const LabelDefinitionRecord& label, const Stock& stock) {
  LabelDefinitionRecord copy = label;
  if (!stock.roll) {
    copy.LabelsPerLine = 1;
    copy.LeftMargin = 0;
    copy.LabelSpacing = 0;
  }
  return copy;
}
