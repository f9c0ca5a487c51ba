// TZoetra: a control that plays one FLIC animation (.fli/.flc, 8 bits per
// pixel, 256 colours; and hi-colour files, of 15, 16 or 24 bits, on a
// true-colour surface behind the same calls).
//
// A host sets FileName and calls Open; then Play, Pause, Resume, Stop, Step,
// Back, Next, Previous and the CurrentFrame/CurrentLoop setters move it. The
// outcome is read from GetStatus() and ErrorCode. The control posts the
// registered messages "Zoetra Notify" (chosen frames, see Notify) and
// "Zoetra Stop" (end of every play) to the window set by SetCallbackWindow.
// Every operation belongs to the UI thread.
//
// The FLIC format is the format library's (flic/): the control holds a
// decoder over the file's bytes and the surface it draws into, and keeps
// its own state in a few groups (the file, transport, painting, the host's
// settings), one source file per concern.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Zoetra/FlicSurface.h"
#include "Zoetra/SmartFileStream.h"
#include "flic/Decode.h"
#include "flic/Replay.h"
#include "platform/controls.h"
#include "platform/export.h"
#include "platform/system.h"
#include "platform/types.h"

class TFlicPlayThread;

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

// The picture on show, as Paint shows it: the colour index of pixel x of
// FLIC line y (0 the top line) is pixels[y * stride + x], and colours is
// the colour table it is shown through. The surface is bottom-up, so the
// stride is negative. It holds nothing (pixels null) while no file is open
// or when the surface has no bitmap, and is good until the next call that
// moves, opens or closes.
//
// A hi-colour file's picture is true colours instead: pixels is null, and
// pixel x of line y is rgb[y * rgbStride + x], a 0x00RRGGBB value (the
// stride counted in pixels, negative too).
struct TFlicPicture {
  const std::uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  zoetra::flic::Palette colours{};
  const std::uint32_t* rgb = nullptr;
  std::ptrdiff_t rgbStride = 0;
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
  std::int32_t GetCX() const { return Kept.CX; }
  void SetCX(std::int32_t value) { Kept.CX = value; }
  std::int32_t GetCY() const { return Kept.CY; }
  void SetCY(std::int32_t value) { Kept.CY = value; }
  std::int32_t GetOrgX() const { return Kept.OrgX; }
  void SetOrgX(std::int32_t value) { Kept.OrgX = value; }
  std::int32_t GetOrgY() const { return Kept.OrgY; }
  void SetOrgY(std::int32_t value) { Kept.OrgY = value; }
  std::uint16_t GetPauseTime() const { return Kept.PauseTime; }
  void SetPauseTime(std::uint16_t value) { Kept.PauseTime = value; }
  std::int32_t GetSoundDelay() const { return Kept.SoundDelay; }
  void SetSoundDelay(std::int32_t value) { Kept.SoundDelay = value; }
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
  std::int32_t GetPlayLoops() const { return Transport.PlayLoops; }
  void SetPlayLoops(std::int32_t value);
  std::int32_t GetPlayFrames() const;
  void SetPlayFrames(std::int32_t value);
  std::int32_t GetCurrentFrame() const;
  void SetCurrentFrame(std::int32_t value);
  std::int32_t GetCurrentLoop() const;
  void SetCurrentLoop(std::int32_t value);
  bool GetOpened() const { return Flic.Opened; }

  // --- published properties ---
  bool GetNoPaintLoad() const { return Options.NoPaintLoad; }
  void SetNoPaintLoad(bool value) { Options.NoPaintLoad = value; }
  bool GetHideFlicWindow() const { return Options.HideFlicWindow; }
  void SetHideFlicWindow(bool value) { Options.HideFlicWindow = value; }
  bool GetNotifyMessages() const { return Options.NotifyMessages; }
  void SetNotifyMessages(bool value) { Options.NotifyMessages = value; }
  bool GetStatusMessages() const { return Options.StatusMessages; }
  void SetStatusMessages(bool value) { Options.StatusMessages = value; }
  bool GetStretchable() const { return Options.Stretchable; }
  void SetStretchable(bool value) { Options.Stretchable = value; }
  bool GetAutoPlay() const { return Options.AutoPlay; }
  void SetAutoPlay(bool value) { Options.AutoPlay = value; }

