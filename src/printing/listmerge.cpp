// Printing from a list (see listmerge.h).
//
// libcsv is fed a line at a time, so the line number of a fault is the line
// the parser had reached; a record's first line is kept for faults found only
// when the record ends (a stray quote, an unclosed one, too many fields).
#include "printing/listmerge.h"

#include <csv.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"

namespace {

constexpr const char* ListChanged = "the list changed while printing";

// MergeValue into out, whose storage is used again.
void MergeValueInto(std::string& out, std::string_view utf8, uint64_t& unmapped,
                    std::vector<MergeWide>* wides, uint8_t field);

// FNV-1a over the bytes read, eight at a time: a second reading that differs
// anywhere differs here, without keeping anything of the file. The bytes are
// taken in words of eight from the start of the file, whatever the chunks
// they come in (`pending` holds a word's first bytes until the rest come).
struct Digester {
  uint64_t digest = 0xCBF29CE484222325ULL;
  uint64_t pending = 0;
  unsigned pendingBytes = 0;
  void Mix(uint64_t word) {
    digest = (digest ^ word) * 0x100000001B3ULL;
    digest ^= digest >> 29;
  }
  void Add(const char* data, size_t size) {
    while (size > 0 && (pendingBytes > 0 || size < 8)) {
      reinterpret_cast<char*>(&pending)[pendingBytes] = *data++;
      --size;
      if (++pendingBytes == 8) {
        Mix(pending);
        pending = 0;
        pendingBytes = 0;
      }
    }
    for (; size >= 8; data += 8, size -= 8) {
      uint64_t word;
      std::memcpy(&word, data, 8);  // both readings are on this machine: any byte order
      Mix(word);
    }
    if (size > 0) Add(data, size);
  }
  // A whole field, its length first: cheaper than Add for short values.
  // Only where whole words were added before (pendingBytes is 0).
  void AddField(const char* data, size_t size) {
    Mix(size);
    for (; size >= 8; data += 8, size -= 8) {
      uint64_t word;
      std::memcpy(&word, data, 8);
      Mix(word);
    }
    // The last bytes without a copy of variable length: two words of four
    // that overlap, or three bytes that cover a shorter tail. The size mixed
    // in first tells apart what this folds together.
    if (size >= 4) {
      uint32_t low, high;
      std::memcpy(&low, data, 4);
      std::memcpy(&high, data + size - 4, 4);
      Mix(low | uint64_t(high) << 32);
    } else if (size > 0) {
      Mix(uint8_t(data[0]) | uint64_t(uint8_t(data[size / 2])) << 8 | uint64_t(uint8_t(data[size - 1])) << 16);
    }
  }
  uint64_t Value() const {
    Digester end = *this;
    if (end.pendingBytes > 0) end.Mix(end.pending ^ (uint64_t(end.pendingBytes) << 56));
    return end.digest;
  }
};

struct ListReading {
  bool header = false;
  const MergeRecordHook* onRecord = nullptr;
  const MergeListReport* checked = nullptr;
  FILE* ledger = nullptr;
  Digester recordDigest;  // the record's fields so far, for the ledger
  MergeListReport report;
  MergeRecord record;     // the record's values so far: the first `count`
  size_t count = 0;       // (their storage is used again by the next record)
  uint64_t recordUnmapped = 0;  // counted once the record is handed on
  bool linePlain = false;  // the fields being handed on are printable ASCII
  // The ledger's digests, written and read a batch at a time.
  static constexpr size_t LedgerBatch = 1024;
  uint64_t ledgerDigests[LedgerBatch];
  size_t ledgerUsed = 0, ledgerFilled = 0;
  long line = 1;          // the line being fed
  long recordLine = 1;    // where the record now being read began
  bool recordStarted = false;
  bool skipHeader = false;
  bool failed = false;
};

void Fail(ListReading& reading, long line, const std::string& reason) {
  if (reading.failed) return;
  reading.failed = true;
  reading.report.line = line;
  // The earlier reading found the file sound: whatever is wrong now is new.
  reading.report.reason = reading.checked ? std::string(ListChanged) + ": " + reason : reason;
}

std::string FieldTooLong() {
  return "a field longer than " + std::to_string(MergeValueMax / 1024) + " KB";
}

// Strict UTF-8, by the platform's one decoder: no overlong forms, no surrogates.
bool IsUtf8(std::string_view text) {
  char32_t code;
  for (size_t at = 0, length; at < text.size(); at += length) {
    if ((length = Utf8CharAt(text, at, code)) == 0) return false;
  }
  return true;
}

// How many of text's first bytes are printable ASCII (0x20-0x7E): the usual
// field is all of it, which is UTF-8 and its own code page 437 form. Eight
// bytes at a time: a byte below 0x20 borrows into its top bit, one of 0x7F or
// more has it set or sets it when one is added.
size_t PlainPrefix(std::string_view text) {
  constexpr uint64_t Ones = 0x0101010101010101ULL, Tops = 0x8080808080808080ULL;
  size_t plain = 0;
  while (plain + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + plain, 8);
    if (((word - 0x20 * Ones) | word | (word + Ones)) & Tops) break;
    plain += 8;
  }
  while (plain < text.size() && uint8_t(text[plain] - 0x20) < 0x5F) ++plain;
  return plain;
}

