// ZoetraWidget while the control plays on its own thread: every frame on
// show as the control paints it, the signals in order, play driven by
// nothing but Qt's event loop, pause and stop, moves made while paused,
// and destroying the widget while it plays or is paused.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

#include "QtTestSupport.h"
#include "Zoetra/Zoetra.h"
#include "platform/threads.h"
#include "qt/ZoetraWidget.h"

namespace {

using testsupport::TempFile;
using qttest::kDeadlineMs;

QString PictureMismatch(ZoetraWidget& widget) {
  const QImage want = qttest::ExpectedPicture(*widget.control(), widget.size(),
                                              widget.palette().color(widget.backgroundRole()));
  return qttest::FirstDifference(qttest::Grabbed(widget), want);
}

// Every signal of a widget as one line, in the order they came.
struct SignalLog {
  explicit SignalLog(ZoetraWidget& widget) {
    QObject::connect(&widget, &ZoetraWidget::frameShown, [this](int frame, int loop) {
      lines << QStringLiteral("frame %1 %2").arg(frame).arg(loop);
    });
    QObject::connect(&widget, &ZoetraWidget::notified, [this](int loop, int frame, int value) {
      lines << QStringLiteral("notify %1 %2 %3").arg(loop).arg(frame).arg(value);
    });
    QObject::connect(&widget, &ZoetraWidget::statusChanged,
                     [this](int status) { lines << QStringLiteral("status %1").arg(status); });
    QObject::connect(&widget, &ZoetraWidget::stopped, [this] { lines << QStringLiteral("stopped"); });
    QObject::connect(&widget, &ZoetraWidget::errorOccurred, [this](int code, const QString&) {
      lines << QStringLiteral("error %1").arg(code);
    });
  }
  QStringList lines;
};

class PlayTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QVERIFY(platform::TThread::WaitForAllThreads(kDeadlineMs)); }

  // Two loops of four frames, notifications in each, then the end of play;
  // the picture is checked at every frame, stretched.
  void twoLoopsSignalInOrder() {
    TempFile file(qttest::FixtureFlic(24, 16, 4, /*speed=*/5));
    ZoetraWidget widget;
    widget.resize(50, 30);
    widget.setStretchable(true);
    widget.open(QString::fromStdString(file.path()));
    widget.control()->Notify(1, 3, 42);
    widget.control()->Notify(2, 2, 7);
    widget.setPlayLoops(2);
    SignalLog log(widget);
    QStringList mismatches;
    connect(&widget, &ZoetraWidget::frameShown, [&](int frame, int loop) {
      const QString m = PictureMismatch(widget);
      if (!m.isEmpty()) mismatches << QStringLiteral("frame %1 loop %2: %3").arg(frame).arg(loop).arg(m);
    });
    widget.play();
    QVERIFY(qttest::WaitUntil([&] { return log.lines.contains("stopped"); }));
    QCOMPARE(log.lines, (QStringList{"status 3",
                                     "frame 2 1", "frame 3 1", "notify 1 3 42", "frame 4 1",
                                     "frame 1 2", "frame 2 2", "notify 2 2 7", "frame 3 2", "frame 4 2",
                                     "frame 1 3",
                                     "status 1", "stopped"}));
    QCOMPARE(mismatches, QStringList());
  }

  // The host runs QApplication's loop and nothing else.
  void playRunsOnQtsEventLoopAlone() {
    TempFile file(qttest::FixtureFlic(24, 16, 6, /*speed=*/2));
    ZoetraWidget widget;
    widget.resize(24, 16);
    widget.open(QString::fromStdString(file.path()));
    widget.setPlayLoops(3);
    int frames = 0;
    connect(&widget, &ZoetraWidget::frameShown, [&] { ++frames; });
    connect(&widget, &ZoetraWidget::stopped, qApp, [] { QCoreApplication::exit(0); });
    QTimer deadline;  // goes with the test, fired or not
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    deadline.start(kDeadlineMs);
    QTimer::singleShot(0, &widget, &ZoetraWidget::play);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(frames, 3 * 6);
    QCOMPARE(widget.status(), int{ZoetraStatus::Loaded});
    QCOMPARE(PictureMismatch(widget), QString());
  }

  void pauseHoldsTheFrameAndStopEndsPlay() {
    TempFile file(qttest::FixtureFlic(24, 16, 5, /*speed=*/3));
    ZoetraWidget widget;
    widget.resize(30, 20);
    widget.open(QString::fromStdString(file.path()));
    SignalLog log(widget);
    widget.play();  // no limit: plays until stopped
    QVERIFY(qttest::WaitUntil([&] { return log.lines.count() >= 4; }));
    widget.pause();
    QCOMPARE(widget.status(), int{ZoetraStatus::Paused});
    QCOMPARE(log.lines.last(), QStringLiteral("status 4"));
    const int held = widget.currentFrame();
    const int lines = log.lines.count();
    QTest::qWait(100);  // the event loop runs, the paused play shows nothing new
    QCOMPARE(log.lines.count(), lines);
    QCOMPARE(widget.currentFrame(), held);
    QCOMPARE(PictureMismatch(widget), QString());  // paused on that frame
    widget.resume();
    QVERIFY(qttest::WaitUntil([&] { return log.lines.count() >= lines + 3; }));
    widget.stop();  // returns when play has ended: the signals are in
    QCOMPARE(widget.status(), int{ZoetraStatus::Loaded});
    QCOMPARE(log.lines.mid(log.lines.count() - 2), (QStringList{"status 1", "stopped"}));
    QCOMPARE(PictureMismatch(widget), QString());
  }

  void movesWhilePausedStopPlayFirst_data() {
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("pausedFrame");  // paused on this frame and loop
    QTest::addColumn<int>("pausedLoop");
    QTest::addColumn<int>("frame");  // where the move ends
    QTest::addColumn<int>("loop");
    QTest::addColumn<bool>("stops");
    // Five frames; play passes frame 5 of loop 1 to frame 1 of loop 2.
    QTest::newRow("step") << "step" << 3 << 2 << 4 << 2 << true;
    QTest::newRow("step past the last frame") << "step" << 5 << 1 << 1 << 2 << true;
    QTest::newRow("back (a move back starts loop 1)") << "back" << 3 << 2 << 2 << 1 << true;
    QTest::newRow("back from frame 1 of loop 2") << "back" << 1 << 2 << 5 << 1 << true;
    QTest::newRow("first") << "first" << 3 << 2 << 1 << 1 << true;
    QTest::newRow("last") << "last" << 3 << 2 << 5 << 1 << true;
    QTest::newRow("setCurrentFrame on") << "set 4" << 3 << 2 << 4 << 2 << true;
    QTest::newRow("setCurrentFrame back") << "set 2" << 3 << 2 << 2 << 1 << true;
    QTest::newRow("stop") << "stop" << 3 << 2 << 3 << 2 << true;
    QTest::newRow("setCurrentFrame of no frame") << "set 6" << 3 << 2 << 3 << 2 << false;
  }

  // Pause, then a move: play ends ("stopped") and the move is made from the
  // frame on show, though the paused play already held the next frame
  // (play without a delay, paused a while after a frame was shown), which
  // neither shows nor posts its notification.
  void movesWhilePausedStopPlayFirst() {
    QFETCH(QString, move);
    QFETCH(int, pausedFrame);
    QFETCH(int, pausedLoop);
    QFETCH(int, frame);
    QFETCH(int, loop);
    QFETCH(bool, stops);
    constexpr int kFrames = 5;
    TempFile file(qttest::FixtureFlic(24, 16, kFrames));
    ZoetraWidget widget;
    widget.resize(30, 20);
    widget.open(QString::fromStdString(file.path()));
    widget.setSpeed(0);
    const bool wraps = pausedFrame == kFrames;
    widget.control()->Notify(wraps ? pausedLoop + 1 : pausedLoop, wraps ? 1 : pausedFrame + 1, 99);
    SignalLog log(widget);
    connect(&widget, &ZoetraWidget::frameShown, [&](int shown, int shownLoop) {
      if (shown != pausedFrame || shownLoop != pausedLoop || widget.status() != ZoetraStatus::Playing)
        return;
      QThread::msleep(20);  // the play thread hands over its next frame meanwhile
      widget.pause();
    });
    widget.play();
    QVERIFY(qttest::WaitUntil([&] { return widget.status() != ZoetraStatus::Playing; }));
    QCOMPARE(widget.status(), int{ZoetraStatus::Paused});
    QCOMPARE(widget.currentFrame(), pausedFrame);
    QCOMPARE(widget.currentLoop(), pausedLoop);
    log.lines.clear();

    if (move == "step") widget.step();
    if (move == "back") widget.back();
    if (move == "first") widget.first();
    if (move == "last") widget.last();
    if (move == "stop") widget.stop();
    if (move.startsWith("set ")) widget.setCurrentFrame(move.mid(4).toInt());

    QCOMPARE(widget.currentFrame(), frame);
    QCOMPARE(widget.currentLoop(), loop);
    QCOMPARE(PictureMismatch(widget), QString());
    QStringList want;
    if (stops) {
      if (frame != pausedFrame || loop != pausedLoop) want << QStringLiteral("frame %1 %2").arg(frame).arg(loop);
      want << "status 1" << "stopped";
    }
    QCOMPARE(log.lines, want);
    QCOMPARE(widget.status(), int{stops ? ZoetraStatus::Loaded : ZoetraStatus::Paused});
    if (!stops) widget.stop();
    QCOMPARE(widget.status(), int{ZoetraStatus::Loaded});
  }

  void destroyedWhilePlayingOrPaused_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("playing") << "playing";
    QTest::newRow("paused") << "paused";
    QTest::newRow("from its own frameShown") << "frameShown";
    QTest::newRow("deleteLater while playing") << "deleteLater";
  }

  // Another widget plays on meanwhile and to its end.
  void destroyedWhilePlayingOrPaused() {
    QFETCH(QString, when);
    TempFile file(qttest::FixtureFlic(24, 16, 5, /*speed=*/2));
    ZoetraWidget other;
    other.open(QString::fromStdString(file.path()));
    other.setPlayLoops(4);
    QSignalSpy otherStopped(&other, &ZoetraWidget::stopped);

    QPointer<ZoetraWidget> widget = new ZoetraWidget;
    widget->open(QString::fromStdString(file.path()));
    int frames = 0;
    connect(widget, &ZoetraWidget::frameShown, [&] {
      if (++frames == 3 && when == "frameShown") delete widget.data();
    });
    widget->play();
    other.play();
    QVERIFY(qttest::WaitUntil([&] { return frames >= 3; }));
    if (when == "paused") widget->pause();
    if (when == "deleteLater") widget->deleteLater();
    if (when == "playing" || when == "paused") delete widget.data();
    QVERIFY(qttest::WaitUntil([&] { return widget.isNull(); }));
    QVERIFY(qttest::WaitUntil([&] { return otherStopped.count() == 1; }));
    QCOMPARE(other.currentLoop(), 5);  // after four loops, frame 1 of the fifth
  }

  // Opening a file while a damaged one plays: the old play's last frame,
  // run while the old file is let go, says nothing of the new file.
  void openOverAPlayingDamagedFileSignalsNoError() {
    zoetra::flic::FlicWriter cut(24, 16);
    cut.AddImageFrame(zoetra::flic::Image(24, 16, 1));
    for (int k = 0; k < 3; ++k) cut.AddFrame({zoetra::flic::Chunk::Raw(zoetra::flic::FlicChunk::DeltaFlc, {5, 0})});
    TempFile damaged(cut.Build());
    TempFile good(qttest::FixtureFlic(24, 16, 4));
    ZoetraWidget widget;
    SignalLog log(widget);
    for (int round = 0; round < 20; ++round) {
      widget.open(QString::fromStdString(damaged.path()));
      widget.setSpeed(0);
      widget.play();
      QVERIFY(qttest::WaitUntil([&] { return widget.errorCode() == ZoetraError::Damaged; }));
      // Time for the play thread to hand over its next frame.
      QTest::qWait(20);
      log.lines.clear();
      widget.open(QString::fromStdString(good.path()));
      QCOMPARE(widget.errorCode(), 0);
      QVERIFY2(!log.lines.join(' ').contains("error"), qPrintable(log.lines.join(", ")));
      QCOMPARE(widget.status(), int{ZoetraStatus::Loaded});
    }
  }
};

}  // namespace

namespace qttest {
std::unique_ptr<QObject> MakePlayTest() { return std::make_unique<PlayTest>(); }
}  // namespace qttest

#include "PlayTest.moc"
