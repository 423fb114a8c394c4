// File services for the layers above: reading a file into a buffer, finding a
// name in any case spelling, and the file layer's pending error.
//
// Like the DOS file layer it stands for, every step records its outcome as a
// pending error code (an errno value, 0 after success) that stays until it is
// taken; CombinedIoResult (platform/ioresult.h) takes it and turns it into the
// DOS-style code. Errors that DOS raised as critical device errors (a
// write-protected medium, a read or write fault) are also handed to
// DeviceErrorHook, which the device-error capture installs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The device-error handler: called with the errno of a failed step on a device
// (the printer destination) or of a failed disk step DOS would have raised as
// critical. Null: nobody captures device errors.
using DeviceErrorProc = void (*)(int error, bool printer);
extern DeviceErrorProc DeviceErrorHook;

// Records a failed step's errno as pending and, for device errors, calls the hook.
void NoteIoError(int error, bool printer);
// Returns the pending errno and clears it.
int TakePendingIoError();

// Reads at most `size` bytes from the start of the file, opened read-only, into
// data. Returns 0 or the errno of the failed step (also recorded as pending).
// Fewer bytes than `size` is not an error here.
int ReadFilePrefix(const std::string& path, size_t size, std::vector<uint8_t>& data);

// The name of an entry of `directory` that equals `name` ignoring ASCII case,
// the exact spelling first; empty when there is none.
std::string FindNameAnyCase(const std::string& directory, const std::string& name);
