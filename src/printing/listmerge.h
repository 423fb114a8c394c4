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

// A character of a value that code page 437 lacks: the value holds "?" for
// it, which the character printer prints; pages show the character itself.
struct MergeWide {
  uint8_t field;  // 1-9
  uint32_t at;    // the "?" that stands in for it, in the value
  char32_t code;
  bool operator==(const MergeWide&) const = default;
};
// One record's values, already in code page 437 with control bytes blanked,
// and the characters of them that "?" stands in for, field by field in order.
struct MergeRecord {
  std::vector<std::string> values;
  std::vector<MergeWide> wides;
  bool operator==(const MergeRecord&) const = default;
};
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
// blanks, characters the code page lacks "?" (counted in unmapped, and with
// wides set each added to it as field's), as does each byte that begins no
// character.
std::string MergeValue(std::string_view utf8, uint64_t& unmapped,
                       std::vector<MergeWide>* wides = nullptr, uint8_t field = 1);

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
// With wides (a traced run's, LabelLineMax per line: see PrintRun), the
// rooms' cells there get the characters their "?" stands in for, 0 elsewhere.
std::vector<MergeRoom> MergeRooms(const LabelLineRec& line, int length);
unsigned FillMergeRooms(const std::vector<MergeRoom>& rooms, const MergeRecord& record,
                        LabelLineRec& out, char32_t* wides = nullptr);

// Filling a run's rows of labels from a list's records: each record's values
// go into its labels' merge fields (its copies side by side), and each row is
// handed on as it fills. The state of one run, kept by its caller.
struct MergeCuts {  // values cut to fit their rooms: how many, where the first was
  uint64_t count = 0;
  long line = 0;
  int field = 0;
};
struct MergeRows {
  // The rooms of each label line's merge fields, worked out once per run, and
  // the lines (0-based) that have any.
  std::vector<std::vector<MergeRoom>> lineRooms;
  std::vector<size_t> fieldLines;
  uint32_t filled = 0;  // labels in the row being filled
  std::vector<long> slotLines;  // the list line of each label's record in the row
  MergeCuts cuts;
};
// Takes a full row of the run (run.mergeCopies labels); false to stop.
using MergeRowTaker = std::function<bool(PrintRun& run)>;

// Switches run to merging (StartMergeRun) and starts rows afresh for it.
void StartMergeRows(MergeRows& rows, PrintRun& run);
// Puts a record's labels (its copies) into the row being filled, handing each
// row to take as it fills; false once take refuses one. recordLine is where
// the record began in the list (for the cuts).
bool PutMergeRecord(MergeRows& rows, PrintRun& run, const MergeRecord& record, long recordLine,
                    const MergeRowTaker& take);
// Hands on the row being filled as far as it is filled; true when there is
// none or take took it.
bool TakeFilledRow(MergeRows& rows, PrintRun& run, const MergeRowTaker& take);
// Reads list (see ReadMergeList, whose report goes into report) and fills the
// run's rows with its records, the last row as far as it is filled; a list
// that changed leaves its last row out. False once take refused a row.
bool FillRowsFromList(MergeRows& rows, PrintRun& run, FILE* list, bool header,
                      const MergeListReport& checked, MergeListReport& report, FILE* ledger,
                      const MergeRowTaker& take);

// The checked first reading of a list file: opened (a regular file only: a
// device or a FIFO could hold the open up or never end, and a pipe cannot be
// read a second time), a nameless ledger made for its records' digests, read
// through once and rewound for the second reading. Returns the step that
// failed (error: its errno; Read: the fault in checked), with nothing left
// open, so each caller words its own message; on None file and ledger are open.
enum class ListOpenStep { None, Open, Ledger, Read };
ListOpenStep OpenListChecked(const std::string& path, bool header, FILE*& file, FILE*& ledger,
                             MergeListReport& checked, int& error);
