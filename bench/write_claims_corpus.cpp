// write_claims_corpus DIR: the crafted files of tests/support/ClaimsCorpus
// (headers that claim 65535 frames or 65535-pixel sides, storms of a few
// rows a frame, mutations of them) as DIR/NAME.flc, for bench/bounded-work.
#include <cstdio>
#include <string>

#include "tests/support/ClaimsCorpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_claims_corpus DIR\n");
    return 2;
  }
  for (const testsupport::ClaimsFile& file : testsupport::ClaimsCorpus()) {
    const std::string path = std::string(argv[1]) + "/" + file.name + ".flc";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) != file.bytes.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "write_claims_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
