// The README's Qt code as programs: examples/qt_widget (its block) plays a
// file once and ends by itself, and says why a file does not play; the
// QMovie lines (tests/docs/readme_qt_movie.cpp, which runs them as they are
// printed) show every frame through the plugin that QT_PLUGIN_PATH finds,
// and fail without it.
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestSupport.h"

namespace {

using testsupport::TempFile;

struct Run {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs a program to its end (a generous deadline: it must end by itself).
Run RunToEnd(const QString& program, const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, args);
  Run run;
  if (!process.waitForFinished(qttest::kDeadlineMs)) {
    process.kill();
    process.waitForFinished();
    run.err = QStringLiteral("did not end: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// Three good frames, then a delta chunk that claims more lines than there are.
zoetra::flic::Bytes DamagedFlic() {
  zoetra::flic::FlicWriter writer(24, 16);
  for (int frame = 1; frame <= 3; ++frame) writer.AddImageFrame(qttest::FixtureImage(24, 16, frame));
  writer.AddFrame({zoetra::flic::Chunk::Raw(zoetra::flic::FlicChunk::DeltaFlc, {5, 0})});
  return writer.Build();
}

class ExampleTest : public QObject {
  Q_OBJECT

 private slots:
  void qtWidgetExample_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");  // a part of what it says there
    static TempFile good(qttest::FixtureFlic(24, 16, 4, /*speed=*/5));
    static TempFile damaged(DamagedFlic());
    QTest::newRow("plays once, told at the last frame")
        << QString::fromStdString(good.path()) << 0
        << "notified 42 at frame 4 loop 1\nstopped at frame 1 loop 2\n" << "";
    QTest::newRow("a damaged file plays as far as it goes")
        << QString::fromStdString(damaged.path()) << 0
        << "notified 42 at frame 4 loop 1\nstopped at frame 1 loop 2\n"
        << ": damaged frame or chunk (error 772)";
    QTest::newRow("no such file") << "/nonexistent/intro.flc" << 1 << ""
                                  << "/nonexistent/intro.flc: no such file (error 262)";
    QTest::newRow("no file given") << "" << 2 << "" << "usage: qt_widget FILE";
  }

  void qtWidgetExample() {
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = RunToEnd(ZOETRA_QT_WIDGET_EXAMPLE, file.isEmpty() ? QStringList() : QStringList{file});
    QVERIFY2(run.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err)));
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
  }

  void readmeMovieLinesShowEveryFrame() {
    TempFile file(qttest::FixtureFlic(20, 10, 4, /*speed=*/5));
    const Run run = RunToEnd(ZOETRA_README_QT_MOVIE, {QString::fromStdString(file.path())});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("intro.flc: 4 frames shown, then frame 1 again\n"));
  }

  // Where Qt does not look and QT_PLUGIN_PATH does not lead, no program
  // reads FLIC files: the lines alone do not make the plugin found.
  void readmeMovieLinesNeedThePluginFound() {
    const QString own = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    if (!QDir(own + "/imageformats").entryList({"*zoetra*"}).isEmpty())
      QSKIP("the plugin is installed in Qt's own folder on this machine");
    TempFile file(qttest::FixtureFlic(20, 10, 4));
    QTemporaryDir empty;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_PLUGIN_PATH", empty.path());
    const Run run = RunToEnd(ZOETRA_README_QT_MOVIE, {QString::fromStdString(file.path())}, env);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("Qt reads no FLIC file"), qPrintable(run.err));
  }
};

}  // namespace

namespace qttest {
std::unique_ptr<QObject> MakeExampleTest() { return std::make_unique<ExampleTest>(); }
}  // namespace qttest

#include "ExampleTest.moc"
