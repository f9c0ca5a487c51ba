// ZoetraWidget without play: what it shows after Open, steps and seeks, one
// to one and stretched; the signals of those moves and of errors; the
// mouse; and repainting only the rows that changed.
#include <QDir>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include "QtTestSupport.h"
#include "Zoetra/Zoetra.h"
#include "qt/ZoetraWidget.h"

namespace {

using testsupport::TempFile;
using qttest::ExpectedPicture;
using qttest::FirstDifference;

// "" when the widget's grab() and the stand-in framebuffer both show the
// control's picture exactly.
QString PictureMismatch(ZoetraWidget& widget) {
  // First the grab: a widget that is not shown gets its resize events then.
  const QImage grabbed = qttest::Grabbed(widget);
  // Computed after the grab, because the resize events delivered there can change the control's
  // size, which ExpectedPicture reads.
  const QImage want = ExpectedPicture(*widget.control(), widget.size(),
                                      widget.palette().color(widget.backgroundRole()));
  const QString grab = FirstDifference(grabbed, want);
  if (!grab.isEmpty()) return QStringLiteral("grab: ") + grab;
  // The prefix tells which side is wrong: the grab is what Qt shows, the framebuffer what the
  // control painted. A wrong grab is reported first and hides a wrong framebuffer.
  const QString fb = FirstDifference(qttest::Framebuffer(*widget.control()), want);
  return fb.isEmpty() ? QString() : QStringLiteral("framebuffer: ") + fb;
}

// Records the paint events of a widget.
class PaintLog : public QObject {
 public:
  // Returning false lets the event go on to the widget, so it still paints while being watched.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  // The union of the regions painted since a test last cleared it; several small paints add up to
  // one region.
  QRegion region;
};

// Drives ZoetraWidget through its public calls and synthetic mouse input, then checks signals with
// QSignalSpy and pixels with PictureMismatch. Each test builds its own widget and writes its own
// fixture or reads the samples, so the tests do not depend on each other's order. Within a test
// the order does matter: spies count from their creation on, and later steps start from the state
// the earlier ones left.
class WidgetTest : public QObject {
  Q_OBJECT

 private slots:
  // The widget is larger than the 48x32 animation, so the picture check covers the background
  // around it as well.
  void opensAtTheAnimationsSize() {
    TempFile file(qttest::FixtureFlic(48, 32, 5));
    ZoetraWidget widget;
    widget.resize(100, 70);
    // Both spies must exist before open(), since the signals counted below are sent while it runs.
    QSignalSpy frames(&widget, &ZoetraWidget::frameShown);
    QSignalSpy statuses(&widget, &ZoetraWidget::statusChanged);
    QCOMPARE(widget.sizeHint(), QSize(128, 128));
    widget.open(QString::fromStdString(file.path()));
    QCOMPARE(widget.status(), int{ZoetraStatus::Loaded});
    QCOMPARE(widget.errorCode(), 0);
    QCOMPARE(widget.sizeHint(), QSize(48, 32));
    QCOMPARE(widget.animationSize(), QSize(48, 32));
    QCOMPARE(widget.frameCount(), 5);
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.at(0), (QVariantList{1, 1}));
    QCOMPARE(statuses.count(), 1);
    QCOMPARE(statuses.at(0), QVariantList{1});
    QCOMPARE(PictureMismatch(widget), QString());
  }

