// The settings records as file images, their defaults, and the loader.
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ioresult.h"
#include "support/scratch.h"

namespace {

// Copies a record's raw bytes into a vector, so gtest compares and prints them byte by byte.
std::vector<uint8_t> Bytes(const void* record, size_t size) {
  auto* begin = static_cast<const uint8_t*>(record);
  return {begin, begin + size};
}

// Saves both records and names, and puts them back after the test.
class SettingsTest : public ::testing::Test {
 protected:
  // ResetSettings and the loaders overwrite these globals; the copies let TearDown give the next
  // test what it had.
  void SetUp() override {
    savedLabel = LabelDefinition;
    savedCodes = PrinterCodes;
    savedNames[0] = LabelFileName;
    savedNames[1] = PrinterFileName;
  }
  void TearDown() override {
    LabelDefinition = savedLabel;
    PrinterCodes = savedCodes;
    LabelFileName = savedNames[0];
    PrinterFileName = savedNames[1];
  }
  LabelDefinitionRecord savedLabel;
  PrinterCodesRecord savedCodes;
  std::string savedNames[2];
};

TEST_F(SettingsTest, ResetSettingsGivesTheDefaultImages) {
  // The 0x55 fill makes any byte that ResetSettings leaves unset show up in the comparison.
  std::memset(&LabelDefinition, 0x55, sizeof LabelDefinition);
  std::memset(&PrinterCodes, 0x55, sizeof PrinterCodes);
  LabelFileName = "SHIP";
  PrinterFileName = "DEFAULT";
  LabelFilePath = "SHIP.LBL";
  PrinterFilePath = "DEFAULT.PRN";
  ResetSettings();
  // The default label image is 1986 bytes, zero after the first 12. Bytes 0-1 hold LabelCount 10,
  // low byte first.
  std::vector<uint8_t> expected(1986, 0);
  const uint8_t head[] = {0x0A, 0x00, 0x06, 0x01, 0x23, 0x02, 0, 0, 0, 0, 0, 0};
  std::memcpy(expected.data(), head, sizeof head);
  EXPECT_EQ(Bytes(&LabelDefinition, sizeof LabelDefinition), expected);
  // A zeroed 165-byte printer record leaves every code empty.
  EXPECT_EQ(Bytes(&PrinterCodes, sizeof PrinterCodes), std::vector<uint8_t>(165, 0));
  EXPECT_EQ(LabelFileName, "");
  EXPECT_EQ(PrinterFileName, "");
  EXPECT_EQ(LabelFilePath, "");
  EXPECT_EQ(PrinterFilePath, "");
}

TEST_F(SettingsTest, MultiByteFieldsAreLittleEndianAndSigned) {
  // 0x1234 is stored low byte first, so raw[0] is 0x34 and raw[1] is 0x12. A SequenceWidth of -10
  // in the one-byte raw[7] is 256 - 10 = 0xF6. A SequenceStart of -2 in the four bytes raw[8..11]
  // is FE FF FF FF.
  LabelDefinition.LabelCount = 0x1234;
  LabelDefinition.SequenceStart = -2;
  LabelDefinition.SequenceWidth = -10;
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&LabelDefinition);
  EXPECT_EQ(raw[0], 0x34);
  EXPECT_EQ(raw[1], 0x12);
  EXPECT_EQ(raw[7], 0xF6);
  EXPECT_EQ(Bytes(raw + 8, 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(int32_t(LabelDefinition.SequenceStart), -2);
  EXPECT_EQ(uint16_t(LabelDefinition.LabelCount), 0x1234);
  // Line 2 and the attributes sit where the file has them.
  LabelDefinition.LabelLines[1].length = 9;
  LabelDefinition.CellAttrs[0] = 0x81;
  EXPECT_EQ(raw[12 + 71], 9);
  EXPECT_EQ(raw[1006], 0x81);
}

// Zeros inside a code are kept, so 27, 0, 69 gives 3. A non-zero last byte gives 10, and an
// all-zero code gives 0.
TEST(TrimPrinterCodes, DropsOnlyTrailingZeros) {
  struct Case {
    uint8_t code[10];
    uint8_t length;
  } cases[] = {
      {{27, 0, 69, 0, 0, 0, 0, 0, 0, 0}, 3},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 65}, 10},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{27, 64, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    PrinterCodesRecord codes;
    std::memset(&codes, 0, sizeof codes);
    // Starting from a wrong length shows that the result comes from the code bytes, not from the
    // old length.
    codes.entry[7].CodeLength = 5;  // a stale length is recomputed
    std::memcpy(codes.entry[7].code, c.code, 10);
    TrimPrinterCodes(codes);
    EXPECT_EQ(codes.entry[7].CodeLength, c.length)
        << "code " << int(c.code[0]) << "," << int(c.code[1]) << "," << int(c.code[2]) << ",...,"
        << int(c.code[9]);
    // The neighbouring entry must stay untouched at zero.
    EXPECT_EQ(codes.entry[6].CodeLength, 0);
  }
}

TEST_F(SettingsTest, CellIndexFollowsTheCurrentWidth) {
  ResetSettings();
  // The index is (first - 1) * LabelWidth + second. The result 36 for (2, 1) puts the default
  // width at 35. Width 70 gives 71, and (14, 70) gives 13 * 70 + 70 = 980, the number of attribute
  // bytes from 1006 to 1986.
  EXPECT_EQ(CellIndex(1, 1), 1);
  EXPECT_EQ(CellIndex(2, 1), 36);
  LabelDefinition.LabelWidth = 70;
  EXPECT_EQ(CellIndex(2, 1), 71);
  EXPECT_EQ(CellIndex(14, 70), 980);
}

TEST(SettingsTables, FrameSetsAndAttributeEntries) {
  EXPECT_EQ(FrameSet[0][0], 0xC9);
  EXPECT_EQ(FrameSet[2][5], 0xBA);
  EXPECT_EQ(FrameSet[3][4], 0xCD);
  // Underline and Italics are swapped between bits and entries.
  EXPECT_EQ(PrintAttrTable[3].bit, PrintAttr::Underline);
  EXPECT_EQ(PrintAttrTable[3].onEntry, UnderlineOn);
  EXPECT_EQ(int(UnderlineOn), 8);
  EXPECT_EQ(int(ItalicsOn), 6);
  // PrinterCodeLabels is indexed by an entry name such as ResetPrinter.
  EXPECT_STREQ(PrinterCodeLabels[ResetPrinter], "Reset Printer");
}

// A scratch directory that is the current directory during the test.
class LoaderTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    CombinedIoResult();  // nothing pending from earlier tests
  }
  void Write(const std::string& name, const void* data, size_t size) { WriteTestFile(name, data, size); }
  // As a member, it is built before SetUp runs and destroyed after TearDown, so the scratch
  // directory is current for the fixture steps as well as the test body.
  ScratchDirectory scratch{true};
};

