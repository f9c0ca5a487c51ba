// qt_player [FILE] [--play] [--loops N] [--quit-at-end]: a FLIC player
// made of the Zoetra widget. --quit-at-end leaves when play ends (with
// --play, for a run without anyone at the screen).
#include <QApplication>
#include <QCommandLineParser>

#include "PlayerWindow.h"
#include "qt/ZoetraWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Plays FLIC animations (.fli, .flc)."));
  options.addHelpOption();
  options.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The animation to open."));
  options.addOption({QStringLiteral("play"), QStringLiteral("Start playing at once.")});
  options.addOption({QStringLiteral("loops"), QStringLiteral("Play N loops (0: no end)."),
                     QStringLiteral("N"), QStringLiteral("0")});
  options.addOption({QStringLiteral("quit-at-end"), QStringLiteral("Quit when play ends.")});
  options.process(app);

  PlayerWindow window;
  ZoetraWidget* player = window.player();
  if (!options.positionalArguments().isEmpty()) window.openFile(options.positionalArguments().first());
  player->setPlayLoops(options.value(QStringLiteral("loops")).toInt());
  if (options.isSet(QStringLiteral("quit-at-end")))
    QObject::connect(player, &ZoetraWidget::stopped, &app, &QApplication::quit);
  window.resize(std::max(player->sizeHint().width(), 320) + 40, player->sizeHint().height() + 120);
  window.show();
  if (options.isSet(QStringLiteral("play"))) {
    if (player->status() != 1) return 1;  // nothing to play: the status line told why
    player->play();
  }
  return app.exec();
}
