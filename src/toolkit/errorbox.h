// The error box the whole program uses: one message in a red window, shown
// until Esc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Shows " message  Press ESC. " centred on rows 11-13 in a red framed window
// headed " ERROR ", with a shadow, until Esc is read or the mouse clicks;
// other keys are dropped.
// When the window cannot be made nothing is shown.
void ShowErrorBox(std::string_view message);

// The same box with further lines under the message (what the user needs to
// act on it), each cut to the screen's width; the box grows to hold them.
void ShowErrorBoxDetails(std::string_view message, const std::vector<std::string>& details);

// The question before unsaved work would be lost: a grey framed window headed
// " Unsaved Changes " on rows 10-14 with the message and the answers
// "S Save   L Leave without saving   Esc Go back"; S or L (either case) or Esc
// answers, as does a click on one of the answers; other keys and clicks are
// dropped. Esc also when the window cannot be made.
// A question in a grey window headed header: the message, a blank row and
// the answers, each group led by its key letter and three blanks apart
// ("Esc" last). That letter in either case or a click on its group answers.
// Returns the letter in upper case, or Esc; Esc also when the window cannot
// be made.
int AskAnswer(std::string_view header, std::string_view message, std::string_view answers);

enum class UnsavedAnswer { Save, Leave, Back };
UnsavedAnswer AskUnsavedChanges(std::string_view message);

// Before a save writes over a file that someone else changed, removed or
// replaced since it was loaded or saved: the same kind of window headed
// " File Changed on Disk " with the message and the answers
// "O Overwrite   S Save under another name   Esc Go back", answered the same way.
enum class FileChangedAnswer { Overwrite, SaveAs, Back };
FileChangedAnswer AskFileChanged(std::string_view message);

// A notice in the grey window style headed " NOTE ", shown until Esc or a
// click; a detail (a path too long to share the message's row) goes on a row
// of its own under it.
void ShowNoticeBox(std::string_view message, std::string_view detail = {});
