// readme_qt_movie FILE: the README's lines that show a FLIC file in a
// QLabel through QMovie (readme_qt_movie.inc, the block as it is printed),
// run on a copy of FILE named intro.flc in a folder of its own, as a
// program with no knowledge of Zoetra: Qt finds the image plugin by
// itself, or through QT_PLUGIN_PATH. Exit status 0 when the movie played
// every frame and came back to the first, each frame the image
// QImageReader reads at that place and the label showing it; 1 otherwise,
// with the reason.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return std::fprintf(stderr, "usage: readme_qt_movie FILE\n"), 2;
  QTemporaryDir folder;
  if (!folder.isValid() || !QFile::copy(QString::fromLocal8Bit(argv[1]), folder.filePath("intro.flc")) ||
      !QDir::setCurrent(folder.path()))
    return std::fprintf(stderr, "readme_qt_movie: cannot copy %s to intro.flc\n", argv[1]), 1;

  QList<QImage> want;
  QImageReader reader("intro.flc");
  for (QImage image; reader.read(&image);) want << image.convertToFormat(QImage::Format_RGB32);

#include "readme_qt_movie.inc"

  if (!movie.isValid() || want.isEmpty())
    return std::fprintf(stderr, "readme_qt_movie: Qt reads no FLIC file (%s): is the plugin "
                        "where Qt looks, or in QT_PLUGIN_PATH?\n",
                        qPrintable(reader.errorString())), 1;
  QString failure;
  int shown = 0;  // frames the movie showed
  const auto check = [&](int frame) {
    const QImage got = movie.currentImage().convertToFormat(QImage::Format_RGB32);
    if (frame != shown % want.size() || got != want.at(frame) || label.movie() != &movie)
      failure = QStringLiteral("frame %1 (the movie's %2) is not what QImageReader reads")
                    .arg(shown).arg(frame);
    ++shown;
    return failure.isEmpty() && shown <= want.size();  // to the first frame again
  };
  // start() may have shown the first frame already.
  if (movie.currentFrameNumber() >= 0 && !check(movie.currentFrameNumber()))
    return std::fprintf(stderr, "readme_qt_movie: %s\n", qPrintable(failure)), 1;
  QObject::connect(&movie, &QMovie::frameChanged, [&](int frame) {
    if (!check(frame)) app.exit(failure.isEmpty() ? 0 : 1);
  });
  QTimer::singleShot(30000, &app, [&] {
    failure = QStringLiteral("%1 of %2 frames shown in 30 s").arg(shown).arg(want.size() + 1);
    app.exit(1);
  });
  const int status = app.exec();
  if (status != 0) return std::fprintf(stderr, "readme_qt_movie: %s\n", qPrintable(failure)), 1;
  std::printf("intro.flc: %d frames shown, then frame 1 again\n", int(want.size()));
  return 0;
}
