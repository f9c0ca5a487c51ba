// TZoetra: a control that plays one FLIC animation (.fli/.flc, 8 bits per
// pixel, 256 colours).
//
// A host sets FileName and calls Open; then Play, Pause, Resume, Stop, Step,
// Back, Next, Previous and the CurrentFrame/CurrentLoop setters move it. The
// outcome is read from GetStatus() and ErrorCode. The control posts the
// registered messages "Zoetra Notify" (chosen frames, see Notify) and
// "Zoetra Stop" (end of every play) to the window set by SetCallbackWindow.
// Every operation belongs to the UI thread.
//
// The class keeps the player state as flat fields in the order below; the
// decoders are its methods, spread over one source file per concern.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Zoetra/FlicFormat.h"
#include "Zoetra/FlicSurface.h"
#include "Zoetra/SmartFileStream.h"
#include "platform/controls.h"
#include "platform/export.h"
#include "platform/types.h"

class TFlicPlayThread;
namespace zoetra::detail {
class TPixelTarget;
}  // namespace zoetra::detail

// Status codes (GetStatus).
namespace ZoetraStatus {
constexpr std::uint16_t NoFile = 0;
constexpr std::uint16_t Loaded = 1;  // ready, or stopped
constexpr std::uint16_t Loading = 2;
constexpr std::uint16_t Playing = 3;
constexpr std::uint16_t Paused = 4;
}  // namespace ZoetraStatus

// Error codes (ErrorCode).
namespace ZoetraError {
constexpr std::int32_t None = 0;
constexpr std::int32_t NoSuchFile = 262;      // no file name, or no such file
constexpr std::int32_t ChunkNotRendered = 770;  // delta in frame 1, or unknown type later
constexpr std::int32_t UnknownFirstChunk = 771;  // unknown type in frame 1
constexpr std::int32_t Damaged = 772;  // a frame or chunk that the file does not hold
constexpr std::int32_t FrameFailed = 773;  // a frame of play threw (OnPaint, memory); play ended
constexpr std::int32_t NotFlic = 774;  // the header names no FLIC layout, or no picture
}  // namespace ZoetraError

constexpr int MaxNotifications = 40;

// The frame delay that play uses, in ms, from the header's magic and speed:
// FLI files (0xAF11) count the speed in 1/70 s, others in milliseconds.
ZOETRA_API std::uint16_t FlicPlaySpeed(std::uint16_t magic, std::int32_t designSpeed);

// How much of a file Open reads, from the header's size field: up to the
// size it claims, or, when that is below the header's own 128 bytes, up to
// the largest size a header can claim. A file that has fewer gives fewer.
ZOETRA_API std::int64_t FlicReadLimit(std::int32_t flicSize);

// True when the header's picture has pixels.
inline bool FlicHeaderHasPicture(std::uint16_t width, std::uint16_t height) {
  return width > 0 && height > 0;
}

// True when a header is a FLIC file's: its magic names the FLI (0xAF11) or
// FLC (0xAF12) layout and its picture has pixels. Open refuses any other
// file after its header, so text or a file of zeros never sizes a picture.
inline bool FlicHeaderIsFlic(std::uint16_t magic, std::uint16_t width, std::uint16_t height) {
  return (magic == FliMagic || magic == FlcMagic) && FlicHeaderHasPicture(width, height);
}

// Where frame 1 and the second frame (where play loops back to) lie, from
// the header's offsets 80 and 84 and the file's bytes. The FLI layout keeps
// 0 in both: frame 1 then follows the header and the second frame follows
// frame 1, or is frame 1 again when no record follows it.
struct TFlicFrameOffsets {
  std::int32_t first = 0;
  std::int32_t second = 0;
};
ZOETRA_API TFlicFrameOffsets ResolveFlicFrameOffsets(const std::uint8_t* file,
                                                     std::int32_t fileSize,
                                                     std::int32_t storedFirst,
                                                     std::int32_t storedSecond);

// A range of surface rows, Low to High; empty when Low > High.
struct TRowRange {
  std::int32_t Low = 0;
  std::int32_t High = -1;
  bool Empty() const { return Low > High; }
};

struct TNotifyEntry {
  std::int32_t Loop = 0;
  std::int32_t Frame = 0;
  std::int32_t Param = 0;
};

class ZOETRA_API TZoetra : public platform::TCustomControl {
 public:
  explicit TZoetra(platform::TComponent* owner);
  ~TZoetra() override;

