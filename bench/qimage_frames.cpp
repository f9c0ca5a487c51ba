// qimage_frames FILE...: reads every frame of each file through
// QImageReader (the plugin from QT_PLUGIN_PATH) and prints the count, as a
// Qt program that shows a FLIC file would: for bench/bounded-work.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    QImageReader reader(QString::fromLocal8Bit(argv[i]));
    reader.setFormat("flic");
    int frames = 0;
    QImage image;
    while (reader.read(&image)) ++frames;
    std::printf("%s: %d of %d frames\n", argv[i], frames, reader.imageCount());
  }
  return 0;
}
