#include "speech/asr/ASRResult.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace brannowick {

double jsonNumberOfFloat(float value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, value);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

namespace {
std::string format(const char* pattern, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}
} // namespace

std::string ASRPerformanceMetrics::summary() const {
    return "Performance Metrics:\n- Preprocessor: " + format("%.3f", preprocessorTime) + "s\n- Encoder: " + format("%.3f", encoderTime) +
           "s\n- Decoder: " + format("%.3f", decoderTime) + "s\n- Total: " + format("%.3f", totalProcessingTime) + "s\n- RTFx: " +
           format("%.1f", rtfx) + "x real-time\n- Peak Memory: " + format("%.1f", peakMemoryMB) + " MB\n- GPU Utilization: " +
           (gpuUtilization ? format("%.1f%%", *gpuUtilization) : std::string("N/A"));
}

float ASRResult::rtfx() const { return static_cast<float>(duration) / static_cast<float>(processingTime); }

ASRResult ASRResult::withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                                   std::optional<std::vector<std::string>> applied) const {
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detected);
    copy.ctcAppliedTerms = std::move(applied);
    return copy;
}

void to_json(nlohmann::json& j, const TokenTiming& v) {
    j = nlohmann::json{{"token", v.token},
                       {"tokenId", v.tokenId},
                       {"startTime", v.startTime},
                       {"endTime", v.endTime},
                       {"confidence", jsonNumberOfFloat(v.confidence)}};
}

void from_json(const nlohmann::json& j, TokenTiming& v) {
    v.token = j.at("token").get<std::string>();
    v.tokenId = j.at("tokenId").get<int>();
    v.startTime = j.at("startTime").get<double>();
    v.endTime = j.at("endTime").get<double>();
    v.confidence = j.at("confidence").get<float>();
}

void to_json(nlohmann::json& j, const WordTiming& v) {
    j = nlohmann::json{{"word", v.word}, {"startTime", v.startTime}, {"endTime", v.endTime}};
}

void from_json(const nlohmann::json& j, WordTiming& v) {
    v.word = j.at("word").get<std::string>();
    v.startTime = j.at("startTime").get<double>();
    v.endTime = j.at("endTime").get<double>();
}

void to_json(nlohmann::json& j, const ASRPerformanceMetrics& v) {
    j = nlohmann::json{{"preprocessorTime", v.preprocessorTime},
                       {"encoderTime", v.encoderTime},
                       {"decoderTime", v.decoderTime},
                       {"totalProcessingTime", v.totalProcessingTime},
                       {"rtfx", jsonNumberOfFloat(v.rtfx)},
                       {"peakMemoryMB", jsonNumberOfFloat(v.peakMemoryMB)}};
    if (v.gpuUtilization) j["gpuUtilization"] = jsonNumberOfFloat(*v.gpuUtilization);
}

void from_json(const nlohmann::json& j, ASRPerformanceMetrics& v) {
    v.preprocessorTime = j.at("preprocessorTime").get<double>();
    v.encoderTime = j.at("encoderTime").get<double>();
    v.decoderTime = j.at("decoderTime").get<double>();
    v.totalProcessingTime = j.at("totalProcessingTime").get<double>();
    v.rtfx = j.at("rtfx").get<float>();
    v.peakMemoryMB = j.at("peakMemoryMB").get<float>();
    v.gpuUtilization.reset();
    if (auto it = j.find("gpuUtilization"); it != j.end() && !it->is_null()) v.gpuUtilization = it->get<float>();
}

void to_json(nlohmann::json& j, const ASRResult& v) {
    j = nlohmann::json{{"text", v.text},
                       {"confidence", jsonNumberOfFloat(v.confidence)},
                       {"duration", v.duration},
                       {"processingTime", v.processingTime}};
    if (v.tokenTimings) j["tokenTimings"] = *v.tokenTimings;
    if (v.performanceMetrics) j["performanceMetrics"] = *v.performanceMetrics;
    if (v.ctcDetectedTerms) j["ctcDetectedTerms"] = *v.ctcDetectedTerms;
    if (v.ctcAppliedTerms) j["ctcAppliedTerms"] = *v.ctcAppliedTerms;
}

void from_json(const nlohmann::json& j, ASRResult& v) {
    v.text = j.at("text").get<std::string>();
    v.confidence = j.at("confidence").get<float>();
    v.duration = j.at("duration").get<double>();
    v.processingTime = j.at("processingTime").get<double>();
    auto optional = [&](const char* key, auto& field) {
        using T = typename std::decay_t<decltype(field)>::value_type;
        field.reset();
        if (auto it = j.find(key); it != j.end() && !it->is_null()) field = it->template get<T>();
    };
    optional("tokenTimings", v.tokenTimings);
    optional("performanceMetrics", v.performanceMetrics);
    optional("ctcDetectedTerms", v.ctcDetectedTerms);
    optional("ctcAppliedTerms", v.ctcAppliedTerms);
}

} // namespace brannowick
