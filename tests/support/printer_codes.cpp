// Printer definitions for tests (see printer_codes.h).
#include "support/printer_codes.h"

#include <cstring>

PrinterCodesRecord NoCodes() {
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  return codes;
}

// Entry 2 with tail 'x' gets ESC, 'c', 'x' and length 3; with tail 0 the zero still lands in
// code[2], but the length of 2 leaves it out.
PrinterCodesRecord LetteredCodes(char tail) {
  PrinterCodesRecord codes = NoCodes();
  for (int entry = 0; entry <= ResetPrinter; ++entry) {
    PrinterCodeRec& code = codes.entry[entry];
    code.code[0] = 0x1B;
    code.code[1] = uint8_t('a' + entry);
    code.code[2] = uint8_t(tail);
    code.CodeLength = tail ? 3 : 2;
  }
  return codes;
}