  void SetBounds(int left, int top, int width, int height) override;
  void Paint() override;

  // --- the file (Open.cpp) ---
  void Open();
  void ReLoad();
  void Eject();
  void Close();

  // --- transport (Playback.cpp) ---
  void Play();
  void Pause();
  void Resume();
  void Stop();

  // --- stepping and seeking (Seeking.cpp) ---
  void Step();
  void Back();
  void Next();
  void Previous();

  // --- frame notifications (Notifications.cpp) ---
  void Notify(std::int32_t loop, std::int32_t frame, std::int32_t param);
  void Cancel(std::int32_t toLoop, std::int32_t toFrame,
              std::int32_t fromLoop, std::int32_t fromFrame);
  void CancelAll();

  // --- accessors ---
  std::int32_t GetX() const { return Left(); }
  void SetX(std::int32_t value) { SetLeft(value); }
  std::int32_t GetY() const { return Top(); }
  void SetY(std::int32_t value) { SetTop(value); }
  std::int32_t GetCX() const { return CX; }
  void SetCX(std::int32_t value) { CX = value; }
  std::int32_t GetCY() const { return CY; }
  void SetCY(std::int32_t value) { CY = value; }
  std::int32_t GetOrgX() const { return OrgX; }
  void SetOrgX(std::int32_t value) { OrgX = value; }
  std::int32_t GetOrgY() const { return OrgY; }
  void SetOrgY(std::int32_t value) { OrgY = value; }
  std::uint16_t GetPauseTime() const { return PauseTime; }
  void SetPauseTime(std::uint16_t value) { PauseTime = value; }
  std::int32_t GetSoundDelay() const { return SoundDelay; }
  void SetSoundDelay(std::int32_t value) { SoundDelay = value; }
  platform::HWND GetCallbackWindow() const { return CallbackWindow; }
  void SetCallbackWindow(platform::HWND value) { CallbackWindow = value; }
  std::uint16_t GetSpeed() const;
  void SetSpeed(std::uint16_t value);
  std::uint16_t GetDesignSpeed() const;
  std::uint16_t GetFlicWidth() const;
  std::uint16_t GetFlicHeight() const;
  std::uint16_t GetFlicFrames() const;
  std::uint16_t GetStatus() const { return Status; }
  std::string GetSound() const;
  void SetSound(const std::string& value);
  std::int32_t GetPlayLoops() const { return PlayLoops; }
  void SetPlayLoops(std::int32_t value);
  std::int32_t GetPlayFrames() const;
  void SetPlayFrames(std::int32_t value);
  std::int32_t GetCurrentFrame() const;
  void SetCurrentFrame(std::int32_t value);
  std::int32_t GetCurrentLoop() const;
  void SetCurrentLoop(std::int32_t value);
  bool GetOpened() const { return Opened; }

  // --- published properties ---
  bool GetNoPaintLoad() const { return NoPaintLoad; }
  void SetNoPaintLoad(bool value) { NoPaintLoad = value; }
  bool GetHideFlicWindow() const { return HideFlicWindow; }
  void SetHideFlicWindow(bool value) { HideFlicWindow = value; }
  bool GetNotifyMessages() const { return NotifyMessages; }
  void SetNotifyMessages(bool value) { NotifyMessages = value; }
  bool GetStatusMessages() const { return StatusMessages; }
  void SetStatusMessages(bool value) { StatusMessages = value; }
  bool GetStretchable() const { return Stretchable; }
  void SetStretchable(bool value) { Stretchable = value; }
  bool GetAutoPlay() const { return AutoPlay; }
  void SetAutoPlay(bool value) { AutoPlay = value; }

  // --- read-only views, for hosts and tools that look inside ---
  // The picture: colour indexes, bottom-up rows, and its colour table.
  const TFlicSurface& GetSurface() const { return *Surface; }
  // The palette store the palette chunks are decoded into.
  const TPalette& GetFlicPalette() const { return *FlicPalette; }
  std::int32_t GetNotifyCount() const { return NotifyCount; }
  // Entry i of the notification table (0 <= i < GetNotifyCount()).
  const TNotifyEntry& GetNotification(std::int32_t i) const { return Notifications.at(i); }
  // The file's bytes as held since Open (GetFileSize() of them; none while
  // no file is open), and the header values nothing plays by.
  const std::uint8_t* FileData() const { return FileBuffer.get(); }
  std::int32_t GetFileSize() const { return FileBufferSize; }
  std::int32_t GetFlicSize() const { return FlicSize; }
  std::uint16_t GetFlicMagic() const { return FlicMagic; }
  std::uint16_t GetFlicDepth() const { return FlicDepth; }
  std::int32_t GetFirstFrameOffset() const { return FirstFrameOffset; }
  std::int32_t GetSecondFrameOffset() const { return SecondFrameOffset; }

