#include "platform/pasteboard/InMemoryPasteboard.h"

namespace zorel::platform {

void InMemoryPasteboard::enter(const std::string& operation) const {
  ++calls_[operation];
  auto it = faults_.find(operation);
  if (it != faults_.end()) std::rethrow_exception(it->second);
}

std::int64_t InMemoryPasteboard::changeCount() const {
  std::lock_guard lock(mutex_);
  enter("changeCount");
  return changeCount_;
}

std::optional<std::string> InMemoryPasteboard::stringForType(std::string_view type) const {
  std::lock_guard lock(mutex_);
  enter("stringForType");
  for (const auto& item : items_) {
    if (auto s = item.stringForType(type)) return s;
  }
  return std::nullopt;
}

std::optional<PasteboardData> InMemoryPasteboard::dataForType(std::string_view type) const {
  std::lock_guard lock(mutex_);
  enter("dataForType");
  for (const auto& item : items_) {
    if (auto d = item.dataForType(type)) return d;
  }
  return std::nullopt;
}

std::int64_t InMemoryPasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  enter("clearContents");
  items_.clear();
  return ++changeCount_;
}

bool InMemoryPasteboard::setStringForType(std::string_view text, std::string_view type) {
  return addRepresentation("setStringForType", PasteboardData(text.begin(), text.end()), type);
}

bool InMemoryPasteboard::setDataForType(const PasteboardData& data, std::string_view type) {
  return addRepresentation("setDataForType", data, type);
}

bool InMemoryPasteboard::addRepresentation(const std::string& operation, const PasteboardData& data,
                                           std::string_view type) {
  std::lock_guard lock(mutex_);
  enter(operation);
  if (refuseWrites_) return false;
  if (items_.empty()) items_.emplace_back();
  items_.front().setDataForType(data, type);
  return true;
}

std::vector<PasteboardItem> InMemoryPasteboard::pasteboardItems() const {
  std::lock_guard lock(mutex_);
  enter("pasteboardItems");
  return items_;
}

bool InMemoryPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
  std::lock_guard lock(mutex_);
  enter("writeObjects");
  if (refuseWrites_) return false;
  for (const auto& item : items) items_.push_back(item);
  return true;
}

void InMemoryPasteboard::simulateExternalChange(std::vector<PasteboardItem> items) {
  std::lock_guard lock(mutex_);
  items_ = std::move(items);
  ++changeCount_;
}

void InMemoryPasteboard::throwOn(const std::string& operation, std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  faults_[operation] = std::move(error);
}

void InMemoryPasteboard::refuseWrites(bool refuse) {
  std::lock_guard lock(mutex_);
  refuseWrites_ = refuse;
}

void InMemoryPasteboard::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  refuseWrites_ = false;
}

int InMemoryPasteboard::callCount(const std::string& operation) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

}  // namespace zorel::platform
