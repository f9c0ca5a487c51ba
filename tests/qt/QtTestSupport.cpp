// Helpers of the Qt suites (see QtTestSupport.h).
#include "QtTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextStream>

#include <cstdint>

#include "Zoetra/Zoetra.h"
#include "platform/gdi.h"
#include "platform/windows.h"
#include "qt/ZoetraWidget.h"

namespace qttest {

// Gives the Qt suites repeatable input and a second way to work out the right answer. FixtureFlic
// encodes the pictures of FixtureImage in memory; ExpectedPicture derives from a control's surface
// and colours what a form should show, while Framebuffer and Grabbed fetch what was painted. Those
// pictures are RGB32 with full alpha, so FirstDifference can compare them pixel by pixel. Sample
// files are checked by digest instead: ExpectedFiles reads the listed MD5s, and IndexMd5 and
// PaletteMd5 compute the same form from a decoded image.
std::vector<Suite> Suites() {
  return {{"widget", MakeWidgetTest},
          {"play", MakePlayTest},
          {"plugin", MakePluginTest},
          {"plugin_threads", MakePluginThreadTest},
          {"examples", MakeExampleTest}};
}

// A step of 37 per frame shifts each index by the same amount modulo 256, so neighbouring frames
// share no pixel value: at (3, 2) frame 1 has 3 + 4 + 37 = 44 and frame 2 has 81.
zoetra::flic::Image FixtureImage(int width, int height, int frame) {
  zoetra::flic::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = static_cast<std::uint8_t>((x + 2 * y + 37 * frame) % 256);
  return image;
}

zoetra::flic::Bytes FixtureFlic(int width, int height, int frames, int speed) {
  std::vector<zoetra::flic::Rgb> palette(256);
  // Red equals the index, so no two entries share a colour and a wrong index shows as a wrong
  // pixel. Entry 40 is (40, 24, 215), as 280 & 0xFF is 24.
  for (int i = 0; i < 256; ++i)
    palette[static_cast<size_t>(i)] = {static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>((i * 7) & 0xFF),
                                       static_cast<std::uint8_t>(255 - i)};
  zoetra::flic::FlicWriter writer(width, height);
  writer.Speed(static_cast<std::uint32_t>(speed));
  writer.AddImageFrame(FixtureImage(width, height, 1), &palette);
  for (int frame = 2; frame <= frames; ++frame) writer.AddImageFrame(FixtureImage(width, height, frame));
  writer.AddRingFrame();
  return writer.Build();
}

namespace {

// The colour table of the surface's bitmap, as 0xAARRGGBB.
std::vector<QRgb> ColourTable(const TFlicSurface& surface) {
  std::vector<QRgb> table;
  platform::RGBQUAD colours[256];
  // The bitmap's own table counts when all 256 entries come back; otherwise the surface's logical
  // palette takes its place.
  if (platform::GetDIBColorTable(surface.MemDC(), 0, 256, colours) == 256) {
    for (const platform::RGBQUAD& c : colours) table.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    return table;
  }
  for (const platform::PALETTEENTRY& e : surface.Palette().LogPalette.palPalEntry)
    table.push_back(qRgb(e.peRed, e.peGreen, e.peBlue));
  return table;
}

// The colour index at FLIC line `line`, column `column`.
std::uint8_t IndexAt(const TFlicSurface& surface, int column, int line) {
  const int row = surface.ReadHeight() - 1 - line;
  return surface.Pixels()[static_cast<std::ptrdiff_t>(row) * surface.Stride() + column];
}

}  // namespace

QImage ExpectedPicture(const TZoetra& control, QSize size, QColor background) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(background.rgb());
  const TFlicSurface& surface = control.GetSurface();
  if (!surface.Pixels() || !control.Visible()) return picture;
  const std::vector<QRgb> colours = ColourTable(surface);
  const int fw = surface.ReadWidth();
  const int fh = surface.ReadHeight();
  const bool stretch = control.GetStretchable();
  const int width = std::min(control.Width(), size.width());
  const int height = std::min(control.Height(), size.height());
  for (int y = 0; y < height; ++y) {
    // Divides by the control's full height, not the clipped one, so a cut-off picture keeps its
    // scale: 32 lines on a height of 70 give 69 * 32 / 70 = 31 for y = 69.
    const int line = stretch ? static_cast<int>(std::int64_t{y} * fh / control.Height()) : y;
    if (line >= fh) continue;
    for (int x = 0; x < width; ++x) {
      const int column = stretch ? static_cast<int>(std::int64_t{x} * fw / control.Width()) : x;
      if (column >= fw) continue;
      picture.setPixel(x, y, colours[IndexAt(surface, column, line)]);
    }
  }
  return picture;
}

