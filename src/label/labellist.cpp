// Alt-L of Define Label: the list F4 prints from, one label per record. The
// list stays chosen for the run of the program, until the user clears it.
#include "label/label.h"

#include <cerrno>

#include "platform/cp437.h"
#include "platform/ioresult.h"
#include "toolkit/errorbox.h"
#include "toolkit/filepick.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

LabelList ChosenLabelList;

namespace {

// The file loader's colours, so the picker looks as it does for F2.
constexpr PickColours ListPickColours = {0x70, 0x70, 0x70, 0x0F, 0x70, 0x0F};
constexpr const char* ListHeader = " Print from a List ";

// The list's file name without its directory, cut to fit a question box.
std::string ListShortName() {
  const std::string& path = ChosenLabelList.path;
  size_t slash = path.rfind('/');
  std::string name = Utf8ToCp437(slash == std::string::npos ? path : path.substr(slash + 1), '?');
  if (name.size() > 40) name = name.substr(0, 19) + "..." + name.substr(name.size() - 18);
  return name;
}

}  // namespace

void ChooseLabelList() {
  Scoped<bool> shadows(WindowShadows, true);
  if (!ChosenLabelList.path.empty()) {
    int answer = AskAnswer(ListHeader, "F4 prints a label for each record of " + ListShortName() + ".",
                           "C Clear the list   O Choose another   Esc Keep it");
    if (answer == 'C') {
      ChosenLabelList = {};
      DrawFKeyLegend();
    }
    if (answer != 'O') return;
  }
  std::string chosen;
  {
    Scoped<bool> extensions(FilePickShowExtensions, true);
    Scoped<bool> keepCase(FilePickKeepCase, true);
    if (uint16_t result = PickFile("*.CSV;*.TXT", 0x3F, 12, 6, 20, 5, ListPickColours, chosen)) {
      bool noMemory = result == FilePickNoMemory || result == ClassifyIoError(ENOMEM).fileCode;
      ShowErrorBox(noMemory ? "Not enough memory to list the files." : "No lists (.csv or .txt files) here.");
      return;
    }
  }
  if (chosen.empty()) return;
  int answer = AskAnswer(ListHeader, "Does the first line name the columns?", "Y Yes   N No   Esc Go back");
  if (answer != 'Y' && answer != 'N') return;
  ChosenLabelList.path = chosen;
  ChosenLabelList.header = answer == 'Y';
  DrawFKeyLegend();
}
