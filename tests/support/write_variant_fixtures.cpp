// write_variant_fixtures OUTDIR: writes the generated variant fixtures
// (tests/support/VariantFixtures.h) into OUTDIR, one file each; for
// bench/check-variants-ffmpeg and the fuzzers' seeds.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/VariantFixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) return std::fprintf(stderr, "usage: write_variant_fixtures OUTDIR\n"), 2;
  for (const testsupport::VariantFixture& f : testsupport::VariantFixtures()) {
    const std::string path = std::string(argv[1]) + "/" + f.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    if (!out) return std::fprintf(stderr, "write_variant_fixtures: cannot write %s\n", path.c_str()), 1;
    std::printf("%s\t%s\t%s\n", f.name.c_str(), f.trueColour ? "rgb" : "indexed",
                f.ffmpegReads ? "ffmpeg" : "-");
  }
  return 0;
}