QImage Framebuffer(const TZoetra& control) {
  platform::Framebuffer fb;
  // A null image has size 0x0, so FirstDifference reports a control without a parent or
  // framebuffer as a size mismatch.
  if (!control.Parent() || !platform::GetFramebuffer(control.Parent()->Handle(), &fb) || !fb.pixels)
    return QImage();
  QImage image(fb.width, fb.height, QImage::Format_RGB32);
  for (int y = 0; y < fb.height; ++y)
    for (int x = 0; x < fb.width; ++x)
      image.setPixel(x, y, fb.pixels[static_cast<std::ptrdiff_t>(y) * fb.pitch + x] | 0xFF000000u);
  return image;
}

QImage Grabbed(ZoetraWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString FirstDifference(const QImage& got, const QImage& want) {
  if (got.size() != want.size())
    return QStringLiteral("size %1x%2, want %3x%4")
        .arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height());
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixel(x, y) != want.pixel(x, y))
        return QStringLiteral("pixel (%1, %2): %3, want %4")
            .arg(x).arg(y).arg(got.pixel(x, y), 8, 16, QLatin1Char('0'))
            .arg(want.pixel(x, y), 8, 16, QLatin1Char('0'));
  return QString();
}

// Leaves out the padding QImage adds to bring a line to a multiple of four bytes: at width 37,
// three bytes of 40. The image must have one byte per pixel.
QString IndexMd5(const QImage& indexed) {
  QCryptographicHash md5(QCryptographicHash::Md5);
  for (int y = 0; y < indexed.height(); ++y)
    md5.addData(QByteArrayView(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width()));
  return QString::fromLatin1(md5.result().toHex());
}

QString PaletteMd5(const QImage& indexed) {
  QByteArray rgb;
  const QList<QRgb> table = indexed.colorTable();
  for (int i = 0; i < 256; ++i) {
    // A shorter table is filled up with black, so the digest always covers 768 bytes.
    const QRgb c = i < table.size() ? table[i] : 0;
    rgb.append(static_cast<char>(qRed(c))).append(static_cast<char>(qGreen(c))).append(static_cast<char>(qBlue(c)));
  }
  return QString::fromLatin1(QCryptographicHash::hash(rgb, QCryptographicHash::Md5).toHex());
}

QString SamplesDir() {
  const QString dir = QString::fromStdString(testsupport::SamplesDir());
  return dir.isEmpty() || !QFileInfo(dir).isDir() ? QString() : dir;
}

// file <TAB> frame <TAB> index_md5 <TAB> palette_md5, after a header line;
// the files lie in real/ or generated/.
std::vector<ExpectedFile> ExpectedFiles() {
  std::vector<ExpectedFile> files;
  const QString dir = SamplesDir();
  if (dir.isEmpty()) return files;
  QFile table(dir + QStringLiteral("/expected.tsv"));
  if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) return files;
  QTextStream in(&table);
  in.readLine();
  while (!in.atEnd()) {
    const QStringList fields = in.readLine().split(QLatin1Char('\t'));
    if (fields.size() < 4) continue;
    // Rows of one file must be adjacent: a name that comes back after another one starts a second
    // entry.
    if (files.empty() || files.back().name != fields[0]) {
      ExpectedFile file;
      file.name = fields[0];
      // The path stays empty when neither folder has the file; when both do, generated/ wins.
      for (const char* folder : {"real", "generated"}) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + fields[0];
        if (QFileInfo::exists(path)) file.path = path;
      }
      files.push_back(file);
    }
    files.back().frames.push_back({fields[1].toInt(), fields[2], fields[3]});
  }
  return files;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  return QTest::qWaitFor(done, timeoutMs);
}

}  // namespace qttest
