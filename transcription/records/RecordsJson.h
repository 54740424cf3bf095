// JSON coding of the records that have one: the enumerations as their raw
// value, PromptStyleContext as {"category", "writingStyle"} and
// TranscriptWordTiming as {"word", "startTime", "endTime"}. Decoding ignores
// other keys and throws nlohmann::json::exception for a missing key, a value
// of the wrong kind or an unknown raw value; nothing is defaulted.
//
//   nlohmann::json j = timings;                              // file transcription's array
//   auto back = j.get<std::vector<TranscriptWordTiming>>();
//
// Pure functions; thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include "transcription/models/TranscriptionProvider.h"
#include "transcription/records/OverlayPosition.h"
#include "transcription/records/StyleCategory.h"
#include "transcription/records/TranscriptionContext.h"
#include "transcription/records/TranscriptionResult.h"
#include "transcription/records/WritingStyle.h"

namespace zorel {

void to_json(nlohmann::json& j, StyleCategory v);
void from_json(const nlohmann::json& j, StyleCategory& v);
void to_json(nlohmann::json& j, WritingStyle v);
void from_json(const nlohmann::json& j, WritingStyle& v);
void to_json(nlohmann::json& j, OverlayPosition v);
void from_json(const nlohmann::json& j, OverlayPosition& v);
void to_json(nlohmann::json& j, TranscriptionProvider v);
void from_json(const nlohmann::json& j, TranscriptionProvider& v);
void to_json(nlohmann::json& j, const PromptStyleContext& v);
void from_json(const nlohmann::json& j, PromptStyleContext& v);
void to_json(nlohmann::json& j, const TranscriptWordTiming& v);
void from_json(const nlohmann::json& j, TranscriptWordTiming& v);

}  // namespace zorel