// A field's value, from the parser or from a line split here (where it is
// inlined: a call per field is a good part of a usual field's cost).
inline void TakeField(ListReading& reading, const void* data, size_t size) {
  if (reading.failed) return;
  if (reading.count >= MergeFieldMax) {
    Fail(reading, reading.recordLine,
         "more than " + std::to_string(MergeFieldMax) + " fields in a record");
    return;
  }
  std::string_view text(static_cast<const char*>(data), data ? size : 0);
  if (text.size() > MergeValueMax) {
    Fail(reading, reading.line, FieldTooLong());
    return;
  }
  size_t plain = reading.linePlain ? text.size() : PlainPrefix(text);
  if (plain < text.size() && !IsUtf8(text.substr(plain))) {
    Fail(reading, reading.line, "text that is not UTF-8");
    return;
  }
  if (reading.ledger) {
    reading.recordDigest.AddField(text.data(), text.size());
  }
  if (!*reading.onRecord) {
    ++reading.count;  // a check: the values are not wanted
    return;
  }
  std::vector<std::string>& values = reading.record.values;
  if (reading.count == 0) reading.record.wides.clear();
  if (reading.count == values.size()) values.emplace_back();
  std::string& value = values[reading.count++];
  if (plain == text.size()) {
    value.clear();
    value.append(text);  // a plain copy, without assign's care for overlaps
  } else {
    MergeValueInto(value, text, reading.recordUnmapped, &reading.record.wides, uint8_t(reading.count));
  }
}

void OnField(void* data, size_t size, void* context) {
  TakeField(*static_cast<ListReading*>(context), data, size);
}

// Writes the digests gathered so far to the ledger (the first reading);
// false (the reading failed) when it cannot keep them.
bool FlushLedger(ListReading& reading) {
  size_t count = reading.ledgerUsed;
  reading.ledgerUsed = 0;
  if (count == 0 || std::fwrite(reading.ledgerDigests, sizeof(uint64_t), count, reading.ledger) == count) {
    return true;
  }
  Fail(reading, reading.recordLine, std::string("cannot keep the list's check: ") + std::strerror(errno));
  return false;
}

// The record just read against the ledger: its digest (its line and fields)
// written by the first reading, compared by the second; false (the reading
// failed) when it cannot be kept or differs.
bool KeepInLedger(ListReading& reading) {
  Digester record = reading.recordDigest;
  record.Mix(uint64_t(reading.recordLine));
  uint64_t digest = record.Value();
  if (!reading.checked) {
    reading.ledgerDigests[reading.ledgerUsed++] = digest;
    return reading.ledgerUsed < ListReading::LedgerBatch || FlushLedger(reading);
  }
  // A record beyond the ledger's end is one more than before: counted below.
  if (reading.ledgerUsed == reading.ledgerFilled) {
    reading.ledgerUsed = 0;
    reading.ledgerFilled =
        std::fread(reading.ledgerDigests, sizeof digest, ListReading::LedgerBatch, reading.ledger);
    if (reading.ledgerFilled == 0) return true;
  }
  if (reading.ledgerDigests[reading.ledgerUsed++] == digest) return true;
  reading.failed = true;
  reading.report.line = reading.recordLine;
  reading.report.reason = ListChanged;
  return false;
}

