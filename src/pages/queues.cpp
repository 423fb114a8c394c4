// Print queues (see pages.h): lp and lpstat of the print system, run as
// programs (platform/programs.h), never through a shell.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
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

}  // namespace

std::string QueueMedia(double width, double height) {
  struct Named { const char* name; double width, height; } sheets[] = {
      {"A4", 595.276, 841.89}, {"Letter", 612, 792}, {"Legal", 612, 1008}, {"A5", 419.528, 595.276}};
  for (const Named& sheet : sheets) {
    if (std::fabs(width - sheet.width) < 0.5 && std::fabs(height - sheet.height) < 0.5) return sheet.name;
  }
  return "Custom." + Millimetres(width) + "x" + Millimetres(height) + "mm";
}

std::vector<std::string> QueueCommand(const std::string& queue, const std::string& media) {
  return {"lp", "-d", queue, "-o", "media=" + media, "-o", "fit-to-page=false", "-o", "print-scaling=none"};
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
