/*
 * Wraps one Zoetra widget in a window and keeps the toolbar, slider and status line in step with
 * it. Commands go to the widget; its signals lead back to updateControls, which reads the widget's
 * state afresh instead of keeping a copy. The last error text is kept here until the next
 * openFile. When a shown frame or a newly opened file moves the slider, its signals are blocked,
 * so that the move does not come back as a seek.
 */
#include "PlayerWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "qt/ZoetraWidget.h"

namespace {

// Any status outside 1 to 4, such as 0, reads as no file.
QString StatusName(int status) {
  switch (status) {
    case 1:
      return PlayerWindow::tr("stopped");
    case 2:
      return PlayerWindow::tr("loading");
    case 3:
      return PlayerWindow::tr("playing");
    case 4:
      return PlayerWindow::tr("paused");
    default:
      return PlayerWindow::tr("no file");
  }
}

}  // namespace

PlayerWindow::PlayerWindow(QWidget* parent) : QMainWindow(parent) {
  player_ = new ZoetraWidget;
  player_->setStretchable(true);
  slider_ = new QSlider(Qt::Horizontal);
  // Frames count from 1, and openFile holds the maximum at 1 or more to match.
  slider_->setMinimum(1);
  status_ = new QLabel;
  statusBar()->addWidget(status_, 1);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(player_, 1);
  layout->addWidget(slider_);
  setCentralWidget(central);

  QToolBar* tools = addToolBar(tr("Player"));
  open_ = tools->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), tr("Open"),
                           this, &PlayerWindow::chooseFile);
  play_ = tools->addAction(style()->standardIcon(QStyle::SP_MediaPlay), tr("Play"), this,
                           &PlayerWindow::playOrPause);
  stop_ = tools->addAction(style()->standardIcon(QStyle::SP_MediaStop), tr("Stop"), player_,
                           &ZoetraWidget::stop);
  back_ = tools->addAction(style()->standardIcon(QStyle::SP_MediaSeekBackward), tr("Back"),
                           player_, &ZoetraWidget::back);
  step_ = tools->addAction(style()->standardIcon(QStyle::SP_MediaSeekForward), tr("Step"),
                           player_, &ZoetraWidget::step);

  connect(player_, &ZoetraWidget::frameShown, this, &PlayerWindow::showFrame);
  connect(player_, &ZoetraWidget::statusChanged, this, &PlayerWindow::updateControls);
  // The text is stored before updateControls runs, since that call appends it to the status line.
  connect(player_, &ZoetraWidget::errorOccurred, this, [this](int, const QString& text) {
    error_ = text;
    updateControls();
  });
  // The widget seeks while stopped or paused (a paused play ends first);
  // while playing the slider only follows the frames.
  connect(slider_, &QSlider::valueChanged, this, [this](int frame) {
    if (player_->status() == 1 || player_->status() == 4) player_->setCurrentFrame(frame);
  });
  // Has to come last: it touches the actions, the slider and the label made above.
  updateControls();
}

void PlayerWindow::openFile(const QString& fileName) {
  // Cleared before open, so that an error signalled during the call is still there for
  // updateControls below.
  error_.clear();
  player_->open(fileName);
  const QSignalBlocker block(slider_);
  // The range is set before the value, because QSlider clamps a value to its range. With no frames
  // both become 1.
  slider_->setMaximum(std::max(player_->frameCount(), 1));
  slider_->setValue(std::max(player_->currentFrame(), 1));
  setWindowTitle(QFileInfo(fileName).fileName() + QStringLiteral(" - Zoetra"));
  updateControls();
}

void PlayerWindow::chooseFile() {
  const QString fileName = QFileDialog::getOpenFileName(
      this, tr("Open an animation"), QString(), tr("FLIC animations (*.fli *.flc);;All files (*)"));
  if (!fileName.isEmpty()) openFile(fileName);
}

void PlayerWindow::playOrPause() {
  switch (player_->status()) {
    case 3:
      player_->pause();
      break;
    case 4:
      player_->resume();
      break;
    default:
      player_->play();
      break;
  }
}

void PlayerWindow::showFrame(int frame, int loop) {
  (void)loop;
  // While stopped or paused, an unblocked setValue would make the valueChanged handler seek to the
  // frame just shown.
  const QSignalBlocker block(slider_);
  slider_->setValue(frame);
  updateControls();
}

void PlayerWindow::updateControls() {
  const int status = player_->status();
  const bool open = status != 0;
  const bool canMove = status == 1 || status == 4;  // stopped or paused
  play_->setEnabled(open);
  // One action serves three states: status 3 shows the pause icon and "Pause", status 4 the play
  // icon and "Resume", others "Play".
  play_->setIcon(style()->standardIcon(status == 3 ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  play_->setText(status == 3 ? tr("Pause") : status == 4 ? tr("Resume") : tr("Play"));
  stop_->setEnabled(status == 3 || status == 4);
  back_->setEnabled(canMove);
  step_->setEnabled(canMove);
  slider_->setEnabled(canMove);
  QString line = open ? tr("frame %1 of %2, loop %3, %4")
                            .arg(player_->currentFrame())
                            .arg(player_->frameCount())
                            .arg(player_->currentLoop())
                            .arg(StatusName(status))
                      : StatusName(status);
  if (!error_.isEmpty()) line += QStringLiteral(" (") + error_ + QLatin1Char(')');
  status_->setText(line);
}
