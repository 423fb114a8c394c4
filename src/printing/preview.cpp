// The preview of a print run (see preview.h).
#include "printing/preview.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "platform/cp437.h"
#include "platform/keycodes.h"
#include "toolkit/entry.h"
#include "toolkit/errorbox.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {

// The screen's forms of the attributes, first match first: the colour's
// foreground and the monochrome adapter's attribute (0x01 underline, 0x70
// reverse). Emphasis and double wide add the bright bit, a reset reverses.
struct ScreenStyle {
  uint8_t bits;
  uint8_t colour;
  uint8_t mono;
};
constexpr ScreenStyle ScreenStyles[] = {
    {PrintAttr::UserA, 0x06, 0x70},
    {PrintAttr::UserB, 0x05, 0x70},
    {PrintAttr::Underline, 0x03, 0x01},
    {PrintAttr::Italics, 0x02, 0x01},
    {PrintAttr::Condense, 0x08, 0x07},
};
constexpr uint8_t PaperAttr = 0x07;
constexpr uint8_t BoldBits = PrintAttr::Emphasis | PrintAttr::DoubleWide;

// The PC colours in ANSI order: PC 1 is blue, ANSI 4.
constexpr char AnsiOfPc[] = "04261537";

// A screen attribute as the terminal style that shows it, as the preview
// window's terminal shows it: the PC colour as the ANSI one (bright ones as
// 90-97), light grey on black as the terminal's own colours.
void AppendStyle(std::string& out, uint16_t mark) {
  uint8_t attr = PreviewCellAttr(mark, false);
  uint8_t foreground = attr & 0x0F, background = (attr >> 4) & 0x07;
  out += "\x1B[0";
  if (foreground != (PaperAttr & 0x0F)) {
    out += foreground < 8 ? ";3" : ";9";
    out += AnsiOfPc[foreground & 7];
  }
  if (background != 0) {
    out += ";4";
    out += AnsiOfPc[background];
  }
  out += 'm';
}

// The legend's lines: a mark of each kind, in the order in which the first
// one a character has shows.
struct LegendEntry {
  uint16_t mark;
  const char* text;
};
constexpr LegendEntry PreviewLegendEntries[] = {
    {PrintAttr::UserA, "brown: user attribute A"},
    {PrintAttr::UserB, "magenta: user attribute B"},
    {PrintAttr::Underline, "cyan: underline"},
    {PrintAttr::Italics, "green: italics"},
    {PrintAttr::Condense, "dark: condensed"},
    {PrintAttr::Emphasis, "bright: emphasis or double wide"},
    {PrintAttr::Reset, "reversed: the printer is reset before this character"},
};

}  // namespace

void AppendPreview(std::string& out, std::string_view bytes, const uint16_t* marks, bool styled) {
  uint16_t shown = 0;
  WalkPreviewRow(
      bytes, marks,
      [&](uint8_t byte, uint16_t mark) {
        mark &= PrintMarkShown;
        if (styled && mark != shown) {
          AppendStyle(out, mark);
          shown = mark;
        }
        if (byte < 0x80 && byte >= 0x20) {
          out += char(byte);
        } else {
          AppendCp437Glyph(out, byte);
        }
      },
      [&] {
        if (styled && shown != 0) out += "\x1B[0m";
        shown = 0;
        out += '\n';
      });
  if (styled && shown != 0) out += "\x1B[0m";
}

std::string PreviewLegend() {
  std::string legend = "\nLegend:";
  for (const LegendEntry& entry : PreviewLegendEntries) {
    legend += "  ";
    AppendStyle(legend, entry.mark);
    legend += entry.text;
    legend += "\x1B[0m\n       ";
  }
  legend.resize(legend.size() - 7);
  legend += "         Where a character has several, the first of these shows.\n";
  return legend;
}

uint8_t PreviewCellAttr(uint16_t mark, bool mono) {
  uint8_t attr = PaperAttr;
  for (const ScreenStyle& style : ScreenStyles) {
    if (mark & style.bits) {
      attr = mono ? style.mono : style.colour;
      break;
    }
  }
  if (mark & BoldBits) attr |= 0x08;
  if ((mark & PrintAttr::Reset) && (attr & 0x70) == 0) {
    // Reversed: the colour, if any, stays as the foreground on light grey.
    uint8_t foreground = attr & 0x0F;
    if ((foreground & 7) == 7 || mono) foreground &= 0x08;
    attr = uint8_t(0x70 | foreground);
  }
  return attr;
}

