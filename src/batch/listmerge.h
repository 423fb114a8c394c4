// Printing from a list: the records of a CSV file (RFC 4180, read as a stream
// by libcsv) filled into a label's merge fields.
//
// A merge field is a label character 0x01-0x09 (field n takes column n of a
// record). It owns its own cell and the blank cells to its right up to the
// next non-blank character or the end of the line's printed cells, so a value
// is cut or padded to that room and the layout never moves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/labelprint.h"

// The longest field a list may hold, in bytes as read: far beyond what a
// label line of 70 characters can show, and a bound on the memory a list
// with no end of field can take.
constexpr size_t MergeValueMax = 64 * 1024;

// What reading a list found. line is 0 when the file is sound.
struct MergeListReport {
  long line = 0;
  std::string reason;
  uint64_t records = 0;   // records handed on (the header line not counted)
  uint64_t unmapped = 0;  // characters that code page 437 lacks, printed as "?"
  bool stopped = false;   // the record hook asked to stop
  long recordLine = 0;    // where the last record handed on began
  uint64_t refused = 0;   // bad records skipped (FollowMergeList)
  // What was read, so a second reading can tell whether the file changed.
  uint64_t bytes = 0;
  uint64_t digest = 0;
};

// One record's values, already in code page 437 with control bytes blanked.
using MergeRecord = std::vector<std::string>;
// Gets each record with the line it began on; returns false to stop.
using MergeRecordHook = std::function<bool(const MergeRecord& record, long line)>;

// Reads file from where it stands to its end, one record at a time; each
// record goes to onRecord (when set), which returns false to stop. With
// header the first record is skipped. Refuses unclosed or stray quotes,
// records of more than 9 fields, fields longer than MergeValueMax and text
// that is not UTF-8; memory stays bounded whatever the file holds.
//
// checked, when set, is the report of an earlier reading of the same file
// that found it sound: this reading must find the very same file. A fault, a
// record beyond the earlier count (stopped before it reaches onRecord), or at
// the end fewer records or other bytes, fail it as "the list changed while
// printing".
//
// spool, when set, gets every byte read (a list from standard input kept for
// its second reading); a failed write fails the reading with its reason.
//
// ledger, when set, keeps a digest of each record (its line and fields): the
// first reading writes them there, and a reading with checked compares each
// record with its digest before handing it on, so it stops at the first
// record that changed, with that record's line.
MergeListReport ReadMergeList(FILE* file, bool header, const MergeRecordHook& onRecord,
                              const MergeListReport* checked = nullptr, FILE* spool = nullptr,
                              FILE* ledger = nullptr);

// Reads a list as it comes (labels on demand): read fills a buffer with what
// there is and returns the count, 0 at the end of input, -1 (with errno) for
// a failure or -2 to stop. Each record goes to onRecord as soon as its line is
// complete; onRecord returns false to stop. A bad record goes to onRefused
// with its line and reason and is skipped: reading goes on at the next line.
// The report counts the refused records; its line is set only when reading
// failed. Memory stays bounded as with ReadMergeList.
MergeListReport FollowMergeList(const std::function<long(char*, size_t)>& read, bool header,
                                const MergeRecordHook& onRecord,
                                const std::function<void(long, const std::string&)>& onRefused);

// A CSV value (UTF-8) in code page 437: bytes below 0x20 and DEL become
// blanks, characters the code page lacks "?" (counted in unmapped).
std::string MergeValue(std::string_view utf8, uint64_t& unmapped);

// Fills out from line (of printed length `length`) with the record's values
// in place of its merge fields. Returns the fields whose values were cut to
// fit (bit n for field n; blanks cut from a value's end do not count).
unsigned FillMergeFields(const LabelLineRec& line, int length, const MergeRecord& record,
                         LabelLineRec& out);

// The same in two steps, for a run that fills the same lines record after
// record: the rooms of a line's fields, worked out once (field `field`, 1-9,
// takes `size` cells from column `start`, 0-based), and the record's values
// put into them; out's other cells are left as they are.
struct MergeRoom {
  uint8_t field, start, size;
};
std::vector<MergeRoom> MergeRooms(const LabelLineRec& line, int length);
unsigned FillMergeRooms(const std::vector<MergeRoom>& rooms, const MergeRecord& record,
                        LabelLineRec& out);