  // Decodes the next frame record into the surface, without painting or
  // counting: for tools that measure or read frames. Hosts move with Step.
  void RenderNextFrame();
  // What the frame rendered last changed (Open's first frame, then each
  // RenderNextFrame, which Step and the seeks run): the surface rows it
  // wrote, and whether it set colours. A tool that reads every frame need
  // not read again what a frame left as it was.
  const TRowRange& GetFrameRows() const { return FrameRows; }
  bool GetFramePaletteChanged() const { return FramePaletteChanged; }

  // --- what the host writes and reads ---
  platform::TNotifyEvent OnPaint;
  std::string FileName;
  std::int32_t ErrorCode = 0;
  // The registered ids of "Zoetra Notify" and "Zoetra Stop".
  std::uint16_t NotifyMessage = 0;
  std::uint16_t StopMessage = 0;

 private:
  friend class TFlicPlayThread;
  friend class zoetra::detail::TPixelTarget;
  friend struct TZoetraInside;  // the tests' one door (tests/support)

  // --- transport and notifications, on behalf of the play thread ---
  void FlicThreadDone();
  // The scan after a frame has been painted during play.
  void ScanNotifications();

  // --- navigation (Navigation.cpp) ---
  void GetFlicHeader();
  void GetFrameHeader(std::int32_t offset);
  void GetNextFrameHeader();
  // False when the chunk header or its data start lies outside the buffer
  // (the frame's chunk walk then ends; ErrorCode 772).
  bool GetNextChunk();

  // --- decoders (Palette.cpp, FullFrame.cpp, Delta.cpp, Render.cpp) ---
  void DecodePalette256();
  void DecodePalette();
  // COLOR_256 (shift 0) or COLOR_64 (shift 2) packets into FlicPalette.
  void DecodePaletteChunk(int shift);
  void GetPalPacketHeader();
  void DecodeBRUNChunk();
  void DecodeCopyChunk();
  void DecodeLCChunk();
  void DecodeSS2Chunk();
  // A COLOR_256 or COLOR_64 chunk into FlicPalette, then onto the surface.
  void ApplyPaletteChunk();

  // A decoder was handed surface rows lowRow to highRow. BLACK clears only
  // the rows handed out since the last clear, so a file of many BLACK chunks
  // costs no more than its bytes. MarkSurfaceDirty marks every row, for
  // pixels written behind the decoders' back.
  void MarkRowsWritten(std::int32_t lowRow, std::int32_t highRow);
  void ClearSurface();
  void MarkSurfaceDirty();

  // A file is open and not playing or paused: stepping, seeking and the
  // notification table act only then.
  bool Stopped() const { return Opened && Status == ZoetraStatus::Loaded; }
  void GoToFrame(std::int32_t target);
  void ResolveFrameOffsets();
  // False when the header is no FLIC file's (FlicHeaderIsFlic): the stream
  // is closed, nothing past the header was read.
  bool ReadHeader();
  void SizeSurface();
  void LoadFileBuffer();
  // What a call that paints while it works on the open file holds on to:
  // the host's OnPaint may let the file go (Eject, Close, Open, ReLoad) or
  // delete the control, and the call must then end at once, touching
  // neither. The turn is shared, so it can be read after the control went.
  struct TFileHold {
    std::shared_ptr<const std::uint32_t> turn;
    std::uint32_t taken = 0;
    bool Lost() const { return *turn != taken; }
  };
  TFileHold HoldFile() const { return {FileTurn, *FileTurn}; }
  // The chunks of the frame whose header was read last, each handed to
  // what it does in the first frame (Open's walk, whose paints may lose the
  // file: hold) or in a later one (hold null).
  void ApplyFrameChunks(bool firstFrame, const TFileHold* hold);
  void ShowAndPaint();
  // A frame of play or stepping on the screen: only the rows it changed
  // while the screen shows the paint before it, else the whole picture.
  void PaintFrame();
  void PaintPicture(bool whole);
  bool ScreenShowsLastPaint() const;
  void AbandonPlayThread();
  void ReleaseFile(bool keepFileName);

