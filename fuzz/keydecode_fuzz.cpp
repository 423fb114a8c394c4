// The key decoder fed arbitrary bytes, split at arbitrary points and with
// arbitrary gaps between the pieces. Checked:
// - a stream split into pieces decodes as each of its bursts would in one
//   piece (a burst ends where the gap reaches EscDelayMs), so no key depends
//   on where reads happen to split the bytes, only on the Esc delay;
// - no more keys than bytes, and never the code 0;
// - the wait it asks for is at most EscDelayMs, nothing is resolved before it
//   has passed, and nothing is left pending after it;
// - its state stays bounded: eight plain letters always bring it back to
//   nothing pending, whatever came before;
// - a complete sequence after garbage (after the delay, or after those
//   letters) gives exactly its key;
// - mouse reports: with reporting on, each Key::Mouse has exactly one event,
//   on the 80 x 25 screen, and split streams give the same events; with it off
//   no Key::Mouse ever comes and a report after garbage gives nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/keydecode.h"

namespace {

struct Piece {
  std::string bytes;
  unsigned gapMs;  // since the piece before
};

struct Sequence {
  const char* bytes;
  KeyCode key;
};

// Gaps around the delay's edge, plus a few ordinary ones.
unsigned PickGap(FuzzedDataProvider& input) {
  const unsigned gaps[] = {0, 1, 2, 5, 20, EscDelayMs - 1, EscDelayMs, EscDelayMs + 1, 1000};
  return gaps[input.ConsumeIntegralInRange<size_t>(0, std::size(gaps) - 1)];
}

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "keydecode invariant broken: %s\n", what);
    std::abort();
  }
}

bool mouseOn = false;

void Start(bool linuxConsole, const std::vector<std::pair<std::string, KeyCode>>& added) {
  KeyDecoderReset(linuxConsole);
  KeyDecoderMouse(mouseOn);
  for (const auto& [bytes, key] : added) KeyDecoderAdd(bytes, key);
}

// Takes the event of every Key::Mouse in keys, checking each is on the screen.
std::vector<MouseEvent> TakeMice(const std::vector<KeyCode>& keys) {
  std::vector<MouseEvent> mice;
  for (KeyCode key : keys) {
    if (key != Key::Mouse) continue;
    Check(mouseOn, "no mouse key while reporting is off");
    MouseEvent event = KeyDecoderNextMouse();
    Check(event.column >= 1 && event.column <= ScreenCols && event.row >= 1 && event.row <= ScreenRows,
          "a mouse event on the screen");
    mice.push_back(event);
  }
  return mice;
}

// Feeds one piece at time now, checking the waiting rules, and returns the new time.
uint64_t FeedChecked(const std::string& bytes, uint64_t now, std::vector<KeyCode>& out) {
  KeyDecoderFeed(bytes, now, out);
  int wait = KeyDecoderWaitMs(now);
  Check(wait >= -1 && wait <= EscDelayMs, "wait within the delay");
  if (wait > 0) {
    size_t before = out.size();
    KeyDecoderExpire(now + wait - 1, out);
    Check(out.size() == before, "nothing resolved before the wait is over");
    Check(KeyDecoderWaitMs(now + wait - 1) == 1, "the deadline stays put");
  }
  return now;
}

