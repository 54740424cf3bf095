// In-memory clipboard for tests, with the same change-count and item rules as
// the system one, plus fault injection: a failing operation throws, and a
// refused write returns false.
//
//   InMemoryPasteboard pb;
//   pb.throwOn("pasteboardItems", std::make_exception_ptr(std::runtime_error("gone")));
//
// Operation names: "changeCount", "stringForType", "dataForType",
// "clearContents", "setStringForType", "setDataForType", "pasteboardItems",
// "writeObjects". A fault stays armed until clearFaults().
//
// Thread-safe: one mutex guards the contents (unlike the system clipboard).
#pragma once

#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "platform/pasteboard/Pasteboard.h"

namespace zorel::platform {

class InMemoryPasteboard final : public Pasteboard {
 public:
  std::int64_t changeCount() const override;
  std::optional<std::string> stringForType(std::string_view type) const override;
  std::optional<PasteboardData> dataForType(std::string_view type) const override;
  std::int64_t clearContents() override;
  bool setStringForType(std::string_view text, std::string_view type) override;
  bool setDataForType(const PasteboardData& data, std::string_view type) override;
  std::vector<PasteboardItem> pasteboardItems() const override;
  bool writeObjects(const std::vector<PasteboardItem>& items) override;

  // Simulates another application taking the clipboard: replaces the items and
  // bumps the change count once.
  void simulateExternalChange(std::vector<PasteboardItem> items);

  void throwOn(const std::string& operation, std::exception_ptr error);
  void refuseWrites(bool refuse);
  void clearFaults();
  // How often each operation was called (faulting calls included).
  int callCount(const std::string& operation) const;

 private:
  void enter(const std::string& operation) const;
  bool addRepresentation(const std::string& operation, const PasteboardData& data, std::string_view type);

  mutable std::mutex mutex_;  // guards everything below
  std::vector<PasteboardItem> items_;
  std::int64_t changeCount_ = 0;
  std::map<std::string, std::exception_ptr> faults_;
  bool refuseWrites_ = false;
  mutable std::map<std::string, int> calls_;
};

}  // namespace zorel::platform
