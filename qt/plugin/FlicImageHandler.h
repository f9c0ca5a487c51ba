// Reads FLIC animations (.fli, .flc) for QImageReader and QMovie.
//
// The frames come from the control itself: a TZoetra with no form, no play
// thread and nothing painted on screen opens the file, then steps from
// frame to frame; each image is the control's colour-index plane with the
// colour table of its surface (QImage::Format_Indexed8). imageCount is the
// header's frame count, nextImageDelay the frame delay that play uses, and
// loopCount -1 (the animation loops for ever). A damaged file gives the
// frames before the first one the control reports damaged (error 772), then
// read fails and canRead is false.
//
// Threads: each handler has a control of its own, and the control touches
// only the stand-in's locked tables while it opens and steps, so handlers
// may run on any thread (one thread per QImageReader, as Qt requires).
#pragma once

#include <QImageIOHandler>
#include <QTemporaryFile>

#include <memory>

class TZoetra;

class FlicImageHandler final : public QImageIOHandler {
 public:
  FlicImageHandler();
  ~FlicImageHandler() override;

  bool canRead() const override;
  bool read(QImage* image) override;
  int imageCount() const override;
  int loopCount() const override { return -1; }
  int nextImageDelay() const override;
  bool jumpToImage(int imageNumber) override;
  int currentImageNumber() const override { return current_; }
  QVariant option(ImageOption option) const override;
  bool supportsOption(ImageOption option) const override;

  // A FLIC header (magic 0xAF11 or 0xAF12) at the device's position.
  static bool CanRead(QIODevice* device);

 private:
  // Opens the device's file in the control, once; false when it does not
  // open.
  bool Load() const;
  bool OpenControl() const;
  // Moves the control to image `index` (frame index + 1); false when a
  // damaged frame lies on the way.
  bool MoveTo(int index);
  bool Fill(QImage* image) const;
  int Readable() const;

  mutable bool loaded_ = false;
  mutable bool failed_ = false;
  mutable QSize header_size_;
  mutable std::unique_ptr<QTemporaryFile> copy_;  // devices that are not a file on disk
  mutable std::unique_ptr<TZoetra> control_;
  mutable int count_ = 0;
  mutable int damaged_from_ = 0;  // images from here on are not given
  int shown_ = 0;                 // the image the control shows
  int next_ = 0;
  int current_ = -1;
};
