#include "speech/asr/streaming/SlidingWindowAsrConfig.h"

#include "speech/asr/ASRError.h"

#include <charconv>
#include <cmath>

namespace brannowick {

namespace {
constexpr int64_t kMaxWindowSamples = 240000;
}

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::defaults() {
    static const SlidingWindowAsrConfig config{};
    return config;
}

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::streaming() {
    static const SlidingWindowAsrConfig config{11.0, 1.0, 2.0, 2.0, 10.0, 0.8, std::nullopt, std::nullopt};
    return config;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::custom(double chunkDuration, double confirmationThreshold) {
    return {chunkDuration, std::min(chunkDuration * 0.5, 1.0), 2.0, 2.0, 10.0, confirmationThreshold, std::nullopt, std::nullopt};
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applying(TdtConfig config) const {
    SlidingWindowAsrConfig copy = *this;
    copy.tdtConfig = config;
    return copy;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applying(Language language) const {
    SlidingWindowAsrConfig copy = *this;
    copy.language = language;
    return copy;
}

int64_t SlidingWindowAsrConfig::samples(double seconds) {
    const double product = seconds * 16000.0;
    if (!std::isfinite(product) || std::fabs(product) > 9.0e18) return product < 0 ? INT64_MIN : INT64_MAX;
    return static_cast<int64_t>(product);
}

void SlidingWindowAsrConfig::validate() const {
    for (const auto& [name, value] : {std::pair{"chunkSeconds", chunkSeconds}, std::pair{"leftContextSeconds", leftContextSeconds},
                                      std::pair{"rightContextSeconds", rightContextSeconds}})
        if (!std::isfinite(value) || value < 0)
            throw SlidingWindowAsrError::invalidConfiguration(std::string(name) + " must be a finite number of seconds, 0 or more");
    if (chunkSamples() < 1) throw SlidingWindowAsrError::invalidConfiguration("chunkSeconds must cover at least one sample");
    const int64_t window = windowSamples();
    if (window > kMaxWindowSamples)
        throw SlidingWindowAsrError::invalidConfiguration("leftContextSeconds + chunkSeconds + rightContextSeconds = " +
                                                          shortestDecimal(leftContextSeconds + chunkSeconds + rightContextSeconds) + "s (" +
                                                          std::to_string(window) +
                                                          " samples) exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)");
}

ASRConfig SlidingWindowAsrConfig::asrConfig() const {
    return tdtConfig ? ASRConfig::defaultConfig().withTdtConfig(*tdtConfig) : ASRConfig::defaultConfig();
}

SlidingWindowAsrError::SlidingWindowAsrError(Kind kind, const std::string& description, std::exception_ptr underlying)
    : std::runtime_error(description), kind_(kind), underlying_(std::move(underlying)) {}

SlidingWindowAsrError SlidingWindowAsrError::streamAlreadyExists(AudioSource source) {
    return {Kind::streamAlreadyExists, std::string("A stream already exists for source: ") + (source == AudioSource::microphone ? "microphone" : "system")};
}
SlidingWindowAsrError SlidingWindowAsrError::audioBufferProcessingFailed(std::exception_ptr error) {
    return {Kind::audioBufferProcessingFailed, "Audio buffer processing failed: " + ASRError::describe(error), error};
}
SlidingWindowAsrError SlidingWindowAsrError::audioConversionFailed(std::exception_ptr error) {
    return {Kind::audioConversionFailed, "Audio conversion failed: " + ASRError::describe(error), error};
}
SlidingWindowAsrError SlidingWindowAsrError::modelProcessingFailed(std::exception_ptr error) {
    return {Kind::modelProcessingFailed, "Model processing failed: " + ASRError::describe(error), error};
}
SlidingWindowAsrError SlidingWindowAsrError::invalidConfiguration(const std::string& message) {
    return {Kind::invalidConfiguration, "Invalid configuration: " + message};
}
SlidingWindowAsrError SlidingWindowAsrError::modelsNotLoaded() { return {Kind::modelsNotLoaded, "ASR models have not been loaded"}; }
SlidingWindowAsrError SlidingWindowAsrError::bufferOverflow() { return {Kind::bufferOverflow, "Audio buffer overflow occurred"}; }

std::vector<std::string> SlidingWindowTranscriptionUpdate::tokens() const {
    std::vector<std::string> out;
    for (const auto& t : tokenTimings) out.push_back(t.token);
    return out;
}

std::string shortestDecimal(double value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, r.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

} // namespace brannowick
