// The page renderer: rows laid out by the page layout (layout.cpp) painted
// onto cairo surfaces, and the job that writes them (see pages.h).
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <ctime>

#include "pages/pages.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace {

constexpr const char* FontFamily = "DejaVu Sans Mono";
// Where the oblique faces are missing, the upright ones are drawn slanted by
// about the real faces' 11 degrees.
constexpr double StandInSlant = 0.2;
// DejaVu Sans Mono's advance and the height of its capitals, in ems.
constexpr double GlyphAdvance = 1233.0 / 2048, CapHeight = 0.73;

// cairo and fontconfig are loaded when pages are first asked for, so that
// starting the programs for control codes does not load them and the many
// libraries they bring.
#define KESTROVA_CAIRO_FUNCTIONS(X) \
  X(cairo_create) \
  X(cairo_destroy) \
  X(cairo_fill) \
  X(cairo_font_options_create) \
  X(cairo_font_options_destroy) \
  X(cairo_font_options_set_hint_metrics) \
  X(cairo_font_options_set_hint_style) \
  X(cairo_ft_font_face_create_for_pattern) \
  X(cairo_glyph_free) \
  X(cairo_identity_matrix) \
  X(cairo_image_surface_create) \
  X(cairo_image_surface_get_data) \
  X(cairo_image_surface_get_stride) \
  X(cairo_mask) \
  X(cairo_matrix_init_identity) \
  X(cairo_matrix_init_scale) \
  X(cairo_paint) \
  X(cairo_pattern_create_for_surface) \
  X(cairo_pattern_destroy) \
  X(cairo_pattern_set_filter) \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_metadata) \
  X(cairo_pdf_surface_set_size) \
  X(cairo_rectangle) \
  X(cairo_restore) \
  X(cairo_rotate) \
  X(cairo_save) \
  X(cairo_scale) \
  X(cairo_scaled_font_create) \
  X(cairo_scaled_font_destroy) \
  X(cairo_scaled_font_status) \
  X(cairo_scaled_font_text_to_glyphs) \
  X(cairo_set_font_face) \
  X(cairo_set_font_matrix) \
  X(cairo_set_font_options) \
  X(cairo_set_line_width) \
  X(cairo_set_source_rgb) \
  X(cairo_show_glyphs) \
  X(cairo_show_page) \
  X(cairo_status) \
  X(cairo_status_to_string) \
  X(cairo_stroke) \
  X(cairo_surface_destroy) \
  X(cairo_surface_finish) \
  X(cairo_surface_flush) \
  X(cairo_surface_mark_dirty) \
  X(cairo_surface_status) \
  X(cairo_surface_write_to_png_stream) \
  X(cairo_svg_surface_create_for_stream) \
  X(cairo_svg_surface_set_document_unit) \
  X(cairo_translate)
#define KESTROVA_FONTCONFIG_FUNCTIONS(X) \
  X(FcConfigSubstitute) \
  X(FcDefaultSubstitute) \
  X(FcFontMatch) \
  X(FcInit) \
  X(FcPatternAddInteger) \
  X(FcPatternAddString) \
  X(FcPatternCreate) \
  X(FcPatternDestroy) \
  X(FcPatternGetInteger) \
  X(FcPatternGetString)

struct LibrariesRec {
  bool tried = false;
  std::string error;
#define KESTROVA_DECLARE(name) decltype(&::name) name = nullptr;
  KESTROVA_CAIRO_FUNCTIONS(KESTROVA_DECLARE)
  KESTROVA_FONTCONFIG_FUNCTIONS(KESTROVA_DECLARE)
#undef KESTROVA_DECLARE
};
LibrariesRec Api;