  // --- read-only views, for hosts and tools that look inside ---
  // The picture on show and its colours (TFlicPicture).
  TFlicPicture GetPicture() const;
  // The surface: colour indexes, bottom-up rows, and its colour table.
  const TFlicSurface& GetSurface() const { return *Surface; }
  // The palette store the colour chunks are decoded into.
  const TPalette& GetFlicPalette() const { return *FlicPalette; }
  std::int32_t GetNotifyCount() const { return NotifyCount; }
  // Entry i of the notification table (0 <= i < GetNotifyCount()).
  const TNotifyEntry& GetNotification(std::int32_t i) const { return Notifications.at(i); }
  // The file's bytes as held since Open (GetFileSize() of them; none while
  // no file is open), and the header values nothing plays by.
  // A regular file is mapped, not copied: another program that cuts it
  // while it is open makes GetFileSize() the bytes left, once a frame has
  // met the cut (ErrorCode 772; a play under way ends there).
  const std::uint8_t* FileData() const { return Flic.Buffer.bytes.get(); }
  // The same as the block that holds them, for readers that must guard
  // their reads of a mapped file (platform::GuardedRead).
  const platform::TFileBlock& GetFileBlock() const { return Flic.Buffer; }
  std::int32_t GetFileSize() const { return Flic.Decoder ? Flic.Decoder->FileSize() : 0; }
  std::int32_t GetFlicSize() const { return Flic.Header.size; }
  std::uint16_t GetFlicMagic() const { return Flic.Header.magic; }
  // The header's depth; for a hi-colour file the bits its pixels hold: 15,
  // 16 or 24 (a file of the FLX kind that says 16 holds 15).
  std::uint16_t GetFlicDepth() const;
  // What the open file's pixels are (8-bit indexes while none is open).
  zoetra::flic::FlicPixels GetFlicPixels() const {
    return Flic.Opened ? Flic.Header.pixels : zoetra::flic::FlicPixels::Indexed8;
  }
  std::int32_t GetFirstFrameOffset() const;
  std::int32_t GetSecondFrameOffset() const;

  // Decodes the next frame record into the surface, without painting or
  // counting: for tools that measure or read frames. Hosts move with Step.
  void RenderNextFrame();
  // What the frame rendered last changed (Open's first frame, then each
  // RenderNextFrame, which Step and the seeks run): the surface rows it
  // wrote, and whether it set colours. A tool that reads every frame need
  // not read again what a frame left as it was.
  TRowRange GetFrameRows() const;
  bool GetFramePaletteChanged() const;
  // Whether it met what `zoetra info` names damage (ErrorCode says only
  // some of it: the rest the decoder clips or reads past as the format's
  // readers always have).
  bool GetFrameDamaged() const { return Flic.Decoder && Flic.Decoder->Frame().damaged; }

  // --- what the host writes and reads ---
  platform::TNotifyEvent OnPaint;
  std::string FileName;
  std::int32_t ErrorCode = 0;
  // The registered ids of "Zoetra Notify" and "Zoetra Stop".
  std::uint16_t NotifyMessage = 0;
  std::uint16_t StopMessage = 0;

 private:
  friend class TFlicPlayThread;

  // --- transport and notifications, on behalf of the play thread ---
  void FlicThreadDone();
  // The scan after a frame has been painted during play.
  void ScanNotifications();

  // --- the file's header, through HeaderStream (Open.cpp) ---
  void GetFlicHeader();

  // A file is open and not playing or paused: stepping, seeking and the
  // notification table act only then.
  bool Stopped() const { return Flic.Opened && Status == ZoetraStatus::Loaded; }
  void GoToFrame(std::int32_t target);
  void RenderFrames(std::int32_t count);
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