  void stepsAndSeeksShowTheirFrames() {
    TempFile file(qttest::FixtureFlic(48, 32, 5));
    ZoetraWidget widget;
    widget.resize(60, 40);
    widget.open(QString::fromStdString(file.path()));
    // Created after open(), so the frame shown by opening is not among those counted.
    QSignalSpy frames(&widget, &ZoetraWidget::frameShown);
    struct Move {
      const char* name;
      std::function<void()> run;
      int frame;
      int loop;
    };
    // Each row starts where the one above ended, so rows cannot be reordered or dropped alone.
    // Stepping from frame 5 of 5 gives frame 1 of loop 2, and first() then takes the loop count
    // back to 1.
    const std::vector<Move> moves = {
        {"step", [&] { widget.step(); }, 2, 1},
        {"step", [&] { widget.step(); }, 3, 1},
        {"back", [&] { widget.back(); }, 2, 1},
        {"last", [&] { widget.last(); }, 5, 1},
        {"step past the last", [&] { widget.step(); }, 1, 2},
        {"first", [&] { widget.first(); }, 1, 1},
        {"setCurrentFrame(4)", [&] { widget.setCurrentFrame(4); }, 4, 1},
        {"setCurrentFrame(2), backwards", [&] { widget.setCurrentFrame(2); }, 2, 1},
    };
    for (const Move& move : moves) {
      const int before = frames.count();
      move.run();
      // Exactly one frameShown per move, also for first(), where the frame number stays 1 and just
      // the loop changes.
      QVERIFY2(frames.count() == before + 1, move.name);
      QCOMPARE(frames.last(), (QVariantList{move.frame, move.loop}));
      QCOMPARE(widget.currentFrame(), move.frame);
      QCOMPARE(widget.currentLoop(), move.loop);
      QVERIFY2(PictureMismatch(widget).isEmpty(), qPrintable(QLatin1String(move.name) + QLatin1String(": ") + PictureMismatch(widget)));
    }
  }

  void stretchedPictureFollowsTheWidget() {
    TempFile file(qttest::FixtureFlic(48, 32, 3));
    ZoetraWidget widget;
    widget.resize(100, 70);
    widget.open(QString::fromStdString(file.path()));
    widget.setStretchable(true);
    QCOMPARE(widget.control()->Width(), 100);
    QCOMPARE(PictureMismatch(widget), QString());
    widget.resize(37, 90);  // narrower than the picture, taller
    QCOMPARE(PictureMismatch(widget), QString());
    widget.step();
    QCOMPARE(PictureMismatch(widget), QString());
    widget.setStretchable(false);
    // The control is back at 48 although the widget is 37 wide, so the picture is cut off at the
    // right rather than shrunk.
    QCOMPARE(widget.control()->Width(), 48);
    QCOMPARE(PictureMismatch(widget), QString());

    // Stretching before Open: the surface takes the animation's size, the
    // control keeps the widget's.
    ZoetraWidget stretched;
    stretched.setStretchable(true);
    // Resized before open(), so the control has to hold on to 130 when the 48 pixel wide animation
    // arrives.
    stretched.resize(130, 41);
    stretched.open(QString::fromStdString(file.path()));
    QCOMPARE(stretched.control()->Width(), 130);
    QCOMPARE(PictureMismatch(stretched), QString());
  }

  void samplesShowAsTheControlPaintsThem() {
    const std::vector<qttest::ExpectedFile> files = qttest::ExpectedFiles();
    if (files.empty()) QTTEST_MISSING_SAMPLES("no samples/expected.tsv");
    ZoetraWidget widget;
    for (const qttest::ExpectedFile& file : files) {
      // One widget serves all samples, so the stretching and size left by the previous one are
      // undone before the next opens.
      widget.setStretchable(false);
      widget.resize(200, 150);
      widget.open(file.path);
      QVERIFY2(widget.status() == ZoetraStatus::Loaded, qPrintable(file.name));
      QVERIFY2(PictureMismatch(widget).isEmpty(), qPrintable(file.name + QLatin1String(": ") + PictureMismatch(widget)));
      // Two steps take the check beyond the first picture; in a file with few frames they may pass
      // the last one and start the next loop.
      widget.step();
      widget.step();
      QVERIFY2(PictureMismatch(widget).isEmpty(), qPrintable(file.name + QLatin1String(": ") + PictureMismatch(widget)));
      widget.setStretchable(true);
      widget.resize(333, 111);
      QVERIFY2(PictureMismatch(widget).isEmpty(), qPrintable(file.name + QLatin1String(": ") + PictureMismatch(widget)));
    }
  }

