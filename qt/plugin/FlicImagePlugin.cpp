// The Qt image plugin for FLIC: format "flic", suffixes fli and flc.
#include <QImageIOPlugin>

#include "qt/plugin/FlicImageHandler.h"

class FlicImagePlugin final : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "flic.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
    if (format == "flic" || format == "fli" || format == "flc") return CanRead;
    if (!format.isEmpty() || !device || !device->isReadable()) return {};
    return FlicImageHandler::CanRead(device) ? CanRead : Capabilities();
  }

  // One format name, whichever key (or suffix) chose the plugin.
  QImageIOHandler* create(QIODevice* device, const QByteArray&) const override {
    auto* handler = new FlicImageHandler;
    handler->setDevice(device);
    handler->setFormat("flic");
    return handler;
  }
};

#include "FlicImagePlugin.moc"
