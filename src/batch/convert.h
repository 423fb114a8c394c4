// The batch tool's --to-text and --from-text: a label or printer file
// turned into its text form, or a text built back into the file it
// describes (see settings/textform.h).
#pragma once

#include <string>

// toText: the settings file `input` ("-": standard input) as text, else the
// text `input` as its settings file; into output ("-" or none, haveOutput
// false: standard output). Returns the exit code, a fault said.
int ConvertTextForm(bool toText, const std::string& input, bool haveOutput, const std::string& output);
