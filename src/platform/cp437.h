// Code page 437, the character set of every text byte in the program, and its
// link to the Unicode terminal. Each of the 256 codes has one glyph on screen:
// 0x00 and 0x20 are blank, 0x01-0x1F and 0x7F the PC's pictographs, 0x80-0xFF
// the PC's letters, box drawing and Greek/math signs. Typed characters map back
// only to printable codes (0x20-0x7E, 0x80-0xFF), never to a control byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode glyph shown for each code page 437 code.
extern const char32_t Cp437ToUnicode[256];

// Appends the UTF-8 form of the glyph for code to out.
void AppendCp437Glyph(std::string& out, uint8_t code);
// Appends the UTF-8 form of a character (at most 0x10FFFF) to out.
void AppendUtf8(std::string& out, char32_t code);

// The code page 437 byte for a typed character, or -1 when it has none.
// ASCII 0x20-0x7E map to themselves, anything else only to 0x80-0xFF.
int UnicodeToCp437(char32_t c);

// A UTF-8 text (a file name from disk) as code page 437 for the screen: ASCII
// as it is, other characters as their code page 437 byte, and characters
// without one or bytes that are not UTF-8 as `missing`, one per character or byte.
std::string Utf8ToCp437(std::string_view text, char missing = '?');
// Outside text (a path, a command's message) as one screen line: Utf8ToCp437,
// with control bytes as "?" (a tab as a blank), so nothing in it can be taken
// for a control.
std::string Cp437SafeLine(std::string_view text);
// The bytes of text, from at, that Utf8ToCp437 shows as one character.
size_t Utf8ShownLength(std::string_view text, size_t at);
// The UTF-8 character at text[at]: its length in bytes with its value in
// code, or 0 when the bytes there are no valid character.
size_t Utf8CharAt(std::string_view text, size_t at, char32_t& code);
// True when text is the start of a valid UTF-8 character whose rest has not come.
bool Utf8Incomplete(std::string_view text);

// The value of a hexadecimal digit, or -1 for any other character; the text
// forms spell any byte as a \xNN escape.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
