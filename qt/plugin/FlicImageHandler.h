// Reads FLIC animations (.fli, .flc) for QImageReader and QMovie.
//
// The frames come from the format library's decoder over the device's
// bytes, read once: each image is the colour-index plane with the frame's
// colours (QImage::Format_Indexed8), or, for a hi-colour file, its true
// colours (QImage::Format_RGB32). imageCount is the frames the file
// holds (FlicFramesHeld: the header's count, or fewer when fewer records
// follow), nextImageDelay the frame delay that play uses, and loopCount -1
// (the animation loops for ever). A damaged file gives the frames before
// the first one whose decoding meets damage, then read fails and canRead is
// false. Before a file's first colour chunk every colour is black.
//
// Threads: each handler has a decoder of its own, and the decoder touches
// nothing shared, so handlers may run on any thread (one thread per
// QImageReader, as Qt requires).
#pragma once

#include <QByteArray>
#include <QImageIOHandler>

#include <memory>
#include <optional>

#include "flic/Decode.h"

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

  // A FLIC header (magic 0xAF11, 0xAF12 or 0xAF44) at the device's position.
  static bool CanRead(QIODevice* device);

 private:
  // Reads the device's bytes and decodes frame 1, once; false when it is
  // no FLIC file, too large, or frame 1 is damaged.
  bool Load() const;
  // Moves the decoder to image `index` (frame index + 1); false when a
  // damaged frame lies on the way.
  bool MoveTo(int index);
  bool Fill(QImage* image) const;
  int Readable() const;
  // Decodes the next frame; false (damaged_from_ set) when it met damage.
  bool DecodeNext() const;

  mutable bool loaded_ = false;
  mutable bool failed_ = false;
  mutable QSize header_size_;
  mutable QByteArray bytes_;
  mutable std::optional<zoetra::flic::FlicDecoder> decoder_;
  mutable zoetra::flic::Image picture_;
  mutable zoetra::flic::RgbImage rgbPicture_;  // a hi-colour file's
  mutable int count_ = 0;
  mutable int damaged_from_ = 0;  // images from here on are not given
  mutable int shown_ = 0;         // the image the picture holds
  int next_ = 0;
  int current_ = -1;
};