void OnRecord(int, void* context) {
  auto& reading = *static_cast<ListReading*>(context);
  reading.recordStarted = false;
  size_t count = reading.count;
  uint64_t unmapped = reading.recordUnmapped;
  reading.count = 0;
  reading.recordUnmapped = 0;
  bool kept = reading.failed || !reading.ledger || KeepInLedger(reading);
  reading.recordDigest = Digester{};
  if (reading.failed || !kept) return;
  if (reading.skipHeader) {
    reading.skipHeader = false;
    return;
  }
  ++reading.report.records;
  if (reading.checked && reading.report.records > reading.checked->records) {
    reading.failed = true;
    reading.report.line = reading.recordLine;
    reading.report.reason = std::string(ListChanged) + ": more records than before";
    return;
  }
  if (!*reading.onRecord) return;
  reading.record.values.resize(count);
  if (count == 0) reading.record.wides.clear();
  reading.report.unmapped += unmapped;
  reading.report.recordLine = reading.recordLine;
  if (!(*reading.onRecord)(reading.record, reading.recordLine)) {
    reading.report.stopped = true;
    reading.failed = true;
  }
}

// The first quote or carriage return from p on, or the first comma too when
// Comma; end when there is none. Eight bytes at a time where the machine
// keeps the first byte lowest: a word's matching bytes become zero, and the
// lowest of the bits that mark zero bytes is always a true one. Every byte
// looked at that is no printable ASCII (see PlainPrefix) sets a bit of
// `unusual`; a word may be looked at past the stop, never past end.
template <bool Comma>
const char* NextStop(const char* p, const char* end, uint64_t& unusual) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t Ones = 0x0101010101010101ULL, Tops = 0x8080808080808080ULL;
    auto zeros = [](uint64_t x) { return (x - Ones) & ~x & Tops; };
    for (; end - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      unusual |= ((word - 0x20 * Ones) | word | (word + Ones)) & Tops;
      uint64_t hits = zeros(word ^ ('"' * Ones)) | zeros(word ^ ('\r' * Ones));
      if (Comma) hits |= zeros(word ^ (',' * Ones));
      if (hits) return p + (std::countr_zero(hits) >> 3);
    }
  }
  for (; p < end && *p != '"' && *p != '\r' && !(Comma && *p == ','); ++p) {
    unusual |= uint8_t(*p - 0x20) >= 0x5F;
  }
  return p;
}

// A whole line (its line end included) of the usual shape: no carriage
// return but one before its line feed, and every field either without
// quotes or quoted whole with no quote inside. Its fields are then found
// here, as the parser would find them, and handed on without it; any other
// line is the parser's (false). Only taken at the start of a record, where
// the parser holds nothing.
bool SplitPlainLine(ListReading& reading, const char* at, const char* newline) {
  const char* end = newline;
  if (end > at && end[-1] == '\r') --end;
  if (end == at) return true;  // an empty line is no record
  struct Span {
    const char* data;
    size_t size;
  } fields[MergeFieldMax + 1];
  size_t count = 0;
  uint64_t unusual = 0;
  for (const char* field = at;;) {
    if (count > MergeFieldMax) return false;  // the parser tells what is wrong
    const char* stop;
    if (field < end && *field == '"') {
      const char* close = NextStop<false>(field + 1, end, unusual);
      if (close == end || *close == '\r' || (close + 1 < end && close[1] != ',')) return false;
      fields[count++] = {field + 1, size_t(close - field - 1)};
      stop = close + 1;
    } else {
      stop = NextStop<true>(field, end, unusual);
      if (stop < end && *stop != ',') return false;  // a quote or a carriage return
      fields[count++] = {field, size_t(stop - field)};
    }
    if (stop == end) break;
    field = stop + 1;
  }
  // Every byte of the line was looked at but the commas and quotes found: a
  // line of printable ASCII alone, the usual one, needs no look at each field.
  reading.linePlain = unusual == 0;
  for (size_t i = 0; i < count; ++i) {
    TakeField(reading, fields[i].data, fields[i].size);
  }
  reading.linePlain = false;
  OnRecord('\n', &reading);
  return true;
}

