// Benchmark: codes on pages. `kestrova-print --stock letter-30 --merge LIST -o
// FILE.pdf` of 10,000 asset tags, each with its sequence number as a Code 128
// and a merged address as a QR code, against the same labels without codes
// (the blocks' text drawn instead), and the peak memory of 10,000 such labels
// against 1,000. Then the same 10,000 labels through gLabels' batch tool
// (`glabels-3-batch`, Debian's glabels), given a project file this bench
// writes: the same sheet, a Code 128 and a QR code of the same data, the same
// text. gLabels is installed for it only where it is missing and this runs as
// root with apt-get; otherwise that comparison is skipped, and said so.
// Times are CPU seconds of the whole process (user and system), steadier than
// wall time on a shared machine; wall time is shown beside them. Prints
// figures; asserts nothing.
//
//   code_bench [DIRECTORY]   (default: a new directory under /tmp, removed after)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_time.h"

extern char** environ;

namespace {

constexpr long Labels = 10000, FewLabels = 1000;
constexpr int LabelsPerSheet = 30;  // letter-30
constexpr int GlabelsMinutes = 60;  // a gLabels run longer than this is stopped

// An asset tag on a letter-30 label (26 x 6 cells): "AT-" and the sequence
// number as a Code 128 (User A, columns 1-15, lines 1-4), the four merged
// fields as a QR code (User B, columns 17-26, all six lines), a line of text.
constexpr const char* CodeLabelText =
    "label definition\n"
    "Number of labels: 1\nHeight of labels: 6\nWidth of labels: 26\n"
    "Space Between labels: 0\nLeft Margin: 0\nLabels per line: 1\n"
    "Start # for Sequence: 1\nWidth of Sequence: -5\n"
    "line 1: \"AT-\\N            \\1         \"\n  UserA 1-15\n  UserB 17-26\n"
    "line 2: \"                \\2         \"\n  UserA 1-15\n  UserB 17-26\n"
    "line 3: \"                \\3         \"\n  UserA 1-15\n  UserB 17-26\n"
    "line 4: \"                \\4         \"\n  UserA 1-15\n  UserB 17-26\n"
    "line 5: \"                          \"\n  UserB 17-26\n"
    "line 6: \"Asset tag                 \"\n  UserB 17-26\n";

// The same label for gLabels: the letter-30 sheet (2 5/8 x 1 in, 3 x 10 on
// US Letter), the codes where the blocks are, the text on the last line. A
// merge field holds the sequence number, another the address with "\n"
// between its lines, as gLabels' text merge takes them.
constexpr const char* GlabelsProject =
    "<?xml version=\"1.0\"?>\n"
    "<Glabels-document xmlns=\"http://glabels.org/xmlns/3.0/\">\n"
    "  <Template brand=\"Kestrova\" part=\"letter-30\" size=\"US-Letter\" description=\"2 5/8 x 1 in\">\n"
    "    <Label-rectangle id=\"0\" width=\"2.625in\" height=\"1in\" round=\"0in\" x_waste=\"0in\" "
    "y_waste=\"0in\">\n"
    "      <Layout nx=\"3\" ny=\"10\" x0=\"0.1875in\" y0=\"0.5in\" dx=\"2.75in\" dy=\"1in\"/>\n"
    "    </Label-rectangle>\n"
    "  </Template>\n"
    "  <Objects id=\"0\" rotate=\"False\">\n"
    "    <Object-barcode x=\"0in\" y=\"0in\" w=\"1.5in\" h=\"0.6667in\" backend=\"gnu-barcode\" "
    "style=\"Code128\" text=\"False\" checksum=\"True\" color=\"0x000000ff\" field=\"1\" "
    "a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\"/>\n"
    "    <Object-barcode x=\"1.6in\" y=\"0in\" w=\"1in\" h=\"1in\" backend=\"libqrencode\" "
    "style=\"IEC18004\" text=\"False\" checksum=\"True\" color=\"0x000000ff\" field=\"2\" "
    "a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\"/>\n"
    "    <Object-text x=\"0in\" y=\"0.8333in\" w=\"1.5in\" h=\"0.1667in\" justify=\"Left\" "
    "valign=\"Top\" a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\">\n"
    "      <Span font_family=\"DejaVu Sans Mono\" font_size=\"12\" font_weight=\"Regular\" "
    "font_italic=\"False\" color=\"0x000000ff\" line_spacing=\"1\">Asset tag</Span>\n"
    "    </Object-text>\n"
    "  </Objects>\n"
    "  <Merge type=\"Text/Comma\" src=\"LIST\"/>\n"
    "</Glabels-document>\n";

struct Run {
  bool ok = false;
  double wall = 0, cpu = 0;  // seconds
  long peakKb = 0;
};

// Runs args to the end with standard input from /dev/null and standard output
// and error to log (gLabels talks on both); stopped after limitSeconds.
Run RunTool(std::vector<std::string> args, const std::string& log, const std::vector<std::string>& env = {},
            double limitSeconds = 0) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv, envp;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment(env);
  for (char** entry = environ; *entry; ++entry) {
    std::string name(*entry, std::strcspn(*entry, "="));
    bool replaced = false;
    for (const std::string& own : env) replaced = replaced || own.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) environment.emplace_back(*entry);
  }
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  pid_t pid;
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {};
  int status = 0;
  rusage usage{};
  bool stopped = false;
  for (;;) {
    pid_t done = wait4(pid, &status, limitSeconds > 0 ? WNOHANG : 0, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return {};
    if (limitSeconds > 0 && !stopped && elapsed() > limitSeconds) {
      kill(pid, SIGKILL);
      stopped = true;
    }
    if (limitSeconds > 0) usleep(50000);
  }
  Run run;
  run.ok = !stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.wall = elapsed();
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakKb = usage.ru_maxrss;
  return run;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fputs(text.c_str(), file);
  return std::fclose(file) == 0;
}