  // --- rendering (Render.cpp) ---
  // The surface as the decoders see it: FLIC line 0 at the top; the
  // true-colour one for a hi-colour file.
  zoetra::flic::PictureView SurfaceView() const;
  zoetra::flic::RgbPictureView RgbSurfaceView() const;
  // The chunks of the next frame record, each handed to the decoder; in the
  // first frame (Open's walk, whose paints may lose the file: hold) the
  // control is shown and painted after each image chunk.
  void ApplyFrameChunks(const TFileHold* hold);
  // What the last step of the decoder met, as the error code says it.
  void TakeIssue(zoetra::flic::FlicIssue issue);
  // A step of the decoder, which reads the file's bytes: false when the
  // file was cut under it (a mapped file another program cut), which then
  // holds only what is left, and a play under way ends after this frame.
  template <class Work>
  bool ReadFile(Work&& work);
  // The decoder's colours into the palette store, then onto the surface.
  void ApplyPalette();
  // FLIC lines that a chunk drew, as surface rows still to be painted.
  void MarkLinesChanged(const zoetra::flic::LineRange& lines);
  void ShowAndPaint();
  // A frame of play or stepping on the screen: only the rows it changed
  // while the screen shows the paint before it, else the whole picture.
  void PaintFrame();
  void PaintPicture(bool whole);
  bool ScreenShowsLastPaint() const;
  void AbandonPlayThread();
  void ReleaseFile(bool keepFileName);

  // --- the state ---
  std::unique_ptr<TFlicSurface> Surface;
  // The palette store: the colours the surface takes, which start as the
  // system palette's and carry over from file to file as colour chunks
  // leave them.
  std::unique_ptr<TPalette> FlicPalette;
  std::array<TNotifyEntry, MaxNotifications> Notifications{};
  std::int32_t NotifyCount = 0;
  // The stream on the file while Open reads its header and bytes.
  std::unique_ptr<TSmartFileStream> HeaderStream;

  // The file open since Open: its header as read, its bytes (read once,
  // held until the file is let go) and the decoder that walks them.
  struct TFileState {
    bool Opened = false;
    zoetra::flic::FlicHeader Header;
    platform::TFileBlock Buffer;
    std::optional<zoetra::flic::FlicDecoder> Decoder;
    // Puts frames back once they repeat, so that a file claiming far more
    // frames than it holds plays and seeks at the cost of its records.
    zoetra::flic::FlicReplay Replay;
    // The surface the decoder draws into (SurfaceView, or RgbSurfaceView
    // for a hi-colour file), sized at Open.
    zoetra::flic::PictureView View;
    zoetra::flic::RgbPictureView RgbView;
  } Flic;

  // Transport: the settings a play takes at Play, where it stands, and the
  // play under way.
  struct TTransportState {
    std::uint16_t Speed = 0;
    std::int32_t PlayLoops = 0;
    std::int32_t PlayFrames = 0;
    std::int32_t CurrentFrame = 0;
    std::int32_t CurrentLoop = 0;
    std::string Sound;
    bool SoundEnabled = false;
    TFlicPlayThread* Thread = nullptr;
    // True while a frame of play is being handed over (PaintFlic, OnPaint
    // included): Stop cannot wait for play to end from in there.
    bool InFrameCall = false;
  } Transport;
  std::uint16_t Status = 0;
  platform::HWND CallbackWindow;

  // The published options.
  struct TOptions {
    bool NoPaintLoad = false;
    bool HideFlicWindow = false;
    bool NotifyMessages = false;
    bool StatusMessages = false;
    bool Stretchable = false;
    bool AutoPlay = false;
  } Options;

  // What a host sets and reads back, which nothing plays by.
  struct TKeptValues {
    std::int32_t CX = 0;
    std::int32_t CY = 0;
    std::int32_t OrgX = 0;
    std::int32_t OrgY = 0;
    std::uint16_t PauseTime = 0;
    std::int32_t SoundDelay = 0;
  } Kept;

  // Painting: the surface rows changed since the last paint, and what that
  // paint put on the screen. `whole`: the whole picture reached a window
  // that shows, and no host drawing (OnPaint) went over it; the rest says
  // where and how it was drawn. A frame paint copies only the changed rows
  // while the screen still shows that paint.
  struct TPaintedPicture {
    bool whole = false;
    platform::HWND window;
    platform::TRect bounds;
    bool stretched = false;
    platform::HPALETTE palette;
  };
  struct TPaintState {
    TRowRange Changed;
    TPaintedPicture Last;
  } Painting;

  // Moves on whenever the open file is let go, and when the control goes.
  std::shared_ptr<std::uint32_t> FileTurn = std::make_shared<std::uint32_t>(0);
};
