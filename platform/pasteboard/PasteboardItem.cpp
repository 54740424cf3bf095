#include "platform/pasteboard/Pasteboard.h"

#include <algorithm>

namespace zorel::platform {

std::vector<std::string> PasteboardItem::types() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [type, data] : entries_) out.push_back(type);
  return out;
}

std::optional<PasteboardData> PasteboardItem::dataForType(std::string_view type) const {
  for (const auto& [t, data] : entries_) {
    if (t == type) return data;
  }
  return std::nullopt;
}

std::optional<std::string> PasteboardItem::stringForType(std::string_view type) const {
  auto data = dataForType(type);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

bool PasteboardItem::setDataForType(PasteboardData data, std::string_view type) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == type; });
  if (it != entries_.end()) {
    it->second = std::move(data);
  } else {
    entries_.emplace_back(std::string(type), std::move(data));
  }
  return true;
}

bool PasteboardItem::setStringForType(std::string_view text, std::string_view type) {
  return setDataForType(PasteboardData(text.begin(), text.end()), type);
}

}  // namespace zorel::platform
