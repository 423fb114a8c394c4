// Print queues (see pages.h): lp and lpstat of the print system, run as
// programs (platform/programs.h), never through a shell.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages/pages.h"
#include "platform/programs.h"

namespace {

// The print system's tools are given this long to answer (a print server
// across a network may be slow, but never hangs the run).
constexpr unsigned AnswerMs = 30000;

constexpr const char* MissingTools =
    "lp and lpstat are missing: install the Debian package cups-client";

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line;
}

// "%.2f" without the zeros a person would not write.
std::string Millimetres(double points) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", points * 25.4 / 72);
  std::string number = text;
  number.erase(number.find_last_not_of('0') + 1);
  if (number.back() == '.') number.pop_back();
  return number;
}

// lpstat's words for queue: NAME@HOST asks HOST's server.
std::vector<std::string> AskFor(const std::string& queue) {
  size_t at = queue.find('@');
  if (at == std::string::npos) return {"lpstat", "-p", queue};
  return {"lpstat", "-h", queue.substr(at + 1), "-p", queue.substr(0, at)};
}

// The default of the queue's PageSize choices (the one marked "*").
std::string DefaultMedia(const std::string& queue) {
  std::string options, media = "unknown";
  int status = 0;
  if (RunProgram({"lpoptions", "-p", queue, "-l"}, AnswerMs, options, status) != 0 || status != 0) {
    return media;
  }
  for (size_t line = 0, stop; line < options.size(); line = stop + 1) {
    stop = options.find('\n', line);
    if (stop == std::string::npos) stop = options.size();
    std::string text = options.substr(line, stop - line);
    if (text.rfind("PageSize/", 0) != 0 && text.rfind("PageSize:", 0) != 0) continue;
    size_t star = text.find(" *");
    if (star != std::string::npos) media = text.substr(star + 2, text.find(' ', star + 2) - star - 2);
  }
  return media;
}

// A PPD's main keyword line "*KEY OPTION/Text: VALUE": the option and the
// value, its quotes taken off; false when the line is not of key.
bool PpdLine(std::string_view line, std::string_view key, std::string& option, std::string& value) {
  if (line.size() < key.size() + 2 || line.substr(0, key.size()) != key) return false;
  line.remove_prefix(key.size());
  if (line[0] != ' ' && line[0] != ':') return false;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = line.substr(0, colon);
  name = name.substr(0, name.find('/'));
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  option.assign(name);
  std::string_view rest = line.substr(colon + 1);
  size_t open = rest.find('"');
  if (open != std::string_view::npos) {
    size_t close = rest.find('"', open + 1);
    if (close == std::string_view::npos) return false;
    rest = rest.substr(open + 1, close - open - 1);
  }
  value.assign(rest);
  return true;
}

// count lengths in points from text, each a plain number from 0 to 14400
// (200 inches, the largest page); false for anything else.
bool PpdNumbers(const std::string& text, double* into, int count) {
  const char* at = text.c_str();
  for (int i = 0; i < count; ++i) {
    while (*at == ' ' || *at == '\t') ++at;
    if (!((*at >= '0' && *at <= '9') || *at == '.')) return false;
    char* end = nullptr;
    into[i] = std::strtod(at, &end);
    if (end == at || !std::isfinite(into[i]) || into[i] < 0 || into[i] > 14400) return false;
    at = end;
  }
  while (*at == ' ' || *at == '\t' || *at == '\r') ++at;
  return *at == '\0';
}

// A size's name lp can be given as the media: a plain word.
bool PlainMediaName(const std::string& name) {
  return !name.empty() && name.size() <= 64 &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
         });
}

}  // namespace

bool PpdPage(std::string_view ppd, double width, double height, QueuePage& page) {
  page = QueuePage();
  constexpr double Near = 2;  // points: published sizes are rounded (25 mm for 1 inch)
  std::string best, option, value;
  double bestOff = Near, size[2] = {0, 0}, bestSize[2] = {0, 0}, hardware[4];
  bool haveHardware = false;
  // The sizes first, then the printable area of the one chosen.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t at = 0; at < ppd.size();) {
      size_t end = ppd.find('\n', at);
      if (end == std::string_view::npos) end = ppd.size();
      std::string_view line = ppd.substr(at, std::min<size_t>(end - at, 1024));
      at = end + 1;
      if (line.empty() || line[0] != '*') continue;
      if (pass == 0 && PpdLine(line, "*PaperDimension", option, value) && PpdNumbers(value, size, 2)) {
        double off = std::max(std::fabs(size[0] - width), std::fabs(size[1] - height));
        if (off < bestOff || (best.empty() && off <= Near)) {
          best = option;
          bestOff = off;
          bestSize[0] = size[0];
          bestSize[1] = size[1];
        }
      } else if (pass == 0 && PpdLine(line, "*HWMargins", option, value)) {
        haveHardware = PpdNumbers(value, hardware, 4);
      } else if (pass == 1 && PpdLine(line, "*ImageableArea", option, value) && option == best) {
        double area[4];  // left, bottom, right, top from the page's bottom-left corner
        if (!PpdNumbers(value, area, 4) || area[2] <= area[0] || area[3] <= area[1]) return false;
        page.media = PlainMediaName(best) ? best : std::string();
        page.left = area[0];
        page.bottom = area[1];
        page.right = std::max(0.0, bestSize[0] - area[2]);
        page.top = std::max(0.0, bestSize[1] - area[3]);
        return true;
      }
    }
    if (best.empty()) break;
  }
  if (!best.empty() || !haveHardware) return false;
  // A custom size: the margins the printer keeps on any page.
  page.left = hardware[0];
  page.bottom = hardware[1];
  page.right = hardware[2];
  page.top = hardware[3];
  return true;
}


