// The system clipboard as the application sees it: a change count that grows
// with every change of the contents, typed reads and writes, and a list of
// items, each holding one representation per type. Types are MIME type names
// (see PasteboardTypes.h); any other name is kept as an opaque custom format.
//
// Implementations may throw on a failing platform call; callers that must not
// see an exception go through the guarded shims beside it
// (PasteboardShims.h).
//
// Threading: implementations are main-thread-only unless they say otherwise
// (the system clipboard belongs to the GUI thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorel::platform {

using PasteboardData = std::vector<std::uint8_t>;

// One clipboard item: an ordered set of (type, bytes) representations.
// Value type; thread-compatible.
class PasteboardItem {
 public:
  PasteboardItem() = default;

  std::vector<std::string> types() const;
  std::optional<PasteboardData> dataForType(std::string_view type) const;
  // The representation as UTF-8 text; none when the type is absent.
  std::optional<std::string> stringForType(std::string_view type) const;
  // Adds or replaces the representation of `type`. Always true (kept Boolean
  // so that callers treat it like a platform write that may refuse).
  bool setDataForType(PasteboardData data, std::string_view type);
  bool setStringForType(std::string_view text, std::string_view type);

  bool empty() const { return entries_.empty(); }
  bool operator==(const PasteboardItem&) const = default;

 private:
  std::vector<std::pair<std::string, PasteboardData>> entries_;
};

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // Grows by one when the contents are cleared (by us or by another
  // application taking the clipboard); writes after a clear leave it as the
  // clear made it, so the count a writer got from clearContents() tells it
  // later whether the clipboard still holds what it wrote.
  virtual std::int64_t changeCount() const = 0;
  // Reads of the first item that has the type; none when no item has it.
  virtual std::optional<std::string> stringForType(std::string_view type) const = 0;
  virtual std::optional<PasteboardData> dataForType(std::string_view type) const = 0;
  // Empties the clipboard and returns the new change count.
  virtual std::int64_t clearContents() = 0;
  // Adds a representation to the current contents (creating one item when the
  // clipboard is empty). False when the platform refused the write.
  virtual bool setStringForType(std::string_view text, std::string_view type) = 0;
  virtual bool setDataForType(const PasteboardData& data, std::string_view type) = 0;
  // Copies of the current items; empty when the clipboard holds nothing.
  virtual std::vector<PasteboardItem> pasteboardItems() const = 0;
  // Adds the items to the (usually just cleared) contents. False when refused.
  virtual bool writeObjects(const std::vector<PasteboardItem>& items) = 0;
};

}  // namespace zorel::platform
