// Help: the built-in help block and the help window.
//
// HelpData is one read-only block made at build time from the topic sources in
// src/help/topics (see help/pack/helppack.h for its layout). A topic is one or
// more pages of text with cross-references to other topics. The help window
// shows a topic, pages through it, follows cross-references, goes back through
// TopicHistory and offers an alphabetical index of the topics.
//
// Unpacked text markup: 0x00 ends the text, 0x0D ends a line, 0x0C breaks the
// page, 0x01-0x03 switch an attribute level, 0x04 lo hi 0x05 text 0x05 is a
// cross-reference to topic lo + 256 * hi. Pages are the window's inner height
// (10 lines here); columns inside the window are window-relative, text from
// column 2 to column width - 3.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "toolkit/screen.h"

extern const uint8_t HelpData[];
extern const size_t HelpDataSize;

// HelpInit results.
constexpr int HelpInitOk = 0;
constexpr int HelpNotHelpData = 106;  // not "KHD2", or tables past the block's end
constexpr int HelpNoMemory = 203;

constexpr int HelpHeaderSize = 28;
constexpr int HelpPageLimit = 19;
constexpr int HelpReferenceLimit = 50;
constexpr int HelpLevelLimit = 6;
constexpr int HelpHistorySlots = 20;

// The eight help colours, in this order.
enum HelpColourIndex : uint8_t {
  HelpFrameColour,
  HelpTextColour,
  HelpHeaderColour,
  HelpSelectedColour,  // also the index's highlight bar
  HelpReferenceColour,
  HelpSwitch1Colour,
  HelpSwitch2Colour,
  HelpSwitch3Colour,
};
using HelpColours = std::array<uint8_t, 8>;

// A ring of 20 slots holding at most 19 entries; empty when head == tail.
struct HelpHistoryEntry {
  uint16_t topic = 0;
  uint8_t page = 0;
  uint8_t reference = 0;  // the selected cross-reference, 0 none
};
struct TopicHistory {
  HelpHistoryEntry slots[HelpHistorySlots];
  uint8_t head = 0, tail = 0;
};
// The oldest entry is dropped when the ring is full.
void HistoryPush(TopicHistory& history, const HelpHistoryEntry& entry);
// The newest entry; false when the history is empty.
bool HistoryTake(TopicHistory& history, HelpHistoryEntry& entry);

// Open attribute levels, innermost last; no level open means colour 1.
struct HelpLevels {
  uint8_t depth = 0;
  uint8_t colours[HelpLevelLimit] = {};
};

struct HelpReference {
  uint8_t page = 0, line = 0, column = 0;  // line 1-based on its page, column window-relative
  uint16_t position = 0;                   // its opening 0x05 in the text
  uint16_t target = 0;
};

// The topic being shown, as pagination lays it out.
struct HelpLayout {
  uint8_t firstColumn = 2, lastColumn = 0;
  uint8_t currentPage = 1, pageCount = 0;
  // Page p (1-based) runs from pageStart[p - 1] up to pageStart[p].
  uint16_t pageStart[HelpPageLimit + 1] = {};
  HelpLevels pageLevels[HelpPageLimit];
  uint8_t selected = 0;  // cross-reference number, 0 none
  uint8_t referenceCount = 0;
  HelpReference references[HelpReferenceLimit];
};

struct HelpRec {
  std::vector<uint8_t> text;  // the unpacked topic; its size is the block's buffer size
  uint8_t header[HelpHeaderSize] = {};
  uint8_t top = 0, left = 0, height = 0;
  uint8_t indexColumns = 0;
  HelpColours colours{};
  uint8_t frameChars[6] = {};
  bool framed = true;
  bool pageIndicator = true;
  TopicHistory history;
  std::span<const uint8_t> block;
  size_t namesAt = 0, tableAt = 0, orderAt = 0;
  // The topic in the text buffer.
  uint16_t topic = 0;
  size_t textLength = 0;  // bytes unpacked
  HelpLayout layout;
};

// Header fields of the block.
uint16_t HelpTopicCount(const HelpRec& help);
uint16_t HelpBufferSize(const HelpRec& help);
uint16_t HelpIndexCount(const HelpRec& help);
uint8_t HelpNameSize(const HelpRec& help);
uint8_t HelpWindowWidth(const HelpRec& help);
// The topic's name as stored ("" when unnamed or out of range).
std::string HelpTopicName(const HelpRec& help, uint16_t topic);
// Order-list entry i (0-based), 0 when out of range.
uint16_t HelpOrderEntry(const HelpRec& help, size_t i);

// Makes the help record for a block. The window is left..left+width-1 by
// top..bottom, where width comes from the block. Results HelpInitOk,
// HelpNotHelpData, HelpNoMemory; on failure help is empty.
int HelpInit(std::span<const uint8_t> block, int left, int top, int bottom, int indexColumns,
             const HelpColours& colours, std::unique_ptr<HelpRec>& help);

// Unpacks and paginates a topic into the record; false when the topic cannot
// be opened: out of range, without text, or damaged (its packed text outside
// the block, its text not fitting the buffer or without an end, a
// cross-reference cut short or leading out of range). Nothing outside the
// block or the buffer is ever read or written.
bool HelpOpenTopic(HelpRec& help, uint16_t topic);

// Shows a topic from its first page and runs the help window until it is left.
// True when the user left it; false when nothing could be shown or a topic
// could not be opened.
bool ShowHelpTopic(HelpRec& help, uint16_t topic);

// The program's help, made at start-up; empty when HelpInit failed.
extern std::unique_ptr<HelpRec> ProgramHelp;
extern ReadKeyProc HelpReadKeyHook;

// Start-up: keys read with KeyWait.
void HelpStartup();
// The hook F1 calls in menus (module code 3) and entry screens (4): shows the
// topic with window shadows on. Does nothing when help was not made.
void ContextHelp(uint8_t moduleCode, void* pointer, uint16_t helpNumber);
