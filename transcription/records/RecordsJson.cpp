#include "transcription/records/RecordsJson.h"

#include <string>

namespace zorel {
namespace {

template <class E, class Parse>
void decodeRaw(const nlohmann::json& j, E& out, Parse parse, const char* typeName) {
  const auto& raw = j.get_ref<const std::string&>();  // type_error for a non-string
  auto parsed = parse(raw);
  if (!parsed)
    throw nlohmann::json::type_error::create(302, std::string("unknown ") + typeName + " raw value \"" + raw + "\"",
                                             &j);
  out = *parsed;
}

}  // namespace

void to_json(nlohmann::json& j, StyleCategory v) { j = std::string(rawValue(v)); }
void from_json(const nlohmann::json& j, StyleCategory& v) {
  decodeRaw(j, v, styleCategoryFromRawValue, "StyleCategory");
}
void to_json(nlohmann::json& j, WritingStyle v) { j = std::string(rawValue(v)); }
void from_json(const nlohmann::json& j, WritingStyle& v) { decodeRaw(j, v, writingStyleFromRawValue, "WritingStyle"); }
void to_json(nlohmann::json& j, OverlayPosition v) { j = std::string(rawValue(v)); }
void from_json(const nlohmann::json& j, OverlayPosition& v) {
  decodeRaw(j, v, overlayPositionFromRawValue, "OverlayPosition");
}
void to_json(nlohmann::json& j, TranscriptionProvider v) { j = std::string(rawValue(v)); }
void from_json(const nlohmann::json& j, TranscriptionProvider& v) {
  decodeRaw(j, v, transcriptionProviderFromRawValue, "TranscriptionProvider");
}

void to_json(nlohmann::json& j, const PromptStyleContext& v) {
  j = nlohmann::json{{"category", v.category}, {"writingStyle", v.writingStyle}};
}
void from_json(const nlohmann::json& j, PromptStyleContext& v) {
  v.category = j.at("category").get<StyleCategory>();
  v.writingStyle = j.at("writingStyle").get<WritingStyle>();
}

void to_json(nlohmann::json& j, const TranscriptWordTiming& v) {
  j = nlohmann::json{{"word", v.word}, {"startTime", v.startTime}, {"endTime", v.endTime}};
}
void from_json(const nlohmann::json& j, TranscriptWordTiming& v) {
  v.word = j.at("word").get<std::string>();
  v.startTime = j.at("startTime").get<double>();
  v.endTime = j.at("endTime").get<double>();
}

}  // namespace zorel
