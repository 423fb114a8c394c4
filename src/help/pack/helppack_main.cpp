// kestrova-helppack OUTPUT.cpp TOPIC.txt...: packs the help topic sources into
// the C++ source of HelpData. Any fault in a source stops the build with its
// file and line.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "help/pack/helppack.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: kestrova-helppack OUTPUT.cpp TOPIC.txt...\n", stderr);
    return 2;
  }
  std::vector<helppack::Topic> topics;
  std::vector<std::string> fileNames;
  std::string error;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "%s: cannot read\n", argv[i]);
      return 1;
    }
    helppack::Topic topic;
    if (!helppack::ParseTopic(source.str(), argv[i], topic, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    topics.push_back(std::move(topic));
    fileNames.push_back(argv[i]);
  }
  if (!helppack::CheckTopics(topics, error, fileNames)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string text = helppack::BlockSource(helppack::BuildBlock(topics));
  // Written beside the target and renamed, so a failed run leaves no half file.
  std::string temporary = std::string(argv[1]) + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "%s: cannot write\n", argv[1]);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
