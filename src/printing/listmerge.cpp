// Printing from a list (see listmerge.h).
//
// libcsv is fed a line at a time, so the line number of a fault is the line
// the parser had reached; a record's first line is kept for faults found only
// when the record ends (a stray quote, an unclosed one, too many fields).
#include "printing/listmerge.h"

#include <csv.h>

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace {

struct ListReading {
  bool header = false;
  const std::function<bool(const MergeRecord&)>* onRecord = nullptr;
  MergeListReport report;
  MergeRecord values;
  std::vector<std::string> raw;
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
  reading.report.reason = reason;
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
  if (reading.raw.size() >= MergeFieldMax) {
    Fail(reading, reading.recordLine,
         "more than " + std::to_string(MergeFieldMax) + " fields in a record");
    return;
  }
  std::string_view text(static_cast<const char*>(data), data ? size : 0);
  if (!IsUtf8(text)) {
    Fail(reading, reading.line, "text that is not UTF-8");
    return;
  }
  reading.raw.emplace_back(text);
}

void OnRecord(int, void* context) {
  auto& reading = *static_cast<ListReading*>(context);
  reading.recordStarted = false;
  if (reading.failed) return;
  if (reading.skipHeader) {
    reading.skipHeader = false;
    reading.raw.clear();
    return;
  }
  ++reading.report.records;
  reading.values.resize(reading.raw.size());
  for (size_t i = 0; i < reading.raw.size(); ++i) {
    reading.values[i] = MergeValue(reading.raw[i], reading.report.unmapped);
  }
  reading.raw.clear();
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
  out.reserve(utf8.size());
  size_t i = 0;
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
  return out;
}

MergeListReport ReadMergeList(FILE* file, bool header,
                              const std::function<bool(const MergeRecord&)>& onRecord) {
  ListReading reading;
  reading.onRecord = &onRecord;
  reading.skipHeader = header;
  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  csv_set_space_func(&parser, NoSpace);
  char chunk[1 << 16];
  size_t got;
  while (!reading.failed && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    const char* at = chunk;
    const char* end = chunk + got;
    while (at < end && !reading.failed) {
      const char* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
      const char* stop = newline ? newline + 1 : end;
      if (!reading.recordStarted && !(stop - at == 1 && *at == '\n')) {
        reading.recordStarted = true;
        reading.recordLine = reading.line;
      }
      size_t size = size_t(stop - at);
      if (csv_parse(&parser, at, size, OnField, OnRecord, &reading) != size &&
          !reading.failed) {
        Fail(reading, reading.line, csv_error(&parser) == CSV_EPARSE
                                        ? "a quote in the wrong place"
                                        : csv_strerror(csv_error(&parser)));
      }
      if (newline) ++reading.line;
      at = stop;
    }
  }
  if (!reading.failed && std::ferror(file)) Fail(reading, reading.line, std::strerror(errno));
  if (!reading.failed && csv_fini(&parser, OnField, OnRecord, &reading) != 0) {
    Fail(reading, reading.recordLine, "a quote that is never closed");
  }
  csv_free(&parser);
  if (reading.report.stopped) reading.report.line = 0;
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
