// The player's window: the Zoetra widget, a toolbar (open, play/pause,
// stop, step back and forward), a slider over the frames and a status line.
#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QSlider;
class ZoetraWidget;

class PlayerWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit PlayerWindow(QWidget* parent = nullptr);
  ZoetraWidget* player() const { return player_; }

 public slots:
  void openFile(const QString& fileName);
  void chooseFile();
  void playOrPause();

 private:
  void updateControls();
  void showFrame(int frame, int loop);

  ZoetraWidget* player_;
  QAction* open_;
  QAction* play_;
  QAction* stop_;
  QAction* back_;
  QAction* step_;
  QSlider* slider_;
  QLabel* status_;
  QString error_;
};
