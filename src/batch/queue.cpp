// --queues (see queue.h).
#include "batch/queue.h"

#include <algorithm>
#include <cstdio>

#include "batch/report.h"

int ListQueues() {
  std::vector<QueueInfo> queues;
  std::string error;
  if (!ListQueueInfo(queues, error)) {
    Complain(Shown(error));
    return 1;
  }
  for (const QueueInfo& queue : queues) {
    std::string line = queue.name;
    // Pads the name to at least 16 columns and always adds one space. "lab" gets 13 spaces, and a
    // 20-byte name gets one.
    line.resize(std::max<size_t>(line.size() + 1, 16), ' ');
    std::printf("%sdefault media %s\n", Shown(line).c_str(), Shown(queue.media).c_str());
  }
  // The exit code is 1 when the listing could not be written.
  return AnswerWritten();
}
