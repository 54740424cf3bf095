// A thread-safe in-memory clipboard whose calls a test can intercept: a hook
// runs before every call (to simulate another program copying at that
// moment), and writes can be refused a number of times.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"

namespace zorel::testing {

using platform::PasteboardData;
using platform::PasteboardItem;

class ScriptedPasteboard final : public platform::Pasteboard {
 public:
  platform::InMemoryPasteboard inner;
  std::function<void(const std::string& operation)> before;
  std::atomic<int> refuseWrites{0};

  std::int64_t changeCount() const override {
    hook("changeCount");
    return inner.changeCount();
  }
  std::optional<std::string> stringForType(std::string_view type) const override {
    hook("stringForType");
    return inner.stringForType(type);
  }
  std::optional<PasteboardData> dataForType(std::string_view type) const override {
    hook("dataForType");
    return inner.dataForType(type);
  }
  std::int64_t clearContents() override {
    hook("clearContents");
    return inner.clearContents();
  }
  bool setStringForType(std::string_view text, std::string_view type) override {
    hook("setStringForType");
    return inner.setStringForType(text, type);
  }
  bool setDataForType(const PasteboardData& data, std::string_view type) override {
    hook("setDataForType");
    return inner.setDataForType(data, type);
  }
  std::vector<PasteboardItem> pasteboardItems() const override {
    hook("pasteboardItems");
    return inner.pasteboardItems();
  }
  bool writeObjects(const std::vector<PasteboardItem>& items) override {
    hook("writeObjects");
    if (refuseWrites > 0) {
      --refuseWrites;
      return false;
    }
    return inner.writeObjects(items);
  }

  // Another program copies: replaces the contents, bumping the count once.
  void copyByAnotherProgram(const std::string& text) {
    PasteboardItem item;
    item.setStringForType(text, platform::pasteboard_type::kString);
    inner.simulateExternalChange({item});
  }

 private:
  void hook(const std::string& operation) const {
    if (before) before(operation);
  }
};

inline PasteboardData bytes(std::string_view s) { return PasteboardData(s.begin(), s.end()); }

inline PasteboardItem item(std::initializer_list<std::pair<std::string_view, std::string_view>> representations) {
  PasteboardItem result;
  for (const auto& [type, data] : representations) result.setDataForType(bytes(data), type);
  return result;
}

}  // namespace zorel::testing