// ---- The document ----

namespace {

PreviewRowStart RunState(const PrintRun& run) {
  return {run.LabelNumber, run.NextSequence, run.SkipCount, run.AttrState};
}

void SetRunState(PrintRun& run, const PreviewRowStart& start) {
  run.LabelNumber = start.LabelNumber;
  run.NextSequence = start.NextSequence;
  run.SkipCount = start.SkipCount;
  run.AttrState = start.AttrState;
}

// Builds row r as paper lines: the rows before it are built (without their
// lines) only as far as no row after them was built before.
std::vector<PreviewLine> BuildRowLines(PreviewDocument& document, uint32_t r) {
  PrintRun& run = document.run;
  while (document.starts.size() <= r) {
    SetRunState(run, document.starts.back());
    run.tracing = false;
    BuildLabelRow(run);
    document.starts.push_back(RunState(run));
  }
  SetRunState(run, document.starts[r]);
  run.tracing = true;
  std::string_view bytes = BuildLabelRow(run);
  std::vector<PreviewLine> lines(1);
  WalkPreviewRow(
      bytes, run.marks.data(),
      [&](uint8_t byte, uint16_t mark) { lines.back().push_back({byte, uint16_t(mark & PrintMarkShown)}); },
      [&] { lines.emplace_back(); });
  lines.pop_back();  // the row ends with a line end
  // A label character that is a line feed moves the paper on as well; the
  // window keeps every row the same height and shows the first lines.
  lines.resize(document.linesPerRow);
  return lines;
}

}  // namespace

void StartPreview(PreviewDocument& document, const LabelDefinitionRecord& label,
                  const PrinterCodesRecord& codes) {
  document.run = StartPrintRun(label, codes);
  TracePrintRun(document.run);
  uint32_t count = label.LabelCount;
  document.rows = (count + document.run.perLine - 1) / document.run.perLine;
  document.linesPerRow = uint32_t(document.run.height) + label.LabelSpacing;
  document.starts.assign(1, RunState(document.run));
  document.built.clear();
}

uint64_t PreviewLineCount(const PreviewDocument& document) {
  return uint64_t(document.rows) * document.linesPerRow;
}

const PreviewLine& PreviewLineAt(PreviewDocument& document, uint64_t line) {
  uint32_t r = uint32_t(line / document.linesPerRow);
  auto found = document.built.find(r);
  if (found == document.built.end()) {
    // A window shows a few rows at a time: keep only the rows lately shown.
    if (document.built.size() >= 64) document.built.clear();
    found = document.built.emplace(r, BuildRowLines(document, r)).first;
  }
  return found->second[size_t(line % document.linesPerRow)];
}

// ---- The window ----

