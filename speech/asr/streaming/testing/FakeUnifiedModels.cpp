#include "speech/asr/streaming/testing/FakeUnifiedModels.h"

#include "speech/foundation/ModelNames.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace brannowick::testing {

using ml::FeatureValue;
using ml::MultiArray;
using ml::MultiArrayDataType;

FakeUnifiedEncoder::FakeUnifiedEncoder(int frames) : FakeModel({"mel", "mel_length"}, {"encoder", "encoder_length"}), frames_(frames) {}

std::vector<int> FakeUnifiedEncoder::melLengths() const {
    std::lock_guard lock(mutex_);
    return melLengths_;
}

std::unique_ptr<ml::FeatureProvider> FakeUnifiedEncoder::predict(const ml::FeatureProvider& in, const ml::PredictionOptions&) const {
    const int melLength = static_cast<int>(in.featureValue("mel_length")->multiArrayValue().value(0));
    int call = 0;
    {
        std::lock_guard lock(mutex_);
        call = calls_++;
        melLengths_.push_back(melLength);
    }
    MultiArray encoded({1, kCodesPerFrame, frames_}, MultiArrayDataType::Float32);
    const auto planned = script.find(call);
    for (int t = 0; t < frames_; ++t)
        for (int d = 0; d < kCodesPerFrame; ++d) {
            int code = kUnifiedBlank;
            if (planned != script.end())
                if (auto f = planned->second.find(t); f != planned->second.end() && d < static_cast<int>(f->second.size()))
                    code = f->second[static_cast<std::size_t>(d)];
            encoded.setValue(d * frames_ + t, code);
        }
    MultiArray length({1}, MultiArrayDataType::Int32);
    length.data<int32_t>()[0] = melLength / 8;
    std::map<std::string, FeatureValue> out{{"encoder", FeatureValue::fromMultiArray(encoded)},
                                            {"encoder_length", FeatureValue::fromMultiArray(length)}};
    for (const auto& name : omitOutputs) out.erase(name);
    return std::make_unique<ml::DictionaryFeatureProvider>(std::move(out));
}

FakeUnifiedKit::FakeUnifiedKit(int encoderFrames)
    : encoder(std::make_shared<FakeUnifiedEncoder>(encoderFrames)),
      decoder(std::make_shared<FakePredictionNetwork>()),
      joint(std::make_shared<CodedJoint>(kUnifiedBlank)) {
    models.add("encoder", encoder);
    models.add("decoder", decoder);
    models.add("joint", joint);
}

void FakeUnifiedKit::writeFolder(const std::filesystem::path& folder, const UnifiedConfig& config, UnifiedEncoderPrecision precision,
                                 bool streaming, bool withVocabulary) const {
    const std::string encoderFile = streaming ? ModelNames::ParakeetUnified::encoderFileName(precision, config.contextSuffix())
                                              : ModelNames::ParakeetUnified::offlineEncoderFileName(precision);
    models.write(folder / encoderFile, "encoder");
    models.write(folder / "parakeet_unified_decoder.mlmodelc", "decoder");
    models.write(folder / "parakeet_unified_joint_decision_single_step.mlmodelc", "joint");
    if (!withVocabulary) return;
    nlohmann::json vocab = nlohmann::json::object();
    for (int id = 0; id < 200; ++id) vocab[std::to_string(id)] = "\u2581u" + std::to_string(id);
    std::ofstream(folder / "vocab.json") << vocab.dump();
}

} // namespace brannowick::testing
