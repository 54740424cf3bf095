// The system clipboard through Qt's QClipboard (X11 or Wayland, whichever the
// Qt platform plugin speaks). The clipboard holds one set of representations,
// so it is presented as at most one item; writing several items merges their
// types into that one (the first item's representation of a type wins).
//
// The change count is this process's count of clipboard changes: one per
// clearContents() and one per change made by another application; our own
// writes after a clear do not count (see Pasteboard::changeCount).
//
// Main-thread-only; needs a QGuiApplication.
#pragma once

#include <QMetaObject>
#include <memory>

#include "platform/pasteboard/Pasteboard.h"

class QClipboard;
class QMimeData;

namespace zorel::platform {

class QClipboardPasteboard final : public Pasteboard {
 public:
  // Throws std::runtime_error when no QGuiApplication exists.
  QClipboardPasteboard();
  ~QClipboardPasteboard() override;
  QClipboardPasteboard(const QClipboardPasteboard&) = delete;
  QClipboardPasteboard& operator=(const QClipboardPasteboard&) = delete;

  std::int64_t changeCount() const override;
  std::optional<std::string> stringForType(std::string_view type) const override;
  std::optional<PasteboardData> dataForType(std::string_view type) const override;
  std::int64_t clearContents() override;
  bool setStringForType(std::string_view text, std::string_view type) override;
  bool setDataForType(const PasteboardData& data, std::string_view type) override;
  std::vector<PasteboardItem> pasteboardItems() const override;
  bool writeObjects(const std::vector<PasteboardItem>& items) override;

 private:
  // Replaces the clipboard with a copy of the current data plus `item`'s types.
  bool addTypes(const PasteboardItem& item);

  QClipboard* clipboard_;
  // Shared with the change signal's handler so a late signal never touches a
  // destroyed pasteboard.
  struct Counter {
    std::int64_t count = 0;
    bool ownWrite = false;  // set while we change the clipboard ourselves
  };
  std::shared_ptr<Counter> counter_;
  QMetaObject::Connection connection_;
};

}  // namespace zorel::platform