// A zeroed image with count, height, width and labels per line set to values the loader accepts.
// The failure cases below spoil one field of it at a time.
LabelDefinitionRecord GoodLabel() {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 4;
  label.LabelHeight = 2;
  label.LabelWidth = 10;
  label.LabelsPerLine = 1;
  return label;
}

TEST_F(LoaderTest, LoadsAWholeRecordAndTheFrontOfALongerFile) {
  LabelDefinitionRecord label = GoodLabel();
  std::vector<uint8_t> image = Bytes(&label, sizeof label);
  // 14 bytes of 0xAA follow the record; the load must copy only the first 1986 bytes and ignore
  // them.
  image.resize(2000, 0xAA);
  Write("LONG.LBL", image.data(), image.size());
  // A zeroed target makes a partial or missing copy show up in the comparison.
  std::memset(&LabelDefinition, 0, sizeof LabelDefinition);
  EXPECT_TRUE(LoadBlock("LONG.LBL", sizeof LabelDefinition, &LabelDefinition));
  EXPECT_EQ(Bytes(&LabelDefinition, sizeof LabelDefinition), Bytes(&label, sizeof label));
}

TEST_F(LoaderTest, ReadOnlyFileLoads) {
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  codes.entry[0].CodeLength = 2;
  Write("RO.PRN", &codes, sizeof codes);
  // Mode 0444 leaves only read permission, yet the load must still succeed.
  ASSERT_EQ(chmod("RO.PRN", 0444), 0);
  EXPECT_TRUE(LoadBlock("RO.PRN", sizeof PrinterCodes, &PrinterCodes));
  EXPECT_EQ(PrinterCodes.entry[0].CodeLength, 2);
}

