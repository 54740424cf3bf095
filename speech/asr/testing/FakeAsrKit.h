#pragma once
// Fakes of the recognizer's four models, and audio whose frames tell them
// what to decode, for the recognizer's tests and benchmarks.
//
// Audio: each 1280-sample frame (one encoder frame) is a token, a blank,
// quiet (audible but below the recovery gate's level) or silence. The fake
// preprocessor recovers the codes as two feature rows per frame; the fake
// encoder lays them out as [1, H, T] or [1, T, H] (elements 0 and 1 of each
// frame: kind, id / 16384); the fake joint reads them back from its
// "encoder_step" input through that array's strides and answers the token
// (or the blank) with a fixed probability and duration class.
//
//   auto kit = FakeAsrKit::make(AsrModelVersion::v3);
//   auto audio = makeAudio({token(5), blank(), token(9)});
//   manager.loadModels(kit.models);
//
// Fake results come from malloc through a class-specific operator new, so an
// allocation count taken around a decode sees only the decoder's own.
// Thread-safety: predictions may run concurrently; recorded inputs are
// guarded by each fake's mutex.

#include "speech/asr/AsrModels.h"
#include "speech/asr/ChunkProcessing.h"
#include "speech/foundation/ml/Model.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brannowick::testing {

inline constexpr int kFrameSamples = 1280;
inline constexpr float kIdScale = 16384.0f;

enum class FrameKind { token, blank, quiet, silence };
struct FrameSpec {
    FrameKind kind = FrameKind::blank;
    int tokenId = 0;
};
inline FrameSpec token(int id) { return {FrameKind::token, id}; }
inline FrameSpec blank() { return {FrameKind::blank, 0}; }
inline FrameSpec quiet() { return {FrameKind::quiet, 0}; }
inline FrameSpec silence() { return {FrameKind::silence, 0}; }

// 1280 samples per frame spec, in order.
std::vector<float> makeAudio(const std::vector<FrameSpec>& frames);
// The token id a frame of audio encodes, or none (blank, quiet, silence).
std::optional<int> decodeFrame(const float* frame);

// A model fake: a fixed description and a counter of predictions.
class FakeModel : public ml::Model {
public:
    FakeModel(std::vector<std::string> inputs, std::vector<std::string> outputs);
    const ml::ModelDescription& description() const override { return description_; }
    const ml::ModelConfiguration& configuration() const override { return configuration_; }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input,
                                                    const ml::PredictionOptions& options = {}) const override;

    mutable std::atomic<int> predictions{0};
    // Called before each prediction (e.g. to throw or to cancel).
    std::function<void()> beforePrediction;

protected:
    virtual std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider& input, const ml::PredictionOptions& options) const = 0;
    mutable std::mutex mutex_;

private:
    ml::ModelDescription description_;
    ml::ModelConfiguration configuration_;
};

// "audio_signal" [1, n], "audio_length" [1] -> "mel" [1, 2, ceil(n / 1280)] and
// "mel_length" = ceil(audio_length / 1280); frames past the length are blank.
// Fused: "encoder" [1, H, T] and "encoder_length" instead.
class FakePreprocessor final : public FakeModel {
public:
    explicit FakePreprocessor(std::optional<int> fusedHiddenSize = std::nullopt);
    // audio_length values seen, in order.
    std::vector<int> audioLengths() const;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    std::optional<int> fusedHiddenSize_;
    mutable std::vector<int> audioLengths_;
};

// "mel", "mel_length" -> "encoder" and "encoder_length" (= mel_length).
class FakeEncoder final : public FakeModel {
public:
    enum class Layout { hiddenFirst, timeFirst }; // [1, H, T] or [1, T, H]
    explicit FakeEncoder(int hiddenSize = 1024, Layout layout = Layout::hiddenFirst, bool emptyUnlessFullMelLength = false);
    // mel_length values seen, and the input providers' addresses.
    std::vector<int> melLengths() const;
    std::vector<const ml::FeatureProvider*> inputs() const;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    int hiddenSize_;
    Layout layout_;
    bool emptyUnlessFull_;
    mutable std::vector<int> melLengths_;
    mutable std::vector<const ml::FeatureProvider*> inputs_;
};

