// Stocks: the built-in label sheets and the roll, and the user's stock files
// (see pages.h). Sheet sizes are the sheets' published dimensions.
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

// What is wrong with a stock's geometry; empty when nothing.
std::string GeometryFault(const Stock& s) {
  if (!(s.pageWidth > 0 && s.pageHeight > 0)) return "the page size must be above 0";
  if (!(s.labelWidth > 0 && s.labelHeight > 0)) return "the label size must be above 0";
  // Larger pages than a PDF can describe (200 inches) are no label stock.
  if (s.pageWidth > 200 * Inch || s.pageHeight > 200 * Inch) return "the page is larger than 200 inches";
  if (s.columns < 1 || s.rows < 1 || s.columns > 1000 || s.rows > 1000) {
    return "the grid must be 1 to 1000 columns and rows";
  }
  if (s.left < 0 || s.top < 0) return "the offset must not be negative";
  if ((s.columns > 1 && s.pitchX < s.labelWidth) || (s.rows > 1 && s.pitchY < s.labelHeight)) {
    return "the pitch is smaller than the label: labels would overlap";
  }
  if (s.left + (s.columns - 1) * s.pitchX + s.labelWidth > s.pageWidth + EdgeSlack ||
      s.top + (s.rows - 1) * s.pitchY + s.labelHeight > s.pageHeight + EdgeSlack) {
    return "labels lie off the page";
  }
  return "";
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
  double page[2], label[2], offset[2] = {0, 0}, pitch[2] = {0, 0};
  bool havePage = false, haveLabel = false, haveGrid = false, havePitch = false, haveUnits = false;
  std::vector<std::string> seen;
  int lineNumber = 0;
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
    auto pair = [&](double* into, bool whole) {
      std::string a, b, rest;
      if (!(words >> a >> b) || (words >> rest)) return false;
      for (int i = 0; i < 2; ++i) {
        const std::string& word = i == 0 ? a : b;
        char* stop = nullptr;
        into[i] = std::strtod(word.c_str(), &stop);
        if (stop == word.c_str() || *stop != '\0' || !std::isfinite(into[i])) return false;
        if (whole && into[i] != std::floor(into[i])) return false;
      }
      return true;
    };
    if (key == "name") {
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
      if (!pair(into, false)) return fail(key + " needs two numbers: width and height");
      havePage = havePage || key == "page";
      haveLabel = haveLabel || key == "label";
      havePitch = havePitch || key == "pitch";
    } else if (key == "grid") {
      double grid[2];
      if (!pair(grid, true) || grid[0] < 1 || grid[1] < 1 || grid[0] > 1000 || grid[1] > 1000) {
        return fail("grid needs two whole numbers from 1 to 1000: columns and rows");
      }
      stock.columns = int(grid[0]);
      stock.rows = int(grid[1]);
      haveGrid = true;
    } else {
      return fail("unknown key \"" + key + "\" (name, units, page, label, grid, offset, pitch)");
    }
  }
  lineNumber = std::max(lineNumber, 1);
  if (!haveUnits) return fail("no \"units in\" or \"units mm\" line");
  if (!havePage) return fail("no \"page\" line");
  if (!haveLabel) return fail("no \"label\" line");
  if (!haveGrid) return fail("no \"grid\" line");
  double unit = stock.metric ? Mm : Inch;
  stock.pageWidth = page[0] * unit;
  stock.pageHeight = page[1] * unit;
  stock.labelWidth = label[0] * unit;
  stock.labelHeight = label[1] * unit;
  stock.left = offset[0] * unit;
  stock.top = offset[1] * unit;
  stock.pitchX = (havePitch ? pitch[0] : label[0]) * unit;
  stock.pitchY = (havePitch ? pitch[1] : label[1]) * unit;
  std::string fault = GeometryFault(stock);
  if (!fault.empty()) {
    error = fault;
    return false;
  }
  return true;
}

namespace {
// Reads and parses one user stock file; false with "FILE: line N: reason".
bool LoadUserStock(const std::string& directory, const std::string& entry, Stock& stock,
                   std::string& error) {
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
  stock.file = path;
  return true;
}

std::vector<DirEntry> UserStockFiles(const std::string& directory) {
  std::vector<DirEntry> entries;
  SearchDirectory(directory, "*.stock", 0, 10000, entries);
  TakePendingIoError();
  std::vector<DirEntry> files;
  for (const DirEntry& entry : entries) {
    if (!(entry.attributes & DosAttr::Directory) && entry.name != "..") files.push_back(entry);
  }
  return files;
}
}  // namespace

StockFound FindStock(const std::string& name, Stock& stock, std::string& error) {
  for (const Stock& builtIn : BuiltInStocks()) {
    if (SameName(builtIn.name, name) || IsAlias(builtIn, name)) {
      stock = builtIn;
      return StockFound::Found;
    }
  }
  std::string directory = UserStockDirectory();
  std::vector<DirEntry> files = UserStockFiles(directory);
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
  error = "unknown stock \"" + name + "\" (kestrova-print --stocks lists them)";
  return StockFound::Unknown;
}

std::string StockListText(std::vector<std::string>& errors) {
  std::vector<Stock> stocks = BuiltInStocks();
  std::string directory = UserStockDirectory();
  for (const DirEntry& entry : UserStockFiles(directory)) {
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
      line += Number(s.labelWidth / unit) + " x " + Number(s.labelHeight / unit) + unitName + ", " +
              std::to_string(s.columns) + " x " + std::to_string(s.rows) + " on " +
              Number(s.pageWidth / unit) + " x " + Number(s.pageHeight / unit) + unitName;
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
