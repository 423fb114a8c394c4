// The page renderer: rows laid out by the page layout (layout.cpp) painted
// onto cairo surfaces, and the job that writes them (see pages.h).
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pages/pages.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace {

constexpr const char* FontFamily = "DejaVu Sans Mono";
// Where the oblique faces are missing, the upright ones are drawn slanted by
// about the real faces' 11 degrees.
constexpr double StandInSlant = 0.2;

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
  X(cairo_image_surface_create) \
  X(cairo_matrix_init_identity) \
  X(cairo_matrix_init_scale) \
  X(cairo_paint) \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_metadata) \
  X(cairo_pdf_surface_set_size) \
  X(cairo_rectangle) \
  X(cairo_restore) \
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
    Api.cairo_scaled_font_destroy(font);
  }
  error = Fonts.error;
  return error.empty();
}

// The job in progress.
struct JobRec {
  bool active = false;
  PageOptions options;
  PageWriteFn write = nullptr;
  std::string path;
  cairo_surface_t* surface = nullptr;  // the PDF's, or the page's for PNG and SVG
  cairo_t* cr = nullptr;
  double pageWidth = 0, pageHeight = 0;
  PageGeometry geometry;
  uint32_t slot = 0;  // next place on the current sheet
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
  std::string error;
};
JobRec Job;

