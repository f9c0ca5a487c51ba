// qt_widget FILE: the Zoetra widget in a window of its own. It plays FILE
// once, says when play reaches the last frame, and quits when play ends.
#include <QApplication>

#include <cstdio>

#include "Zoetra/Zoetra.h"
#include "qt/ZoetraWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return std::fprintf(stderr, "usage: qt_widget FILE\n"), 2;
  ZoetraWidget player;
  player.setStretchable(true);  // the picture over the whole widget
  QObject::connect(&player, &ZoetraWidget::errorOccurred, [&](int code, const QString& text) {
    std::fprintf(stderr, "qt_widget: %s: %s (error %d)\n", argv[1], qPrintable(text), code);
  });
  QObject::connect(&player, &ZoetraWidget::notified, [](int loop, int frame, int value) {
    std::printf("notified %d at frame %d loop %d\n", value, frame, loop);
  });
  QObject::connect(&player, &ZoetraWidget::stopped, &app, &QApplication::quit);  // play ended

  player.open(QString::fromLocal8Bit(argv[1]));
  if (player.status() != ZoetraStatus::Loaded) return 1;  // errorOccurred said why
  player.control()->Notify(1, player.frameCount(), 42);  // loop 1, last frame: value 42
  player.setPlayLoops(1);  // one loop, then stopped()
  player.resize(player.sizeHint() * 2);
  player.show();
  player.play();
  const int status = app.exec();
  std::printf("stopped at frame %d loop %d\n", player.currentFrame(), player.currentLoop());
  return status;
}
