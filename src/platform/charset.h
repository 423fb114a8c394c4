// The terminal's character set when it is not UTF-8: an 8-bit one (ISO-8859-*,
// KOI8-*, CP437, CP850, ...) as the locale or KESTROVA_CHARSET names it. Each
// byte 0x00-0xFF stands for one Unicode character or for none; the screen's
// code page 437 glyphs are written as the byte that has the same character,
// else through the terminal's alternate character set (terminfo acsc, smacs,
// rmacs) in the nearest line-drawing or symbol form it has, else as a plain
// ASCII stand-in. Typed and pasted bytes are read through the same table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Charset {
  // The character each byte stands for; 0 for none (and for 0x00).
  char32_t unicode[256] = {};
};

// Why a character set was not loaded: the system does not know it, or it is no
// set a terminal can be driven in one byte per cell (it takes several bytes for
// a character, as GB18030, Shift_JIS or EUC-JP do, or does not keep ASCII as it
// is, as UTF-16 and UTF-32 do not).
enum class CharsetFault : uint8_t { Unknown, NotForTerminal };

// Fills charset from the system's converter for the named character set; false,
// with the fault when asked for, where it cannot be used.
bool CharsetLoad(std::string_view name, Charset& charset, CharsetFault* fault = nullptr);

// The bytes that show each code page 437 code on a terminal of this charset:
// acsc is the terminal entry's pairs (VT100 character, the terminal's own),
// smacs and rmacs switch its alternate characters on and off (empty: none).
void CharsetGlyphs(const Charset& charset, std::string_view acsc, const std::string& smacs,
                   const std::string& rmacs, std::string (&glyphs)[256]);

// The code page 437 byte a byte typed on such a terminal stands for, or -1.
int CharsetToCp437(const Charset& charset, uint8_t byte);