// RFC 4180: blanks around a field are part of it.
int NoSpace(unsigned char) { return 0; }


}  // namespace

std::string MergeValue(std::string_view utf8, uint64_t& unmapped, std::vector<MergeWide>* wides,
                       uint8_t field) {
  std::string out;
  MergeValueInto(out, utf8, unmapped, wides, field);
  return out;
}

namespace {
void MergeValueInto(std::string& out, std::string_view utf8, uint64_t& unmapped,
                    std::vector<MergeWide>* wides, uint8_t field) {
  // Printable ASCII, the usual case, is itself.
  size_t plain = PlainPrefix(utf8);
  out.assign(utf8.data(), plain);
  size_t i = plain;
  while (i < utf8.size()) {
    char32_t c;
    size_t count = Utf8CharAt(utf8, i, c);
    // A byte that begins no character (the lists are checked before) is one the code page lacks.
    if (count == 0) {
      count = 1;
      c = 0xFFFD;
    }
    i += count;
    if (c < 0x20 || c == 0x7F) {
      out.push_back(' ');
    } else if (int code = UnicodeToCp437(c); code >= 0) {
      out.push_back(char(code));
    } else {
      if (wides) wides->push_back({field, uint32_t(out.size()), c});
      out.push_back('?');
      ++unmapped;
    }
  }
}
}  // namespace

namespace {

// The parser and the reading it reports to, fed a chunk at a time.
struct ListParser {
  ListReading reading;
  csv_parser parser;
  bool endedLine = false;  // the last byte fed was a line end
  bool skipping = false;   // a refused record's line is being passed over
  Digester digester;
  static constexpr char ByteOrderMark[3] = {'\xEF', '\xBB', '\xBF'};
  size_t markMatched = 0;  // of its bytes at the start; 3 once the start is past

  ListParser(bool header, const MergeRecordHook* onRecord,
             const MergeListReport* checked) {
    reading.onRecord = onRecord;
    reading.checked = checked;
    reading.skipHeader = header;
    Start();
  }
  ~ListParser() { csv_free(&parser); }
  void Start() {
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&parser, NoSpace);
  }
  // After a refused record: a parser as new, the rest of the line passed over.
  void Restart(bool lineEnded) {
    csv_free(&parser);
    Start();
    reading.count = 0;
    reading.recordUnmapped = 0;
    reading.recordDigest = Digester{};
    reading.failed = false;
    reading.recordStarted = false;
    reading.report.line = 0;
    reading.report.reason.clear();
    skipping = !lineEnded;
  }

  // Feeds a chunk a line at a time. With onRefused a bad record is handed to
  // it and skipped; without, the first fault ends the reading.
  void Feed(const char* chunk, size_t got,
            const std::function<void(long, const std::string&)>* onRefused) {
    reading.report.bytes += got;
    if (!onRefused) {
      digester.Add(chunk, got);
      reading.report.digest = digester.Value();
    }
    endedLine = chunk[got - 1] == '\n';
    if (markMatched < sizeof ByteOrderMark) {
      // What an editor may put first is no text: it goes, however the input
      // comes in pieces; a start that only looked like it is fed after all.
      size_t matched = markMatched, taken = 0;
      while (taken < got && matched < sizeof ByteOrderMark && chunk[taken] == ByteOrderMark[matched]) {
        ++taken;
        ++matched;
      }
      if (matched < sizeof ByteOrderMark && taken == got) {
        markMatched = matched;
        return;
      }
      size_t held = markMatched;
      markMatched = sizeof ByteOrderMark;
      if (matched < sizeof ByteOrderMark) {
        if (held > 0) FeedLines(ByteOrderMark, held, onRefused);
        taken = 0;
      }
      chunk += taken;
      got -= taken;
    }
    if (got > 0) FeedLines(chunk, got, onRefused);
  }