cairo_status_t Emit(const void* data, size_t length) {
  if (Job.writeError != 0) return CAIRO_STATUS_WRITE_ERROR;
  if (length == 0) return CAIRO_STATUS_SUCCESS;
  if (Job.write) {
    Job.writeError = Job.write(static_cast<const unsigned char*>(data), length);
  } else if (Job.holdFirst) {
    Job.firstPage.append(static_cast<const char*>(data), length);
  } else {
    Job.writeError = WriteToDescriptor(Job.fd, data, length);
  }
  return Job.writeError == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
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

cairo_status_t WriteOut(void*, const unsigned char* data, unsigned int length) {
  if (!Job.mendDates) return Emit(data, length);
  // The last bytes are held back, so a date that two writes part is seen whole.
  Job.held.append(reinterpret_cast<const char*>(data), length);
  MendDates(Job.held);
  size_t ready = Job.held.size() - std::min(Job.held.size(), DateSpan - 1);
  cairo_status_t status = Emit(Job.held.data(), ready);
  Job.held.erase(0, ready);
  return status;
}

void Fail(const std::string& error) {
  if (Job.error.empty()) Job.error = error;
}

// A cairo failure: a write error in the system's words, else cairo's.
void CheckStatus(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  if (Job.writeError != 0) {
    Fail("cannot write " + (Job.path.empty() ? std::string("the output") : Job.path) + ": " +
         std::strerror(Job.writeError));
  } else {
    Fail(Api.cairo_status_to_string(status));
  }
}

// The bytes held back, at the document's end.
void EmitHeld() {
  CheckStatus(Emit(Job.held.data(), Job.held.size()));
  Job.held.clear();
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

// Paints a laid-out row: a roll's outlines, then the row in its place.
void DrawRow(cairo_t* cr, const PageRowLayout& row, bool roll) {
  Api.cairo_save(cr);
  for (const PageRect& outline : row.outlines) Outline(cr, outline);
  if (!roll) {
    Api.cairo_translate(cr, row.x, row.y);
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
      glyphs.push_back({Fonts.glyphs[style][cell.ch], cell.glyphX, cell.baseline});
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
cairo_status_t SetUpContext() {
  Job.cr = Api.cairo_create(Job.surface);
  cairo_font_options_t* options = Api.cairo_font_options_create();
  // Unhinted, so the glyphs stand where the cells are at any resolution.
  Api.cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  Api.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  Api.cairo_set_font_options(Job.cr, options);
  Api.cairo_font_options_destroy(options);
  return Api.cairo_status(Job.cr);
}

// The words for a file that cannot be written.
std::string CannotWrite(const std::string& name, int error) {
  return "cannot write " + name + ": " +
         (error == EINVAL ? "a page file must be a regular file" : std::strerror(error));
}

// Opens a replacement of the file name (see files.h) for a page or document;
// false, with the run failed, when name may not be written.
bool OpenReplacement(const std::string& name, FileReplacement& file) {
  if (Job.options.nameFault) {
    std::string fault = Job.options.nameFault(name);
    if (!fault.empty()) {
      Fail(fault);
      return false;
    }
  }
  int error = ReplacementOpen(name, file, true);
  if (error != 0) Fail(CannotWrite(name, error));
  return error == 0;
}

// Opens the file a document (a PDF) is written to: a replacement of path,
// or, where path is a device or FIFO, that itself (a device must never be
// replaced by a file).
bool OpenFile(const std::string& path) {
  std::string resolved;
  bool special = false;
  int error = ResolveOutputPath(path, resolved, special);
  if (error == 0 && special) {
    error = OpenSpecialForWriting(resolved, Job.fd);
    Job.direct = error == 0;
  } else if (error == 0) {
    if (!OpenReplacement(path, Job.file)) return false;
    Job.fd = Job.file.fd;
  }
  if (error != 0) {
    Job.fd = -1;
    Fail(CannotWrite(path, error));
    return false;
  }
  return true;
}

// Opens the file of the next PNG or SVG page. The first is held in memory
// until its name is known; the second names it NAME-1 and puts it in its file.
bool OpenPageFile() {
  uint32_t page = ++Job.pagesBegun;
  if (page == 1) {
    std::string resolved;
    bool special = false;
    int error = ResolveOutputPath(Job.path, resolved, special);
    if (error == 0 && special) error = EINVAL;
    if (error != 0) {
      Fail(CannotWrite(Job.path, error));
      return false;
    }
    Job.holdFirst = true;
    Job.firstPage.clear();
    return true;
  }
  if (page == 2) {
    FileReplacement first;
    if (!OpenReplacement(PageFileName(Job.path, 1, 2), first)) return false;
    int error = WriteToDescriptor(first.fd, Job.firstPage.data(), Job.firstPage.size());
    if (error == 0) error = ReplacementSeal(first);
    Job.firstPage.clear();
    Job.pageFiles.push_back(first);
    if (error != 0) {
      Fail(CannotWrite(PageFileName(Job.path, 1, 2), error));
      return false;
    }
  }
  if (!OpenReplacement(PageFileName(Job.path, page, 2), Job.file)) return false;
  Job.fd = Job.file.fd;
  return true;
}

// The end of a PNG or SVG page's file: sealed until the run ends.
void ClosePageFile() {
  if (Job.holdFirst) {
    Job.holdFirst = false;
    return;
  }
  if (Job.fd < 0) return;
  int error = ReplacementSeal(Job.file);
  Job.fd = -1;
  Job.pageFiles.push_back(Job.file);
  if (error != 0) Fail(CannotWrite(Job.file.target, error));
  Job.file = FileReplacement{};
}

// The end of a run's files: all put in place when the run is whole, else
// all removed, the old files untouched.
void EndFiles(bool keep) {
  bool whole = keep && Job.error.empty();
  if (Job.fd >= 0 && Job.direct) {
    int failure = CloseWrittenFile(Job.fd);
    if (failure != 0) Fail("cannot write " + Job.path + ": " + std::strerror(failure));
  } else if (Job.file.fd >= 0) {
    Job.pageFiles.push_back(Job.file);  // the PDF
  }
  Job.fd = -1;
  Job.file = FileReplacement{};
  // A run of one PNG or SVG page: its file takes the path itself.
  if (whole && Job.pagesBegun == 1 && Job.pageFiles.empty() && Job.options.format != PageFormat::Pdf) {
    FileReplacement only;
    if (OpenReplacement(Job.path, only)) {
      int error = WriteToDescriptor(only.fd, Job.firstPage.data(), Job.firstPage.size());
      Job.pageFiles.push_back(only);
      if (error != 0) Fail(CannotWrite(Job.path, error));
    }
  }
  Job.holdFirst = false;
  Job.firstPage.clear();
  whole = whole && Job.error.empty();
  for (FileReplacement& file : Job.pageFiles) {
    int failure = whole ? ReplacementCommit(file) : 0;
    TakePendingIoError();
    if (!whole) ReplacementAbandon(file);
    if (failure != 0) {
      Fail(CannotWrite(file.target, failure));
      whole = false;  // what is left is not put in place
    }
  }
  Job.pageFiles.clear();
}

bool BeginPage() {
  if (!Job.error.empty()) return false;
  const PageOptions& o = Job.options;
  if (o.format == PageFormat::Pdf) {
    Api.cairo_pdf_surface_set_size(Job.surface, Job.pageWidth, Job.pageHeight);
  } else if (o.format == PageFormat::Png) {
    double scale = o.dpi / 72.0;
    Job.surface = Api.cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(std::ceil(Job.pageWidth * scale)),
                                             int(std::ceil(Job.pageHeight * scale)));
    CheckStatus(SetUpContext());
    Api.cairo_set_source_rgb(Job.cr, 1, 1, 1);
    Api.cairo_paint(Job.cr);
    Api.cairo_scale(Job.cr, scale, scale);
  } else {
    if (!OpenPageFile()) return false;
    Job.surface = Api.cairo_svg_surface_create_for_stream(WriteOut, nullptr, Job.pageWidth, Job.pageHeight);
    Api.cairo_svg_surface_set_document_unit(Job.surface, CAIRO_SVG_UNIT_PT);
    CheckStatus(SetUpContext());
  }
  Job.pageOpen = true;
  for (const PageRect& outline : PageSheetOutlines(Job.geometry)) Outline(Job.cr, outline);
  return Job.error.empty();
}

void EndPage() {
  if (!Job.pageOpen) return;
  Job.pageOpen = false;
  const PageOptions& o = Job.options;
  if (o.format == PageFormat::Pdf) {
    Api.cairo_show_page(Job.cr);
    CheckStatus(Api.cairo_status(Job.cr));
    return;
  }
  if (o.format == PageFormat::Png) {
    Api.cairo_surface_flush(Job.surface);
    if (OpenPageFile()) CheckStatus(Api.cairo_surface_write_to_png_stream(Job.surface, WriteOut, nullptr));
  } else {
    CheckStatus(Api.cairo_status(Job.cr));
    Api.cairo_surface_finish(Job.surface);
    CheckStatus(Api.cairo_surface_status(Job.surface));
  }
  Api.cairo_destroy(Job.cr);
  Api.cairo_surface_destroy(Job.surface);
  Job.cr = nullptr;
  Job.surface = nullptr;
  if (!Job.write) ClosePageFile();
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
void SetCreationDate() {
  long long seconds;
  std::string error;
  if (!ReadSourceDate(seconds, error) || seconds < 0) return;
  time_t when = time_t(seconds);
  struct tm utc;
  if (!gmtime_r(&when, &utc)) return;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  Api.cairo_pdf_surface_set_metadata(Job.surface, CAIRO_PDF_METADATA_CREATE_DATE, text);
  Job.mendDates = true;
}

void Release() {
  if (Job.cr) Api.cairo_destroy(Job.cr);
  if (Job.surface) {
    Api.cairo_surface_finish(Job.surface);
    Api.cairo_surface_destroy(Job.surface);
  }
  Job.cr = nullptr;
  Job.surface = nullptr;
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

bool StartPages(const PageOptions& options, const LabelDefinitionRecord& label, PageWriteFn write,
                const std::string& path, std::string& error) {
  if (!LoadFonts(error)) return false;
  Job = JobRec();
  Job.options = options;
  Job.write = write;
  Job.path = path;
  Job.geometry = PageGeometryOf(options, label);
  const Stock& stock = options.stock;
  PageSize(stock, label, Job.pageWidth, Job.pageHeight);
  if (!stock.roll) {
    error = PageFirstFault(options);
    if (!error.empty()) return false;
    Job.slot = options.first - 1;
  }
  error = PagePictureFault(options, label);
  if (!error.empty()) return false;
  if (options.format == PageFormat::Pdf) {
    if (!write && !OpenFile(path)) {
      error = Job.error;
      return false;
    }
    Job.surface = Api.cairo_pdf_surface_create_for_stream(WriteOut, nullptr, Job.pageWidth, Job.pageHeight);
    SetCreationDate();
    CheckStatus(SetUpContext());
  }
  Job.active = true;
  error = Job.error;
  return error.empty();
}

bool PageRow(std::string_view bytes, const uint16_t* marks) {
  if (!Job.active || !Job.error.empty()) return false;
  PageRowLayout row = PageLayOutRow(bytes, marks, Job.geometry, Job.slot);
  const PageOptions& o = Job.options;
  if (!Job.pageOpen && !BeginPage()) return false;
  DrawRow(Job.cr, row, o.stock.roll);
  CheckStatus(Api.cairo_status(Job.cr));
  if (o.stock.roll || ++Job.slot == uint32_t(o.stock.columns * o.stock.rows)) {
    Job.slot = 0;
    EndPage();
  }
  if (Job.writeError != 0) CheckStatus(CAIRO_STATUS_WRITE_ERROR);
  return Job.error.empty();
}

bool PageEnded() { return !Job.pageOpen; }

bool EndPages(bool keep, std::string& error) {
  // cairo does not always carry a failed write into its status.
  auto checkWrites = [] {
    if (Job.writeError != 0) CheckStatus(CAIRO_STATUS_WRITE_ERROR);
  };
  if (!Job.active) {
    error = Job.error;
    return error.empty();
  }
  Job.active = false;
  if (keep && Job.error.empty()) {
    EndPage();
    if (Job.options.format == PageFormat::Pdf) {
      Api.cairo_destroy(Job.cr);
      Job.cr = nullptr;
      Api.cairo_surface_finish(Job.surface);
      CheckStatus(Api.cairo_surface_status(Job.surface));
      EmitHeld();
    }
  }
  Release();
  checkWrites();
  EndFiles(keep);
  error = Job.error;
  return error.empty();
}
