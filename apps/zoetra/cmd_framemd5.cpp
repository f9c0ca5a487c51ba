// zoetra framemd5 FILE: one digest line a frame, in the format of the
// samples' expected.tsv.
#include <new>

#include "apps/zoetra/Commands.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "flic/Decode.h"

namespace zoetra::app {
namespace {

// Loads the one FILE, refuses a picture that CheckPictureFits turns down, then lets a decoder run
// through one loop and prints a digest line for each frame it yields. The load and the size check
// come first, so either failure returns before a decoder exists or a line is printed.
int RunFrameMd5(const CommandDef& cmd, const Arguments& args) {
  const std::optional<FlicFile> file = LoadFlic(cmd, args.positional[0]);
  if (!file) return kExitError;
  const flic::FlicReport& report = file->report;
  if (!CheckPictureFits(cmd, file->path, report.width, report.height)) return kExitError;
  DamageWatch damage(cmd, *file);
  damage.Start();
  // The frames as a new control shows them: its colours to start from.
  flic::FlicDecoder decoder(file->block.data(), report.end);
  // PALETTE_MD5 covers all 256 colours, including those the file never sets, so the starting
  // colours must be in place before the first frame is decoded.
  decoder.SetPalette(tools::StartingPalette());
  const bool rgb = args.Has("rgb");
  try {
    // Printed as they come; a line that cannot be written ends the loop.
    const auto print = [](const tools::FrameDigest& digest) {
      return Print("%d\t%s\t%s\n", digest.frame, digest.indexMd5.c_str(),
                   digest.paletteMd5.c_str());
    };
    // Holds damage by reference, which is sound because the callback is used only inside the loop
    // calls below.
    const auto seen = [&](const flic::FlicFrameInfo& info) { damage.Frame(info); };
    if (rgb) {
      tools::DigestRgbLoop(decoder, print, &file->block, seen);
    } else {
      tools::DigestLoop(decoder, print, &file->block, seen);
    }
  } catch (const std::bad_alloc&) {
    // Memory can run out after some frames are done; the lines already printed stay, and the
    // status comes from Fail.
    return Fail(cmd, PictureOutOfMemory(file->path, report.width, report.height));
  }
  // Damage does not change the status here, unlike in the info command, which returns kExitDamaged
  // for it.
  return kExitOk;
}

}  // namespace

// RunFrameMd5 reads positional[0] unchecked, so it relies on the final 1, 1 here: exactly one
// FILE.
const Command kFrameMd5Command = {
    {"framemd5", "the md5 of every frame's pixels and colours", "FILE [--rgb]",
     "Decodes FILE's frames as the control shows them, one loop: frame 1,\n"
     "then frames 2 to frames + 1 (the ring frame, which shows frame 1 again).\n"
     "For each it prints FRAME<TAB>INDEX_MD5<TAB>PALETTE_MD5:\n"
     "  INDEX_MD5    md5 of the colour indexes, one byte a pixel, top line first\n"
     "  PALETTE_MD5  md5 of the 768 bytes R, G, B of colours 0 to 255\n"
     "A hi-colour file's pictures are true colours: INDEX_MD5 is then the md5\n"
     "of its pixels as bytes R, G, B (3 a pixel, top line first) and\n"
     "PALETTE_MD5 is \"-\".\n"
     "A damaged file gets one warning line on standard error naming its first\n"
     "damage (zoetra info lists all), and its frames as the control shows them.\n\n"
     "options:\n"
     "  --rgb   every file's pictures as bytes R, G, B (8-bit ones looked up in\n"
     "          their colours), as other readers' rgb24 digests give them",
     {{"rgb", nullptr}}, 1, 1},
    RunFrameMd5,
};

}  // namespace zoetra::app
