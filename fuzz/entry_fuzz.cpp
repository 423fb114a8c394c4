// Entry-field editing: an arbitrary key sequence against one field of each
// kind the program uses (text, the four number kinds, the right-aligned byte
// field, the one-field read), with arbitrary pictures, options and ranges.
// Checked at every key wait and at the end:
// - the edit text stays in picture form: as long as the picture, literals in
//   place, "9" and "#" positions holding only what they may;
// - no cell outside the field (and its prompt) changes;
// - the variable is its start value or within the field's range, and a text
//   variable never holds more than its limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "toolkit/entry.h"
#include "toolkit/screen.h"

namespace {

// Keys the editors act on, mixed with arbitrary ones.
const KeyCode EditKeys[] = {
    Key::Esc,       Key::Enter,    Key::CtrlEnter, Key::Tab,      Key::ShiftTab, Key::Backspace,
    Key::CtrlBackspace, Key::Home, Key::End,       Key::Left,     Key::Right,    Key::Up,
    Key::Down,      Key::PgUp,     Key::PgDn,      Key::Ins,      Key::Del,      Key::CtrlLeft,
    Key::CtrlRight, Key::CtrlEnd,  Key::CtrlHome,  Key::F(1),     Key::Minus,    Key::Plus,
    Key::Ctrl('Y'), Key::Ctrl('T'), Key::Ctrl('U'), Key::Ctrl('P'), Key::Ctrl('D'), Key::Ctrl('S'),
};

KeyCode PickKey(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return EditKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(EditKeys) - 1)];
    case 1: return KeyCode(uint8_t("0123456789 -+.$aZ"[input.ConsumeIntegralInRange(0, 16)]));
    case 2: return input.ConsumeIntegral<uint8_t>();
    default: return input.ConsumeIntegral<KeyCode>();
  }
}

// A picture of one kind of edit position with literals between, as every
// field of the program has; number fields get digit positions.
std::string PickPicture(FuzzedDataProvider& input, bool number) {
  static const char textEdits[] = "X9#";
  static const char numberEdits[] = "9#";
  static const char literals[] = "-./:, ";
  char edit = number ? numberEdits[input.ConsumeIntegralInRange(0, 1)]
                     : textEdits[input.ConsumeIntegralInRange(0, 2)];
  size_t length = input.ConsumeIntegralInRange<size_t>(1, number ? 11 : 30);
  std::string picture;
  for (size_t i = 0; i < length; ++i)
    picture += input.ConsumeIntegralInRange(0, 3) == 0 ? literals[input.ConsumeIntegralInRange(0, 5)] : edit;
  picture[input.ConsumeIntegralInRange<size_t>(0, length - 1)] = edit;
  return picture;
}

bool InPictureForm(const std::string& text, const std::string& picture) {
  if (text.size() != picture.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t ch = uint8_t(text[i]);
    bool digit = ch >= '0' && ch <= '9';
    switch (picture[i]) {
      case 'X': break;
      case '9': if (!digit && ch != ' ') return false; break;
      case '#': if (!digit && ch != ' ' && ch != '-' && ch != '.') return false; break;
      default: if (ch != uint8_t(picture[i])) return false;
    }
  }
  return true;
}

// A field of edit positions only, with TrimBlanks, keeps its text trimmed
// while it is not being edited; it reads as the text with blanks after it.
std::string Shown(const EntryField& field) {
  std::string text = field.editText;
  if ((field.options & EntryTrimBlanks) && text.size() < field.picture.size() &&
      field.picture.find_first_not_of("X9#") == std::string::npos)
    text.resize(field.picture.size(), ' ');
  return text;
}

struct Run {
  Cell before[ScreenRows * ScreenCols];
  int row = 0, firstColumn = 0, lastColumn = 0;  // 0-based cells the run may change
  EntryField* field = nullptr;
  std::function<void()> checkVariable;
};
Run* current = nullptr;

void CheckRun() {
  Run& run = *current;
  for (int i = 0; i < ScreenRows * ScreenCols; ++i) {
    int row = i / ScreenCols, column = i % ScreenCols;
    if (row == run.row && column >= run.firstColumn && column <= run.lastColumn) continue;
    Check(Video.cells[i] == run.before[i], "nothing outside the field is written");
  }
  if (run.field && !InPictureForm(Shown(*run.field), run.field->picture)) {
    fprintf(stderr, "picture \"%s\", edit text \"%s\"\n", run.field->picture.c_str(),
            run.field->editText.c_str());
    Check(false, "edit text in picture form");
  }
  run.checkVariable();
}


