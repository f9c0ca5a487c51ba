// The tests' one door into TZoetra: references to the player state and the
// internal steps that a host cannot reach.
//
//   TZoetraInside in(player);
//   in.ChunkDataOffset = 128;
//   in.DecodeBRUNChunk();
#pragma once

#include "Zoetra/Zoetra.h"

// Holds references, not copies: a write here changes the player at once, and a later read sees
// what the player has done since. The object must not outlive its player. TZoetra has to grant
// this struct access for the constructor and the forwarders to compile.
struct TZoetraInside {
  // A reference member must be bound here, so a new field needs both a declaration below and an
  // entry in this list. Keep the two in the same order, as members are initialised in the order of
  // declaration.
  explicit TZoetraInside(TZoetra& z)
      : player(z),
        Surface(z.Surface),
        FlicPalette(z.FlicPalette),
        Notifications(z.Notifications),
        NotifyCount(z.NotifyCount),
        HeaderStream(z.HeaderStream),
        FlicSize(z.FlicSize),
        FlicFrames(z.FlicFrames),
        FlicWidth(z.FlicWidth),
        FlicHeight(z.FlicHeight),
        DesignSpeed(z.DesignSpeed),
        FirstFrameOffset(z.FirstFrameOffset),
        SecondFrameOffset(z.SecondFrameOffset),
        FrameSize(z.FrameSize),
        FrameChunks(z.FrameChunks),
        ChunkSize(z.ChunkSize),
        ChunkType(z.ChunkType),
        PacketSkip(z.PacketSkip),
        PacketCount(z.PacketCount),
        FileBuffer(z.FileBuffer),
        FileBufferSize(z.FileBufferSize),
        ByteCursor(z.ByteCursor),
        WordCursor(z.WordCursor),
        NextFrameOffset(z.NextFrameOffset),
        NextChunkOffset(z.NextChunkOffset),
        ChunkDataOffset(z.ChunkDataOffset),
        LinePackets(z.LinePackets),
        LineCount(z.LineCount),
        SoundEnabled(z.SoundEnabled),
        Sound(z.Sound),
        CurrentFrame(z.CurrentFrame),
        CurrentLoop(z.CurrentLoop),
        Opened(z.Opened),
        Speed(z.Speed),
        CallbackWindow(z.CallbackWindow),
        PlayLoops(z.PlayLoops),
        PlayFrames(z.PlayFrames),
        Status(z.Status),
        PlayThread(z.PlayThread),
        InFrameCall(z.InFrameCall),
        FlicMagic(z.FlicMagic),
        FlicDepth(z.FlicDepth),
        DirtyLowRow(z.DirtyLowRow),
        DirtyHighRow(z.DirtyHighRow),
        ChangedLowRow(z.ChangedLowRow),
        ChangedHighRow(z.ChangedHighRow),
        LastPaint(z.LastPaint),
        FrameRows(z.FrameRows),
        FramePaletteChanged(z.FramePaletteChanged) {}

  TZoetra& player;
  // A reference to the owning pointer itself, so a test can check it for null, reset it or put
  // another surface in; the player remains the owner. The other unique_ptr members work the same
  // way.
  std::unique_ptr<TFlicSurface>& Surface;
  std::unique_ptr<TPalette>& FlicPalette;
  // The array has a fixed MaxNotifications slots, of which the first NotifyCount are in use. A
  // test that writes entries directly must set the count as well.
  std::array<TNotifyEntry, MaxNotifications>& Notifications;
  std::int32_t& NotifyCount;
  std::unique_ptr<TSmartFileStream>& HeaderStream;
  std::int32_t& FlicSize;
  std::uint16_t& FlicFrames;
  std::uint16_t& FlicWidth;
  std::uint16_t& FlicHeight;
  std::int32_t& DesignSpeed;
  std::int32_t& FirstFrameOffset;
  std::int32_t& SecondFrameOffset;
  std::int32_t& FrameSize;
  std::uint16_t& FrameChunks;
  std::int32_t& ChunkSize;
  std::uint16_t& ChunkType;
  std::uint16_t& PacketSkip;
  std::uint16_t& PacketCount;
  // The pointer carries no length, so a test that swaps in its own buffer must set FileBufferSize
  // to match.
  std::unique_ptr<std::uint8_t[]>& FileBuffer;
  std::int32_t& FileBufferSize;
  std::int32_t& ByteCursor;
  std::int32_t& WordCursor;
  std::int32_t& NextFrameOffset;
  std::int32_t& NextChunkOffset;
  std::int32_t& ChunkDataOffset;
  std::uint16_t& LinePackets;
  std::int32_t& LineCount;
  bool& SoundEnabled;
  std::string& Sound;
  // The stored counters behind GetCurrentFrame and GetCurrentLoop. Writing them here goes past the
  // setters, so neither the decoder nor the surface moves along.
  std::int32_t& CurrentFrame;
  std::int32_t& CurrentLoop;
  bool& Opened;
  std::uint16_t& Speed;
  platform::HWND& CallbackWindow;
  std::int32_t& PlayLoops;
  std::int32_t& PlayFrames;
  // The raw number, where GetStatus is compared with ZoetraStatus values.
  std::uint16_t& Status;
  // A reference to a plain pointer: it follows the player as the pointer is set or cleared, and
  // gives this struct no ownership of the thread object.
  TFlicPlayThread*& PlayThread;
  bool& InFrameCall;
  std::uint16_t& FlicMagic;
  std::uint16_t& FlicDepth;
  std::int32_t& DirtyLowRow;
  std::int32_t& DirtyHighRow;
  std::int32_t& ChangedLowRow;
  std::int32_t& ChangedHighRow;
  TZoetra::TPaintedPicture& LastPaint;
  TRowRange& FrameRows;
  bool& FramePaletteChanged;

  // This and the forwarders below run one internal step directly on the caller's thread. They take
  // their input from the player's fields, so a test first sets the fields that step reads, then
  // calls it, and then looks at the fields it changed.
  void FlicThreadDone() { player.FlicThreadDone(); }
  void ScanNotifications() { player.ScanNotifications(); }
  void GetFlicHeader() { player.GetFlicHeader(); }
  void GetFrameHeader(std::int32_t offset) { player.GetFrameHeader(offset); }
  void GetNextFrameHeader() { player.GetNextFrameHeader(); }
  // Passes on the player's own answer, the one forwarder here with a result; the others show their
  // effect only in the fields.
  bool GetNextChunk() { return player.GetNextChunk(); }
  void DecodePalette256() { player.DecodePalette256(); }
  void DecodePalette() { player.DecodePalette(); }
  void GetPalPacketHeader() { player.GetPalPacketHeader(); }
  void DecodeBRUNChunk() { player.DecodeBRUNChunk(); }
  void DecodeCopyChunk() { player.DecodeCopyChunk(); }
  void DecodeLCChunk() { player.DecodeLCChunk(); }
  void DecodeSS2Chunk() { player.DecodeSS2Chunk(); }
  void RenderNextFrame() { player.RenderNextFrame(); }
  void ApplyPaletteChunk() { player.ApplyPaletteChunk(); }
  void ClearSurface() { player.ClearSurface(); }
  void MarkSurfaceDirty() { player.MarkSurfaceDirty(); }
  void PaintFrame() { player.PaintFrame(); }
};

// Inside(z).ByteCursor: the door for one look.
inline TZoetraInside Inside(TZoetra& z) { return TZoetraInside(z); }
