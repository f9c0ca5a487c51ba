// Helpers of the Qt suites: fixture animations, the picture the control
// shows (computed from its colour-index plane and colour table), digests
// in the form of expected.tsv, and waiting on Qt's event loop.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

class TZoetra;
class ZoetraWidget;

namespace qttest {

struct Suite {
  const char* name;
  std::function<std::unique_ptr<QObject>()> make;
};
std::vector<Suite> Suites();
std::unique_ptr<QObject> MakeWidgetTest();
std::unique_ptr<QObject> MakePlayTest();
std::unique_ptr<QObject> MakePluginTest();
std::unique_ptr<QObject> MakePluginThreadTest();
std::unique_ptr<QObject> MakeExampleTest();

// Generous: a test waits for an event, it never times one.
constexpr int kDeadlineMs = 30000;

// Frame k (1-based) of the fixture: every pixel differs from frame k - 1.
zoetra::flic::Image FixtureImage(int width, int height, int frame);
// A FLC of `frames` frames (distinct pictures, a palette of its own, a ring
// frame) at `speed` ms a frame.
zoetra::flic::Bytes FixtureFlic(int width, int height, int frames, int speed = 40);

// What the control's picture looks like on a form of `size`, from the
// control's surface: the frame one to one at the top left (or stretched
// over everything, nearest neighbour), the background elsewhere.
QImage ExpectedPicture(const TZoetra& control, QSize size, QColor background);
// The stand-in framebuffer the control paints into.
QImage Framebuffer(const TZoetra& control);
// The widget's grab() as RGB32.
QImage Grabbed(ZoetraWidget& widget);
// Where two pictures first differ, or "" when they are the same.
QString FirstDifference(const QImage& got, const QImage& want);

// MD5 digests as expected.tsv has them.
QString IndexMd5(const QImage& indexed);  // width bytes a line, top first
QString PaletteMd5(const QImage& indexed);  // R, G, B of 256 entries

struct ExpectedFrame {
  int frame = 0;
  QString indexMd5;
  QString paletteMd5;  // "-" where none is agreed
};
struct ExpectedFile {
  QString name;
  QString path;
  std::vector<ExpectedFrame> frames;
};
// The samples' expected.tsv with the path of each file; empty when the
// samples are absent.
std::vector<ExpectedFile> ExpectedFiles();
QString SamplesDir();  // "" when absent

// Skips the test when the samples are absent, or fails it when the
// environment variable CI is set: CI must not pass without them.
#define QTTEST_MISSING_SAMPLES(what)                                        \
  do {                                                                      \
    if (qEnvironmentVariableIsSet("CI")) QFAIL("the samples are absent: " what); \
    QSKIP("the samples are absent: " what);                                 \
  } while (false)

// Runs Qt's event loop until done() holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kDeadlineMs);

}  // namespace qttest
