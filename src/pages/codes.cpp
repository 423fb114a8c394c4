// Codes on pages: the symbologies, their encoding by libzint and where a
// symbol's modules go in its block (see pages.h). libzint is loaded when a
// page first has a code to draw, so runs without codes never load it.
#include <dlfcn.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "pages/pages.h"

namespace {

// This list of libzint functions is expanded twice: once to declare a pointer for each and once to
// look each up.
#define KESTROVA_ZINT_FUNCTIONS(X) \
  X(ZBarcode_Create) \
  X(ZBarcode_Delete) \
  X(ZBarcode_Encode)

// tried makes the load happen once. error keeps that attempt's outcome, so every later call
// reports the same result.
struct ZintRec {
  bool tried = false;
  std::string error;
#define KESTROVA_DECLARE(name) decltype(&::name) name = nullptr;
  KESTROVA_ZINT_FUNCTIONS(KESTROVA_DECLARE)
#undef KESTROVA_DECLARE
};
// There is one record for the whole process.
ZintRec Zint;

// RTLD_NOW resolves the library's symbols at load time. Each dlsym runs only while every earlier
// one succeeded, so any missing function sets the error.
bool LoadZint(std::string& error) {
  if (!Zint.tried) {
    Zint.tried = true;
    void* library = dlopen("libzint.so.2.11", RTLD_NOW | RTLD_LOCAL);
    bool whole = library != nullptr;
#define KESTROVA_LOAD(name) \
  if (whole) whole = (Zint.name = reinterpret_cast<decltype(Zint.name)>(dlsym(library, #name))) != nullptr;
    KESTROVA_ZINT_FUNCTIONS(KESTROVA_LOAD)
#undef KESTROVA_LOAD
    if (!whole) Zint.error = "the barcode library is missing: install the Debian package libzint2.11";
  }
  // True only when the first load found the library and all three functions.
  error = Zint.error;
  return error.empty();
}

// The string must be non-empty and contain ASCII digits only.
bool AllDigits(const std::string& data) {
  return !data.empty() && std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Quiet zones in modules as the symbologies ask for them (EAN-13's wider
// left one taken for both sides, so the symbol stays centred).
const std::vector<CodeTypeInfo>& CodeTypes() {
  // Each entry gives the name typed in the form, the title shown, whether the code is 2D, and the
  // quiet zones across and down. The order is the order of the F2 list.
  static const std::vector<CodeTypeInfo> types = {
      {CodeType::Code128, "code128", "Code 128", false, 10, 0},
      {CodeType::Code39, "code39", "Code 39", false, 10, 0},
      {CodeType::Ean13, "ean13", "EAN-13", false, 11, 0},
      {CodeType::UpcA, "upca", "UPC-A", false, 9, 0},
      {CodeType::Itf14, "itf14", "ITF-14", false, 10, 0},
      {CodeType::Gs1_128, "gs1-128", "GS1-128", false, 10, 0},
      {CodeType::DataMatrix, "datamatrix", "Data Matrix", true, 1, 1},
      {CodeType::Qr, "qr", "QR Code", true, 4, 4},
      {CodeType::Pdf417, "pdf417", "PDF417", true, 2, 2},
      {CodeType::Aztec, "aztec", "Aztec Code", true, 1, 1},
  };
  return types;
}

// The match is exact and case-sensitive. The pointer is into the static table, so it stays valid.
const CodeTypeInfo* FindCodeType(std::string_view name) {
  for (const CodeTypeInfo& info : CodeTypes()) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

// Each name is padded to 12 columns, for example "qr" plus 10 blanks, then "QR Code (2D)". Each
// line ends in "\n", which the form's Lines splits on.
std::string CodeTypeListText() {
  std::string text;
  for (const CodeTypeInfo& info : CodeTypes()) {
    std::string name = info.name;
    name.resize(12, ' ');
    text += name + info.title + (info.twoD ? " (2D)" : " (linear)");
    switch (info.type) {
      case CodeType::Ean13: text += ": 12 digits, or 13 with the check digit"; break;
      case CodeType::UpcA: text += ": 11 digits, or 12 with the check digit"; break;
      case CodeType::Itf14: text += ": 13 digits, or 14 with the check digit"; break;
      case CodeType::Gs1_128: text += ": application identifiers in brackets, [01]..."; break;
      default: break;
    }
    text += "\n";
  }
  return text;
}

bool EncodeCode(CodeType type, const std::string& data, CodeSymbol& symbol, std::string& error) {
  // The symbol is reset first, so a failure leaves it empty.
  symbol = CodeSymbol();
  int id = 0;
  int mode = UNICODE_MODE;
  // A number's check digit is added to the digits without it and checked
  // when it is given; other lengths make other symbols, so they are refused.
  auto digits = [&](size_t without, int plain, int checked, const char* what) {
    // For EAN-13, 12 digits choose BARCODE_EANX and 13 choose BARCODE_EANX_CHK; 11 digits or "12a"
    // are refused. ITF-14 passes the same id for both lengths.
    if (!AllDigits(data) || (data.size() != without && data.size() != without + 1)) {
      error = std::string(what) + " takes " + std::to_string(without) + " digits, or " +
              std::to_string(without + 1) + " with the check digit";
      return false;
    }
    id = data.size() == without ? plain : checked;
    return true;
  };
  switch (type) {
    case CodeType::Code128: id = BARCODE_CODE128; break;
    case CodeType::Code39: id = BARCODE_CODE39; break;
    case CodeType::Ean13:
      if (!digits(12, BARCODE_EANX, BARCODE_EANX_CHK, "EAN-13")) return false;
      break;
    case CodeType::UpcA:
      if (!digits(11, BARCODE_UPCA, BARCODE_UPCA_CHK, "UPC-A")) return false;
      break;
    case CodeType::Itf14:
      if (!digits(13, BARCODE_ITF14, BARCODE_ITF14, "ITF-14")) return false;
      break;
    case CodeType::Gs1_128:
      id = BARCODE_GS1_128;
      mode = GS1_MODE;
      break;
    case CodeType::DataMatrix: id = BARCODE_DATAMATRIX; break;
    case CodeType::Qr: id = BARCODE_QRCODE; break;
    case CodeType::Pdf417: id = BARCODE_PDF417; break;
    case CodeType::Aztec: id = BARCODE_AZTEC; break;
  }
  // The data's form is checked before libzint is loaded, so a wrong digit count is reported even
  // without the library.
  if (!LoadZint(error)) return false;
  // A null symbol from ZBarcode_Create is reported as out of memory.
  zint_symbol* made = Zint.ZBarcode_Create();
  if (!made) {
    error = "out of memory";
    return false;
  }
  made->symbology = id;
  made->input_mode = mode;
  // Text beyond ASCII is said to be UTF-8 (ECI 26) in the 2D codes, so a
  // scanner does not guess another character set.
  bool ascii = std::all_of(data.begin(), data.end(), [](char c) { return uint8_t(c) < 0x80; });
  if (!ascii && (type == CodeType::Qr || type == CodeType::DataMatrix || type == CodeType::Aztec ||
                 type == CodeType::Pdf417)) {
    made->eci = 26;
  }
  int status = Zint.ZBarcode_Encode(made, reinterpret_cast<const unsigned char*>(data.data()),
                                    int(data.size()));
  // Statuses below ZINT_ERROR are warnings, and the symbol is still used.
  if (status >= ZINT_ERROR) {
    // libzint's words, less its number: "Error 800: Invalid character in data".
    std::string words = made->errtxt;
    size_t colon = words.find(": ");
    // Only text that begins with "Error" and has ": " loses its prefix. Anything else is kept
    // whole.
    error = colon != std::string::npos && words.compare(0, 5, "Error") == 0 ? words.substr(colon + 2) : words;
    if (error.empty()) error = "the data cannot be encoded";
    Zint.ZBarcode_Delete(made);
    return false;
  }
  symbol.width = made->width;
  // Linear codes are the table's entries without twoD, and only they keep libzint's human-readable
  // text.
  bool linear = std::any_of(CodeTypes().begin(), CodeTypes().end(),
                            [type](const CodeTypeInfo& info) { return info.type == type && !info.twoD; });
  if (linear) {
    const char* text = reinterpret_cast<const char*>(made->text);
    // strnlen stops at the buffer's end even if no terminator is found.
    symbol.text.assign(text, strnlen(text, sizeof made->text));
  }
  // A matrix code's rows are a module high; a stacked code's rows keep their
  // ratio; a linear code's one row is drawn as high as its block.
  bool rowHeights = type == CodeType::Pdf417;
  // At most 200 rows and 1152 columns are read, and modules past those stay false. Module c is bit
  // c & 7 of byte c >> 3, so column 10 is bit 2 of byte 1.
  for (int r = 0; r < made->rows && r < 200; ++r) {
    std::vector<bool> modules(size_t(made->width));
    for (int c = 0; c < made->width && c < 1152; ++c) {
      modules[size_t(c)] = (made->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    }
    symbol.rows.push_back(std::move(modules));
    // A PDF417 row height is rounded. A zero height, and every row of any other code, counts as
    // one module.
    double height = rowHeights && made->row_height[r] > 0 ? std::round(made->row_height[r]) : 1;
    symbol.rowHeights.push_back(height);
  }
  Zint.ZBarcode_Delete(made);
  return true;
}

// The module is the block's width over the symbol's width plus both quiet zones; a 2D code is also
// held to the block's height. A QR of 21 modules with quiet zones of 4 is 29 across, so a block 58
// wide gives a module of 2.
bool PlaceCode(const CodeTypeInfo& info, const CodeSymbol& symbol, const PageRect& block, bool pixel,
               double minimum, CodePlace& place, double textBand) {
  // In pixel output values are floored; the 1e-9 keeps an exact whole number from dropping by one.
  auto snap = [pixel](double value) { return pixel ? std::floor(value + 1e-9) : value; };
  double across = symbol.width + 2.0 * info.quietX;
  double high = 2.0 * info.quietY;
  for (double height : symbol.rowHeights) high += height;
  double module = block.width / across;
  if (info.twoD) module = std::min(module, block.height / high);
  module = snap(module);
  place.module = module;
  // This fails when the module is zero or below minimum. The small tolerance lets a module equal
  // to minimum pass despite rounding.
  if (module <= 0 || module < minimum * (1 - 1e-9)) return false;
  // The bars are centred without their quiet zones, which take up the slack on either side.
  place.x = snap(block.x + (block.width - module * symbol.width) / 2);
  if (info.twoD) {
    double drawn = (high - 2.0 * info.quietY) * module;
    place.y = snap(block.y + (block.height - drawn) / 2);
    place.barHeight = module;
  } else {
    // A linear code's bars run from the block's top, rounded up in pixels, either to its foot or
    // to textBand above it. The text then fills the rest.
    place.y = pixel ? std::ceil(block.y - 1e-9) : block.y;
    double foot = snap(block.y + block.height);
    place.barHeight = textBand > 0 ? snap(block.y + block.height - textBand) - place.y : foot - place.y;
    if (place.barHeight <= 0) return false;
    place.textTop = place.y + place.barHeight;
    place.textHeight = textBand > 0 ? foot - place.textTop : 0;
  }
  return true;
}

// True when any cell carries user attribute A or B.
bool PageLabelHasCodes(const LabelDefinitionRecord& label) {
  return std::any_of(std::begin(label.CellAttrs), std::end(label.CellAttrs),
                     [](uint8_t attrs) { return (attrs & (PrintAttr::UserA | PrintAttr::UserB)) != 0; });
}

// A type missing from the table gives an empty title.
std::string CodeLegend(CodeType userA, CodeType userB) {
  auto title = [](CodeType type) {
    for (const CodeTypeInfo& info : CodeTypes()) {
      if (info.type == type) return info.title;
    }
    return "";
  };
  return std::string("         On pages, blocks of user attribute A are drawn as ") + title(userA) +
         ", of B as " + title(userB) + ".\n";
}

PreviewLine CodeLegendLine(CodeType userA, CodeType userB) {
  auto title = [](CodeType type) {
    for (const CodeTypeInfo& info : CodeTypes()) {
      if (info.type == type) return std::string(info.title);
    }
    return std::string();
  };
  PreviewLine line;
  // Each character carries its mark, so "User A blocks" and "User B blocks" show in their own
  // attributes while the rest is plain.
  auto put = [&line](const std::string& text, uint16_t mark) {
    for (char c : text) line.push_back({uint8_t(c), mark});
  };
  put("User A blocks", PrintAttr::UserA);
  put(" print as " + title(userA) + ", ", 0);
  put("User B blocks", PrintAttr::UserB);
  put(" as " + title(userB) + " (on pages).", 0);
  return line;
}
