// A new control's state, the registered messages, the release of what it
// made, and the accessors: the ones that need a file, the speed taken from
// the header, and the ones that only store.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ControlFixtures.h"
#include "platform/gdi.h"
#include "platform/windows.h"

using namespace ctl;
using zoetra::flic::FlcMagic;
using zoetra::flic::FliMagic;

namespace {

// The thread count is read before the control exists and compared at the end of the test, so a
// thread started by the constructor or by one of the getters in between would show, whatever other
// threads the process already runs.
TEST(Construction, NewControlState) {
  const int threads = platform::TThread::LiveThreads();
  TZoetra z(nullptr);
  EXPECT_EQ(z.Width(), 128);
  EXPECT_EQ(z.Height(), 128);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
  EXPECT_FALSE(z.GetOpened());
  EXPECT_EQ(z.GetSound(), "");

  // These two flags start true, unlike the ones below. The round-trip test further down therefore
  // sets them to false, as setting true would prove nothing.
  EXPECT_TRUE(z.GetNotifyMessages());
  EXPECT_TRUE(z.GetStatusMessages());
  EXPECT_FALSE(z.GetNoPaintLoad());
  EXPECT_FALSE(z.GetHideFlicWindow());
  EXPECT_FALSE(z.GetStretchable());
  EXPECT_FALSE(z.GetAutoPlay());
  EXPECT_EQ(z.GetPlayLoops(), 0);
  EXPECT_EQ(z.GetPlayFrames(), 0);

  EXPECT_EQ(z.GetFlicWidth(), 0);
  EXPECT_EQ(z.GetFlicHeight(), 0);
  EXPECT_EQ(z.GetFlicFrames(), 0);
  EXPECT_EQ(z.GetSpeed(), 0);
  EXPECT_EQ(z.GetDesignSpeed(), 0);
  EXPECT_EQ(z.GetNotifyCount(), 0);
  EXPECT_EQ(platform::TThread::LiveThreads(), threads);
  EXPECT_EQ(z.FileData(), nullptr);
  EXPECT_EQ(z.GetFileSize(), 0);
  EXPECT_EQ(z.GetPicture().pixels, nullptr);
  EXPECT_TRUE(z.FileName.empty());

  // The 4 x 4 surface followed both size changes.
  EXPECT_EQ(z.GetSurface().ReadWidth(), 128);
  EXPECT_EQ(z.GetSurface().ReadHeight(), 128);
  ASSERT_NE(z.GetSurface().Pixels(), nullptr);
}

// SoundsAtPlay needs a stopped, open file and leaves one behind: it plays to the current frame
// only, waits for the end and restores the frame limit. That is why it can run twice on the same
// control, before and after the sound is set.
TEST(Construction, ANewControlPlaysNoSoundUntilOneIsSet) {
  testsupport::TempFile file(Animation(12, 6, 2).Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  EXPECT_TRUE(SoundsAtPlay(z).empty());
  z.SetSound("chime.wav");
  EXPECT_EQ(SoundsAtPlay(z), std::vector<std::string>{"chime.wav"});
}

TEST(Construction, NewSurfaceIsCleared) {
  TZoetra z(nullptr);
  const TFlicSurface& s = z.GetSurface();
  // Differences are counted and checked once, so a surface that is not cleared gives one failure
  // with a number instead of up to 16384 (128 x 128) messages.
  int nonZero = 0;
  for (int y = 0; y < s.ReadHeight(); ++y)
    for (int x = 0; x < s.ReadWidth(); ++x) nonZero += SurfacePixel(s, x, y) != 0;
  EXPECT_EQ(nonZero, 0);
}

TEST(Construction, PaletteStoreIsTheSystemPalette) {
  TZoetra z(nullptr);
  const platform::PALETTEENTRY* system = platform::DefaultSystemPalette();
  const TLogPalette256& p = z.GetFlicPalette().LogPalette;
  int differ = 0;
  for (int i = 0; i < 256; ++i) {
    // Only the three colour components are compared; peFlags may differ from the system's entry
    // without failing the test.
    differ += p.palPalEntry[i].peRed != system[i].peRed || p.palPalEntry[i].peGreen != system[i].peGreen ||
              p.palPalEntry[i].peBlue != system[i].peBlue;
  }
  EXPECT_EQ(differ, 0);
}

TEST(Construction, RegisteredMessagesAreSharedByName) {
  TZoetra a(nullptr);
  TZoetra b(nullptr);
  // RegisterWindowMessage gives the same number for the same string, so registering the names here
  // yields the values the controls must hold. The range 0xC000 to 0xFFFF is the one Windows
  // reserves for registered messages.
  const platform::UINT notify = platform::RegisterWindowMessage("Zoetra Notify");
  const platform::UINT stop = platform::RegisterWindowMessage("Zoetra Stop");
  EXPECT_GE(notify, 0xC000u);
  EXPECT_LE(notify, 0xFFFFu);
  EXPECT_GE(stop, 0xC000u);
  EXPECT_LE(stop, 0xFFFFu);
  EXPECT_NE(notify, stop);
  EXPECT_EQ(a.NotifyMessage, notify);
  EXPECT_EQ(a.StopMessage, stop);
  EXPECT_EQ(b.NotifyMessage, a.NotifyMessage);
  EXPECT_EQ(b.StopMessage, a.StopMessage);
}

TEST(Construction, DestructionReleasesGdiObjects) {
  const int baseline = platform::LiveGdiObjects();
  {
    TZoetra z(nullptr);
    // Without this check the test would also pass if the count never moved.
    EXPECT_GT(platform::LiveGdiObjects(), baseline);
  }
  EXPECT_EQ(platform::LiveGdiObjects(), baseline);

  // Resized surfaces, painting on a form, and a file left open at
  // destruction.
  testsupport::TempFile file(Animation(12, 6, 2).Build());
  {
    Stage stage;
    // Both resizes come before the file is opened, because an open file pins the surface to the
    // animation's size. Each one replaces the surface, so a bitmap not freed on the way would keep
    // the count above the baseline.
    stage.control->SetBounds(0, 0, 40, 30);
    stage.control->SetBounds(0, 0, 20, 10);
    OpenFile(*stage.control, file.path());
    stage.control->Paint();
  }
  EXPECT_EQ(platform::LiveGdiObjects(), baseline);
}

TEST(Construction, OwnerDeletesTheControl) {
  const int baseline = platform::LiveGdiObjects();
  testsupport::TempFile file(Animation(12, 6, 2).Build());
  {
    platform::TForm form(nullptr, 64, 64);
    // The form's destructor deletes what it owns, so there is no delete here; adding one, or
    // holding the control in a unique_ptr, would free it twice. SetParent only places the control
    // on the form. Stage does the opposite: no owner, and the control is released before the form.
    auto* z = new TZoetra(&form);  // owned by the form from here on
    z->SetParent(&form);
    OpenFile(*z, file.path());
  }
  EXPECT_EQ(platform::LiveGdiObjects(), baseline);
}

// --- accessors that need a file ---------------------------------------------

TEST(Accessors, SpeedIsIgnoredAndZeroWithoutAFile) {
  TZoetra z(nullptr);
  z.SetSpeed(500);
  EXPECT_EQ(z.GetSpeed(), 0);
  EXPECT_EQ(z.GetDesignSpeed(), 0);
}

TEST(Accessors, SpeedComesFromTheHeaderAndSetSpeedActsWhileOpen) {
  // High 16 bits 1, low 16 bits 40.
  testsupport::TempFile first(Animation(8, 4, 2).Speed(0x00010028).Build());
  testsupport::TempFile second(Animation(8, 4, 2).Speed(55).Build());
  TZoetra z(nullptr);
  OpenFile(z, first.path());
  // 0x00010028 is 65576 as a whole; only the low half, 0x28 = 40, counts as the speed.
  EXPECT_EQ(z.GetSpeed(), 40);
  EXPECT_EQ(z.GetDesignSpeed(), 40);

  // Only the current speed changes; the design speed goes on reporting the header's value.
  z.SetSpeed(75);
  EXPECT_EQ(z.GetSpeed(), 75);
  EXPECT_EQ(z.GetDesignSpeed(), 40);

  z.Eject();
  EXPECT_EQ(z.GetSpeed(), 0);
  EXPECT_EQ(z.GetDesignSpeed(), 0);
  z.SetSpeed(90);  // no file: ignored

  // A new file replaces any speed set for the one before.
  OpenFile(z, second.path());
  EXPECT_EQ(z.GetSpeed(), 55);
  EXPECT_EQ(z.GetDesignSpeed(), 55);
}

TEST(Accessors, FliSpeedIsConvertedFrom70thsOfASecond) {
  struct Case {
    std::uint16_t magic;
    bool fliLayout;
    std::uint32_t raw;
    std::uint16_t speed;       // GetSpeed: milliseconds
    std::uint16_t designSpeed; // GetDesignSpeed: the header's low 16 bits
  } cases[] = {
      {FliMagic, true, 5, 71, 5},         // 71.43
      {FliMagic, true, 6, 86, 6},         // 85.71: rounded, not cut
      {FliMagic, true, 1, 14, 1},         // 14.29
      {FliMagic, true, 7, 100, 7},        // exact
      {FliMagic, true, 0, 0, 0},
      {FliMagic, true, 4000, 57143, 4000},
      {FliMagic, false, 5, 71, 5},        // the magic decides, not the layout
      {FlcMagic, false, 5, 5, 5},
      {FlcMagic, true, 70, 70, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("magic " + std::to_string(c.magic) + " raw " + std::to_string(c.raw) +
                 (c.fliLayout ? " FLI layout" : " FLC layout"));
    // Layout and magic are set separately, so a file can carry the magic of one format and the
    // layout of the other. That is what shows which of the two selects the conversion.
    FlicWriter w(8, 4, c.fliLayout);
    w.AddImageFrame(Pattern(8, 4), nullptr).Speed(c.raw).Magic(c.magic);
    testsupport::TempFile file(w.Build());
    TZoetra z(nullptr);
    OpenFile(z, file.path());
    EXPECT_EQ(z.GetSpeed(), c.speed);
    EXPECT_EQ(z.GetDesignSpeed(), c.designSpeed);
  }
}

TEST(Accessors, FileValuesWhileOpenAndAfterEject) {
  FlicWriter w = Animation(12, 7, 3);
  w.Frames(9);  // the header's count, whatever the records
  // The file holds three pictures and a ring frame, four records in all, so 9 can only come from
  // the header.
  testsupport::TempFile file(w.Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  EXPECT_EQ(z.GetFlicWidth(), 12);
  EXPECT_EQ(z.GetFlicHeight(), 7);
  EXPECT_EQ(z.GetFlicFrames(), 9);
  z.Eject();
  EXPECT_EQ(z.GetFlicWidth(), 0);
  EXPECT_EQ(z.GetFlicHeight(), 0);
  EXPECT_EQ(z.GetFlicFrames(), 0);
}

// --- position and store-only accessors --------------------------------------

TEST(Accessors, SetXAndSetYMoveTheControl) {
  Stage stage;
  TZoetra& z = *stage.control;
  // The same pixel pointer after the moves shows that the surface was not made anew.
  std::uint8_t* pixels = z.GetSurface().Pixels();
  z.SetX(10);
  z.SetY(-3);
  EXPECT_EQ(z.Left(), 10);
  EXPECT_EQ(z.GetX(), 10);
  EXPECT_EQ(z.Top(), -3);
  EXPECT_EQ(z.GetY(), -3);
  EXPECT_EQ(z.Width(), 128);
  EXPECT_EQ(z.Height(), 128);
  EXPECT_EQ(z.GetSurface().Pixels(), pixels);
  // Left and Top could be stored without moving anything, so the window's own rectangle is checked
  // too. The control sits directly on the form, so both use the same coordinates.
  platform::TRect r;
  ASSERT_TRUE(platform::GetWindowRectInTop(z.Handle(), &r));
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Top, -3);
}

TEST(Accessors, StoreOnlyValuesRoundTripAndTouchNothingElse) {
  Stage stage;
  TZoetra& z = *stage.control;
  const platform::HWND host = platform::CreateMessageWindow();
  // Each case pairs a setter with a check of its getter. The values differ from the defaults and
  // include negative and extreme ones; the smallest int is written as -2147483647 - 1 because
  // 2147483648 does not fit in an int.
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<bool()> holds;
  } cases[] = {
      {"CX", [&] { z.SetCX(-5); }, [&] { return z.GetCX() == -5; }},
      {"CY", [&] { z.SetCY(1 << 30); }, [&] { return z.GetCY() == 1 << 30; }},
      {"OrgX", [&] { z.SetOrgX(-2147483647 - 1); }, [&] { return z.GetOrgX() == -2147483647 - 1; }},
      {"OrgY", [&] { z.SetOrgY(77); }, [&] { return z.GetOrgY() == 77; }},
      {"PauseTime", [&] { z.SetPauseTime(65535); }, [&] { return z.GetPauseTime() == 65535; }},
      {"SoundDelay", [&] { z.SetSoundDelay(-300); }, [&] { return z.GetSoundDelay() == -300; }},
      {"CallbackWindow", [&] { z.SetCallbackWindow(host); }, [&] { return z.GetCallbackWindow() == host; }},
      {"Stretchable", [&] { z.SetStretchable(true); }, [&] { return z.GetStretchable(); }},
      {"AutoPlay", [&] { z.SetAutoPlay(true); }, [&] { return z.GetAutoPlay(); }},
      {"NoPaintLoad", [&] { z.SetNoPaintLoad(true); }, [&] { return z.GetNoPaintLoad(); }},
      {"HideFlicWindow", [&] { z.SetHideFlicWindow(true); }, [&] { return z.GetHideFlicWindow(); }},
      {"NotifyMessages", [&] { z.SetNotifyMessages(false); }, [&] { return !z.GetNotifyMessages(); }},
      {"StatusMessages", [&] { z.SetStatusMessages(false); }, [&] { return !z.GetStatusMessages(); }},
  };
  // Nothing is reset between cases, so the settings pile up and the checks below also hold for
  // their combinations.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_TRUE(c.holds());
    // Nothing is repainted, resized, shown or hidden by a setter.
    EXPECT_EQ(stage.paints, 0);
    EXPECT_EQ(z.Width(), 128);
    EXPECT_EQ(z.Height(), 128);
    EXPECT_EQ(z.GetSurface().ReadWidth(), 128);
    EXPECT_TRUE(z.Visible());
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  }
  // Every value stays while the others change.
  for (const Case& c : cases) {
    // The first loop checks a value right after it is set, so it would miss a later setter
    // overwriting it, as when two share a field. This second pass finds that.
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds());
  }
  platform::DestroyWindow(host);
}

TEST(Accessors, PropertySettersWhileOpenActOnlyLater) {
  testsupport::TempFile file(Animation(16, 8, 2).Build());
  Stage stage;
  TZoetra& z = *stage.control;
  OpenFile(z, file.path());
  // Opening may paint by itself, so the setters are measured against the count reached here and
  // not against zero.
  const int paintsAfterOpen = stage.paints;
  z.SetStretchable(true);
  z.SetNoPaintLoad(true);
  z.SetHideFlicWindow(true);
  EXPECT_EQ(stage.paints, paintsAfterOpen);
  EXPECT_TRUE(z.Visible());
  // Opening one to one shrank the control from 128 x 128 to the animation's 16 x 8. Turning
  // Stretchable on afterwards must not bring the old size back.
  EXPECT_EQ(z.Width(), 16);
  EXPECT_EQ(z.Height(), 8);
  EXPECT_EQ(z.GetSurface().ReadWidth(), 16);
  EXPECT_EQ(z.GetSurface().ReadHeight(), 8);
}

}  // namespace
