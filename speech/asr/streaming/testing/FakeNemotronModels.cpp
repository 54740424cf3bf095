#include "speech/asr/streaming/testing/FakeNemotronModels.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>

namespace brannowick::testing {

using ml::FeatureValue;
using ml::ModelError;
using ml::MultiArray;
using ml::MultiArrayDataType;

namespace {

MultiArray in(const ml::FeatureProvider& provider, const std::string& name) {
    const auto value = provider.featureValue(name);
    if (!value) throw ModelError(ModelError::Kind::featureMissing, "fake: missing input \"" + name + "\"");
    return value->multiArrayValue();
}

MultiArray plusOne(const MultiArray& a) {
    MultiArray out(a.shape(), a.dataType());
    for (int64_t k = 0; k < a.count(); ++k) out.setValue(k, a.value(k) + 1.0);
    return out;
}

MultiArray oneHot(int token, int count) {
    MultiArray logits({1, 1, 1, count}, MultiArrayDataType::Float32);
    if (token >= 0 && token < count) logits.setValue(token, 1.0);
    return logits;
}

std::unique_ptr<ml::FeatureProvider> provider(std::map<std::string, FeatureValue> values, const std::vector<std::string>& omit) {
    for (const auto& name : omit) values.erase(name);
    return std::make_unique<ml::DictionaryFeatureProvider>(std::move(values));
}

} // namespace

const std::string FakeNemotronKit::kSmallMetadata = R"({"sample_rate": 16000, "mel_features": 128, "chunk_mel_frames": 20, "chunk_ms": 200,
  "pre_encode_cache": 4, "total_mel_frames": 24, "vocab_size": 1024, "blank_idx": 1024, "encoder_dim": 12,
  "decoder_hidden": 8, "decoder_layers": 2, "cache_channel_shape": [1, 2, 3, 4], "cache_time_shape": [1, 2, 4, 2]})";

FakeNemotronEncoder::FakeNemotronEncoder()
    : FakeModel({"mel", "mel_length", "cache_channel", "cache_time", "cache_len"}, {"encoded", "cache_channel_out", "cache_time_out", "cache_len_out"}) {}

std::vector<std::vector<float>> FakeNemotronEncoder::windows() const {
    std::lock_guard lock(mutex_);
    return windows_;
}

std::vector<int> FakeNemotronEncoder::cacheLengths() const {
    std::lock_guard lock(mutex_);
    return lengths_;
}

std::unique_ptr<ml::FeatureProvider> FakeNemotronEncoder::predict(const ml::FeatureProvider& input, const ml::PredictionOptions&) const {
    const MultiArray mel = in(input, "mel");
    const MultiArray channel = in(input, "cache_channel");
    const MultiArray time = in(input, "cache_time");
    const MultiArray length = in(input, "cache_len");
    const int len = static_cast<int>(length.value(0));
    {
        std::lock_guard lock(mutex_);
        std::vector<float> values(static_cast<std::size_t>(mel.count()));
        for (int64_t k = 0; k < mel.count(); ++k) values[static_cast<std::size_t>(k)] = static_cast<float>(mel.value(k));
        windows_.push_back(std::move(values));
        lengths_.push_back(len);
    }
    if (checkCaches && (channel.value(0) != len - 1 || time.value(0) != len - 1))
        throw ModelError(ModelError::Kind::predictionFailed, "fake: caches out of step");
    MultiArray encoded({1, kNemotronCodes, frames}, MultiArrayDataType::Float32);
    if (!zeroOutput) {
        std::vector<FrameCodes> planned;
        if (auto it = script.find(len - 1); it != script.end()) planned = it->second;
        for (int t = 0; t < frames; ++t)
            for (int d = 0; d < kNemotronCodes; ++d) {
                const FrameCodes* codes = t < static_cast<int>(planned.size()) ? &planned[static_cast<std::size_t>(t)] : nullptr;
                const int code = codes && d < static_cast<int>(codes->size()) ? (*codes)[static_cast<std::size_t>(d)] : kNemotronBlank;
                encoded.setValue(d * frames + t, code);
            }
    }
    return provider({{"encoded", FeatureValue::fromMultiArray(encoded)},
                     {"cache_channel_out", FeatureValue::fromMultiArray(plusOne(channel))},
                     {"cache_time_out", FeatureValue::fromMultiArray(plusOne(time))},
                     {"cache_len_out", FeatureValue::fromMultiArray(plusOne(length))}},
                    omitOutputs);
}