  void FeedLines(const char* chunk, size_t got,
                 const std::function<void(long, const std::string&)>* onRefused) {
    const char* at = chunk;
    const char* end = chunk + got;
    while (at < end && !reading.failed) {
      const char* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
      const char* stop = newline ? newline + 1 : end;
      if (skipping) {
        skipping = !newline;
        if (newline) ++reading.line;
        at = stop;
        continue;
      }
      if (!reading.recordStarted && !(stop - at == 1 && *at == '\n')) {
        reading.recordStarted = true;
        reading.recordLine = reading.line;
        if (newline && SplitPlainLine(reading, at, newline)) {
          reading.recordStarted = false;
          if (onRefused && reading.failed && !reading.report.stopped) {
            ++reading.report.refused;
            (*onRefused)(reading.report.line, reading.report.reason);
            Restart(true);
          }
          ++reading.line;
          at = stop;
          continue;
        }
      }
      size_t size = size_t(stop - at);
      if (csv_parse(&parser, at, size, OnField, OnRecord, &reading) != size && !reading.failed) {
        Fail(reading, reading.line, csv_error(&parser) == CSV_EPARSE
                                        ? "a quote in the wrong place"
                                        : csv_strerror(csv_error(&parser)));
      }
      // The field being gathered: pieces are at most a chunk, so the parser
      // never holds much more than the bound. Its last byte may be a quote
      // that turns out to close the field.
      if (parser.entry_pos > MergeValueMax + 1) Fail(reading, reading.line, FieldTooLong());
      if (onRefused && reading.failed && !reading.report.stopped) {
        ++reading.report.refused;
        (*onRefused)(reading.report.line, reading.report.reason);
        Restart(newline != nullptr);
      }
      if (newline) ++reading.line;
      at = stop;
    }
  }

  // The end of input: a record still open is finished or refused.
  void Finish(const std::function<void(long, const std::string&)>* onRefused) {
    // Input that ended within what looked like a byte-order mark.
    size_t held = markMatched < sizeof ByteOrderMark ? markMatched : 0;
    markMatched = sizeof ByteOrderMark;
    if (held > 0 && !reading.failed) FeedLines(ByteOrderMark, held, onRefused);
    if (reading.failed || skipping) return;
    if (csv_fini(&parser, OnField, OnRecord, &reading) != 0) {
      Fail(reading, reading.recordLine, "a quote that is never closed");
    }
    if (onRefused && reading.failed && !reading.report.stopped) {
      ++reading.report.refused;
      (*onRefused)(reading.report.line, reading.report.reason);
      reading.report.line = 0;
      reading.report.reason.clear();
    }
  }
};

}  // namespace

MergeListReport ReadMergeList(FILE* file, bool header, const MergeRecordHook& onRecord,
                              const MergeListReport* checked, FILE* spool, FILE* ledger) {
  ListParser list(header, &onRecord, checked);
  ListReading& reading = list.reading;
  reading.ledger = ledger;
  char chunk[1 << 16];
  size_t got;
  // The end once seen is the end: a terminal's Ctrl-D is not asked for twice.
  while (!reading.failed && !std::feof(file) && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (spool && std::fwrite(chunk, 1, got, spool) != got) {
      Fail(reading, reading.line, std::string("cannot keep the list: ") + std::strerror(errno));
      break;
    }
    list.Feed(chunk, got, nullptr);
  }
  if (!reading.failed && std::ferror(file)) Fail(reading, reading.line, std::strerror(errno));
  list.Finish(nullptr);
  if (ledger && !checked && !reading.failed) FlushLedger(reading);
  if (reading.report.stopped) {
    reading.report.line = 0;
    reading.report.reason.clear();
  } else if (checked && !reading.failed &&
             (reading.report.records != checked->records || reading.report.bytes != checked->bytes ||
              reading.report.digest != checked->digest)) {
    // Cut short or rewritten: found only at the end, on the line it ends on.
    reading.report.line = std::max(1L, reading.line - (list.endedLine ? 1 : 0));
    reading.report.reason = ListChanged;
  }
  return reading.report;
}

