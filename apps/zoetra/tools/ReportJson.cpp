#include "apps/zoetra/tools/ReportJson.h"

#include <nlohmann/json.hpp>

#include "flic/Check.h"

namespace zoetra::tools {
namespace {

using namespace flic;
using nlohmann::json;

json HeaderJson(const FlicReport& r) {
  json header = {
      {"size", static_cast<std::uint32_t>(r.size)},
      {"fileLength", r.fileLength},
      {"magic", r.magic},
      {"layout", LayoutName(r.magic)},
      {"frames", r.frames},
      {"width", r.width},
      {"height", r.height},
      {"depth", r.depth},
      {"speed", static_cast<std::uint32_t>(r.speed)},
      {"speedUnit", r.magic == FliMagic ? "1/70 s" : "ms"},
      {"delayMs", r.playSpeedMs},
      {"durationMs", LoopMilliseconds(r)},
      {"oframe1", static_cast<std::uint32_t>(r.frame1Offset)},
      {"oframe2", static_cast<std::uint32_t>(r.frame2Offset)},
      {"frame1At", r.firstFrameAt},
      {"frame2At", r.secondFrameAt},
  };
  // No delay: play goes as fast as frames render, which is no rate.
  header["fps"] = r.playSpeedMs == 0 ? json(nullptr) : json(FramesPerSecond(r));
  // Said where they are not the plain 8-bit file's.
  if (FlicTrueColour(r.pixels)) header["pixels"] = PixelsName(r.pixels);
  if (r.headerSize != FlicHeaderSize) header["headerSize"] = r.headerSize;
  return header;
}

json FrameJson(const FlicReport& r, const FrameRecord& frame) {
  json chunks = json::array();
  for (const ChunkRecord& c : frame.chunks) {
    chunks.push_back(
        {{"offset", c.offset}, {"size", c.size}, {"type", c.type}, {"name", ChunkTypeName(c.type)}});
  }
  json record = {{"number", frame.number},
                 {"ring", frame.number == r.frames + 1},
                 {"offset", frame.offset},
                 {"size", frame.size},
                 {"type", frame.type},
                 {"chunkCount", frame.chunkCount},
                 {"chunks", std::move(chunks)}};
  // What the frame's header asks for, where it asks.
  if (frame.delay != 0) record["delayMs"] = frame.delay;
  if (frame.width != 0 || frame.height != 0) {
    record["width"] = frame.width;
    record["height"] = frame.height;
  }
  return record;
}

json OtherJson(const OtherRecord& other) {
  json chunks = json::array();
  for (const ChunkRecord& c : other.chunks) {
    chunks.push_back({{"offset", c.offset}, {"size", c.size}, {"type", c.type}});
  }
  return {{"offset", other.offset},
          {"size", other.size},
          {"type", other.type},
          {"name", RecordTypeName(other.type)},
          {"chunks", std::move(chunks)}};
}

// Paths and words are bytes; a name that is no UTF-8 must still come out.
std::string Dump(const json& document) {
  // An indent of -1 keeps everything on one line, and false leaves valid non-ASCII text unescaped.
  // With the default handler dump would throw on invalid UTF-8; replace puts U+FFFD there.
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string ReportJson(const std::string& path, const flic::FlicReport& report) {
  json frames = json::array();
  for (const FrameRecord& frame : report.records) frames.push_back(FrameJson(report, frame));
  json document = {{"file", path},
                   {"header", HeaderJson(report)},
                   {"frames", std::move(frames)},
                   {"damage", report.damage},
                   {"notes", report.notes},
                   {"damaged", report.Damaged()}};
  // The records that are no frames (a prefix, a segment table, ...), when
  // the file has any.
  if (!report.others.empty()) {
    json others = json::array();
    for (const OtherRecord& other : report.others) others.push_back(OtherJson(other));
    document["records"] = std::move(others);
  }
  return Dump(document);
}

std::string ErrorJson(const std::string& path, const std::string& error) {
  return Dump(json{{"file", path}, {"error", error}});
}

}  // namespace zoetra::tools
