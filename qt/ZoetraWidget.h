// ZoetraWidget: the Zoetra control (TZoetra) as a Qt widget.
//
//   auto* player = new ZoetraWidget(window);
//   QObject::connect(player, &ZoetraWidget::stopped, [] { /* play ended */ });
//   player->open("intro.flc");
//   player->setPlayLoops(2);
//   player->play();                      // plays inside QApplication::exec
//
// The widget hosts one TZoetra on a stand-in form of its own, sized like the
// widget, and shows what the control paints, one to one or stretched over
// the widget (stretchable). Qt's GUI thread is the control's UI thread: it
// must be the program's main thread. Play runs on the control's own thread;
// its hand-overs wake Qt's event loop, so a host runs nothing but
// QApplication::exec. The control behaves as it does anywhere else (codes,
// rules, messages), but for one thing the widget adds: stop(), step(),
// back(), first(), last() and setCurrentFrame() act while paused too, by
// ending the paused play and then moving from the frame on show (the
// control's own Stop acts only while playing, its moves only while
// stopped). control() reaches the control for everything the widget does
// not wrap (Notify, Cancel, Sound, OnPaint, ...): a notification at a
// frame is control()->Notify(loop, frame, value), asked while stopped,
// and comes as notified().
//
// Signals, in the order things happen:
//   frameShown(frame, loop)   the control moved to another frame (Open, a
//                             frame of play, a step or a seek)
//   notified(loop, frame, v)  the "Zoetra Notify" message: play reached a
//                             point given to control()->Notify, v its value
//   errorOccurred(code, text) ErrorCode became non-zero (262, 770, 771,
//                             772); code 0 when the stand-in raised an error
//                             (an unreadable file), text then names the
//                             file and the cause
//   statusChanged(status)     GetStatus() changed (0 to 4)
//   stopped()                 the "Zoetra Stop" message: a play ended
// The messages come only while the control's NotifyMessages and
// StatusMessages (properties notifyMessages, statusMessages) are on.
// Mouse presses, moves, releases, clicks and double clicks reach the
// control's MouseDown, MouseMove, MouseUp, Click and DblClick, through the
// input router the SDL back-end uses too (platform/backends/InputRouter.h).
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "platform/export.h"

class TZoetra;

class ZOETRA_API ZoetraWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool noPaintLoad READ noPaintLoad WRITE setNoPaintLoad)
  Q_PROPERTY(bool hideFlicWindow READ hideFlicWindow WRITE setHideFlicWindow)
  Q_PROPERTY(bool notifyMessages READ notifyMessages WRITE setNotifyMessages)
  Q_PROPERTY(bool statusMessages READ statusMessages WRITE setStatusMessages)
  Q_PROPERTY(bool stretchable READ stretchable WRITE setStretchable)
  Q_PROPERTY(bool autoPlay READ autoPlay WRITE setAutoPlay)
  Q_PROPERTY(int speed READ speed WRITE setSpeed)
  Q_PROPERTY(int playLoops READ playLoops WRITE setPlayLoops)
  Q_PROPERTY(int playFrames READ playFrames WRITE setPlayFrames)
  Q_PROPERTY(int currentFrame READ currentFrame WRITE setCurrentFrame)
  Q_PROPERTY(int currentLoop READ currentLoop)
  Q_PROPERTY(int frameCount READ frameCount)
  Q_PROPERTY(int status READ status NOTIFY statusChanged)
  Q_PROPERTY(int errorCode READ errorCode)
  Q_PROPERTY(QString fileName READ fileName)

 public:
  explicit ZoetraWidget(QWidget* parent = nullptr);
  ~ZoetraWidget() override;

  // The control itself; it lives as long as the widget, which owns it (do
  // not delete it or take it off its form). Call it on the GUI thread only.
  TZoetra* control() const;

  // The six published options; they act as the control's own do.
  bool noPaintLoad() const;
  void setNoPaintLoad(bool value);
  bool hideFlicWindow() const;
  void setHideFlicWindow(bool value);
  bool notifyMessages() const;
  void setNotifyMessages(bool value);
  bool statusMessages() const;
  void setStatusMessages(bool value);
  bool stretchable() const;
  void setStretchable(bool value);
  bool autoPlay() const;
  void setAutoPlay(bool value);

  // The frame delay in ms (GetSpeed/SetSpeed: only while a file is open)
  // and the limits of the next play (0: none).
  int speed() const;
  void setSpeed(int ms);
  int playLoops() const;
  void setPlayLoops(int loops);
  int playFrames() const;
  void setPlayFrames(int frames);

  int currentFrame() const;
  int currentLoop() const;
  int frameCount() const;
  QSize animationSize() const;  // (0, 0) while no file is open
  int status() const;
  int errorCode() const;
  QString fileName() const;
  // What an error code means, in words ("" for 0).
  static QString errorText(int code);

  // The animation's size; 128 x 128 (the control's own) while none is open.
  QSize sizeHint() const override;

 public slots:
  // What each does while stopped, playing and paused: README.md, "Qt".
  void open(const QString& fileName);
  void play();
  void pause();
  void resume();
  void stop();
  void step();
  void back();
  void first();
  void last();
  void setCurrentFrame(int frame);

 signals:
  void frameShown(int frame, int loop);
  void notified(int loop, int frame, int value);
  void stopped();
  void statusChanged(int status);
  void errorOccurred(int code, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  class Private;
  friend class Private;
  std::unique_ptr<Private> d_;
};