MergeListReport FollowMergeList(const std::function<long(char*, size_t)>& read, bool header,
                                const MergeRecordHook& onRecord,
                                const std::function<void(long, const std::string&)>& onRefused) {
  ListParser list(header, &onRecord, nullptr);
  ListReading& reading = list.reading;
  std::vector<char> chunk(1 << 16);
  long got = 0;
  while (!reading.report.stopped && (got = read(chunk.data(), chunk.size())) > 0) {
    list.Feed(chunk.data(), size_t(got), &onRefused);
  }
  if (got == -2) reading.report.stopped = true;
  if (got == -1 && !reading.report.stopped) {
    Fail(reading, reading.line, std::strerror(errno));
    return reading.report;
  }
  if (!reading.report.stopped) list.Finish(&onRefused);
  reading.report.line = 0;
  reading.report.reason.clear();
  return reading.report;
}

std::vector<MergeRoom> MergeRooms(const LabelLineRec& line, int length) {
  std::vector<MergeRoom> rooms;
  int k = 0;
  while (k < length) {
    uint8_t c = line.chars[k];
    if (c < 1 || c > MergeFieldMax) {
      ++k;
      continue;
    }
    int size = 1;
    while (k + size < length && line.chars[k + size] == ' ') ++size;
    rooms.push_back({c, uint8_t(k), uint8_t(size)});
    k += size;
  }
  return rooms;
}

unsigned FillMergeRooms(const std::vector<MergeRoom>& rooms, const MergeRecord& record,
                        LabelLineRec& out, char32_t* wides) {
  unsigned cut = 0;
  for (const MergeRoom& room : rooms) {
    const std::string* value = room.field <= record.values.size() ? &record.values[room.field - 1] : nullptr;
    size_t used = value ? std::min(value->size(), size_t(room.size)) : 0;
    if (used) std::memcpy(out.chars + room.start, value->data(), used);
    std::memset(out.chars + room.start + used, ' ', size_t(room.size) - used);
    if (wides) {
      std::fill(wides + room.start, wides + room.start + room.size, U'\0');
      for (const MergeWide& wide : record.wides) {
        if (wide.field == room.field && wide.at < used) wides[room.start + wide.at] = wide.code;
      }
    }
    // Blanks at a value's end are no loss.
    if (value && used < value->size() && value->find_first_not_of(' ', used) != std::string::npos) {
      cut |= 1u << room.field;
    }
  }
  return cut;
}

unsigned FillMergeFields(const LabelLineRec& line, int length, const MergeRecord& record,
                         LabelLineRec& out) {
  out = line;
  return FillMergeRooms(MergeRooms(line, length), record, out);
}

void StartMergeRows(MergeRows& rows, PrintRun& run) {
  StartMergeRun(run);
  rows = MergeRows{};
  for (int n = 1; n <= run.height; ++n) {
    rows.lineRooms.push_back(MergeRooms(run.label->LabelLines[n - 1], run.lines[size_t(n - 1)].length));
    if (run.lines[size_t(n - 1)].hasField) rows.fieldLines.push_back(size_t(n - 1));
  }
}

