// The help unpacker and paginator fed arbitrary blocks: either the input as
// the whole block, or the program's own block with bytes overwritten where the
// input says. Every topic that opens must lay out within its limits (pages,
// page starts inside the unpacked text, cross-references on existing pages);
// then one topic is shown in the window under arbitrary keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "help/help.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "toolkit/screen.h"

namespace {

void CheckLayout(const HelpRec& help) {
  const HelpLayout& layout = help.layout;
  Check(help.textLength <= help.text.size(), "text within the buffer");
  Check(layout.pageCount >= 1 && layout.pageCount <= HelpPageLimit, "page count");
  Check(layout.currentPage >= 1 && layout.currentPage <= layout.pageCount, "current page");
  for (int p = 0; p < layout.pageCount; ++p) {
    Check(layout.pageStart[p] <= layout.pageStart[p + 1], "pages in order");
    Check(layout.pageStart[p + 1] <= help.textLength, "pages within the text");
    Check(layout.pageLevels[p].depth <= HelpLevelLimit, "levels bounded");
  }
  Check(layout.referenceCount <= HelpReferenceLimit, "reference count");
  Check(layout.selected <= layout.referenceCount, "selected reference");
  for (int r = 0; r < layout.referenceCount; ++r) {
    const HelpReference& reference = layout.references[r];
    if (reference.page < 1 || reference.page > layout.pageCount)
      fprintf(stderr, "reference %d of %d on page %d of %d, at %d of %zu\n", r + 1, layout.referenceCount,
              reference.page, layout.pageCount, reference.position, help.textLength);
    Check(reference.page >= 1 && reference.page <= layout.pageCount, "reference on a page");
    Check(reference.position < help.textLength, "reference within the text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<uint8_t> block;
  if (input.ConsumeBool()) {
    block.assign(HelpData, HelpData + HelpDataSize);
    for (int n = input.ConsumeIntegralInRange(1, 16); n > 0 && input.remaining_bytes() > 2; --n) {
      // Mostly the header and the tables at the front, where one byte moves much.
      size_t at = input.ConsumeBool() ? input.ConsumeIntegralInRange<size_t>(0, 255)
                                      : input.ConsumeIntegralInRange<size_t>(0, block.size() - 1);
      block[std::min(at, block.size() - 1)] = input.ConsumeIntegral<uint8_t>();
    }
  } else {
    block = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 4096));
  }
  fuzzKeys = FuzzKeys{};
  while (input.remaining_bytes() > 0 && fuzzKeys.keys.size() < 64) {
    static const KeyCode helpKeys[] = {Key::Esc,  Key::Enter, Key::Tab, Key::ShiftTab, Key::PgUp,
                                       Key::PgDn, Key::Home,  Key::End, Key::F(1),     Key::AltF(1),
                                       Key::Left, Key::Right, Key::Up,  Key::Down,     Key::Backspace};
    fuzzKeys.keys.push_back(input.ConsumeBool()
                       ? helpKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(helpKeys) - 1)]
                       : input.ConsumeIntegral<KeyCode>());
  }

  PlatformUseHeadless();
  Platform.waitKey = FuzzWaitKey;
  Video = VideoState{};
  ScreenStartup();
  HelpStartup();
  std::unique_ptr<HelpRec> help;
  HelpColours colours{0x1F, 0x17, 0x1E, 0x71, 0x1B, 0x1A, 0x1C, 0x1D};
  if (HelpInit(block, 5, 3, 16, 3, colours, help) != HelpInitOk) {
    Check(help == nullptr, "a refused block makes no record");
    return 0;
  }
  uint16_t count = HelpTopicCount(*help);
  uint16_t tried = 0;
  for (uint16_t topic = 0; topic <= count && tried < 64; ++topic, ++tried)
    if (HelpOpenTopic(*help, topic)) CheckLayout(*help);
  for (size_t i = 0; i < HelpIndexCount(*help) && i < 64; ++i) HelpOrderEntry(*help, i);
  for (uint16_t topic = 0; topic <= count && topic < 64; ++topic) HelpTopicName(*help, topic);
  ShowHelpTopic(*help, uint16_t(count ? 1 + (size % count) : 0));
  return 0;
}