FakeNemotronDecoder::FakeNemotronDecoder() : FakeModel({"token", "token_length", "h_in", "c_in"}, {"decoder_out", "h_out", "c_out"}) {}

std::vector<int> FakeNemotronDecoder::tokens() const {
    std::lock_guard lock(mutex_);
    return tokens_;
}

std::unique_ptr<ml::FeatureProvider> FakeNemotronDecoder::predict(const ml::FeatureProvider& input, const ml::PredictionOptions&) const {
    const int token = static_cast<int>(in(input, "token").value(0));
    {
        std::lock_guard lock(mutex_);
        tokens_.push_back(token);
    }
    MultiArray out({1, 4, 1}, MultiArrayDataType::Float32);
    out.setValue(0, token);
    return provider({{"decoder_out", FeatureValue::fromMultiArray(out)},
                     {"h_out", FeatureValue::fromMultiArray(plusOne(in(input, "h_in")))},
                     {"c_out", FeatureValue::fromMultiArray(plusOne(in(input, "c_in")))}},
                    omitOutputs);
}

FakeNemotronJoint::FakeNemotronJoint() : FakeModel({"encoder", "decoder"}, {"logits"}) {}

std::unique_ptr<ml::FeatureProvider> FakeNemotronJoint::predict(const ml::FeatureProvider& input, const ml::PredictionOptions&) const {
    const int token = codedDecision(in(input, "encoder"), static_cast<int>(in(input, "decoder").value(0)), kNemotronBlank);
    return provider({{"logits", FeatureValue::fromMultiArray(oneHot(token, logitsCount))}}, {});
}

FakeNemotronFused::FakeNemotronFused() : FakeModel({"token", "token_length", "h_in", "c_in", "encoder"}, {"logits", "h_out", "c_out"}) {}

std::unique_ptr<ml::FeatureProvider> FakeNemotronFused::predict(const ml::FeatureProvider& input, const ml::PredictionOptions&) const {
    const int token = codedDecision(in(input, "encoder"), static_cast<int>(in(input, "token").value(0)), kNemotronBlank);
    return provider({{"logits", FeatureValue::fromMultiArray(oneHot(token, 1025))},
                     {"h_out", FeatureValue::fromMultiArray(plusOne(in(input, "h_in")))},
                     {"c_out", FeatureValue::fromMultiArray(plusOne(in(input, "c_in")))}},
                    {});
}

FakeNemotronKit::FakeNemotronKit()
    : encoder(std::make_shared<FakeNemotronEncoder>()),
      decoder(std::make_shared<FakeNemotronDecoder>()),
      joint(std::make_shared<FakeNemotronJoint>()),
      fused(std::make_shared<FakeNemotronFused>()) {
    models.add("encoder", encoder);
    models.add("decoder", decoder);
    models.add("joint", joint);
    models.add("fused", fused);
}

FakeNemotronKit::~FakeNemotronKit() = default;

void FakeNemotronKit::writeFolder(const std::filesystem::path& folder, bool withFused, const std::string& metadata) const {
    models.write(folder / "encoder" / "encoder_int8.mlmodelc", "encoder");
    models.write(folder / "decoder.mlmodelc", "decoder");
    models.write(folder / "joint.mlmodelc", "joint");
    if (withFused) models.write(folder / "decoder_joint.mlmodelc", "fused");
    if (!metadata.empty()) std::ofstream(folder / "metadata.json") << metadata;
    nlohmann::json vocab = nlohmann::json::object();
    for (int id = 0; id < 200; ++id) vocab[std::to_string(id)] = "\u2581n" + std::to_string(id);
    std::ofstream(folder / "tokenizer.json") << vocab.dump();
}

} // namespace brannowick::testing