  void errorsBecomeSignals() {
    ZoetraWidget widget;
    // This spy lives through the whole test and its count is never reset, so an added error case
    // shifts the counts and indexes below it.
    QSignalSpy errors(&widget, &ZoetraWidget::errorOccurred);
    widget.open(QStringLiteral("/nonexistent/zoetra.flc"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0), (QVariantList{262, QStringLiteral("no such file")}));
    QCOMPARE(widget.status(), int{ZoetraStatus::NoFile});
    widget.open(QStringLiteral("/nonexistent/zoetra.flc"));  // again: news again
    QCOMPARE(errors.count(), 2);

    // A name that exists but is no file: the stand-in raises, naming it.
    const QString dir = QDir::tempPath();
    widget.open(dir);
    QCOMPARE(errors.count(), 3);
    // Code 0 marks an error that arrives as a raised message rather than as one of the numbered
    // codes, so the text is checked for the path.
    QCOMPARE(errors.at(2).at(0).toInt(), 0);
    QVERIFY2(errors.at(2).at(1).toString().contains(dir), qPrintable(errors.at(2).at(1).toString()));
    QCOMPARE(widget.status(), int{ZoetraStatus::NoFile});

    // A damaged frame on a step: 772.
    zoetra::flic::FlicWriter writer(16, 8);
    writer.AddImageFrame(qttest::FixtureImage(16, 8, 1));
    zoetra::flic::Frame broken;
    broken.chunks.push_back(zoetra::flic::Chunk::Raw(zoetra::flic::FlicChunk::ByteRun, {1, 2}));
    broken.chunks.back().sizeOverride = 4000;  // runs past the file
    writer.AddFrame(broken);
    TempFile damaged(writer.Build());
    widget.open(QString::fromStdString(damaged.path()));
    // Opening adds no error, because frame 1 is intact and the damage lies in frame 2, which the
    // step reaches.
    QCOMPARE(errors.count(), 3);
    widget.step();
    QCOMPARE(errors.count(), 4);
    QCOMPARE(errors.at(3), (QVariantList{772, QStringLiteral("damaged frame or chunk")}));

    // Text is no FLIC file: refused, in the program's words; the widget
    // asks for no size of what the text would claim.
    TempFile text(zoetra::flic::Bytes(4000, 'x'));
    widget.open(QString::fromStdString(text.path()));
    QCOMPARE(errors.count(), 5);
    QCOMPARE(errors.at(4), (QVariantList{774, QStringLiteral("not a FLIC file")}));
    QCOMPARE(widget.status(), int{ZoetraStatus::NoFile});
    // The letter x is 0x78, so a width read from this text would be 0x7878 = 30840; the hint stays
    // at its value for no animation.
    QCOMPARE(widget.sizeHint(), QSize(128, 128));
  }

