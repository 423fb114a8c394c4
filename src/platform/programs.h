// Other programs run for an answer: a print system's listing tools, say.
// Each is run as the words of its argument vector (no shell between), with
// no input, and what it writes to its standard output and error is caught.
#pragma once

#include <string>
#include <vector>

// Whether a program of that name is on PATH (or, with a "/", is that file),
// executable.
bool ProgramFound(const std::string& name);

// Runs argv (argv[0] looked up on PATH) with its standard input closed to
// it, and catches its standard output and error together in output (at most
// 1 MB). status: its exit status, 128 + the signal for one ended by a signal.
// One still running after timeoutMs is killed and fails with ETIMEDOUT.
// Returns 0 or the errno of what failed (ENOENT: no such program).
int RunProgram(const std::vector<std::string>& argv, unsigned timeoutMs, std::string& output,
               int& status);

// The PPD of the CUPS print queue NAME (or NAME@HOST), asked of the print
// system through its library (libcups, loaded on first use): its first
// maxBytes bytes in text. Returns 0, ENOENT when the queue has no PPD (or
// CUPS's library is missing), or the errno of what failed.
int PrintQueuePpd(const std::string& queue, size_t maxBytes, std::string& text);