std::string QueueMedia(double width, double height) {
  struct Named { const char* name; double width, height; } sheets[] = {
      {"A4", 595.276, 841.89}, {"Letter", 612, 792}, {"Legal", 612, 1008}, {"A5", 419.528, 595.276}};
  for (const Named& sheet : sheets) {
    if (std::fabs(width - sheet.width) < 0.5 && std::fabs(height - sheet.height) < 0.5) return sheet.name;
  }
  return "Custom." + Millimetres(width) + "x" + Millimetres(height) + "mm";
}

std::vector<std::string> QueueCommand(const std::string& queue, const std::string& media) {
  std::vector<std::string> words = {"lp"};
  // lp takes no NAME@HOST after -d: the server is named apart.
  size_t at = queue.find('@');
  if (at != std::string::npos) words.insert(words.end(), {"-h", queue.substr(at + 1)});
  words.insert(words.end(), {"-d", queue.substr(0, at), "-o", "media=" + media, "-o", "fit-to-page=false", "-o",
                             "print-scaling=none"});
  return words;
}

std::string QueueFault(const std::string& queue) {
  if (!ProgramFound("lp") || !ProgramFound("lpstat")) return MissingTools;
  std::string output;
  int status = 0;
  int error = RunProgram(AskFor(queue), AnswerMs, output, status);
  if (error == ETIMEDOUT) return "the print server did not answer about the queue " + queue;
  if (error != 0) return "cannot run lpstat: " + std::string(std::strerror(error));
  if (status == 0) return "";
  std::string said = FirstLine(output);
  return "no print queue " + queue + (said.empty() ? std::string() : " (lpstat: " + said + ")");
}

bool ListQueueInfo(std::vector<QueueInfo>& queues, std::string& error) {
  queues.clear();
  if (!ProgramFound("lpstat")) {
    error = MissingTools;
    return false;
  }
  std::string output;
  int status = 0;
  int failure = RunProgram({"lpstat", "-e"}, AnswerMs, output, status);
  if (failure != 0 || status != 0) {
    std::string said = failure == ETIMEDOUT ? "the print server did not answer"
                       : failure != 0       ? std::string(std::strerror(failure))
                                            : FirstLine(output);
    error = "cannot list the print queues: " + said;
    return false;
  }
  for (size_t at = 0, end; at < output.size(); at = end + 1) {
    end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string queue = output.substr(at, end - at);
    if (!queue.empty()) queues.push_back({queue, DefaultMedia(queue)});
  }
  return true;
}

std::string QueueJobMedia(const std::string& queue, Stock& stock, const LabelDefinitionRecord& label) {
  double width, height;
  PageSize(stock, label, width, height);
  std::string media = QueueMedia(width, height);
  constexpr size_t PpdMax = 4 << 20;
  std::string ppd;
  if (PrintQueuePpd(queue, PpdMax, ppd) != 0) return media;
  QueuePage page;
  if (!PpdPage(ppd, width, height, page)) return media;
  Stock wider = stock;
  wider.marginLeft = std::max(stock.marginLeft, page.left);
  wider.marginTop = std::max(stock.marginTop, page.top);
  wider.marginRight = std::max(stock.marginRight, page.right);
  wider.marginBottom = std::max(stock.marginBottom, page.bottom);
  // Margins that leave no room for a label are no area to print in.
  constexpr double Room = 0.01 * 72;
  if (width - wider.marginLeft - wider.marginRight < Room ||
      (!stock.continuous && height - wider.marginTop - wider.marginBottom < Room)) {
    return media;
  }
  stock = wider;
  // A continuous roll's page grows with its margins.
  PageSize(stock, label, width, height);
  return !page.media.empty() ? page.media : QueueMedia(width, height);
}
