#include "speech/asr/vad/FsmnVadManager.h"

#include "speech/asr/ASRError.h"
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ml/FeatureProvider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace brannowick {

namespace {

constexpr float kSpeechScore = 0.2f;      // a frame is speech at or below this silence score
constexpr int kDecisionWindow = 20;        // frame decisions summed
constexpr int kToSpeech = 15;              // sum that turns silence into speech
constexpr int64_t kStartLead = 35;         // frames a segment starts before the frame that opened it
constexpr int64_t kEndSilence = 80;        // non-speech frames that end a segment
constexpr int64_t kEndBack = 70;           // frames the end lies before the frame that ended it
constexpr int64_t kLongestSegment = 6000;  // frames (60 s)

std::optional<ml::MultiArray> arrayNamed(const ml::FeatureProvider& outputs, const std::string& name) {
    const auto value = outputs.featureValue(name);
    if (!value || value->type() != ml::FeatureType::MultiArray) return std::nullopt;
    return value->multiArrayValue();
}

// The detector over per-frame silence scores: frame i stands for i x 10 ms.
std::vector<FsmnVadSegment> segmentsOf(const std::vector<float>& scores) {
    std::array<int, kDecisionWindow> ring{};
    std::size_t oldest = 0;
    int sum = 0;
    bool inSpeech = false;
    bool inSegment = false;
    int64_t segmentStart = 0;
    int64_t silenceRun = 0;
    std::vector<FsmnVadSegment> segments;
    const auto count = static_cast<int64_t>(scores.size());
    for (int64_t i = 0; i < count; ++i) {
        const float score = scores[static_cast<std::size_t>(i)];
        const int decision = score <= kSpeechScore ? 1 : 0; // NaN compares false: not speech
        sum += decision - ring[oldest];
        ring[oldest] = decision;
        oldest = (oldest + 1) % ring.size();

        bool speechNow;    // the frame ends in speech
        bool toSpeechOnly; // silence-to-speech
        if (!inSpeech && sum >= kToSpeech) {
            inSpeech = true;
            speechNow = true;
            toSpeechOnly = true;
        } else if (inSpeech && sum > kToSpeech) {
            speechNow = true;
            toSpeechOnly = false;
        } else {
            inSpeech = false;
            speechNow = false;
            toSpeechOnly = false;
        }
        if (toSpeechOnly && !inSegment) {
            inSegment = true;
            segmentStart = std::max<int64_t>(i - kStartLead, 0);
            silenceRun = 0;
        }
        if (!inSegment) continue;
        if (speechNow) {
            silenceRun = 0;
        } else if (++silenceRun >= kEndSilence) {
            segments.push_back({segmentStart * 10, (i - kEndBack) * 10});
            inSegment = false;
            continue;
        }
        if (i - segmentStart >= kLongestSegment) {
            segments.push_back({segmentStart * 10, i * 10});
            inSegment = false;
            inSpeech = false;
        }
    }
    if (inSegment) segments.push_back({segmentStart * 10, count * 10});
    return segments;
}

} // namespace

FsmnVadManager::FsmnVadManager(FsmnVadModels models) : models_(std::move(models)) {}

std::unique_ptr<FsmnVadManager> FsmnVadManager::load(const ProgressHandler& progressHandler, std::stop_token stop) {
    return std::make_unique<FsmnVadManager>(FsmnVadModels::load(FsmnVadModels::download(false, progressHandler, stop)));
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(const std::filesystem::path& audioFile, std::stop_token stop) {
    const auto samples = AudioConverter().resampleAudioFile(audioFile);
    return detect(samples, stop);
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(std::span<const float> audio, std::stop_token stop) {
    std::lock_guard lock(mutex_);
    const auto total = static_cast<int64_t>(audio.size());
    std::vector<float> scores;
    int64_t start = 0;
    bool first = true;
    while (total > 0) {
        throwIfCancelled(stop);
        const int64_t end = std::min(start + windowSamples, total);
        const auto window = scoreWindow(audio.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        const std::size_t dropped = first ? 0 : windowOverlapFrames;
        if (window.size() <= dropped) break;
        scores.insert(scores.end(), window.begin() + static_cast<std::ptrdiff_t>(dropped), window.end());
        first = false;
        if (start + windowSamples >= total) break;
        // The next window repeats the last two kept frames.
        start = (static_cast<int64_t>(scores.size()) - windowOverlapFrames) * frameHop;
        if (start >= total) break;
    }
    return segmentsOf(scores);
}

std::vector<float> FsmnVadManager::scoreWindow(std::span<const float> window) const {
    using ml::MultiArrayDataType;
    const auto n = static_cast<int64_t>(window.size());
    ml::MultiArray waveform({1, n}, MultiArrayDataType::Float32);
    std::transform(window.begin(), window.end(), waveform.data<float>(), [](float s) { return s * 32768.0f; });
    const auto preprocessed = MLModelConfigurationUtils::compatPrediction(
        *models_.preprocessor, ml::DictionaryFeatureProvider({{"waveform", ml::FeatureValue::fromMultiArray(waveform)}}));
    const auto features = arrayNamed(*preprocessed, "features");
    if (!features) throw ASRError::processingFailed("FSMN-VAD preprocessor produced no `features`");
    if (features->shape().size() < 2) throw ASRError::processingFailed("FSMN-VAD preprocessor produced no frames in `features`");
    const int64_t frames = features->shape()[1];
    if (frames == 0) return {};

    // The scorer takes four lengths; a preprocessor giving more frames than
    // the longest would have its features written past the scorer's input.
    const int64_t longest = scorerLengths[std::size(scorerLengths) - 1];
    if (frames > longest)
        throw ASRError::processingFailed("FSMN-VAD preprocessor FsmnVadPreprocessor produced " + std::to_string(frames) +
                                         " frames, more than the " + std::to_string(longest) + " the scorer takes");
    const int64_t values = frames * featureSize;
    if (features->count() < values)
        throw ASRError::processingFailed("FSMN-VAD preprocessor FsmnVadPreprocessor produced " +
                                         std::to_string(features->count()) + " feature values for " +
                                         std::to_string(frames) + " frames");
    int64_t length = longest;
    for (int64_t candidate : scorerLengths)
        if (candidate >= frames) {
            length = candidate;
            break;
        }
    ml::MultiArray feats({1, length, featureSize}, MultiArrayDataType::Float32);
    float* into = feats.data<float>();
    if (features->dataType() == MultiArrayDataType::Float32 && features->isContiguous()) {
        std::memcpy(into, features->data<float>(), static_cast<std::size_t>(values) * sizeof(float));
    } else {
        for (int64_t k = 0; k < values; ++k) into[k] = static_cast<float>(features->value(k));
    }

    const auto scored = MLModelConfigurationUtils::compatPrediction(
        *models_.scorer, ml::DictionaryFeatureProvider({{"feats", ml::FeatureValue::fromMultiArray(feats)}}));
    const auto scores = arrayNamed(*scored, "scores");
    if (!scores) throw ASRError::processingFailed("FSMN-VAD scorer produced no `scores`");
    if (scores->shape().size() < 3 || scores->shape()[1] < frames || scores->shape()[2] < 1)
        throw ASRError::processingFailed("FSMN-VAD scorer FsmnVad produced `scores` of " + scores->description() +
                                         " for " + std::to_string(frames) + " frames");
    std::vector<float> silence(static_cast<std::size_t>(frames));
    const int64_t classes = scores->shape()[2];
    if (scores->dataType() == MultiArrayDataType::Float32 && scores->isContiguous()) {
        const float* data = scores->data<float>();
        for (int64_t i = 0; i < frames; ++i) silence[static_cast<std::size_t>(i)] = data[i * classes];
    } else {
        std::vector<int64_t> index(scores->shape().size(), 0);
        for (int64_t i = 0; i < frames; ++i) {
            index[1] = i;
            silence[static_cast<std::size_t>(i)] = static_cast<float>(scores->valueAt(index));
        }
    }
    return silence;
}

} // namespace brannowick
