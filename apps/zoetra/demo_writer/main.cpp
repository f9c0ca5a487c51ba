// Writes the demo animation at build time: zoetra_demo_writer OUT.flc
#include <cstdio>

#include "apps/zoetra/Demo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zoetra_demo_writer OUT.flc\n");
    return 1;
  }
  const std::string error = zoetra::app::WriteDemoAnimation(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "zoetra_demo_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