  // --- the player state, in order (FileName, ErrorCode, the message ids
  // and OnPaint, which belong to it too, are public above) ---
  std::unique_ptr<TFlicSurface> Surface;
  std::unique_ptr<TPalette> FlicPalette;
  std::array<TNotifyEntry, MaxNotifications> Notifications{};
  std::int32_t NotifyCount = 0;
  std::unique_ptr<TSmartFileStream> HeaderStream;
  std::int32_t FlicSize = 0;
  std::uint16_t FlicFrames = 0;
  std::uint16_t FlicWidth = 0;
  std::uint16_t FlicHeight = 0;
  std::int32_t DesignSpeed = 0;
  std::int32_t FirstFrameOffset = 0;
  std::int32_t SecondFrameOffset = 0;
  std::int32_t FrameSize = 0;
  std::uint16_t FrameChunks = 0;
  std::int32_t ChunkSize = 0;
  std::uint16_t ChunkType = 0;
  std::uint16_t PacketSkip = 0;
  std::uint16_t PacketCount = 0;
  std::unique_ptr<std::uint8_t[]> FileBuffer;
  std::int32_t FileBufferSize = 0;
  std::int32_t ByteCursor = 0;
  std::int32_t WordCursor = 0;
  std::int32_t NextFrameOffset = 0;
  std::int32_t NextChunkOffset = 0;
  std::int32_t ChunkDataOffset = 0;
  std::uint16_t LinePackets = 0;
  std::int32_t LineCount = 0;
  bool SoundEnabled = false;
  std::string Sound;
  std::int32_t CurrentFrame = 0;
  std::int32_t CurrentLoop = 0;
  bool NoPaintLoad = false;
  bool HideFlicWindow = false;
  bool NotifyMessages = false;
  bool StatusMessages = false;
  bool Opened = false;
  std::uint16_t Speed = 0;
  std::int32_t CX = 0;
  std::int32_t CY = 0;
  std::int32_t OrgX = 0;
  std::int32_t OrgY = 0;
  platform::HWND CallbackWindow;
  std::int32_t PlayLoops = 0;
  std::int32_t PlayFrames = 0;
  std::uint16_t PauseTime = 0;
  std::uint16_t Status = 0;
  std::int32_t SoundDelay = 0;
  bool Stretchable = false;
  bool AutoPlay = false;
  TFlicPlayThread* PlayThread = nullptr;
  // True while a frame of play is being handed over (PaintFlic, OnPaint
  // included): Stop cannot wait for play to end from in there.
  bool InFrameCall = false;

  // Header values beside the description's: the magic picks the unit of the
  // frame delay (FlicPlaySpeed); the depth is only kept for hosts
  // (GetFlicDepth), since every file is played as 8 bits a pixel.
  std::uint16_t FlicMagic = 0;
  std::uint16_t FlicDepth = 0;
  // The surface rows (bottom-up, as the buffer holds them) that a decoder
  // was handed since the last clear, which are all the rows that may hold
  // anything but 0: the bitmap Open makes is clear. BLACK clears these.
  // Empty when DirtyLowRow > DirtyHighRow.
  std::int32_t DirtyLowRow = 0;
  std::int32_t DirtyHighRow = -1;
  // What the frame rendered last changed (GetFrameRows and
  // GetFramePaletteChanged).
  TRowRange FrameRows;
  bool FramePaletteChanged = false;
  // Moves on whenever the open file is let go, and when the control goes.
  std::shared_ptr<std::uint32_t> FileTurn = std::make_shared<std::uint32_t>(0);

  // What a paint of the control put on the screen. `whole`: the whole
  // picture reached a window that shows, and no host drawing (OnPaint) went
  // over it; the rest says where and how it was drawn.
  struct TPaintedPicture {
    bool whole = false;
    platform::HWND window;
    platform::TRect bounds;
    bool stretched = false;
    platform::HPALETTE palette;
  };
  // The surface rows changed since the last paint (empty as above), and
  // what that paint put on the screen: a frame paint copies only those rows
  // while the screen still shows that paint.
  std::int32_t ChangedLowRow = 0;
  std::int32_t ChangedHighRow = -1;
  TPaintedPicture LastPaint;
};