// The address of record i, each field short enough for the QR code's block
// (10 cells), so both programs encode the same data.
void Address(long i, char (&fields)[4][32]) {
  std::snprintf(fields[0], sizeof fields[0], "Cust %ld", i);
  std::snprintf(fields[1], sizeof fields[1], "%ld Elm", i);
  std::snprintf(fields[2], sizeof fields[2], "Town %ld", i % 1000);
  std::snprintf(fields[3], sizeof fields[3], "%05ld", i);
}

// kestrova-print's list: the four fields; gLabels': the tag's number and the
// address as one field.
bool WriteLists(const std::string& ours, const std::string& theirs, long count) {
  FILE* own = std::fopen(ours.c_str(), "w");
  FILE* other = theirs.empty() ? nullptr : std::fopen(theirs.c_str(), "w");
  if (!own || (!theirs.empty() && !other)) return false;
  for (long i = 1; i <= count; ++i) {
    char fields[4][32];
    Address(i, fields);
    std::fprintf(own, "%s,%s,%s,%s\n", fields[0], fields[1], fields[2], fields[3]);
    if (other) {
      std::fprintf(other, "AT-%05ld,\"%s\\n%s\\n%s\\n%s\"\n", i, fields[0], fields[1], fields[2], fields[3]);
    }
  }
  bool ok = std::fclose(own) == 0;
  return (!other || std::fclose(other) == 0) && ok;
}

// The pages of a PDF as cairo writes them (each page object uncompressed),
// so that a run that says it succeeded is seen to have drawn its sheets.
long PdfPages(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string pdf = text.str();
  long pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string file = (dir.empty() ? "." : dir) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
  }
  return "";
}

// glabels-3-batch, installed from Debian when it is missing and this runs as
// root with apt-get; empty (with the reason) when it cannot be had.
std::string GlabelsBatch(const std::string& log, std::string& why) {
  std::string batch = FindOnPath("glabels-3-batch");
  if (!batch.empty()) return batch;
  std::string apt = FindOnPath("apt-get");
  if (geteuid() != 0 || apt.empty()) {
    why = "glabels-3-batch is not installed, and installing it (Debian package glabels) needs root and apt-get";
    return "";
  }
  std::printf("installing glabels for the comparison (apt-get install glabels)\n");
  std::fflush(stdout);
  std::vector<std::string> env = {"DEBIAN_FRONTEND=noninteractive"};
  if (!RunTool({apt, "-q", "-y", "-o", "DPkg::Lock::Timeout=120", "install", "glabels"}, log, env).ok) {
    RunTool({apt, "-q", "-y", "update"}, log, env);
    RunTool({apt, "-q", "-y", "-o", "DPkg::Lock::Timeout=120", "install", "glabels"}, log, env);
  }
  batch = FindOnPath("glabels-3-batch");
  if (batch.empty()) why = "glabels could not be installed (see " + log + ")";
  return batch;
}

void PrintRun(const char* what, long count, const Run& run) {
  std::printf("%-44s %6ld %8.2f %8.2f %12.0f %9ld KB\n", what, count, run.cpu, run.wall, double(count) / run.cpu,
              run.peakKb);
}

}  // namespace