// Resolves whatever is pending once its delay has passed.
void ExpireAll(uint64_t& now, std::vector<KeyCode>& out) {
  int wait = KeyDecoderWaitMs(now);
  if (wait < 0) return;
  now += uint64_t(wait);
  KeyDecoderExpire(now, out);
  Check(KeyDecoderWaitMs(now) == -1, "nothing pending after the delay");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  bool linuxConsole = input.ConsumeBool();
  mouseOn = input.ConsumeBool();
  std::vector<std::pair<std::string, KeyCode>> added;
  for (int n = input.ConsumeIntegralInRange(0, 2); n > 0; --n) {
    std::string bytes = input.ConsumeRandomLengthString(8);
    added.emplace_back(bytes, input.ConsumeIntegral<KeyCode>());
  }
  const Sequence sequences[] = {
      {"\x1b[A", ExtendedKeyCode(PcKey::Up, 1)},
      {"\x1b[1;5D", ExtendedKeyCode(PcKey::Left, 5)},
      {"\x1bOP", ExtendedKeyCode(PcKey::F1, 1)},
      {"\x1b[15;2~", ExtendedKeyCode(PcKey::F5, 2)},
      {"\x1b[3~", ExtendedKeyCode(PcKey::Del, 1)},
      {"\x1b\x1b[B", AltKeyFor(ExtendedKeyCode(PcKey::Down, 1))},
      {"\x1bx", AltKeyFor(KeyForByte('x'))},
      {"\xc3\xa9", 0x0082},  // e acute, code page 437 0x82
      {"\r", KeyForByte('\r')},
      {"\x1b", KeyForByte(0x1B)},  // a lone Esc, once the delay has passed
      {"\x1b[<0;80;25M", Key::Mouse},
      {"\x1b[<65;1;1M", Key::Mouse},
  };
  const Sequence& tail = sequences[input.ConsumeIntegralInRange<size_t>(0, std::size(sequences) - 1)];
  bool tailAfterLetters = input.ConsumeBool();

  std::vector<Piece> pieces;
  while (input.remaining_bytes() > 0 && pieces.size() < 64) {
    unsigned gap = PickGap(input);
    std::string bytes = input.ConsumeRandomLengthString(24);
    if (bytes.empty()) bytes.push_back(char(input.ConsumeIntegral<uint8_t>()));
    pieces.push_back({bytes, gap});
  }

  // The stream as it arrives.
  Start(linuxConsole, added);
  std::vector<KeyCode> keys;
  uint64_t now = 1000;
  size_t byteCount = 0;
  for (const Piece& piece : pieces) {
    now += piece.gapMs;
    FeedChecked(piece.bytes, now, keys);
    byteCount += piece.bytes.size();
  }
  std::vector<KeyCode> afterStream = keys;
  ExpireAll(now, afterStream);
  Check(afterStream.size() <= byteCount, "no more keys than bytes");
  for (KeyCode key : afterStream) Check(key != 0, "no key 0");
  std::vector<MouseEvent> streamMice = TakeMice(afterStream);

  // The same stream burst by burst, each in one piece.
  std::vector<KeyCode> reference;
  std::vector<MouseEvent> referenceMice;
  std::string burst;
  auto decodeBurst = [&] {
    if (burst.empty()) return;
    Start(linuxConsole, added);
    uint64_t t = 1000;
    size_t before = reference.size();
    KeyDecoderFeed(burst, t, reference);
    ExpireAll(t, reference);
    std::vector<MouseEvent> mice = TakeMice({reference.begin() + long(before), reference.end()});
    referenceMice.insert(referenceMice.end(), mice.begin(), mice.end());
    burst.clear();
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && pieces[i].gapMs >= unsigned(EscDelayMs)) decodeBurst();
    burst += pieces[i].bytes;
  }
  decodeBurst();
  Check(reference == afterStream, "split stream decodes as its bursts");
  Check(referenceMice == streamMice, "split stream gives its bursts' mouse events");

  // Bounded state: plain letters right after the stream leave nothing pending.
  Start(linuxConsole, added);
  keys.clear();
  now = 1000;
  for (const Piece& piece : pieces) {
    now += piece.gapMs;
    KeyDecoderFeed(piece.bytes, now, keys);
  }
  if (tailAfterLetters) {
    KeyDecoderFeed("aaaaaaaa", now, keys);
    Check(!keys.empty() && keys.back() == KeyForByte('a'), "the last letter is a key");
    Check(KeyDecoderWaitMs(now) == -1, "letters leave nothing pending");
  } else {
    now += EscDelayMs;
    KeyDecoderExpire(now, keys);
    Check(KeyDecoderWaitMs(now) == -1, "the delay leaves nothing pending");
  }

  // A complete sequence after the garbage, in pieces with short gaps.
  keys.clear();
  std::string bytes = tail.bytes;
  for (size_t i = 0; i < bytes.size(); ++i) FeedChecked(bytes.substr(i, 1), now + i, keys);
  now += bytes.size();
  ExpireAll(now, keys);
  if (tail.key == Key::Mouse && !mouseOn) {
    Check(keys.empty(), "a report not asked for gives nothing");
  } else {
    Check(keys.size() == 1 && keys[0] == tail.key, "a complete sequence after garbage is its key");
  }
  return 0;
}