// A failed or refused load leaves the record exactly as it was.
TEST_F(LoaderTest, FailedLoadsLeaveTheRecordAlone) {
  // Each case spoils a good image, writes size bytes of it and names the LoadFault the report must
  // give. 1985 bytes is one short of the record.
  struct Case {
    const char* name;
    void (*spoil)(LabelDefinitionRecord&);
    size_t size;
    LoadFault fault;
  } cases[] = {
      {"short file", [](LabelDefinitionRecord&) {}, 1985, LoadFault::TooShort},
      {"height 0", [](LabelDefinitionRecord& l) { l.LabelHeight = 0; }, 1986, LoadFault::Refused},
      {"height 15", [](LabelDefinitionRecord& l) { l.LabelHeight = 15; }, 1986, LoadFault::Refused},
      {"width 0", [](LabelDefinitionRecord& l) { l.LabelWidth = 0; }, 1986, LoadFault::Refused},
      {"width 71", [](LabelDefinitionRecord& l) { l.LabelWidth = 71; }, 1986, LoadFault::Refused},
      {"line 14 length 71", [](LabelDefinitionRecord& l) { l.LabelLines[13].length = 71; }, 1986,
       LoadFault::Refused},
      // Values the form could never have stored: such a file is hand-made and
      // could start a print job of gigabytes.
      {"count 10000", [](LabelDefinitionRecord& l) { l.LabelCount = 10000; }, 1986,
       LoadFault::Refused},
      {"9 across", [](LabelDefinitionRecord& l) { l.LabelsPerLine = 9; }, 1986, LoadFault::Refused},
      {"spacing 100", [](LabelDefinitionRecord& l) { l.LabelSpacing = 100; }, 1986,
       LoadFault::Refused},
      {"margin 100", [](LabelDefinitionRecord& l) { l.LeftMargin = 100; }, 1986, LoadFault::Refused},
      {"sequence width 11", [](LabelDefinitionRecord& l) { l.SequenceWidth = 11; }, 1986,
       LoadFault::Refused},
      {"sequence width -11", [](LabelDefinitionRecord& l) { l.SequenceWidth = -11; }, 1986,
       LoadFault::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabelDefinitionRecord image = GoodLabel();
    c.spoil(image);
    Write("BAD.LBL", &image, c.size);
    // Gives a known state before each load. The copy in before then catches any byte a refused
    // load wrote.
    ResetSettings();
    LabelDefinitionRecord before = LabelDefinition;
    LoadReport report = LoadBlockReport("BAD.LBL", sizeof LabelDefinition, &LabelDefinition);
    EXPECT_EQ(report.fault, c.fault);
    // LoadBlock is asked about the same file and must agree with the report by returning false.
    EXPECT_FALSE(LoadBlock("BAD.LBL", sizeof LabelDefinition, &LabelDefinition));
    EXPECT_EQ(Bytes(&LabelDefinition, sizeof LabelDefinition), Bytes(&before, sizeof before));
  }
  // The limits themselves load, at either end of every range the form has.
  for (int8_t sequenceWidth : {-10, 10}) {
    LabelDefinitionRecord edge = GoodLabel();
    edge.LabelCount = 9999;
    edge.LabelHeight = 14;
    edge.LabelWidth = 70;
    edge.LabelsPerLine = 8;
    edge.LabelSpacing = 99;
    edge.LeftMargin = 99;
    edge.SequenceWidth = sequenceWidth;
    edge.LabelLines[0].length = 70;
    Write("EDGE.LBL", &edge, sizeof edge);
    EXPECT_TRUE(LoadBlock("EDGE.LBL", sizeof LabelDefinition, &LabelDefinition));
  }
}

TEST_F(LoaderTest, PrinterRecordWithALongCodeIsRefused) {
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  // A code length of 11 is refused, while 10, the size of a code, loads.
  codes.entry[14].CodeLength = 11;
  Write("BAD.PRN", &codes, sizeof codes);
  EXPECT_EQ(LoadBlockReport("BAD.PRN", sizeof PrinterCodes, &PrinterCodes).fault,
            LoadFault::Refused);
  codes.entry[14].CodeLength = 10;
  Write("OK.PRN", &codes, sizeof codes);
  EXPECT_TRUE(LoadBlock("OK.PRN", sizeof PrinterCodes, &PrinterCodes));
}

TEST_F(LoaderTest, MissingFileOrDirectoryIsUnreadable) {
  LoadReport missing = LoadBlockReport("NONE.LBL", 1986, &LabelDefinition);
  EXPECT_EQ(missing.fault, LoadFault::Unreadable);
  // The report keeps the errno of the failed open.
  EXPECT_EQ(missing.error, ENOENT);
  // The load takes its own pending I/O result, so the combined result read here is zero.
  EXPECT_EQ(CombinedIoResult(), 0) << "the load collects its own error";
  ASSERT_EQ(mkdir("DIR.LBL", 0755), 0);
  // A directory with a settings name also reports Unreadable.
  EXPECT_EQ(LoadBlockReport("DIR.LBL", 1986, &LabelDefinition).fault, LoadFault::Unreadable);
}

// A FIFO nobody writes to reads as empty at once instead of waiting for a writer.
// Returning at all proves the open did not wait for a writer.
TEST_F(LoaderTest, FifoWithoutWriterIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo("PIPE.LBL", 0600), 0);
  EXPECT_EQ(LoadBlockReport("PIPE.LBL", 1986, &LabelDefinition).fault, LoadFault::Unreadable);
}