// The merged lines hold the label's own cells outside the rooms (StartMergeRun).
bool PutMergeRecord(MergeRows& rows, PrintRun& run, const MergeRecord& record, long recordLine,
                    const MergeRowTaker& take) {
  uint32_t first = rows.filled;
  const size_t height = size_t(run.height);
  // A traced run keeps the characters the merged lines' stand-ins are for.
  const bool wide = !run.mergeWides.empty();
  auto widesOf = [&](size_t index) { return wide ? run.mergeWides.data() + index * LabelLineMax : nullptr; };
  auto copyLine = [&](size_t to, size_t from) {
    run.mergeLines[to] = run.mergeLines[from];
    if (wide) std::copy_n(widesOf(from), LabelLineMax, widesOf(to));
  };
  unsigned cut = 0;
  for (size_t line : rows.fieldLines) {
    size_t index = size_t(first) * height + line;
    cut |= FillMergeRooms(rows.lineRooms[line], record, run.mergeLines[index], widesOf(index));
  }
  if (cut != 0) {
    if (rows.cuts.count == 0) {
      rows.cuts.line = recordLine;
      rows.cuts.field = std::countr_zero(cut);
    }
    rows.cuts.count += unsigned(std::popcount(cut));
  }
  for (uint32_t copy = 0; copy < run.copies; ++copy) {
    if (rows.filled != first) {
      // A copy in another slot: the filled lines again.
      for (size_t line : rows.fieldLines) {
        copyLine(size_t(rows.filled) * height + line, size_t(first) * height + line);
      }
    }
    if (rows.slotLines.size() <= rows.filled) rows.slotLines.resize(rows.filled + 1);
    rows.slotLines[rows.filled] = recordLine;
    if (++rows.filled < run.perLine) continue;
    run.mergeCopies = rows.filled;
    rows.filled = 0;
    if (!take(run)) return false;
    // The next row starts at slot 0: the record's lines move there for its
    // further copies.
    if (first != 0 && copy + 1 < run.copies) {
      for (size_t line : rows.fieldLines) copyLine(line, size_t(first) * height + line);
      first = 0;
    }
  }
  return true;
}

bool TakeFilledRow(MergeRows& rows, PrintRun& run, const MergeRowTaker& take) {
  if (rows.filled == 0) return true;
  run.mergeCopies = rows.filled;
  rows.filled = 0;
  return take(run);
}

bool FillRowsFromList(MergeRows& rows, PrintRun& run, FILE* list, bool header,
                      const MergeListReport& checked, MergeListReport& report, FILE* ledger,
                      const MergeRowTaker& take) {
  StartMergeRows(rows, run);
  bool taken = true;
  report = ReadMergeList(list, header, [&](const MergeRecord& record, long line) {
    return taken = PutMergeRecord(rows, run, record, line, take);
  }, &checked, nullptr, ledger);
  // A list that changed leaves its last row unprinted.
  if (taken && !report.stopped && report.line == 0) taken = TakeFilledRow(rows, run, take);
  return taken;
}

ListOpenStep OpenListChecked(const std::string& path, bool header, FILE*& file, FILE*& ledger,
                             MergeListReport& checked, int& error) {
  file = ledger = nullptr;
  checked = MergeListReport();
  int fd = -1;
  error = OpenRegularFile(path, fd);
  TakePendingIoError();
  if (error != 0 || !(file = fdopen(fd, "rb"))) {
    if (error == 0) error = errno;
    if (fd >= 0) close(fd);
    return ListOpenStep::Open;
  }
  int ledgerFd = -1;
  error = CreateSpoolFile(ledgerFd);
  TakePendingIoError();
  if (error != 0 || !(ledger = fdopen(ledgerFd, "w+b"))) {
    if (error == 0) error = errno;
    if (ledgerFd >= 0) close(ledgerFd);
    std::fclose(file);
    file = nullptr;
    return ListOpenStep::Ledger;
  }
  checked = ReadMergeList(file, header, {}, nullptr, nullptr, ledger);
  if (checked.line == 0 && (std::fseek(file, 0, SEEK_SET) != 0 || std::fflush(ledger) != 0 ||
                            std::fseek(ledger, 0, SEEK_SET) != 0)) {
    checked.line = 1;
    checked.reason = std::strerror(errno);
  }
  if (checked.line == 0) return ListOpenStep::None;
  std::fclose(file);
  std::fclose(ledger);
  file = ledger = nullptr;
  return ListOpenStep::Read;
}
