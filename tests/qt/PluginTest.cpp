// The image plugin through QImageReader and QMovie: every frame of every
// sample with the digests of expected.tsv, the delays, jumps, devices that
// are not files, damaged files, and readers on threads of their own.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

#include "QtTestSupport.h"
#include "Zoetra/Zoetra.h"
#include "flic/Decode.h"
#include "tests/support/VariantFixtures.h"

namespace {

using testsupport::TempFile;

// The frame delay that play uses for the file.
int PlaySpeed(const QString& path) {
  TZoetra control(nullptr);
  control.FileName = QFile::encodeName(path).toStdString();
  control.Open();
  return control.GetSpeed();
}

struct Digests {
  QStringList index;
  QStringList palette;
};

// Reads every image the reader gives.
Digests ReadAll(QImageReader& reader) {
  Digests d;
  QImage image;
  while (reader.read(&image)) {
    d.index << qttest::IndexMd5(image);
    d.palette << qttest::PaletteMd5(image);
  }
  return d;
}

class PluginTest : public QObject {
  Q_OBJECT

 private slots:
  void formatsAreListed() {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* name : {"flic", "fli", "flc"})
      QVERIFY2(formats.contains(name), qPrintable(QString::fromLatin1(formats.join(' '))));
  }

  void everyFrameOfEverySample() {
    const std::vector<qttest::ExpectedFile> files = qttest::ExpectedFiles();
    if (files.empty()) QTTEST_MISSING_SAMPLES("no samples/expected.tsv");
    for (const qttest::ExpectedFile& file : files) {
      QVERIFY2(!file.path.isEmpty(), qPrintable(file.name + " is listed but absent"));
      QImageReader reader(file.path);
      QVERIFY2(reader.canRead(), qPrintable(file.name + ": " + reader.errorString()));
      QCOMPARE(reader.format(), QByteArray("flic"));
      QCOMPARE(reader.loopCount(), -1);
      QVERIFY(reader.supportsAnimation());
      const int count = reader.imageCount();
      // expected.tsv lists the ring frame too, where the file has one.
      const int listed = static_cast<int>(file.frames.size());
      QVERIFY2(count == listed || count + 1 == listed, qPrintable(file.name));
      const int delay = PlaySpeed(file.path);
      QImage image;
      for (int i = 0; i < count; ++i) {
        QVERIFY2(reader.read(&image), qPrintable(QStringLiteral("%1 image %2: %3").arg(file.name).arg(i).arg(reader.errorString())));
        QCOMPARE(reader.currentImageNumber(), i);
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QCOMPARE(image.size(), reader.size());
        QCOMPARE(reader.nextImageDelay(), delay);
        const qttest::ExpectedFrame& want = file.frames[static_cast<size_t>(i)];
        QCOMPARE(want.frame, i + 1);
        QVERIFY2(qttest::IndexMd5(image) == want.indexMd5, qPrintable(QStringLiteral("%1 frame %2: index plane").arg(file.name).arg(want.frame)));
        if (want.paletteMd5 != QLatin1String("-"))
          QVERIFY2(qttest::PaletteMd5(image) == want.paletteMd5, qPrintable(QStringLiteral("%1 frame %2: palette").arg(file.name).arg(want.frame)));
      }
      QVERIFY(!reader.canRead());
      QVERIFY(!reader.read(&image));
    }
  }

  void jumpsGoBothWays() {
    TempFile file(qttest::FixtureFlic(20, 10, 6), ".flc");
    QImageReader reader(QString::fromStdString(file.path()));
    const Digests all = ReadAll(reader);
    QCOMPARE(all.index.count(), 6);
    QStringList distinct = all.index;
    QCOMPARE(distinct.removeDuplicates(), 0);  // six different pictures

    QImageReader jumping(QString::fromStdString(file.path()));
    QCOMPARE(jumping.currentImageNumber(), -1);
    QImage image;
    for (int target : {4, 1, 5, 0, 3, 3}) {
      QVERIFY(jumping.jumpToImage(target));
      QVERIFY(jumping.read(&image));
      QCOMPARE(jumping.currentImageNumber(), target);
      QCOMPARE(qttest::IndexMd5(image), all.index[target]);
    }
    QVERIFY(!jumping.jumpToImage(6));
    QVERIFY(!jumping.jumpToImage(-1));
  }

  // A buffer, a resource-like device: the plugin copies what it must.
  void readsFromAnyDevice() {
    const zoetra::flic::Bytes bytes = qttest::FixtureFlic(20, 10, 4);
    TempFile file(bytes, ".fli");
    QImageReader fromFile(QString::fromStdString(file.path()));
    const Digests want = ReadAll(fromFile);
    QCOMPARE(want.index.count(), 4);

    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader fromBuffer(&buffer);  // the format found from the header
    QCOMPARE(fromBuffer.format(), QByteArray("flic"));
    const Digests got = ReadAll(fromBuffer);
    QCOMPARE(got.index, want.index);
    QCOMPARE(got.palette, want.palette);

    QByteArray text("not a FLIC file at all");
    QBuffer other(&text);
    QImageReader notFlic(&other);
    QVERIFY(!notFlic.canRead());
  }

