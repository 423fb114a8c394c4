// The batch tool's inputs: the label and printer files loaded, the list
// opened the way the run reads it (checked whole first from a regular file or
// a spool of standard input, or followed as it comes), what the inputs leave
// to print checked before anything is printed, and no output allowed onto an
// input.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batch/options.h"
#include "platform/files.h"
#include "printing/listmerge.h"

// Standard input was closed when the tool started: nothing can be read there.
extern bool StandardInputClosed;

// Loads a settings file (label or printer) into record by the program's own
// loader; false, once the reason is said, when it cannot.
bool Load(const std::string& name, size_t size, void* record);

// An input of the run, for the check that no output writes over one.
struct Input {
  const char* role;  // "label file", "list", ...
  std::string name;
  FileIdentity identity;
};

// The input that the output (output, or the descriptor outputFd when it is
// not -1) is the very file of, symbolic and hard links included; null for none.
const Input* InputWrittenOver(const std::vector<Input>& inputs, const std::string& output, int outputFd);

// Loads the plan's label file and printer file (the one given, else
// DEFAULT.PRN when there is one) into LabelDefinition and PrinterCodes, with
// --start and --count applied, and lists them in inputs. GoOn or the exit code.
int LoadInputs(const Plan& plan, std::vector<Input>& inputs);

// The list of a run, opened.
struct ListSource {
  std::string name;          // as messages name it ("standard input" for "-")
  FILE* list = nullptr;      // read a second time to print, from its start
  FILE* ledger = nullptr;    // the first reading's digests (a nameless file)
  MergeListReport checked;   // what the first reading found
  int followFd = -1;         // with --follow: read once, as it comes
};

// Opens the plan's list, if any: with --follow to be read as it comes; else
// from a regular file or from standard input kept in a nameless file, read
// through once and found sound. The list goes into inputs when it is a
// regular file. GoOn or the exit code, the fault said.
int OpenList(const Plan& plan, std::vector<Input>& inputs, ListSource& source);
// Closes the list opened for a second reading.
void CloseList(ListSource& source);

// A run that would print nothing, or print labels numbered past the largest:
// said, and exit code 1; GoOn for a run to be printed.
int RefuseEmptyRun(const Plan& plan, ListSource& source);

// No output may be the file of an input: checked before anything is opened
// for writing, since opening it would already cut the input short (the
// printer destination is chosen here). GoOn or the exit code, said.
int RefuseOutputOntoInput(const Plan& plan, const std::vector<Input>& inputs, ListSource& source);