int main(int argc, char** argv) {
  bool ownDir;
  std::string dir = bench::BenchDirectory(argc, argv, "/tmp/code_bench.XXXXXX", ownDir);
  if (dir.empty()) return 1;
  std::string tool = bench::Beside(argv[0], "kestrova-print");
  std::string log = dir + "/runs.log", codes = dir + "/codes.lbl", plain = dir + "/plain.lbl";
  // The label without codes: the same text with its User A and User B marks taken off.
  std::string withoutCodes;
  std::istringstream lines(CodeLabelText);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  User", 0) != 0) withoutCodes += line + "\n";
  }
  if (!WriteText(dir + "/codes.txt", CodeLabelText) || !WriteText(dir + "/plain.txt", withoutCodes) ||
      !RunTool({tool, "--from-text", dir + "/codes.txt", "-o", codes}, log).ok ||
      !RunTool({tool, "--from-text", dir + "/plain.txt", "-o", plain}, log).ok) {
    std::fprintf(stderr, "code_bench: cannot make the labels with %s (see %s)\n", tool.c_str(), log.c_str());
    return 1;
  }
  std::string list = dir + "/list.csv", theirList = dir + "/glabels.csv", out = dir + "/out.pdf";
  auto pages = [&](const std::string& label, long count) {
    if (!WriteLists(list, count == Labels ? theirList : "", count)) return Run{};
    unlink(out.c_str());
    Run run = RunTool({tool, "--stock", "letter-30", "--merge", list, "-o", out, label}, log);
    run.ok = run.ok && PdfPages(out) == (count + LabelsPerSheet - 1) / LabelsPerSheet;
    return run;
  };
  int failed = 0;
  std::printf("%-44s %6s %8s %8s %12s %12s\n", "asset tags onto letter-30 as PDF", "labels", "CPU s", "wall s",
              "labels/CPU s", "peak memory");
  Run few = pages(codes, FewLabels), without = pages(plain, Labels), with = pages(codes, Labels);
  for (const Run* run : {&few, &without, &with}) {
    if (!run->ok) {
      std::printf("a kestrova-print run failed (see %s)\n", log.c_str());
      failed = 1;
    }
  }
  if (failed) return failed;
  PrintRun("kestrova-print, Code 128 and QR code", FewLabels, few);
  PrintRun("kestrova-print, the same without codes", Labels, without);
  PrintRun("kestrova-print, Code 128 and QR code", Labels, with);
  std::printf("goal: CPU time of %ld labels with a Code 128 and a QR code / without codes: %.2f (goal <= 3)\n",
              Labels, with.cpu / without.cpu);
  std::printf("goal: peak memory of %ld labels with codes to PDF / of %ld: %.2f (goal <= 1.5)\n", Labels,
              FewLabels, double(with.peakKb) / double(few.peakKb));

  std::string why;
  bool keepLog = false;
  std::string batch = GlabelsBatch(log, why);
  if (batch.empty()) {
    std::printf("gLabels comparison skipped: %s\n", why.c_str());
  } else {
    std::string project = GlabelsProject;
    project.replace(project.find("LIST"), 4, theirList);
    std::string projectFile = dir + "/tags.glabels", theirs = dir + "/glabels.pdf";
    // gLabels runs headless (no display is needed); its settings go to a home
    // of its own, not the user's.
    std::string home = dir + "/home";
    Run run;
    if (mkdir(home.c_str(), 0700) == 0 && WriteText(projectFile, project)) {
      run = RunTool({batch, "-o", theirs, projectFile}, log, {"HOME=" + home}, GlabelsMinutes * 60.0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    // glabels-3-batch exits 0 also when it could not read its project: its
    // PDF must hold every sheet.
    long sheets = PdfPages(theirs), want = (Labels + LabelsPerSheet - 1) / LabelsPerSheet;
    if (!run.ok || sheets != want) {
      // Its failure is not this program's: said, and the log kept, but the bench goes on.
      std::printf("gLabels comparison failed: its batch tool made %ld of %ld sheets (see %s)\n", sheets, want,
                  log.c_str());
      keepLog = true;
    } else {
      PrintRun("glabels-3-batch, Code 128 and QR code", Labels, run);
      std::printf("goal: CPU time of gLabels' batch tool / kestrova-print's, %ld labels with codes: %.1f "
                  "(goal >= 100)\n",
                  Labels, run.cpu / with.cpu);
    }
    unlink(theirs.c_str());
    unlink(projectFile.c_str());
  }
  for (const std::string& file : {out, list, theirList, codes, plain, dir + "/codes.txt", dir + "/plain.txt"}) {
    unlink(file.c_str());
  }
  if (!failed && !keepLog) unlink(log.c_str());
  if (ownDir && !failed && !keepLog) rmdir(dir.c_str());
  return failed;
}
