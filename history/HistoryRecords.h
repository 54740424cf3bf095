// The two kinds of history record, persistent rows of "History.sqlite":
// ClipboardEntry, one item another application put on the clipboard, and
// TranscriptionEntry, one finished dictation. The history store creates,
// changes and deletes them; views and the export read them.
//
// Identity is the stored row (see PersistentModel); lists use `id`.
//
// Main-thread-only.
#pragma once

#include <optional>
#include <string>

#include "platform/persistence/PersistentModel.h"
#include "platform/persistence/Value.h"

namespace zorel {

class ClipboardEntry : public platform::PersistentModel {
 public:
  static const platform::EntitySchema& entity();
  static constexpr const char* kId = "id";
  static constexpr const char* kText = "text";
  static constexpr const char* kCreatedAt = "createdAt";
  static constexpr const char* kLastAccessedAt = "lastAccessedAt";
  static constexpr const char* kAppName = "appName";
  static constexpr const char* kIsPinned = "isPinned";
  static constexpr const char* kContentType = "contentType";
  static constexpr const char* kRtfData = "rtfData";
  static constexpr const char* kImageData = "imageData";
  // The fold of `text` that search compares (see SearchMatching.h).
  static constexpr const char* kSearchText = "searchText";

  // What `contentType` holds.
  static constexpr const char* kPlain = "plain";
  static constexpr const char* kRtf = "rtf";
  static constexpr const char* kRtfd = "rtfd";
  static constexpr const char* kImage = "image";

  ClipboardEntry() : PersistentModel(entity()) {}

  platform::Uuid id() const { return platform::uuidOf(value(0)); }
  const std::string& text() const { return platform::textRefOf(value(1)); }
  platform::Date createdAt() const { return platform::dateOf(value(2)); }
  std::optional<platform::Date> lastAccessedAt() const { return optionalDate(value(3)); }
  std::optional<std::string> appName() const { return platform::optionalTextOf(value(4)); }
  bool isPinned() const { return platform::intOf(value(5)) != 0; }
  const std::string& contentType() const { return platform::textRefOf(value(6)); }
  std::optional<platform::Blob> rtfData() const { return optionalBlob(value(7)); }
  std::optional<platform::Blob> imageData() const { return optionalBlob(value(8)); }
  std::optional<std::string> searchText() const { return platform::optionalTextOf(value(9)); }

  void setId(const platform::Uuid& v) { setValue(0, platform::toValue(v)); }
  void setText(std::string v) { setValue(1, std::move(v)); }
  void setCreatedAt(platform::Date v) { setValue(2, platform::toValue(v)); }
  void setLastAccessedAt(std::optional<platform::Date> v) { setValue(3, platform::toValue(v)); }
  void setAppName(std::optional<std::string> v) { setValue(4, platform::toValue(v)); }
  void setPinned(bool v) { setValue(5, platform::toValue(v)); }
  void setContentType(std::string v) { setValue(6, std::move(v)); }
  void setRtfData(std::optional<platform::Blob> v) { setValue(7, blobValue(std::move(v))); }
  void setImageData(std::optional<platform::Blob> v) { setValue(8, blobValue(std::move(v))); }
  void setSearchText(std::optional<std::string> v) { setValue(9, platform::toValue(v)); }

  static std::optional<platform::Date> optionalDate(const platform::Value& v) {
    if (platform::isNull(v)) return std::nullopt;
    return platform::dateOf(v);
  }
  static std::optional<platform::Blob> optionalBlob(const platform::Value& v) {
    if (auto* b = std::get_if<platform::Blob>(&v)) return *b;
    return std::nullopt;
  }
  static platform::Value blobValue(std::optional<platform::Blob> v) {
    return v ? platform::Value{std::move(*v)} : platform::Value{};
  }
};

class TranscriptionEntry : public platform::PersistentModel {
 public:
  static const platform::EntitySchema& entity();
  static constexpr const char* kId = "id";
  static constexpr const char* kText = "text";
  static constexpr const char* kRawText = "rawText";
  static constexpr const char* kCreatedAt = "createdAt";
  static constexpr const char* kLastAccessedAt = "lastAccessedAt";
  static constexpr const char* kModelId = "modelId";
  static constexpr const char* kProcessedByAI = "processedByAI";
  static constexpr const char* kVoiceDuration = "voiceDuration";
  static constexpr const char* kIsPinned = "isPinned";
  static constexpr const char* kAiProcessingCost = "aiProcessingCost";
  static constexpr const char* kInputTokens = "inputTokens";
  static constexpr const char* kOutputTokens = "outputTokens";
  static constexpr const char* kProviderName = "providerName";
  static constexpr const char* kSearchText = "searchText";

  TranscriptionEntry() : PersistentModel(entity()) {}

  platform::Uuid id() const { return platform::uuidOf(value(0)); }
  const std::string& text() const { return platform::textRefOf(value(1)); }
  std::optional<std::string> rawText() const { return platform::optionalTextOf(value(2)); }
  platform::Date createdAt() const { return platform::dateOf(value(3)); }
  std::optional<platform::Date> lastAccessedAt() const { return ClipboardEntry::optionalDate(value(4)); }
  std::optional<std::string> modelId() const { return platform::optionalTextOf(value(5)); }
  bool processedByAI() const { return platform::intOf(value(6)) != 0; }
  std::optional<double> voiceDuration() const { return optionalReal(value(7)); }
  bool isPinned() const { return platform::intOf(value(8)) != 0; }
  std::optional<double> aiProcessingCost() const { return optionalReal(value(9)); }
  std::optional<std::int64_t> inputTokens() const { return optionalInt(value(10)); }
  std::optional<std::int64_t> outputTokens() const { return optionalInt(value(11)); }
  std::optional<std::string> providerName() const { return platform::optionalTextOf(value(12)); }
  std::optional<std::string> searchText() const { return platform::optionalTextOf(value(13)); }

  void setId(const platform::Uuid& v) { setValue(0, platform::toValue(v)); }
  void setText(std::string v) { setValue(1, std::move(v)); }
  void setRawText(std::optional<std::string> v) { setValue(2, platform::toValue(v)); }
  void setCreatedAt(platform::Date v) { setValue(3, platform::toValue(v)); }
  void setLastAccessedAt(std::optional<platform::Date> v) { setValue(4, platform::toValue(v)); }
  void setModelId(std::optional<std::string> v) { setValue(5, platform::toValue(v)); }
  void setProcessedByAI(bool v) { setValue(6, platform::toValue(v)); }
  void setVoiceDuration(std::optional<double> v) { setValue(7, platform::toValue(v)); }
  void setPinned(bool v) { setValue(8, platform::toValue(v)); }
  void setAiProcessingCost(std::optional<double> v) { setValue(9, platform::toValue(v)); }
  void setInputTokens(std::optional<std::int64_t> v) { setValue(10, platform::toValue(v)); }
  void setOutputTokens(std::optional<std::int64_t> v) { setValue(11, platform::toValue(v)); }
  void setProviderName(std::optional<std::string> v) { setValue(12, platform::toValue(v)); }
  void setSearchText(std::optional<std::string> v) { setValue(13, platform::toValue(v)); }

 private:
  static std::optional<double> optionalReal(const platform::Value& v) {
    if (platform::isNull(v)) return std::nullopt;
    return platform::doubleOf(v);
  }
  static std::optional<std::int64_t> optionalInt(const platform::Value& v) {
    if (platform::isNull(v)) return std::nullopt;
    return platform::intOf(v);
  }
};

}  // namespace zorel