  // A frame the control reports damaged ends the images before it.
  void damagedFrameEndsTheImages() {
    zoetra::flic::FlicWriter writer(16, 8);
    writer.AddImageFrame(qttest::FixtureImage(16, 8, 1));
    writer.AddImageFrame(qttest::FixtureImage(16, 8, 2));
    zoetra::flic::Frame broken;
    broken.chunks.push_back(zoetra::flic::Chunk::Raw(zoetra::flic::FlicChunk::ByteRun, {1, 2}));
    broken.chunks.back().sizeOverride = 4000;  // runs past the file
    writer.AddFrame(broken);
    writer.AddImageFrame(qttest::FixtureImage(16, 8, 4));
    TempFile file(writer.Build());
    QImageReader reader(QString::fromStdString(file.path()));
    QCOMPARE(reader.imageCount(), 4);
    QCOMPARE(ReadAll(reader).index.count(), 2);
    QVERIFY(!reader.canRead());
    QVERIFY(!reader.jumpToImage(2));
    QVERIFY(reader.jumpToImage(1));  // before the damage: still there
    QImage image;
    QVERIFY(reader.read(&image));
  }

  // Opening, reading to the end and closing each damaged sample ends
  // cleanly; the sanitizer builds catch what a plain run cannot.
  void damagedSamplesEndCleanly() {
    const QString dir = qttest::SamplesDir();
    if (dir.isEmpty()) QTTEST_MISSING_SAMPLES("no samples/malformed/");
    const QStringList names = QDir(dir + "/malformed").entryList(QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
      QImageReader reader(dir + "/malformed/" + name, "flic");
      const int count = reader.imageCount();
      int read = 0;
      QImage image;
      while (read <= count && reader.read(&image)) {
        ++read;
        QCOMPARE(image.format(), QImage::Format_Indexed8);
      }
      QVERIFY2(read <= count, qPrintable(name));
      QVERIFY2(!reader.read(&image), qPrintable(name));
    }
  }

  // A header that claims more than QImageReader allows is refused before
  // anything of that size is allocated.
  void oversizedPictureIsRefused() {
    zoetra::flic::Bytes bytes = qttest::FixtureFlic(4, 4, 2);
    bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0xFF;  // 65535 x 65535
    TempFile file(bytes);
    QImageReader reader(QString::fromStdString(file.path()));
    QVERIFY(reader.canRead());  // it is a FLIC header
    QImage image;
    QVERIFY(!reader.read(&image));
    QCOMPARE(reader.imageCount(), 0);
  }

  // A hi-colour file's frames are Format_RGB32 images of its true colours,
  // each the picture the format library decodes, the ring frame's too.
  void hiColourFramesAreRgb32() {
    for (const testsupport::VariantFixture& fixture : testsupport::VariantFixtures()) {
      if (!fixture.trueColour) continue;
      zoetra::flic::FlicDecoder decoder(fixture.bytes.data(),
                                        static_cast<std::int64_t>(fixture.bytes.size()));
      zoetra::flic::RgbImage picture(decoder.Width(), decoder.Height());
      const TempFile file(fixture.bytes, ".flc");
      QImageReader reader(QString::fromStdString(file.path()));
      QCOMPARE(reader.imageCount(), int{decoder.Frames()});
      QImage image;
      int frames = 0;
      while (reader.read(&image)) {
        decoder.DecodeFrame(picture.View());
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(picture.width, picture.height));
        for (int y = 0; y < picture.height; ++y)
          for (int x = 0; x < picture.width; ++x)
            QCOMPARE(image.pixel(x, y), 0xFF000000u | picture.at(x, y));
        ++frames;
      }
      QCOMPARE(frames, int{decoder.Frames()});
    }
  }

  void movieLoopsInALabel() {
    TempFile file(qttest::FixtureFlic(20, 10, 4, /*speed=*/5), ".flc");
    QMovie movie(QString::fromStdString(file.path()));
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 4);
    QLabel label;
    label.setMovie(&movie);
    QList<int> frames;
    connect(&movie, &QMovie::frameChanged, [&](int frame) { frames << frame; });
    movie.start();
    // Past the last frame the movie loops to the first again.
    QVERIFY(qttest::WaitUntil([&] { return frames.count() >= 6; }));
    movie.stop();
    QCOMPARE(frames.mid(0, 6), (QList<int>{0, 1, 2, 3, 0, 1}));
    QCOMPARE(movie.currentImage().size(), QSize(20, 10));
    QCOMPARE(movie.nextFrameDelay(), 5);
  }
};

// QImageReader on threads other than the GUI thread, two at once.
class PluginThreadTest : public QObject {
  Q_OBJECT

 private slots:
  void readersOnTheirOwnThreads() {
    TempFile file(qttest::FixtureFlic(32, 24, 8), ".flc");
    const QString path = QString::fromStdString(file.path());
    QImageReader here(path);
    const Digests want = ReadAll(here);
    QCOMPARE(want.index.count(), 8);
    Digests got[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
      threads[i] = std::thread([&, i] {
        for (int round = 0; round < 3; ++round) {
          QImageReader reader(path);
          got[i] = ReadAll(reader);
        }
      });
    for (std::thread& t : threads) t.join();
    for (const Digests& d : got) {
      QCOMPARE(d.index, want.index);
      QCOMPARE(d.palette, want.palette);
    }
  }
};

}  // namespace

namespace qttest {
std::unique_ptr<QObject> MakePluginTest() { return std::make_unique<PluginTest>(); }
std::unique_ptr<QObject> MakePluginThreadTest() { return std::make_unique<PluginThreadTest>(); }
}  // namespace qttest

#include "PluginTest.moc"
