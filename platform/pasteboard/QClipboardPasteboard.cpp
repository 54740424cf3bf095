#include "platform/pasteboard/QClipboardPasteboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <stdexcept>

#include "platform/pasteboard/PasteboardTypes.h"

namespace zorel::platform {

namespace {

QString qtype(std::string_view type) { return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())); }

bool isPlainTextType(std::string_view type) {
  return type == pasteboard_type::kString || type == pasteboard_type::kUtf8String;
}

PasteboardData toData(const QByteArray& bytes) {
  return PasteboardData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
}

QByteArray toBytes(const PasteboardData& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

std::unique_ptr<QMimeData> copyOf(const QMimeData* source) {
  auto copy = std::make_unique<QMimeData>();
  if (!source) return copy;
  for (const QString& format : source->formats()) copy->setData(format, source->data(format));
  return copy;
}

}  // namespace

QClipboardPasteboard::QClipboardPasteboard()
    : clipboard_(nullptr), counter_(std::make_shared<Counter>()) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    throw std::runtime_error("the system clipboard needs a running GUI application");
  }
  clipboard_ = QGuiApplication::clipboard();
  std::weak_ptr<Counter> weak = counter_;
  connection_ = QObject::connect(clipboard_, &QClipboard::dataChanged, [weak] {
    auto counter = weak.lock();
    if (counter && !counter->ownWrite) ++counter->count;
  });
}

QClipboardPasteboard::~QClipboardPasteboard() { QObject::disconnect(connection_); }

std::int64_t QClipboardPasteboard::changeCount() const { return counter_->count; }

std::optional<std::string> QClipboardPasteboard::stringForType(std::string_view type) const {
  const QMimeData* mime = clipboard_->mimeData();
  if (!mime) return std::nullopt;
  if (isPlainTextType(type)) {
    if (!mime->hasText()) return std::nullopt;
    return mime->text().toStdString();
  }
  if (!mime->hasFormat(qtype(type))) return std::nullopt;
  const QByteArray bytes = mime->data(qtype(type));
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::optional<PasteboardData> QClipboardPasteboard::dataForType(std::string_view type) const {
  const QMimeData* mime = clipboard_->mimeData();
  if (!mime) return std::nullopt;
  if (isPlainTextType(type) && mime->hasText()) return toData(mime->text().toUtf8());
  if (!mime->hasFormat(qtype(type))) return std::nullopt;
  return toData(mime->data(qtype(type)));
}

std::int64_t QClipboardPasteboard::clearContents() {
  counter_->ownWrite = true;
  clipboard_->clear();
  counter_->ownWrite = false;
  return ++counter_->count;
}

bool QClipboardPasteboard::addTypes(const PasteboardItem& item) {
  auto mime = copyOf(clipboard_->mimeData());
  for (const std::string& type : item.types()) {
    const PasteboardData data = *item.dataForType(type);
    if (isPlainTextType(type)) {
      mime->setText(QString::fromUtf8(reinterpret_cast<const char*>(data.data()),
                                      static_cast<qsizetype>(data.size())));
    } else {
      mime->setData(qtype(type), toBytes(data));
    }
  }
  counter_->ownWrite = true;
  clipboard_->setMimeData(mime.release());  // the clipboard takes ownership
  counter_->ownWrite = false;
  return true;
}

bool QClipboardPasteboard::setStringForType(std::string_view text, std::string_view type) {
  PasteboardItem item;
  item.setStringForType(text, type);
  return addTypes(item);
}

bool QClipboardPasteboard::setDataForType(const PasteboardData& data, std::string_view type) {
  PasteboardItem item;
  item.setDataForType(data, type);
  return addTypes(item);
}

std::vector<PasteboardItem> QClipboardPasteboard::pasteboardItems() const {
  const QMimeData* mime = clipboard_->mimeData();
  if (!mime || mime->formats().isEmpty()) return {};
  PasteboardItem item;
  for (const QString& format : mime->formats()) {
    item.setDataForType(toData(mime->data(format)), format.toStdString());
  }
  return {item};
}

bool QClipboardPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
  if (items.empty()) return true;
  PasteboardItem merged;
  for (const auto& item : items) {
    for (const std::string& type : item.types()) {
      if (!merged.dataForType(type)) merged.setDataForType(*item.dataForType(type), type);
    }
  }
  return addTypes(merged);
}

}  // namespace zorel::platform