namespace {

constexpr int WindowLeft = 2, WindowTop = 2, WindowRight = 78, WindowBottom = 23;
constexpr int PaperLeft = WindowLeft + 1, PaperTop = WindowTop + 1;
constexpr int PaperCols = WindowRight - WindowLeft - 1;
constexpr int PaperRows = WindowBottom - WindowTop - 2;  // the last inner row is the status row
constexpr int StatusRow = WindowBottom - 1;
constexpr uint8_t FrameAttr = 0x17, HeaderAttr = 0x1F, StatusAttr = 0x1B;
constexpr int ColumnStep = 8;

struct PreviewView {
  PreviewDocument document;
  PreviewLine legend;         // shown above the status row, when not empty
  int paperRows = PaperRows;  // one fewer with a legend
  uint64_t top = 0;  // first paper line shown
  int left = 0;      // first paper column shown
  int widest = 0;    // the widest line shown
};

void DrawPaper(PreviewView& view) {
  bool mono = VideoMode == 7;
  uint64_t lines = PreviewLineCount(view.document);
  view.widest = 0;
  for (int i = 0; i < view.paperRows; ++i) {
    int row = PaperTop + i;
    if (view.top + uint64_t(i) >= lines) {
      PutCharRun(PaperCols, ' ', row, PaperLeft, PaperAttr);
      continue;
    }
    const PreviewLine& line = PreviewLineAt(view.document, view.top + uint64_t(i));
    view.widest = std::max(view.widest, int(line.size()));
    for (int c = 0; c < PaperCols; ++c) {
      size_t at = size_t(view.left + c);
      PreviewCell cell = at < line.size() ? line[at] : PreviewCell{};
      PutCharRun(1, cell.ch, row, PaperLeft + c, PreviewCellAttr(cell.mark, mono));
    }
  }
  if (lines == 0) PutString("Nothing to print: the number of labels is 0.", PaperTop, PaperLeft + 1, PaperAttr);

  // The labels shown, and the keys.
  const PreviewDocument& document = view.document;
  uint32_t count = document.run.label->LabelCount;
  std::string status;
  if (lines > 0) {
    uint64_t firstRow = view.top / document.linesPerRow;
    uint64_t lastRow = std::min<uint64_t>(view.top + view.paperRows - 1, lines - 1) / document.linesPerRow;
    uint64_t first = firstRow * document.run.perLine + 1;
    uint64_t last = std::min<uint64_t>((lastRow + 1) * document.run.perLine, count);
    char text[64];
    std::snprintf(text, sizeof text, " Labels %llu-%llu of %u", (unsigned long long)first,
                  (unsigned long long)last, unsigned(count));
    status = text;
  }
  std::string keys = "PgUp PgDn \x18\x19\x1B\x1A Home End  F1:Help  Esc:Close ";
  status.resize(size_t(PaperCols) - keys.size(), ' ');
  status += keys;
  PutString(status, StatusRow, PaperLeft, MonoAdjust(StatusAttr));
  if (!view.legend.empty()) {
    for (int c = 0; c < PaperCols; ++c) {
      PreviewCell cell = size_t(c) < view.legend.size() ? view.legend[size_t(c)] : PreviewCell{};
      PutCharRun(1, cell.ch, StatusRow - 1, PaperLeft + c, PreviewCellAttr(cell.mark, mono));
    }
  }
}

// Moves the view for a key; false when the key is not the window's.
bool MoveView(PreviewView& view, KeyCode key) {
  uint64_t lines = PreviewLineCount(view.document);
  uint64_t rows = uint64_t(view.paperRows);
  uint64_t lastTop = lines > rows ? lines - rows : 0;
  int lastLeft = std::max(0, view.widest - PaperCols);
  switch (key) {
    case Key::Up: view.top = view.top > 0 ? view.top - 1 : 0; break;
    case Key::Down: view.top = std::min(view.top + 1, lastTop); break;
    case Key::PgUp: view.top = view.top > rows ? view.top - rows : 0; break;
    case Key::PgDn: view.top = std::min(view.top + rows, lastTop); break;
    case Key::Home:
    case Key::CtrlHome:
    case Key::CtrlPgUp: view.top = 0; view.left = 0; break;
    case Key::End:
    case Key::CtrlEnd:
    case Key::CtrlPgDn: view.top = lastTop; break;
    case Key::Left: view.left = std::max(0, view.left - ColumnStep); break;
    case Key::Right: view.left = std::min(view.left + ColumnStep, std::max(view.left, lastLeft)); break;
    default: return false;
  }
  return true;
}

}  // namespace

void PreviewLabels(const PreviewLine& legend) {
  // What would not be printed is not shown either.
  if (RefuseNumbersPastLargest(LabelDefinition)) return;
  // Short of memory the preview says so and the screen goes on, as a print does.
  const char* shortOfMemory = "Not enough memory to preview.";
  std::unique_ptr<PreviewView> view;
  try {
    view = std::make_unique<PreviewView>();
    StartPreview(view->document, LabelDefinition, PrinterCodes);
    view->legend = legend;
    if (!legend.empty()) view->paperRows = PaperRows - 1;
  } catch (const std::bad_alloc&) {
    ShowErrorBox(shortOfMemory);
    return;
  }
  Scoped shadows(WindowShadows, true);
  WindowRec* window = nullptr;
  if (!WindowOpen(window, WindowLeft, WindowTop, WindowRight, WindowBottom, true, true, false,
                  PaperAttr, FrameAttr, HeaderAttr, " Print Preview ")) {
    return;
  }
  bool failed = false;
  if (WindowShow(window)) {
    try {
      CursorOff();
      DrawPaper(*view);
      for (;;) {
        KeyCode key = KeyWait();
        if (key == Key::Esc) break;
        if (key == Key::F(1)) {
          if (EntryHelpHook) EntryHelpHook(EntryHelpModuleCode, nullptr, PreviewHelpTopic);
          continue;
        }
        if (MoveView(*view, key)) DrawPaper(*view);
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    WindowHideTop();
  }
  WindowFree(window);
  if (failed) ShowErrorBox(shortOfMemory);
}