template <typename T>
void NumberField(FuzzedDataProvider& input, Run& run, EntryScreen& screen, int kind, int row, int column,
                 const std::string& picture,
                 void (*add)(EntryScreen&, std::string_view, int, int, std::string_view, int, int,
                             uint16_t, T, T, T&)) {
  static T value;
  T low = input.ConsumeIntegral<T>(), high = input.ConsumeIntegral<T>();
  if (low > high) std::swap(low, high);
  T start = low == high ? input.ConsumeIntegral<T>() : input.ConsumeIntegralInRange<T>(low, high);
  value = start;
  add(screen, "", 1, 1, picture, row, column, 0, low, high, value);
  (void)kind;
  run.checkVariable = [low, high, start] {
    Check(value == start || low == high || (value >= low && value <= high), "number within its range");
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  PlatformUseHeadless();
  Video = VideoState{};
  ScreenStartup();
  EntryStartup();
  BreakCheck = false;  // Ctrl-Break would end the program, as it is meant to
  for (int i = 0; i < ScreenRows * ScreenCols; ++i)
    Video.cells[i] = Cell{uint8_t('A' + i % 26), uint8_t(i % 251)};

  int kind = input.ConsumeIntegralInRange(0, 6);
  bool number = kind >= 1 && kind <= 5;
  std::string picture = PickPicture(input, number);
  int width = int(picture.size());
  // Option bits the screens set, flipped at will; never Skip or Protected,
  // which leave nothing to edit.
  constexpr uint16_t Flippable = EntryRequired | EntryTrimBlanks | EntryAutoAdvance |
                                 EntryExitLeft | EntryPushOverflow;
  EntryOptions = EntryDefaultOptions ^ (input.ConsumeIntegral<uint16_t>() & Flippable);
  InsertMode = input.ConsumeBool();
  int row = input.ConsumeIntegralInRange(1, ScreenRows);

  Run run;
  current = &run;
  fuzzKeys = FuzzKeys{};
  fuzzKeys.atWait = CheckRun;
  Platform.waitKey = FuzzWaitKey;
  if (kind == 6) {
    // The one-field read: its prompt comes first, then a field of width "X"s.
    std::string prompt = input.ConsumeBool() ? "File: " : "";
    int column = input.ConsumeIntegralInRange(1, ScreenCols - width - int(prompt.size()) + 1);
    std::string text = input.ConsumeRandomLengthString(40);
    std::string start = text;
    run.row = row - 1;
    run.firstColumn = column - 1;
    run.lastColumn = column - 1 + int(prompt.size()) + width - 1;
    run.checkVariable = [&text, &start, width] {
      Check(text == start || int(text.size()) <= width, "read text within the field");
    };
    while (input.remaining_bytes() > 0 && fuzzKeys.keys.size() < 200) fuzzKeys.keys.push_back(PickKey(input));
    std::memcpy(run.before, Video.cells, sizeof run.before);
    bool escaped = false;
    ReadFieldString(prompt, row, column, width, "", 0, escaped, text);
    CheckRun();
    current = nullptr;
    return 0;
  }

  int column = input.ConsumeIntegralInRange(1, ScreenCols - width + 1);
  EntryScreen screen;
  InitEntryScreen(screen);
  static std::string text;
  switch (kind) {
  case 0: {
    size_t limit = input.ConsumeIntegralInRange<size_t>(0, 255);
    text = input.ConsumeRandomLengthString(40);
    if (text.size() > limit) text.resize(limit);
    AddStringField(screen, "", 1, 1, picture, row, column, 0, 0, nullptr, text, limit);
    run.checkVariable = [limit] { Check(text.size() <= limit, "text within its limit"); };
    break;
  }
  case 1: NumberField<int32_t>(input, run, screen, kind, row, column, picture, AddLongIntField); break;
  case 2: NumberField<uint16_t>(input, run, screen, kind, row, column, picture, AddWordField); break;
  case 3: NumberField<uint8_t>(input, run, screen, kind, row, column, picture, AddByteField); break;
  case 4: NumberField<int8_t>(input, run, screen, kind, row, column, picture, AddShortIntField); break;
  case 5:
    // The right-aligned byte field.
    SetNumericEntry(true);
    NumberField<uint8_t>(input, run, screen, kind, row, column, picture, AddByteField);
    SetNumericEntry(false);
    break;
  }
  run.field = screen.firstField;
  run.row = row - 1;
  run.firstColumn = column - 1;
  run.lastColumn = column - 1 + width - 1;
  while (input.remaining_bytes() > 0 && fuzzKeys.keys.size() < 200) fuzzKeys.keys.push_back(PickKey(input));
  DrawEntryScreen(screen);
  // Only fields whose picture can show the start value, as every field of the
  // program's screens can: a start value the picture cannot hold is the
  // caller's mistake, not the user's.
  if (!InPictureForm(run.field->editText, run.field->picture)) {
    DisposeEntryScreen(screen);
    current = nullptr;
    return 0;
  }
  std::memcpy(run.before, Video.cells, sizeof run.before);
  EditEntryScreen(screen, 0, false);
  CheckRun();
  DisposeEntryScreen(screen);
  current = nullptr;
  return 0;
}
