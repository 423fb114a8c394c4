// Printing from a list (see listmerge.h).
//
// libcsv is fed a line at a time, so the line number of a fault is the line
// the parser had reached; a record's first line is kept for faults found only
// when the record ends (a stray quote, an unclosed one, too many fields).
#include "batch/listmerge.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr const char* ListChanged = "the list changed while printing";

// MergeValue into out, whose storage is used again.
void MergeValueInto(std::string& out, std::string_view utf8, uint64_t& unmapped);

struct ListReading {
  bool header = false;
  const std::function<bool(const MergeRecord&)>* onRecord = nullptr;
  const MergeListReport* checked = nullptr;
  FILE* ledger = nullptr;
  MergeListReport report;
  MergeRecord values;
  std::vector<std::string> raw;  // the record's fields as read: the first rawCount
  size_t rawCount = 0;           // (their storage is used again by the next record)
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

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    uint8_t lead = uint8_t(text[i]);
    size_t count = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (count == 0 || i + count > text.size()) return false;
    for (size_t k = 1; k < count; ++k) {
      if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
    }
    // Overlong forms and surrogates.
    uint8_t second = count > 1 ? uint8_t(text[i + 1]) : 0;
    if (lead == 0xE0 && second < 0xA0) return false;
    if (lead == 0xED && second >= 0xA0) return false;
    if (lead == 0xF0 && second < 0x90) return false;
    if (lead == 0xF4 && second >= 0x90) return false;
    i += count;
  }
  return true;
}

void OnField(void* data, size_t size, void* context) {
  auto& reading = *static_cast<ListReading*>(context);
  if (reading.failed) return;
  if (reading.rawCount >= MergeFieldMax) {
    Fail(reading, reading.recordLine,
         "more than " + std::to_string(MergeFieldMax) + " fields in a record");
    return;
  }
  std::string_view text(static_cast<const char*>(data), data ? size : 0);
  if (text.size() > MergeValueMax) {
    Fail(reading, reading.line, FieldTooLong());
    return;
  }
  if (!IsUtf8(text)) {
    Fail(reading, reading.line, "text that is not UTF-8");
    return;
  }
  if (reading.rawCount == reading.raw.size()) reading.raw.emplace_back();
  reading.raw[reading.rawCount++].assign(text);
}

// FNV-1a over the bytes read: a second reading that differs anywhere
// differs here, without keeping anything of the file.
uint64_t Digest(uint64_t digest, const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) digest = (digest ^ uint8_t(data[i])) * 0x100000001B3ULL;
  return digest;
}

// The record just read against the ledger: its digest written by the first
// reading, compared by the second; false (the reading failed) when it cannot
// be kept or differs.
bool KeepInLedger(ListReading& reading) {
  uint64_t digest = Digest(0xCBF29CE484222325ULL, reinterpret_cast<const char*>(&reading.recordLine),
                           sizeof reading.recordLine);
  for (size_t i = 0; i < reading.rawCount; ++i) {
    uint64_t size = reading.raw[i].size();
    digest = Digest(digest, reinterpret_cast<const char*>(&size), sizeof size);
    digest = Digest(digest, reading.raw[i].data(), reading.raw[i].size());
  }
  if (!reading.checked) {
    if (std::fwrite(&digest, sizeof digest, 1, reading.ledger) == 1) return true;
    Fail(reading, reading.recordLine, std::string("cannot keep the list's check: ") + std::strerror(errno));
    return false;
  }
  // A record beyond the ledger's end is one more than before: counted below.
  uint64_t before = 0;
  if (std::fread(&before, sizeof before, 1, reading.ledger) != 1 || before == digest) return true;
  reading.failed = true;
  reading.report.line = reading.recordLine;
  reading.report.reason = ListChanged;
  return false;
}

void OnRecord(int, void* context) {
  auto& reading = *static_cast<ListReading*>(context);
  reading.recordStarted = false;
  if (reading.failed) return;
  if (reading.ledger && !KeepInLedger(reading)) {
    reading.rawCount = 0;
    return;
  }
  if (reading.skipHeader) {
    reading.skipHeader = false;
    reading.rawCount = 0;
    return;
  }
  ++reading.report.records;
  if (reading.checked && reading.report.records > reading.checked->records) {
    reading.rawCount = 0;
    reading.failed = true;
    reading.report.line = reading.recordLine;
    reading.report.reason = std::string(ListChanged) + ": more records than before";
    return;
  }
  if (!*reading.onRecord) {
    reading.rawCount = 0;  // a check: the values are not wanted
    return;
  }
  reading.values.resize(reading.rawCount);
  for (size_t i = 0; i < reading.rawCount; ++i) {
    MergeValueInto(reading.values[i], reading.raw[i], reading.report.unmapped);
  }
  reading.rawCount = 0;
  reading.report.recordLine = reading.recordLine;
  if (*reading.onRecord && !(*reading.onRecord)(reading.values)) {
    reading.report.stopped = true;
    reading.failed = true;
  }
}

// RFC 4180: blanks around a field are part of it.
int NoSpace(unsigned char) { return 0; }

}  // namespace

std::string MergeValue(std::string_view utf8, uint64_t& unmapped) {
  std::string out;
  MergeValueInto(out, utf8, unmapped);
  return out;
}

namespace {
void MergeValueInto(std::string& out, std::string_view utf8, uint64_t& unmapped) {
  out.clear();
  // Printable ASCII, the usual case, is itself.
  size_t plain = 0;
  while (plain < utf8.size() && uint8_t(utf8[plain]) >= 0x20 && uint8_t(utf8[plain]) < 0x7F) ++plain;
  out.assign(utf8.data(), plain);
  size_t i = plain;
  while (i < utf8.size()) {
    uint8_t lead = uint8_t(utf8[i]);
    size_t count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    count = std::min(count, utf8.size() - i);
    char32_t c = count == 1 ? lead : lead & (0x7F >> count);
    for (size_t k = 1; k < count; ++k) c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3F);
    i += count;
    if (c < 0x20 || c == 0x7F) {
      out.push_back(' ');
    } else if (int code = UnicodeToCp437(c); code >= 0) {
      out.push_back(char(code));
    } else {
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

  ListParser(bool header, const std::function<bool(const MergeRecord&)>* onRecord,
             const MergeListReport* checked) {
    reading.onRecord = onRecord;
    reading.checked = checked;
    reading.skipHeader = header;
    reading.report.digest = 0xCBF29CE484222325ULL;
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
    reading.rawCount = 0;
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
    if (!onRefused) reading.report.digest = Digest(reading.report.digest, chunk, got);
    endedLine = chunk[got - 1] == '\n';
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

MergeListReport ReadMergeList(FILE* file, bool header,
                              const std::function<bool(const MergeRecord&)>& onRecord,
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
                                const std::function<bool(const MergeRecord&)>& onRecord,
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

void FillMergeFields(const LabelLineRec& line, int length, const MergeRecord& record,
                     LabelLineRec& out) {
  out = line;
  int k = 0;
  while (k < length) {
    uint8_t c = line.chars[k];
    if (c < 1 || c > MergeFieldMax) {
      ++k;
      continue;
    }
    int room = 1;
    while (k + room < length && line.chars[k + room] == ' ') ++room;
    const std::string* value = c <= record.size() ? &record[c - 1] : nullptr;
    size_t used = value ? std::min(value->size(), size_t(room)) : 0;
    if (used) std::memcpy(out.chars + k, value->data(), used);
    std::memset(out.chars + k + used, ' ', size_t(room) - used);
    k += room;
  }
}