TEST_F(LoaderTest, DefaultPrinterFileInAnyCaseSpelling) {
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  codes.entry[0].CodeLength = 1;
  codes.entry[0].code[0] = 27;
  // The loader finds this mixed-case spelling. It records the name as DEFAULT and the path as it
  // is spelled on disk.
  Write("Default.prn", &codes, sizeof codes);
  ResetSettings();
  LoadDefaultPrinterCodes();
  EXPECT_EQ(PrinterFileName, "DEFAULT");
  EXPECT_EQ(PrinterFilePath, "Default.prn");
  EXPECT_EQ(PrinterCodes.entry[0].code[0], 27);
}

TEST_F(LoaderTest, MissingOrShortDefaultLeavesNoCodes) {
  ResetSettings();
  // The 0x11 fill shows that a missing default file zeroes the codes rather than leaving them as
  // they were.
  std::memset(&PrinterCodes, 0x11, sizeof PrinterCodes);
  LoadDefaultPrinterCodes();
  EXPECT_EQ(Bytes(&PrinterCodes, sizeof PrinterCodes), std::vector<uint8_t>(165, 0));
  EXPECT_EQ(PrinterFileName, "");
  // A 2-byte file, far short of 165 bytes, ends like a missing one: the codes are zeroed and no
  // name is kept.
  Write("DEFAULT.PRN", "\x01\x1B", 2);
  std::memset(&PrinterCodes, 0x11, sizeof PrinterCodes);
  LoadDefaultPrinterCodes();
  EXPECT_EQ(Bytes(&PrinterCodes, sizeof PrinterCodes), std::vector<uint8_t>(165, 0));
  EXPECT_EQ(PrinterFileName, "");
}

}  // namespace
