#pragma once
// What both Parakeet Unified recognizers share: the feature providers of
// their three models (answering exactly their input names), the normalised
// mel front end, the greedy RNN-T decoder whose state carries across calls,
// the streaming window planner and the offline 15-second window layout.
//
//   UnifiedMelExtractor mel(config.melFeatures, config.windowSamples());
//   auto [features, length] = mel.extract(window, validSamples);
//   auto emissions = decoder.decode(encoderOutput, first, end, frameOffset);
//
// Thread-safety: thread-compatible; each recognizer owns its instances.

#include "speech/asr/streaming/UnifiedConfig.h"
#include "speech/foundation/AudioMelSpectrogram.h"
#include "speech/foundation/ml/Model.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brannowick {

// A provider of fixed named inputs that answers nothing for any other name.
class UnifiedFeatureProvider : public ml::FeatureProvider {
public:
    std::set<std::string> featureNames() const override;
    std::optional<ml::FeatureValue> featureValue(const std::string& name) const override;

protected:
    explicit UnifiedFeatureProvider(std::vector<std::pair<std::string, ml::MultiArray>> values);

private:
    std::vector<std::pair<std::string, ml::FeatureValue>> values_;
};

// "mel", "mel_length".
class UnifiedEncoderFeatureProvider final : public UnifiedFeatureProvider {
public:
    UnifiedEncoderFeatureProvider(const ml::MultiArray& mel, const ml::MultiArray& melLength);
};
// "targets", "target_length", "h_in", "c_in".
class UnifiedDecoderFeatureProvider final : public UnifiedFeatureProvider {
public:
    UnifiedDecoderFeatureProvider(const ml::MultiArray& targets, const ml::MultiArray& targetLength, const ml::MultiArray& hIn,
                                  const ml::MultiArray& cIn);
};
// "encoder_step", "decoder_step".
class UnifiedJointDecisionFeatureProvider final : public UnifiedFeatureProvider {
public:
    UnifiedJointDecisionFeatureProvider(const ml::MultiArray& encoderStep, const ml::MultiArray& decoderStep);
};

class UnifiedMelExtractor {
public:
    // windowSamples: the length of every buffer handed to extract().
    UnifiedMelExtractor(int64_t melFeatures, int64_t windowSamples);

    // Log-mel of the whole buffer (totalFrames frames, pre-emphasis from 0),
    // each bin normalised over the valid frames (valid samples / 160) to zero
    // mean and unit deviation; later frames 0. Returns ([1, nMels,
    // totalFrames] Float32, [1] Int32 valid frames).
    std::pair<ml::MultiArray, ml::MultiArray> extract(std::span<const float> samples, int64_t validSampleCount);

    int64_t nMels() const noexcept { return nMels_; }
    int64_t hopLength() const noexcept { return 160; }
    int64_t windowSamples() const noexcept { return windowSamples_; }
    int64_t totalFrames() const noexcept { return windowSamples_ / 160 + 1; }

private:
    AudioMelSpectrogram mel_;
    int64_t nMels_;
    int64_t windowSamples_;
};

class UnifiedRnntDecoder {
public:
    struct Emission {
        int64_t token = 0;
        int64_t frame = 0;  // including the caller's frame offset
        float prob = 0;     // the joint's "token_prob", 0 without one
        bool operator==(const Emission&) const = default;
    };

    UnifiedRnntDecoder(std::shared_ptr<const ml::Model> decoderModel, std::shared_ptr<const ml::Model> jointDecisionModel,
                       UnifiedConfig config);

    // Zero states and the blank as the last token.
    void reset();
    // Greedy decoding of frames [firstFrame, endFrame) of a [1, D, T] encoder
    // output. On any failure the stored state stays as it was. Throws
    // ASRError::processingFailed ("Unified decoder failed", "Unified joint
    // decision missing token_id", or for outputs of the wrong size) or the
    // model's error.
    std::vector<Emission> decode(const ml::MultiArray& encoderOutput, int64_t firstFrame, int64_t endFrame, int64_t frameOffset);

    int32_t lastToken() const noexcept { return lastToken_; }
    const ml::MultiArray& hState() const noexcept { return hState_; }
    const ml::MultiArray& cState() const noexcept { return cState_; }

private:
    struct Prediction {
        ml::MultiArray decoder, h, c;
    };
    Prediction runDecoder(int32_t token, const ml::MultiArray& h, const ml::MultiArray& c) const;
    ml::MultiArray makeZeroState() const;

    std::shared_ptr<const ml::Model> decoderModel_;
    std::shared_ptr<const ml::Model> jointDecisionModel_;
    UnifiedConfig config_;
    ml::MultiArray hState_, cState_;  // the state before lastToken_ was fed
    int32_t lastToken_;
};

// Plans the overlapping windows of a live stream.
class UnifiedStreamingWindower {
public:
    struct Window {
        int64_t startSample = 0;
        int64_t endSample = 0;  // exclusive
        int64_t startFrame = 0;
        int64_t rightContextFrames = 0;  // look-ahead frames not to decode yet; 0 for the final window
        bool operator==(const Window&) const = default;
    };

    explicit UnifiedStreamingWindower(UnifiedConfig config) : config_(config) {}
    // The next window once `available` stream samples have arrived, or none.
    std::optional<Window> nextWindow(int64_t available, bool final);
    void reset();

    int64_t consumedSamples = 0;   // stream samples up to which windows are planned
    int64_t decodedFrames = 0;     // encoder frames already decoded (advanced by the recognizer)
    bool finalFlushEmitted = false;

private:
    UnifiedConfig config_;
};

// 15-second windows (187 frames) overlapping by 2 s for the offline recognizer.
struct UnifiedBatchLayout {
    UnifiedConfig config;
    int64_t windowSamples() const { return (config.sampleRate * 15 / config.frameSamples) * config.frameSamples; }
    int64_t overlapSamples() const {
        return config.frameSamples * (std::min(windowSamples() / 2, 2 * config.sampleRate) / config.frameSamples);
    }
    int64_t stride() const { return windowSamples() - overlapSamples(); }
    std::vector<int64_t> windowStarts(int64_t totalSamples) const;
};

} // namespace brannowick