// Loads a library's functions into Api; false with the package to install.
bool LoadLibraries(std::string& error) {
  if (Api.tried) {
    error = Api.error;
    return error.empty();
  }
  Api.tried = true;
  void* cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
  bool whole = cairo && fontconfig;
#define KESTROVA_LOAD(library, name) \
  if (whole) whole = (Api.name = reinterpret_cast<decltype(Api.name)>(dlsym(library, #name))) != nullptr;
#define KESTROVA_LOAD_CAIRO(name) KESTROVA_LOAD(cairo, name)
#define KESTROVA_LOAD_FONTCONFIG(name) KESTROVA_LOAD(fontconfig, name)
  KESTROVA_CAIRO_FUNCTIONS(KESTROVA_LOAD_CAIRO)
  KESTROVA_FONTCONFIG_FUNCTIONS(KESTROVA_LOAD_FONTCONFIG)
#undef KESTROVA_LOAD_FONTCONFIG
#undef KESTROVA_LOAD_CAIRO
#undef KESTROVA_LOAD
  if (!cairo) {
    Api.error = "the cairo library is missing: install the Debian package libcairo2";
  } else if (!fontconfig) {
    Api.error = "the fontconfig library is missing: install the Debian package libfontconfig1";
  } else if (!whole) {
    Api.error = "the cairo library is too old: install the Debian package libcairo2 (1.16 or newer)";
  }
  error = Api.error;
  return error.empty();
}

// ---- Fonts ----
// Faces: regular, bold, oblique, bold oblique (style = bold | italic << 1).
struct FontsRec {
  bool tried = false;
  std::string error;
  cairo_font_face_t* faces[4] = {};
  bool slanted[4] = {};  // an oblique face drawn as the upright one slanted
  bool standInDrawn = false, standInTold = false;
  uint32_t glyphs[4][256] = {};
  // A list's characters beyond code page 437, looked up as they come: the
  // faces' fonts at PageFontSize, and the glyphs found so far.
  cairo_scaled_font_t* scaled[4] = {};
  std::unordered_map<char32_t, uint32_t> wideGlyphs[4];
};
FontsRec Fonts;

bool LoadFonts(std::string& error) {
  if (Fonts.tried) {
    error = Fonts.error;
    return error.empty();
  }
  Fonts.tried = true;
  if (!LoadLibraries(Fonts.error)) {
    error = Fonts.error;
    return false;
  }
  if (!Api.FcInit()) {
    Fonts.error = "fontconfig cannot start: install the Debian package fontconfig";
  }
  for (int style = 0; style < 4 && Fonts.error.empty(); ++style) {
    FcPattern* wanted = Api.FcPatternCreate();
    Api.FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(FontFamily));
    Api.FcPatternAddInteger(wanted, FC_WEIGHT, style & 1 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    Api.FcPatternAddInteger(wanted, FC_SLANT, style & 2 ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    Api.FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    Api.FcDefaultSubstitute(wanted);
    FcResult result;
    FcPattern* match = Api.FcFontMatch(nullptr, wanted, &result);
    Api.FcPatternDestroy(wanted);
    FcChar8* family = nullptr;
    // fontconfig offers some other font when the one asked for is missing.
    if (!match || Api.FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(family), FontFamily) != 0) {
      if (match) Api.FcPatternDestroy(match);
      Fonts.error = std::string("the font ") + FontFamily +
                    " is missing: install the Debian package fonts-dejavu-core";
      break;
    }
    // Without the oblique faces fontconfig offers the upright ones.
    int slant = FC_SLANT_ROMAN;
    Api.FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    Fonts.slanted[style] = (style & 2) && slant == FC_SLANT_ROMAN;
    Fonts.faces[style] = Api.cairo_ft_font_face_create_for_pattern(match);
    Api.FcPatternDestroy(match);
    // The glyph of each code page 437 character, looked up once.
    cairo_matrix_t size, identity;
    Api.cairo_matrix_init_scale(&size, PageFontSize, PageFontSize);
    Api.cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = Api.cairo_font_options_create();
    cairo_scaled_font_t* font = Api.cairo_scaled_font_create(Fonts.faces[style], &size, &identity, options);
    Api.cairo_font_options_destroy(options);
    for (int code = 0; code < 256; ++code) {
      std::string text;
      AppendCp437Glyph(text, uint8_t(code));
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      if (Api.cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), int(text.size()), &glyphs,
                                           &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
          count > 0) {
        Fonts.glyphs[style][code] = uint32_t(glyphs[0].index);
      }
      Api.cairo_glyph_free(glyphs);
    }
    if (Api.cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
      Fonts.error = std::string("the font ") + FontFamily +
                    " cannot be read: install the Debian package fonts-dejavu-core again";
    }
    Fonts.scaled[style] = font;
  }
  error = Fonts.error;
  return error.empty();
}

// The glyph of a character beyond code page 437 in a face; the font's own
// "missing" glyph (0) when it has none.
uint32_t WideGlyph(int style, char32_t code) {
  auto found = Fonts.wideGlyphs[style].find(code);
  if (found != Fonts.wideGlyphs[style].end()) return found->second;
  std::string text;
  AppendUtf8(text, code);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  uint32_t glyph = 0;
  if (Api.cairo_scaled_font_text_to_glyphs(Fonts.scaled[style], 0, 0, text.data(), int(text.size()), &glyphs,
                                           &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
      count > 0) {
    glyph = uint32_t(glyphs[0].index);
  }
  Api.cairo_glyph_free(glyphs);
  Fonts.wideGlyphs[style].emplace(code, glyph);
  return glyph;
}

}  // namespace

// The job in progress: a page sink's own.
struct PageJobRec {
  bool active = false;
  PageOptions options;
  PageWriteFn write = nullptr;
  std::string path;
  cairo_surface_t* surface = nullptr;  // the PDF's, or the page's for PNG and SVG
  cairo_t* cr = nullptr;
  double pageWidth = 0, pageHeight = 0;
  PageGeometry geometry;
  uint32_t slot = 0;  // next place on the current sheet
  uint64_t labels = 0;  // labels placed before the row being drawn
  bool pageOpen = false;
  // The files of a run are replaced all or none (see files.h): each is
  // written to a replacement, and all are put in place when the run ends whole.
  int fd = -1;                 // the descriptor being written
  FileReplacement file;        // the PDF, or the PNG or SVG page being written
  bool direct = false;         // a PDF written straight into a device or FIFO
  std::vector<FileReplacement> pageFiles;  // finished PNG or SVG pages, sealed
  // The first PNG or SVG page, held until its name is known: the path itself
  // for a run of one page, NAME-1 when a second page comes.
  uint32_t pagesBegun = 0;
  bool holdFirst = false;
  std::string firstPage;
  int writeError = 0;
  bool mendDates = false;  // see MendDates
  std::string held;        // bytes held back for MendDates
  size_t pngBytes = 0;     // of the PNG page going out, for WritePng
  std::string pending;     // bytes for fd not written yet (FlushOut)
  std::string error;
};

namespace {

// cairo hands over a PDF's objects a few bytes at a time: they go to the
// file in large writes, and at each page's end.
constexpr size_t PendingMax = 64 << 10;
void FlushOut(PageJobRec& job) {
  if (job.writeError == 0 && !job.pending.empty()) {
    job.writeError = WriteToDescriptor(job.fd, job.pending.data(), job.pending.size());
  }
  job.pending.clear();
}

cairo_status_t Emit(PageJobRec& job, const void* data, size_t length) {
  if (job.writeError != 0) return CAIRO_STATUS_WRITE_ERROR;
  if (length == 0) return CAIRO_STATUS_SUCCESS;
  if (job.write) {
    job.writeError = job.write(static_cast<const unsigned char*>(data), length);
  } else if (job.holdFirst) {
    job.firstPage.append(static_cast<const char*>(data), length);
  } else {
    job.pending.append(static_cast<const char*>(data), length);
    if (job.pending.size() >= PendingMax) FlushOut(job);
  }
  return job.writeError == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// cairo writes a date it is given without the "D:" a PDF date begins with.
// It is given the date with a "+00:00" offset, which it writes as
// "(YYYYMMDDHHmmSS+00'00)"; that is made "(D:YYYYMMDDHHmmSSZ)" and three
// blanks, the same length, so no offset the file records moves. A date
// cairo writes whole is left as it is.
constexpr std::string_view DateKey = "Date (", DateEnd = "+00'00)";
constexpr size_t DateDigits = 14;
constexpr size_t DateSpan = DateKey.size() + DateDigits + DateEnd.size();

void MendDates(std::string& bytes) {
  for (size_t end = bytes.find(DateEnd); end != std::string::npos; end = bytes.find(DateEnd, end + 1)) {
    if (end < DateKey.size() + DateDigits) continue;
    size_t digits = end - DateDigits, open = digits - 1;
    if (bytes.compare(digits - DateKey.size(), DateKey.size(), DateKey) != 0 ||
        !std::all_of(bytes.begin() + long(digits), bytes.begin() + long(end),
                     [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::string date = "(D:" + bytes.substr(digits, DateDigits) + "Z)";
    date.resize(DateDigits + DateEnd.size() + 1, ' ');
    bytes.replace(open, date.size(), date);
  }
}

cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
  PageJobRec& job = *static_cast<PageJobRec*>(closure);
  if (!job.mendDates) return Emit(job, data, length);
  // The last bytes are held back, so a date that two writes part is seen whole.
  job.held.append(reinterpret_cast<const char*>(data), length);
  MendDates(job.held);
  size_t ready = job.held.size() - std::min(job.held.size(), DateSpan - 1);
  cairo_status_t status = Emit(job, job.held.data(), ready);
  job.held.erase(0, ready);
  return status;
}

// The CRC of a PNG chunk (its type and data).
uint32_t PngCrc(const unsigned char* data, size_t length, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

void PutBigEndian(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// cairo writes a PNG without its resolution, so a viewer or printer would
// take it at its own; the page's dpi goes in as a pHYs chunk right after the
// header chunk (the signature and IHDR: 33 bytes), as the bytes go out.
constexpr size_t PngHeaderBytes = 8 + 4 + 4 + 13 + 4;
cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length) {
  PageJobRec& job = *static_cast<PageJobRec*>(closure);
  if (job.pngBytes < PngHeaderBytes) {
    size_t head = std::min<size_t>(length, PngHeaderBytes - job.pngBytes);
    cairo_status_t status = Emit(job, data, head);
    if (status != CAIRO_STATUS_SUCCESS) return status;
    job.pngBytes += head;
    data += head;
    length -= unsigned(head);
    if (job.pngBytes == PngHeaderBytes) {
      unsigned char chunk[4 + 4 + 9 + 4] = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
      uint32_t perMetre = uint32_t(std::lround(job.options.dpi / 0.0254));
      PutBigEndian(chunk + 8, perMetre);
      PutBigEndian(chunk + 12, perMetre);
      chunk[16] = 1;  // the unit is the metre
      PutBigEndian(chunk + 17, ~PngCrc(chunk + 4, 4 + 9));
      status = Emit(job, chunk, sizeof chunk);
      if (status != CAIRO_STATUS_SUCCESS) return status;
    }
  }
  return Emit(job, data, length);
}

void Fail(PageJobRec& job, const std::string& error) {
  if (job.error.empty()) job.error = error;
}

// A cairo failure: a write error in the system's words, else cairo's.
void CheckStatus(PageJobRec& job, cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  if (job.writeError != 0) {
    Fail(job, "cannot write " + (job.path.empty() ? std::string("the output") : job.path) + ": " +
         std::strerror(job.writeError));
  } else {
    Fail(job, Api.cairo_status_to_string(status));
  }
}

// The bytes held back, at the document's end.
void EmitHeld(PageJobRec& job) {
  CheckStatus(job, Emit(job, job.held.data(), job.held.size()));
  job.held.clear();
}

// ---- Drawing: a laid-out row painted as it was laid out ----
void AddRect(cairo_t* cr, const PageRect& area) {
  Api.cairo_rectangle(cr, area.x, area.y, area.width, area.height);
}

void Outline(cairo_t* cr, const PageRect& area) {
  Api.cairo_save(cr);
  Api.cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  Api.cairo_set_line_width(cr, 0.3);
  AddRect(cr, area);
  Api.cairo_stroke(cr);
  Api.cairo_restore(cr);
}

// ---- Codes ----
// A code ready to paint: its symbol and where its modules go, in device
// units (pixels for PNG, else points) with the identity matrix.
struct ReadyCode {
  const CodeTypeInfo* info = nullptr;
  CodeSymbol symbol;
  CodePlace place;
};

// Codes a check run (PageOptions::checkOnly) encoded, kept for the run that
// draws them after it, which asks for them in the same order: the first ones
// up to a bound, so that memory stays flat in the number of labels, each
// taken once. A check run starts them afresh; a drawing run leaves none.
struct KeptCodesRec {
  struct Kept {
    CodeType type;
    std::string data;
    CodeSymbol symbol;
  };
  std::deque<Kept> codes;
  size_t bytes = 0;
  bool full = false;
};
KeptCodesRec KeptCodes;
constexpr size_t KeptCodesMax = 8 << 20;

void KeepCode(CodeType type, const std::string& data, const CodeSymbol& symbol) {
  if (KeptCodes.full) return;
  size_t bytes = sizeof(KeptCodesRec::Kept) + data.size() + symbol.text.size();
  for (const std::vector<bool>& row : symbol.rows) bytes += sizeof row + (row.size() + 63) / 64 * 8 + 16;
  if (KeptCodes.bytes + bytes > KeptCodesMax) {
    KeptCodes.full = true;
    return;
  }
  KeptCodes.bytes += bytes;
  KeptCodes.codes.push_back({type, data, symbol});
}

// EncodeCode, or the code a check run kept for it.
bool TakeOrEncode(CodeType type, const std::string& data, CodeSymbol& symbol, std::string& error) {
  if (!KeptCodes.codes.empty()) {
    KeptCodesRec::Kept& next = KeptCodes.codes.front();
    if (next.type == type && next.data == data) {
      symbol = std::move(next.symbol);
      KeptCodes.codes.pop_front();
      return true;
    }
  }
  return EncodeCode(type, data, symbol, error);
}

void DropKeptCodes() { KeptCodes = KeptCodesRec(); }

// Encodes and places each code block of row, before anything of the row is
// drawn; false with the label, the block and the reason in error.
bool PrepareCodes(const PageJobRec& job, const PageRowLayout& row, std::vector<ReadyCode>& ready,
                  std::string& error) {
  ready.clear();
  const PageOptions& o = job.options;
  bool pixel = o.format == PageFormat::Png;
  double device = pixel ? o.dpi / 72.0 : 1;  // device units a point
  bool roll = o.stock.roll;
  for (const PageCodeBlock& block : row.codes) {
    ReadyCode code;
    CodeType type = block.twoD ? o.userB : o.userA;
    for (const CodeTypeInfo& info : CodeTypes()) {
      if (info.type == type) code.info = &info;
    }
    double scale = roll ? 1 : row.scale;
    // A turned row's codes are placed in its own frame, drawn turned (DrawCodes).
    bool placed = !roll && row.turn == 0;
    PageRect area{(placed ? row.x : 0) * device + block.area.x * scale * device,
                  (placed ? row.y : 0) * device + block.area.y * scale * device,
                  block.area.width * scale * device, block.area.height * scale * device};
    double minimumMm = code.info->twoD ? o.minModule2D : o.minModuleLinear;
    double mmPerDevice = 25.4 / 72 / device;
    // A linear code two lines high or more shows its text in its last line.
    double textBand = !code.info->twoD && block.lines >= 2 ? PageCellHeight * scale * device : 0;
    std::string reason;
    bool encoded = o.checkOnly ? EncodeCode(type, block.data, code.symbol, reason)
                               : TakeOrEncode(type, block.data, code.symbol, reason);
    if (encoded && o.checkOnly) KeepCode(type, block.data, code.symbol);
    if (!encoded) {
      reason = code.info->title + std::string(" cannot hold ") + "\"" + block.data + "\": " + reason;
    } else if (!PlaceCode(*code.info, code.symbol, area, pixel, minimumMm / mmPerDevice, code.place,
                          textBand)) {
      char size[96];
      std::snprintf(size, sizeof size, "its modules would be %.2f mm, narrower than %.2g mm",
                    code.place.module * mmPerDevice, minimumMm);
      reason = code.info->title + std::string(" of \"") + block.data + "\" does not fit the block: " + size;
    }
    if (!reason.empty()) {
      int column = block.column - (roll ? job.geometry.margin + block.label * job.geometry.width : 0);
      uint64_t label = job.labels + uint64_t(block.label) + 1;
      std::string who = o.nameLabel ? o.nameLabel(label, block.label) : "label " + std::to_string(label);
      error = (who.empty() ? "" : who + ": ") + "the " +
              (block.twoD ? "User B" : "User A") + " block at line " + std::to_string(block.line + 1) +
              ", column " + std::to_string(column + 1) + ": " + reason;
      return false;
    }
    ready.push_back(std::move(code));
  }
  return true;
}

// Paints a symbol's modules as a 1-bit image, a pixel a module (a pixel row
// a module of height; a linear code's row one pixel high), scaled to the
// modules' size as a mask: a PDF holds one small image a code where a
// rectangle a bar cost far more to write. Nearest-pixel sampling keeps the
// edges sharp in a PDF viewer and puts PNG modules on the whole pixels
// PlaceCode chose. An image cairo cannot make fails cr.
void MaskModules(cairo_t* cr, const ReadyCode& code) {
  const CodeSymbol& symbol = code.symbol;
  const CodePlace& p = code.place;
  bool twoD = code.info->twoD;
  int height = 0;
  for (double rowHeight : symbol.rowHeights) height += twoD ? int(rowHeight) : 1;
  if (symbol.width <= 0 || height <= 0) return;
  cairo_surface_t* image = Api.cairo_image_surface_create(CAIRO_FORMAT_A1, symbol.width, height);
  if (Api.cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    Api.cairo_surface_flush(image);
    unsigned char* data = Api.cairo_image_surface_get_data(image);
    size_t stride = size_t(Api.cairo_image_surface_get_stride(image));
    // A1 packs pixels into 32-bit words, the first in the low bit on a
    // little-endian machine and in the high bit on a big-endian one.
    bool little = std::endian::native == std::endian::little;
    size_t y = 0;
    for (size_t r = 0; r < symbol.rows.size(); ++r) {
      const std::vector<bool>& modules = symbol.rows[r];
      size_t width = std::min(modules.size(), size_t(symbol.width));
      for (int repeat = twoD ? int(symbol.rowHeights[r]) : 1; repeat > 0; --repeat, ++y) {
        unsigned char* line = data + y * stride;
        for (size_t c = 0; c < width; ++c) {
          if (modules[c]) line[c / 8] |= little ? uint8_t(1u << (c % 8)) : uint8_t(0x80u >> (c % 8));
        }
      }
    }
    Api.cairo_surface_mark_dirty(image);
  }
  cairo_pattern_t* pattern = Api.cairo_pattern_create_for_surface(image);
  Api.cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  Api.cairo_save(cr);
  Api.cairo_translate(cr, p.x, p.y);
  Api.cairo_scale(cr, p.module, twoD ? p.module : p.barHeight);
  Api.cairo_mask(cr, pattern);
  Api.cairo_restore(cr);
  Api.cairo_pattern_destroy(pattern);
  Api.cairo_surface_destroy(image);
}

// Paints the modules: as masks (MaskModules), or with vectors (SVG, where
// viewers smooth a scaled image) a rectangle for each run of dark modules
// in a row; then a linear code's text, centred under its bars in the
// upright face, made smaller where it would be wider than they are. A
// turned row's codes are turned with it about its corner, put on a whole
// pixel so that the modules stay on whole pixels (device: device units a
// point).
void DrawCodes(cairo_t* cr, const std::vector<ReadyCode>& ready, const PageRowLayout& row, bool roll,
               double device, bool masks) {
  if (ready.empty()) return;
  Api.cairo_save(cr);
  Api.cairo_identity_matrix(cr);
  if (!roll && row.turn != 0) {
    Api.cairo_translate(cr, std::round(row.x * device), std::round(row.y * device));
    Api.cairo_rotate(cr, row.turn * M_PI / 180);
  }
  Api.cairo_set_source_rgb(cr, 0, 0, 0);
  for (const ReadyCode& code : ready) {
    if (masks) {
      MaskModules(cr, code);
      continue;
    }
    const CodePlace& p = code.place;
    double y = p.y;
    for (size_t r = 0; r < code.symbol.rows.size(); ++r) {
      const std::vector<bool>& modules = code.symbol.rows[r];
      double height = code.info->twoD ? p.module * code.symbol.rowHeights[r] : p.barHeight;
      for (size_t c = 0; c < modules.size();) {
        if (!modules[c]) {
          ++c;
          continue;
        }
        size_t end = c;
        while (end < modules.size() && modules[end]) ++end;
        Api.cairo_rectangle(cr, p.x + double(c) * p.module, y, double(end - c) * p.module, height);
        c = end;
      }
      y += height;
    }
  }
  Api.cairo_fill(cr);
  static std::vector<cairo_glyph_t> glyphs;
  for (const ReadyCode& code : ready) {
    const CodePlace& p = code.place;
    if (p.textHeight <= 0 || code.symbol.text.empty()) continue;
    glyphs.clear();
    const std::string& text = code.symbol.text;
    char32_t c;
    for (size_t at = 0, length; at < text.size(); at += length) {
      length = std::max<size_t>(Utf8CharAt(text, at, c), 1);
      int byte = UnicodeToCp437(c);
      glyphs.push_back({byte >= 0 ? Fonts.glyphs[0][byte] : WideGlyph(0, c), 0, 0});
    }
    double barsWidth = p.module * code.symbol.width;
    double size = std::min(p.textHeight * PageFontSize / PageCellHeight,
                           barsWidth / (double(glyphs.size()) * GlyphAdvance));
    double advance = size * GlyphAdvance;
    double x = p.x + (barsWidth - advance * double(glyphs.size())) / 2;
    double baseline = p.textTop + (p.textHeight + size * CapHeight) / 2;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      glyphs[i].x = x + advance * double(i);
      glyphs[i].y = baseline;
    }
    Api.cairo_set_font_face(cr, Fonts.faces[0]);
    cairo_matrix_t matrix;
    Api.cairo_matrix_init_scale(&matrix, size, size);
    Api.cairo_set_font_matrix(cr, &matrix);
    Api.cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
  }
  Api.cairo_restore(cr);
}

// Paints a laid-out row: a roll's outlines, then the row in its place.
void DrawRow(cairo_t* cr, const PageRowLayout& row, bool roll) {
  Api.cairo_save(cr);
  for (const PageRect& outline : row.outlines) Outline(cr, outline);
  if (!roll) {
    Api.cairo_translate(cr, row.x, row.y);
    if (row.turn != 0) Api.cairo_rotate(cr, row.turn * M_PI / 180);
    Api.cairo_scale(cr, row.scale, row.scale);
  }
  for (const PageFill& fill : row.blocks) {
    for (const PageRect& area : fill.areas) AddRect(cr, area);
    Api.cairo_set_source_rgb(cr, fill.grey, fill.grey, fill.grey);
    Api.cairo_fill(cr);
  }
  Api.cairo_set_source_rgb(cr, 0, 0, 0);
  for (const PageRect& area : row.underlines) AddRect(cr, area);
  if (!row.underlines.empty()) Api.cairo_fill(cr);
  // Text: a run of glyphs per face and width.
  static std::vector<cairo_glyph_t> glyphs;
  for (int kind = 0; kind < 16; ++kind) {
    int style = kind & 3;
    glyphs.clear();
    double fontWidth = 0;
    for (const PageCell& cell : row.cells) {
      int cellKind = (cell.bold ? 1 : 0) | (cell.oblique ? 2 : 0) | (cell.condensed ? 4 : 0) |
                     (cell.doubleWide ? 8 : 0);
      if (cellKind != kind || !cell.glyph) continue;
      uint32_t glyph = cell.wide != 0 ? WideGlyph(style, cell.wide) : Fonts.glyphs[style][cell.ch];
      glyphs.push_back({glyph, cell.glyphX, cell.baseline});
      fontWidth = cell.fontWidth;
    }
    if (glyphs.empty()) continue;
    Api.cairo_set_font_face(cr, Fonts.faces[style]);
    cairo_matrix_t matrix;
    Api.cairo_matrix_init_scale(&matrix, fontWidth, PageFontSize);
    if (Fonts.slanted[style]) {
      matrix.xy = -StandInSlant * PageFontSize;
      Fonts.standInDrawn = true;
    }
    Api.cairo_set_font_matrix(cr, &matrix);
    Api.cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
  }
  Api.cairo_restore(cr);
}

// ---- Pages ----
cairo_status_t SetUpContext(PageJobRec& job) {
  job.cr = Api.cairo_create(job.surface);
  cairo_font_options_t* options = Api.cairo_font_options_create();
  // Unhinted, so the glyphs stand where the cells are at any resolution.
  Api.cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  Api.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  Api.cairo_set_font_options(job.cr, options);
  Api.cairo_font_options_destroy(options);
  return Api.cairo_status(job.cr);
}

// The words for a file that cannot be written.
std::string CannotWrite(const std::string& name, int error) {
  return "cannot write " + name + ": " +
         (error == EINVAL ? "a page file must be a regular file" : std::strerror(error));
}

// Opens a replacement of the file name (see files.h) for a page or document;
// false, with the run failed, when name may not be written.
bool OpenReplacement(PageJobRec& job, const std::string& name, FileReplacement& file) {
  if (job.options.nameFault) {
    std::string fault = job.options.nameFault(name);
    if (!fault.empty()) {
      Fail(job, fault);
      return false;
    }
  }
  int error = ReplacementOpen(name, file, true);
  if (error != 0) Fail(job, CannotWrite(name, error));
  return error == 0;
}

// Opens the file a document (a PDF) is written to: a replacement of path,
// or, where path is a device or FIFO, that itself (a device must never be
// replaced by a file).
bool OpenFile(PageJobRec& job, const std::string& path) {
  std::string resolved;
  bool special = false;
  int error = ResolveOutputPath(path, resolved, special);
  if (error == 0 && special) {
    error = OpenSpecialForWriting(resolved, job.fd);
    job.direct = error == 0;
  } else if (error == 0) {
    if (!OpenReplacement(job, path, job.file)) return false;
    job.fd = job.file.fd;
  }
  if (error != 0) {
    job.fd = -1;
    Fail(job, CannotWrite(path, error));
    return false;
  }
  return true;
}

// Opens the file of the next PNG or SVG page. The first is held in memory
// until its name is known; the second names it NAME-1 and puts it in its file.
bool OpenPageFile(PageJobRec& job) {
  uint32_t page = ++job.pagesBegun;
  if (page == 1) {
    std::string resolved;
    bool special = false;
    int error = ResolveOutputPath(job.path, resolved, special);
    if (error == 0 && special) error = EINVAL;
    if (error != 0) {
      Fail(job, CannotWrite(job.path, error));
      return false;
    }
    job.holdFirst = true;
    job.firstPage.clear();
    return true;
  }
  if (page == 2) {
    FileReplacement first;
    if (!OpenReplacement(job, PageFileName(job.path, 1, 2), first)) return false;
    int error = WriteToDescriptor(first.fd, job.firstPage.data(), job.firstPage.size());
    if (error == 0) error = ReplacementSeal(first);
    job.firstPage.clear();
    job.pageFiles.push_back(first);
    if (error != 0) {
      Fail(job, CannotWrite(PageFileName(job.path, 1, 2), error));
      return false;
    }
  }
  if (!OpenReplacement(job, PageFileName(job.path, page, 2), job.file)) return false;
  job.fd = job.file.fd;
  return true;
}

// The end of a PNG or SVG page's file: sealed until the run ends.
void ClosePageFile(PageJobRec& job) {
  if (job.holdFirst) {
    job.holdFirst = false;
    return;
  }
  if (job.fd < 0) return;
  FlushOut(job);
  int error = ReplacementSeal(job.file);
  job.fd = -1;
  job.pageFiles.push_back(job.file);
  if (error != 0) Fail(job, CannotWrite(job.file.target, error));
  job.file = FileReplacement{};
}

// The end of a run's files: all put in place when the run is whole, else
// all removed, the old files untouched.
void EndFiles(PageJobRec& job, bool keep) {
  bool whole = keep && job.error.empty();
  if (job.fd >= 0 && job.direct) {
    int failure = CloseWrittenFile(job.fd);
    if (failure != 0) Fail(job, "cannot write " + job.path + ": " + std::strerror(failure));
  } else if (job.file.fd >= 0) {
    job.pageFiles.push_back(job.file);  // the PDF
  }
  job.fd = -1;
  job.file = FileReplacement{};
  // A run of one PNG or SVG page: its file takes the path itself.
  if (whole && job.pagesBegun == 1 && job.pageFiles.empty() && job.options.format != PageFormat::Pdf) {
    FileReplacement only;
    if (OpenReplacement(job, job.path, only)) {
      int error = WriteToDescriptor(only.fd, job.firstPage.data(), job.firstPage.size());
      job.pageFiles.push_back(only);
      if (error != 0) Fail(job, CannotWrite(job.path, error));
    }
  }
  job.holdFirst = false;
  job.firstPage.clear();
  whole = whole && job.error.empty();
  for (FileReplacement& file : job.pageFiles) {
    int failure = whole ? ReplacementCommit(file) : 0;
    TakePendingIoError();
    if (!whole) ReplacementAbandon(file);
    if (failure != 0) {
      Fail(job, CannotWrite(file.target, failure));
      whole = false;  // what is left is not put in place
    }
  }
  job.pageFiles.clear();
}

bool BeginPage(PageJobRec& job) {
  if (!job.error.empty()) return false;
  const PageOptions& o = job.options;
  if (o.format == PageFormat::Pdf) {
    Api.cairo_pdf_surface_set_size(job.surface, job.pageWidth, job.pageHeight);
  } else if (o.format == PageFormat::Png) {
    double scale = o.dpi / 72.0;
    job.surface = Api.cairo_image_surface_create(CAIRO_FORMAT_RGB24, PagePixels(job.pageWidth, o.dpi),
                                             PagePixels(job.pageHeight, o.dpi));
    CheckStatus(job, SetUpContext(job));
    Api.cairo_set_source_rgb(job.cr, 1, 1, 1);
    Api.cairo_paint(job.cr);
    Api.cairo_scale(job.cr, scale, scale);
  } else {
    if (!OpenPageFile(job)) return false;
    job.surface = Api.cairo_svg_surface_create_for_stream(WriteOut, &job, job.pageWidth, job.pageHeight);
    Api.cairo_svg_surface_set_document_unit(job.surface, CAIRO_SVG_UNIT_PT);
    CheckStatus(job, SetUpContext(job));
  }
  job.pageOpen = true;
  for (const PageRect& outline : PageSheetOutlines(job.geometry)) Outline(job.cr, outline);
  return job.error.empty();
}

void EndPage(PageJobRec& job) {
  if (!job.pageOpen) return;
  job.pageOpen = false;
  const PageOptions& o = job.options;
  if (o.format == PageFormat::Pdf) {
    Api.cairo_show_page(job.cr);
    FlushOut(job);
    CheckStatus(job, Api.cairo_status(job.cr));
    return;
  }
  if (o.format == PageFormat::Png) {
    Api.cairo_surface_flush(job.surface);
    job.pngBytes = 0;
    if (OpenPageFile(job)) CheckStatus(job, Api.cairo_surface_write_to_png_stream(job.surface, WritePng, &job));
  } else {
    CheckStatus(job, Api.cairo_status(job.cr));
    Api.cairo_surface_finish(job.surface);
    CheckStatus(job, Api.cairo_surface_status(job.surface));
  }
  Api.cairo_destroy(job.cr);
  Api.cairo_surface_destroy(job.surface);
  job.cr = nullptr;
  job.surface = nullptr;
  if (!job.write) ClosePageFile(job);
}

// SOURCE_DATE_EPOCH: whole seconds since 1970 in decimal digits, up to the
// last second a four-digit year can hold. Unset or empty: none (seconds -1).
constexpr long long EpochMax = 253402300799;  // 9999-12-31 23:59:59 UTC
bool ReadSourceDate(long long& seconds, std::string& error) {
  seconds = -1;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch || !*epoch) return true;
  const char* end = epoch + std::strlen(epoch);
  auto [at, failure] = std::from_chars(epoch, end, seconds);
  bool digits = *epoch >= '0' && *epoch <= '9';
  if (!digits || failure != std::errc() || at != end || seconds > EpochMax) {
    seconds = -1;
    error = "SOURCE_DATE_EPOCH=" + std::string(epoch) +
            " is no date: it takes whole seconds since 1970, from 0 to " + std::to_string(EpochMax);
    return false;
  }
  return true;
}

// The PDF's creation date from SOURCE_DATE_EPOCH, so that a build of the
// same input gives the same bytes.
void SetCreationDate(PageJobRec& job) {
  long long seconds;
  std::string error;
  if (!ReadSourceDate(seconds, error) || seconds < 0) return;
  time_t when = time_t(seconds);
  struct tm utc;
  if (!gmtime_r(&when, &utc)) return;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  Api.cairo_pdf_surface_set_metadata(job.surface, CAIRO_PDF_METADATA_CREATE_DATE, text);
  job.mendDates = true;
}

void Release(PageJobRec& job) {
  if (job.cr) Api.cairo_destroy(job.cr);
  if (job.surface) {
    Api.cairo_surface_finish(job.surface);
    Api.cairo_surface_destroy(job.surface);
  }
  job.cr = nullptr;
  job.surface = nullptr;
}

}  // namespace

bool PageFontsReady(std::string& error) { return LoadFonts(error); }

std::string PageFontNote() {
  if (!Fonts.standInDrawn || Fonts.standInTold) return "";
  Fonts.standInTold = true;
  return std::string("italics were drawn slanted from the upright face: the oblique face of ") +
         FontFamily + " is in the Debian package fonts-dejavu-extra";
}

bool PageDateReady(std::string& error) {
  long long seconds;
  return ReadSourceDate(seconds, error);
}

std::string PageFileName(const std::string& path, uint32_t page, uint32_t pages) {
  if (pages <= 1) return path;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  std::string number = "-" + std::to_string(page);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return path + number;
  }
  return path.substr(0, dot) + number + path.substr(dot);
}

bool StartPages(std::shared_ptr<PageJobRec>& started, const PageOptions& options,
                const LabelDefinitionRecord& label, PageWriteFn write, const std::string& path,
                std::string& error) {
  started = std::make_shared<PageJobRec>();
  PageJobRec& job = *started;
  if (options.checkOnly) {
    DropKeptCodes();
    job.options = options;
    job.geometry = PageGeometryOf(options, label);
    job.slot = options.stock.roll ? 0 : options.first - 1;
    job.active = true;
    return true;
  }
  if (!LoadFonts(error)) return false;
  job.options = options;
  job.write = write;
  job.path = path;
  job.geometry = PageGeometryOf(options, label);
  const Stock& stock = options.stock;
  PageSize(stock, label, job.pageWidth, job.pageHeight);
  if (!stock.roll) {
    error = PageFirstFault(options);
    if (!error.empty()) return false;
    job.slot = options.first - 1;
  }
  error = PagePictureFault(options, label);
  if (!error.empty()) return false;
  if (options.format == PageFormat::Pdf) {
    if (!write && !OpenFile(job, path)) {
      error = job.error;
      return false;
    }
    // cairo deflates each code's image with a zlib state of its own (about
    // 260 KB); were the heap's top given back after each, every code would
    // map those pages again and fault them in.
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
    job.surface = Api.cairo_pdf_surface_create_for_stream(WriteOut, &job, job.pageWidth, job.pageHeight);
    SetCreationDate(job);
    CheckStatus(job, SetUpContext(job));
  }
  job.active = true;
  error = job.error;
  return error.empty();
}

bool PageRow(PageJobRec& job, std::string_view bytes, const uint16_t* marks,
             std::span<const PrintWide> wides, bool* refused) {
  if (!job.active || !job.error.empty()) return false;
  PageRowLayout row = PageLayOutRow(bytes, marks, job.geometry, job.slot, wides);
  const PageOptions& o = job.options;
  static std::vector<ReadyCode> codes;
  std::string reason;
  if (!PrepareCodes(job, row, codes, reason)) {
    Fail(job, reason);
    if (refused) *refused = true;
    return false;
  }
  job.labels += o.stock.roll ? uint64_t(job.geometry.across) : 1;
  if (o.checkOnly) {
    if (!o.stock.roll && ++job.slot == uint32_t(o.stock.columns * o.stock.rows)) job.slot = 0;
    return true;
  }
  if (!job.pageOpen && !BeginPage(job)) return false;
  DrawRow(job.cr, row, o.stock.roll);
  DrawCodes(job.cr, codes, row, o.stock.roll, o.format == PageFormat::Png ? o.dpi / 72.0 : 1,
            o.format != PageFormat::Svg);
  CheckStatus(job, Api.cairo_status(job.cr));
  if (o.stock.roll || ++job.slot == uint32_t(o.stock.columns * o.stock.rows)) {
    job.slot = 0;
    EndPage(job);
  }
  if (job.writeError != 0) CheckStatus(job, CAIRO_STATUS_WRITE_ERROR);
  return job.error.empty();
}

bool PageEnded(const PageJobRec& job) { return !job.pageOpen; }

bool EndPages(PageJobRec& job, bool keep, std::string& error) {
  // cairo does not always carry a failed write into its status.
  auto checkWrites = [&job] {
    if (job.writeError != 0) CheckStatus(job, CAIRO_STATUS_WRITE_ERROR);
  };
  if (!job.active) {
    error = job.error;
    return error.empty();
  }
  job.active = false;
  if (job.options.checkOnly) {
    error = job.error;
    return error.empty();
  }
  DropKeptCodes();
  if (keep && job.error.empty()) {
    EndPage(job);
    if (job.options.format == PageFormat::Pdf) {
      Api.cairo_destroy(job.cr);
      job.cr = nullptr;
      Api.cairo_surface_finish(job.surface);
      CheckStatus(job, Api.cairo_surface_status(job.surface));
      EmitHeld(job);
    }
  }
  Release(job);
  FlushOut(job);
  checkWrites();
  EndFiles(job, keep);
  error = job.error;
  return error.empty();
}
