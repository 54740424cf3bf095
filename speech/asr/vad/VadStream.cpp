#include "speech/asr/vad/VadStream.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace brannowick {

void validateTimeResolution(int timeResolution) {
    if (timeResolution < 0 || timeResolution > 15)
        throw std::invalid_argument("timeResolution must be between 0 and 15, got " + std::to_string(timeResolution));
}

VadStreamResult advanceVadStream(const VadStreamState& state, const VadResult& chunk, int64_t pieceLength,
                                 const VadSegmentationConfig& config, float defaultThreshold, bool returnSeconds,
                                 int timeResolution) {
    validateTimeResolution(timeResolution);
    config.validate();
    const float speech = config.speechThreshold(defaultThreshold);
    const float negative = config.effectiveNegativeThreshold(speech);
    const int64_t pad = vadSamplesOf(config.speechPadding);
    const int64_t minSilence = vadSamplesOf(config.minSilenceDuration);
    const int64_t after = state.processedSamples + pieceLength;
    const float p = chunk.probability;

    VadStreamResult result;
    result.state = state;
    result.state.modelState = chunk.outputState;
    result.state.processedSamples = after;
    result.probability = p;
    auto& next = result.state;

    std::optional<int64_t> eventSample;
    VadStreamEvent::Kind kind = VadStreamEvent::Kind::speechStart;
    if (p >= speech) {
        next.tempEndSample.reset();
        if (!next.triggered) {
            next.triggered = true;
            kind = VadStreamEvent::Kind::speechStart;
            eventSample = std::max<int64_t>(state.processedSamples - pad, 0);
        }
    } else if (p < negative && next.triggered) {
        if (!next.tempEndSample) next.tempEndSample = after;
        if (after - *next.tempEndSample >= minSilence) {
            kind = VadStreamEvent::Kind::speechEnd;
            eventSample = std::max<int64_t>(*next.tempEndSample + pad - pieceLength, 0);
            next.triggered = false;
            next.tempEndSample.reset();
        }
    }
    if (eventSample) {
        VadStreamEvent event{kind, *eventSample, std::nullopt};
        if (returnSeconds) {
            const double scale = std::pow(10.0, timeResolution);
            event.time = std::round(static_cast<double>(*eventSample) / 16000.0 * scale) / scale;
        }
        result.event = event;
    }
    return result;
}

} // namespace brannowick
