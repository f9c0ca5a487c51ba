// zoetra framemd5 FILE: one digest line a frame, in the format of the
// samples' expected.tsv.
#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/tools/FrameDigest.h"

namespace app {
namespace {

int RunFrameMd5(const CommandSpec& cmd, const Arguments& args) {
  const std::optional<FlicFile> file = LoadFlic(cmd, args.positional[0]);
  if (!file) return kExitError;
  TZoetra player(nullptr);
  if (!OpenInPlayer(cmd, player, file->source) || !CheckSurfaceHolds(cmd, player)) {
    return kExitError;
  }
  WarnIfDamaged(cmd, *file);
  // Printed as they come; a line that cannot be written ends the loop.
  tools::DigestLoop(player, [](const tools::FrameDigest& digest) {
    return Print("%d\t%s\t%s\n", digest.frame, digest.indexMd5.c_str(),
                 digest.paletteMd5.c_str());
  });
  return kExitOk;
}

}  // namespace

const Command kFrameMd5Command = {
    {"framemd5", "the md5 of every frame's pixels and colours", "FILE",
     "Opens FILE in the control, then steps through one loop. After the open\n"
     "and after each step it prints FRAME<TAB>INDEX_MD5<TAB>PALETTE_MD5, frame 1\n"
     "to frames + 1 (the ring frame, which shows frame 1 again):\n"
     "  INDEX_MD5    md5 of the colour indexes, one byte a pixel, top line first\n"
     "  PALETTE_MD5  md5 of the 768 bytes R, G, B of colours 0 to 255\n"
     "A damaged file gets one warning line on standard error naming its first\n"
     "damage (zoetra info lists all), and its frames as the control shows them.",
     {}, 1, 1},
    RunFrameMd5,
};

}  // namespace app