  void mouseReachesTheControl() {
    TempFile file(qttest::FixtureFlic(48, 32, 2));
    ZoetraWidget widget;
    widget.resize(100, 70);
    widget.open(QString::fromStdString(file.path()));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QStringList log;
    TZoetra* control = widget.control();
    // Whatever is neither left nor right is logged as middle.
    const auto name = [](platform::TMouseButton b) {
      return b == platform::TMouseButton::mbLeft ? "left" : b == platform::TMouseButton::mbRight ? "right" : "middle";
    };
    control->OnMouseDown = [&](platform::TObject*, platform::TMouseButton b, platform::TShiftState s, int x, int y) {
      log << QStringLiteral("down %1 %2,%3%4").arg(QLatin1String(name(b))).arg(x).arg(y).arg((s & platform::ssDouble) ? " double" : "");
    };
    control->OnMouseUp = [&](platform::TObject*, platform::TMouseButton b, platform::TShiftState, int x, int y) {
      log << QStringLiteral("up %1 %2,%3").arg(QLatin1String(name(b))).arg(x).arg(y);
    };
    control->OnMouseMove = [&](platform::TObject*, platform::TShiftState, int x, int y) {
      log << QStringLiteral("move %1,%2").arg(x).arg(y);
    };
    control->OnClick = [&](platform::TObject*) { log << QStringLiteral("click"); };
    control->OnDblClick = [&](platform::TObject*) { log << QStringLiteral("dblclick"); };

    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(10, 12));
    // The click is reported between down and up, not after the release.
    QCOMPARE(log, (QStringList{"down left 10,12", "click", "up left 10,12"}));
    log.clear();
    QTest::mouseClick(&widget, Qt::RightButton, {}, QPoint(3, 4));
    // The right button gives down and up but no click.
    QCOMPARE(log, (QStringList{"down right 3,4", "up right 3,4"}));
    log.clear();
    QTest::mouseMove(&widget, QPoint(20, 21));
    QCOMPARE(log, QStringList{"move 20,21"});
    log.clear();
    // Qt's order for a double click: press, release, double click, release.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(5, 6));
    // The double click gives dblclick and then a down marked double; the release after it gives up
    // without a second click.
    QCOMPARE(log, (QStringList{"down left 5,6", "click", "up left 5,6", "dblclick",
                               "down left 5,6 double", "up left 5,6"}));
    log.clear();
    // Confirms that (80, 60) lies outside the control, which the empty log below relies on.
    QCOMPARE(QSize(control->Width(), control->Height()), QSize(48, 32));
    // Beyond the picture (one to one) there is no control.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(80, 60));
    QVERIFY2(log.isEmpty(), qPrintable(log.join(", ")));
    widget.setStretchable(true);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(80, 60));
    // Stretched, the control covers the widget, and the position arrives in widget pixels: x stays
    // 80 and is not scaled back to 80 * 48 / 100 = 38.
    QCOMPARE(log, (QStringList{"down left 80,60", "click", "up left 80,60"}));
  }

  void onlyChangedRowsAreRepainted() {
    // Frame 2 differs from frame 1 in lines 10 to 12 only.
    zoetra::flic::Image one = qttest::FixtureImage(40, 30, 1);
    zoetra::flic::Image two = one;
    for (int y = 10; y <= 12; ++y)
      for (int x = 0; x < 40; ++x) two.at(x, y) = static_cast<std::uint8_t>(two.at(x, y) + 1);
    zoetra::flic::FlicWriter writer(40, 30);
    std::vector<zoetra::flic::Rgb> palette(256);
    // Neighbouring indexes differ in red, so raising an index by 1 changes the pixel's colour.
    for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = {static_cast<std::uint8_t>(i), 0, 0};
    writer.AddImageFrame(one, &palette).AddImageFrame(two).AddRingFrame();
    TempFile file(writer.Build());

    ZoetraWidget widget;
    // The size of the picture itself, so the expected rectangle spans the full width of 40 and no
    // background takes part.
    widget.resize(40, 30);
    widget.open(QString::fromStdString(file.path()));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    PaintLog paints;
    widget.installEventFilter(&paints);
    // Until the first paints after showing are over.
    for (int i = 0; i < 100; ++i) {
      // Each round clears the log and waits 50 ms; the first round without a paint ends the loop.
      // After 100 rounds, at least 5 seconds, the check below fails instead.
      paints.region = QRegion();
      QTest::qWait(50);
      if (paints.region.isEmpty()) break;
    }
    QVERIFY(paints.region.isEmpty());
    widget.step();
    // The step only asks for a repaint; the paint event comes once the event loop runs.
    QVERIFY(qttest::WaitUntil([&] { return !paints.region.isEmpty(); }));
    QCOMPARE(paints.region.boundingRect(), QRect(0, 10, 40, 3));
    QCOMPARE(PictureMismatch(widget), QString());
  }
};

}  // namespace

namespace qttest {
// WidgetTest sits in an unnamed namespace, so Suites() reaches it through this factory.
std::unique_ptr<QObject> MakeWidgetTest() { return std::make_unique<WidgetTest>(); }
}  // namespace qttest

#include "WidgetTest.moc"
