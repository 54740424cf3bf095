#pragma once
// Fakes of the Parakeet Unified models. The encoder reports one frame per
// 1280 valid samples (mel_length / 8) and answers a script keyed by its call
// (window) number: frame index within the window -> token codes, blank
// (1024) elsewhere. The prediction network is FakePredictionNetwork and the
// joint a CodedJoint with the Unified blank.
//
//   FakeUnifiedKit kit;
//   kit.encoder->script[0][3] = {42};   // first window, frame 3: token 42
//   kit.writeFolder(dir, config, UnifiedEncoderPrecision::int8, true);
//
// Thread-safety: as FakeStreamingModels.

#include "speech/asr/streaming/UnifiedConfig.h"
#include "speech/asr/streaming/testing/FakeStreamingModels.h"

#include <filesystem>
#include <map>

namespace brannowick::testing {

inline constexpr int kUnifiedBlank = 1024;

// "mel", "mel_length" -> "encoder" [1, 4, frames], "encoder_length".
class FakeUnifiedEncoder final : public FakeModel {
public:
    explicit FakeUnifiedEncoder(int frames);
    std::map<int, std::map<int, FrameCodes>> script;  // window -> frame -> codes
    std::vector<std::string> omitOutputs;
    std::vector<int> melLengths() const;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    int frames_;
    mutable int calls_ = 0;
    mutable std::vector<int> melLengths_;
};

struct FakeUnifiedKit {
    explicit FakeUnifiedKit(int encoderFrames = 96);
    std::shared_ptr<FakeUnifiedEncoder> encoder;
    std::shared_ptr<FakePredictionNetwork> decoder;
    std::shared_ptr<CodedJoint> joint;
    FakeKitBackend models{"unified"};

    // The model folder of one recognizer kind; vocab.json maps ids below 200 to "▁u<id>".
    void writeFolder(const std::filesystem::path& folder, const UnifiedConfig& config, UnifiedEncoderPrecision precision,
                     bool streaming, bool withVocabulary = true) const;
};

} // namespace brannowick::testing
