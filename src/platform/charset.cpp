// 8-bit terminal character sets. The table of a charset comes from iconv one
// byte at a time, so any single-byte set the C library knows works; a byte
// that converts to nothing alone (a lead byte of a multi-byte set, an unused
// code) stands for no character.
#include "platform/charset.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"

namespace {

// The VT100 alternate character for a character, or 0 for none.
char AcsFor(char32_t c) {
  struct Pair {
    char32_t unicode;
    char acs;
  };
  static constexpr Pair pairs[] = {
      {0x2500, 'q'}, {0x2502, 'x'}, {0x250C, 'l'}, {0x2510, 'k'}, {0x2514, 'm'}, {0x2518, 'j'},
      {0x251C, 't'}, {0x2524, 'u'}, {0x252C, 'w'}, {0x2534, 'v'}, {0x253C, 'n'}, {0x25C6, '`'},
      {0x2592, 'a'}, {0x00B0, 'f'}, {0x00B1, 'g'}, {0x00B7, '~'}, {0x2264, 'y'}, {0x2265, 'z'},
      {0x03C0, '{'}, {0x2260, '|'}, {0x00A3, '}'}, {0x2588, '0'}, {0x2190, ','}, {0x2192, '+'},
      {0x2191, '-'}, {0x2193, '.'},
  };
  for (const Pair& pair : pairs)
    if (pair.unicode == c) return pair.acs;
  return 0;
}

// The nearest form of a code page 437 glyph that the alternate characters
// have: double and mixed lines as single ones, blocks and shades as the
// checkerboard or the block, the triangles and bullets as arrows and dots.
char32_t NearForm(uint8_t code) {
  // Box drawing 0xB3-0xDA by shape: vertical, horizontal, corners, tees, cross.
  static constexpr char32_t boxes[0xDB - 0xB3] = {
      0x2502, 0x2524, 0x2524, 0x2524, 0x2510, 0x2510, 0x2524, 0x2502, 0x2510, 0x2518,  // B3-BC
      0x2518, 0x2518, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x251C,  // BD-C6
      0x251C, 0x2514, 0x250C, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x2534, 0x2534,  // C7-D0
      0x252C, 0x252C, 0x2514, 0x2514, 0x250C, 0x250C, 0x253C, 0x253C, 0x2518, 0x250C,  // D1-DA
  };
  if (code >= 0xB3 && code <= 0xDA) return boxes[code - 0xB3];
  switch (code) {
    case 0xB0: case 0xB1: case 0xB2: return 0x2592;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return 0x2588;
    case 0x10: return 0x2192;
    case 0x11: return 0x2190;
    case 0x1E: return 0x2191;
    case 0x1F: return 0x2193;
    case 0x04: return 0x25C6;
    case 0x07: case 0xF9: case 0xFA: return 0x00B7;
    default: return Cp437ToUnicode[code];
  }
}

// A plain ASCII stand-in for a glyph with no better form.
char AsciiForm(char32_t near) {
  switch (near) {
    case 0x2500: return '-';
    case 0x2502: return '|';
    case 0x2592: case 0x2588: return '#';
    case 0x2191: return '^';
    case 0x2193: return 'v';
    case 0x2190: return '<';
    case 0x2192: return '>';
    case 0x00B7: return '.';
    default:
      return near >= 0x250C && near <= 0x253C ? '+' : '?';
  }
}

}  // namespace

bool CharsetLoad(std::string_view name, Charset& charset, CharsetFault* fault) {
  std::string from(name);
  iconv_t converter = iconv_open("UTF-32LE", from.c_str());
  if (converter == iconv_t(-1)) {
    if (fault) *fault = CharsetFault::Unknown;
    return false;
  }
  Charset loaded;
  // A byte the converter takes as the start of a longer sequence (EINVAL) makes
  // a multi-byte set: each cell would no longer be one byte, on the screen or
  // typed.
  bool multiByte = false;
  for (int byte = 1; byte < 256; ++byte) {
    char in[1] = {char(byte)};
    unsigned char out[8] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    if (done == size_t(-1) && errno == EINVAL) multiByte = true;
    if (done == size_t(-1) || inLeft != 0 || sizeof out - outLeft != 4) continue;
    loaded.unicode[byte] = char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
  }
  iconv_close(converter);
  bool keepsAscii = true;
  for (int byte = 0x20; byte < 0x7F; ++byte)
    if (loaded.unicode[byte] != char32_t(byte)) keepsAscii = false;
  if (multiByte || !keepsAscii) {
    if (fault) *fault = CharsetFault::NotForTerminal;
    return false;
  }
  charset = loaded;
  return true;
}

void CharsetGlyphs(const Charset& charset, std::string_view acsc, const std::string& smacs,
                   const std::string& rmacs, std::string (&glyphs)[256]) {
  for (int code = 0; code < 256; ++code) {
    char32_t wanted = code == 0 ? U' ' : Cp437ToUnicode[code];
    std::string& glyph = glyphs[code];
    glyph.clear();
    // A byte of the charset with the very character, never a control byte.
    for (int byte = 0x20; byte < 256 && glyph.empty(); ++byte)
      if (byte != 0x7F && charset.unicode[byte] == wanted && !(wanted >= 0x80 && wanted < 0xA0))
        glyph.push_back(char(byte));
    if (!glyph.empty()) continue;
    char32_t near = NearForm(uint8_t(code));
    for (int byte = 0xA0; byte < 256 && glyph.empty(); ++byte)
      if (charset.unicode[byte] == near) glyph.push_back(char(byte));
    if (!glyph.empty()) continue;
    char acs = AcsFor(near);
    if (acs != 0 && !smacs.empty() && !rmacs.empty()) {
      for (size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (acsc[i] == acs) {
          glyph = smacs + acsc[i + 1] + rmacs;
          break;
        }
    }
    if (glyph.empty()) glyph.push_back(AsciiForm(near));
  }
}

int CharsetToCp437(const Charset& charset, uint8_t byte) {
  char32_t c = charset.unicode[byte];
  return c == 0 ? -1 : UnicodeToCp437(c);
}
