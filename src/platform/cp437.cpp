// Code page 437 glyph table. Cp437ToUnicode is the single source; the UTF-8
// forms used for output and the reverse map for typed characters are derived
// from it at compile time, so the three can never disagree.
#include "platform/cp437.h"

#include <algorithm>
#include <array>

constexpr char32_t Cp437ToUnicode[256] = {
    // 0x00-0x1F: blank, then the pictographs the PC shows for control codes.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7F: ASCII, with the house glyph for 0x7F.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80-0xAF: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0-0xDF: shades, box drawing and blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0-0xFF: Greek and mathematical signs; 0xFF is a no-break space.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace {

struct Utf8Glyph {
  char bytes[4];
  uint8_t length;
};

// All glyphs lie in the Basic Multilingual Plane, so three bytes suffice.
constexpr std::array<Utf8Glyph, 256> BuildUtf8Glyphs() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    char32_t c = Cp437ToUnicode[code];
    Utf8Glyph& g = glyphs[code];
    if (c < 0x80) {
      g.bytes[0] = static_cast<char>(c);
      g.length = 1;
    } else if (c < 0x800) {
      g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      g.length = 2;
    } else {
      g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      g.length = 3;
    }
  }
  return glyphs;
}
constexpr std::array<Utf8Glyph, 256> Utf8Glyphs = BuildUtf8Glyphs();

// Upper half of the code page sorted by Unicode value, for binary search.
struct ReverseEntry {
  char32_t unicode;
  uint8_t code;
};
constexpr std::array<ReverseEntry, 128> BuildReverse() {
  std::array<ReverseEntry, 128> entries{};
  for (int i = 0; i < 128; ++i) entries[i] = {Cp437ToUnicode[0x80 + i], static_cast<uint8_t>(0x80 + i)};
  std::sort(entries.begin(), entries.end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.unicode < b.unicode; });
  return entries;
}
constexpr std::array<ReverseEntry, 128> ReverseUpperHalf = BuildReverse();

}  // namespace

void AppendCp437Glyph(std::string& out, uint8_t code) {
  const Utf8Glyph& g = Utf8Glyphs[code];
  out.append(g.bytes, g.length);
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

int UnicodeToCp437(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<int>(c);
  auto it = std::lower_bound(ReverseUpperHalf.begin(), ReverseUpperHalf.end(), c,
                             [](const ReverseEntry& e, char32_t value) { return e.unicode < value; });
  if (it != ReverseUpperHalf.end() && it->unicode == c) return it->code;
  return -1;
}

// Decodes the character at text[at]: its length in bytes, or 0 when the byte
// there begins no valid character (then it is shown alone).
size_t Utf8CharAt(std::string_view text, size_t at, char32_t& code) {
  uint8_t lead = uint8_t(text[at]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  // Sequence length and the smallest code point it may carry (no overlong forms).
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  static constexpr char32_t Smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  code = length ? lead & (0x7F >> length) : 0;
  size_t taken = 1;
  while (length && taken < length && at + taken < text.size() &&
         (uint8_t(text[at + taken]) & 0xC0) == 0x80)
    code = code << 6 | (uint8_t(text[at + taken++]) & 0x3F);
  if (!length || taken < length || code < Smallest[length] || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

bool Utf8Incomplete(std::string_view text) {
  if (text.empty()) return false;
  uint8_t lead = uint8_t(text[0]);
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || text.size() >= length) return false;
  for (size_t i = 1; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80) return false;
  return true;
}

size_t Utf8ShownLength(std::string_view text, size_t at) {
  char32_t code;
  size_t length = Utf8CharAt(text, at, code);
  return length ? length : 1;
}

std::string Utf8ToCp437(std::string_view text, char missing) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    char32_t code;
    size_t length = Utf8CharAt(text, at, code);
    if (length == 1) {
      out.push_back(char(code));
    } else if (length == 0) {
      out.push_back(missing);
      length = 1;
    } else {
      int mapped = UnicodeToCp437(code);
      out.push_back(mapped < 0 ? missing : char(mapped));
    }
    at += length;
  }
  return out;
}

std::string Cp437SafeLine(std::string_view text) {
  std::string line = Utf8ToCp437(text, '?');
  for (char& c : line) {
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = c == '\t' ? ' ' : '?';
  }
  return line;
}