// "targets", "target_length", "h_in", "c_in" -> "decoder" (element 0 holds
// the target), "h_out" = h_in + 1, "c_out" = c_in + 1 (into the backings
// when given).
class FakePredictionNetwork final : public FakeModel {
public:
    explicit FakePredictionNetwork(bool timeFirstOutput = false);
    std::vector<int> targets() const;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    bool timeFirst_;
    mutable std::vector<int> targets_;
};

// Reads the frame code from "encoder_step" (through its strides) and answers
// the token with `tokenProbability` and `tokenDurationBin`, or the blank with
// `blankDurationBin`. With top-k set, also "top_k_ids"/"top_k_logits".
class FakeJoint final : public FakeModel {
public:
    explicit FakeJoint(int blankId);
    float tokenProbability = 0.9f;
    std::map<int, float> tokenProbabilities; // per token id, overriding tokenProbability
    int tokenDurationBin = 1;
    int blankDurationBin = 0;
    std::optional<std::vector<int>> topKIds;
    std::optional<std::vector<float>> topKLogits;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    int blankId_;
};

// Answers scripted decisions in order (then `after`), recording the frame
// asked: element 0 of the encoder step, as written by frameIndexEncoderOutput.
class ScriptedJoint final : public FakeModel {
public:
    struct Decision {
        Decision() = default;
        Decision(int tokenId, float prob = 0.9f, int bin = 0) : token(tokenId), probability(prob), durationBin(bin) {}
        // The same decision answering top-k lists too (either may be left out).
        Decision withTopK(std::optional<std::vector<int>> ids, std::optional<std::vector<float>> logits) const {
            Decision d = *this;
            d.topKIds = std::move(ids);
            d.topKLogits = std::move(logits);
            return d;
        }
        int token = 0;
        float probability = 0.9f;
        int durationBin = 0;
        std::optional<std::vector<int>> topKIds;
        std::optional<std::vector<float>> topKLogits;
        std::optional<int> tokenIdElements; // token_id with this many elements (shape errors)
    };
    ScriptedJoint(std::vector<Decision> script, Decision after);
    std::vector<int> framesAsked() const;
    // Decisions answered so far.
    int answered() const;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    std::vector<Decision> script_;
    Decision after_;
    mutable std::size_t next_ = 0;
    mutable std::vector<int> framesAsked_;
};

// An encoder output of `frames` frames whose element 0 is the frame index
// (the rest 0), in either layout.
ml::MultiArray frameIndexEncoderOutput(int frames, int hiddenSize, FakeEncoder::Layout layout = FakeEncoder::Layout::hiddenFirst);

// Records what the recognizer hands the chunked transcriber, reports the
// scripted fractions and answers a fixed result (or throws).
class FakeChunkProcessor final : public ChunkProcessing {
public:
    struct Call {
        int64_t totalSamples = 0;
        bool diskBacked = false;
        std::string temporaryFile; // the disk-backed source's file
        std::optional<Language> language;
        double overlapSeconds = 0;
        int melContextSamples = 0;
        int noMelWarmupPrefixFrames = 0;
    };
    std::vector<double> fractions{-0.5, 0.5, 1.7};
    std::function<void()> fail; // called after the fractions (e.g. to throw)

    ASRResult process(const ChunkProcessorRequest& request, AsrManager& manager, std::chrono::steady_clock::time_point startTime,
                      std::optional<Language> language, const std::function<void(double)>& progress, std::stop_token stop) override;
    std::vector<Call> calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// A model set of fakes for a version, with a vocabulary "▁t<id>" for every
// id below 200 plus whatever `vocabulary` adds.
struct FakeAsrKit {
    std::shared_ptr<FakePreprocessor> preprocessor;
    std::shared_ptr<FakeEncoder> encoder;    // null for tdtCtc110m
    std::shared_ptr<FakePredictionNetwork> decoder;
    std::shared_ptr<FakeJoint> joint;
    AsrModels models;

    static FakeAsrKit make(AsrModelVersion version, FakeEncoder::Layout layout = FakeEncoder::Layout::hiddenFirst,
                           bool encoderEmptyUnlessFullMelLength = false);
};

} // namespace brannowick::testing
