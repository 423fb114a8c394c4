// How the batch tool speaks on standard error: one line per complaint, each
// starting "kestrova-print: ", with names shown so that no byte of a name can
// break or garble the line.
#pragma once

#include <cstdint>
#include <string>

#include "printing/listmerge.h"

// A name as it can stand in a one-line message: control bytes and bytes that
// are not UTF-8 (by the platform's decoder: no overlong forms, no
// surrogates) are shown as \xNN.
std::string Shown(const std::string& name);

// One line on standard error: "kestrova-print: " and what.
void Complain(const std::string& what);

// A usage error: what is wrong in one line, then where to read more. Returns
// the usage error's exit code, 2.
int UsageError(const std::string& what);

// An output file's failure in the system's words: a file is no printer.
std::string FileFailureText(int failure);

// A failed print, one line: the -o output's failure in the system's words,
// else as the program's error box has it (a command's own message is above).
// destination: the printer destination's name as shown (empty: the current one).
std::string OutputFailureText(bool haveOutput, std::string destination = {});

// Says how many characters of a list code page 437 lacks, printed as "?".
void TellUnmapped(uint64_t unmapped);
// Says how many merged values were cut, as the characters code page 437 lacks are counted.
void ReportCutValues(const MergeCuts& cuts);
// A run refused for its numbers: "label N would be numbered past 2147483647"
// and then ends, "; the run stops" or ": nothing printed".
void TellNumberedPast(const std::string& where, uint64_t label, const char* ends);
// A list's fault, one line: the file, the line and the reason.
void ReportListFault(const std::string& name, const MergeListReport& report);

// The end of --help, --version and --stocks: exit code 1 when the answer
// could not be written (a full disk, a closed standard output), as a failed
// print is.
int AnswerWritten();

// A write into a pipe whose reader has gone: as other filters do, the tool
// ends quietly by SIGPIPE (exit 1 where SIGPIPE was ignored when it started).
int EndByBrokenPipe();
