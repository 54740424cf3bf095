#include "speech/asr/streaming/testing/FakeStreamingModels.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <sstream>

namespace brannowick::testing {

using ml::FeatureValue;
using ml::ModelError;
using ml::MultiArray;
using ml::MultiArrayDataType;

namespace {

MultiArray inputArray(const ml::FeatureProvider& in, const std::string& name) {
    const auto value = in.featureValue(name);
    if (!value) throw ModelError(ModelError::Kind::featureMissing, "fake: missing input \"" + name + "\"");
    return value->multiArrayValue();
}

void requireShape(const MultiArray& a, const std::vector<int64_t>& shape, MultiArrayDataType type, const std::string& name) {
    if (a.shape() != shape || a.dataType() != type)
        throw ModelError(ModelError::Kind::invalidShape, "fake: unexpected \"" + name + "\": " + a.description());
}

// A copy of `a` with element 0 advanced by one.
MultiArray advanced(const MultiArray& a) {
    MultiArray out(a.shape(), a.dataType());
    out.setValue(0, a.value(0) + 1.0);
    return out;
}

MultiArray tokenArray(int token) {
    MultiArray a({1, 1, 1}, MultiArrayDataType::Int32);
    a.data<int32_t>()[0] = token;
    return a;
}

} // namespace

FakeStreamingEncoder::FakeStreamingEncoder(int melFrames, int preCacheSize, int validOutputLen)
    : FakeModel({"audio_signal", "audio_length", "pre_cache", "cache_last_channel", "cache_last_time", "cache_last_channel_len"},
                {"encoded_output", "new_pre_cache", "new_cache_last_channel", "new_cache_last_time", "new_cache_last_channel_len"}),
      melFrames_(melFrames),
      preCacheSize_(preCacheSize),
      validOutputLen_(validOutputLen) {}

std::vector<int> FakeStreamingEncoder::chunksSeen() const {
    std::lock_guard lock(mutex_);
    return chunks_;
}
std::vector<int> FakeStreamingEncoder::audioLengths() const {
    std::lock_guard lock(mutex_);
    return lengths_;
}
std::vector<std::vector<float>> FakeStreamingEncoder::signals() const {
    std::lock_guard lock(mutex_);
    return signals_;
}

std::unique_ptr<ml::FeatureProvider> FakeStreamingEncoder::predict(const ml::FeatureProvider& in, const ml::PredictionOptions&) const {
    const MultiArray signal = inputArray(in, "audio_signal");
    const MultiArray length = inputArray(in, "audio_length");
    const MultiArray preCache = inputArray(in, "pre_cache");
    const MultiArray channel = inputArray(in, "cache_last_channel");
    const MultiArray time = inputArray(in, "cache_last_time");
    const MultiArray channelLen = inputArray(in, "cache_last_channel_len");
    requireShape(signal, {1, 128, melFrames_}, MultiArrayDataType::Float32, "audio_signal");
    requireShape(length, {1}, MultiArrayDataType::Int32, "audio_length");
    requireShape(preCache, {1, 128, preCacheSize_}, MultiArrayDataType::Float32, "pre_cache");
    requireShape(channel, {17, 1, 70, 512}, MultiArrayDataType::Float32, "cache_last_channel");
    requireShape(time, {17, 1, 512, 8}, MultiArrayDataType::Float32, "cache_last_time");
    requireShape(channelLen, {1}, MultiArrayDataType::Int32, "cache_last_channel_len");
    const int chunk = static_cast<int>(channelLen.value(0));
    // Every cache must be the previous chunk's output: all four carry the same count.
    if (!passThroughCaches && (preCache.value(0) != chunk || channel.value(0) != chunk || time.value(0) != chunk))
        throw ModelError(ModelError::Kind::predictionFailed, "fake: caches out of step at chunk " + std::to_string(chunk));
    {
        std::lock_guard lock(mutex_);
        chunks_.push_back(chunk);
        lengths_.push_back(static_cast<int>(length.value(0)));
        if (recordSignals) {
            std::vector<float> values(static_cast<std::size_t>(signal.count()));
            std::copy(signal.data<float>(), signal.data<float>() + signal.count(), values.begin());
            signals_.push_back(std::move(values));
        }
    }
    const int frames = validOutputLen_ + 1;
    MultiArray encoded({1, kCodesPerFrame, frames}, MultiArrayDataType::Float32);
    std::vector<FrameCodes> planned;
    if (auto it = script.find(chunk); it != script.end()) planned = it->second;
    planned.resize(static_cast<std::size_t>(validOutputLen_), FrameCodes{kStreamingBlank});
    planned.push_back(trailingFrame);
    for (int t = 0; t < frames; ++t)
        for (int d = 0; d < kCodesPerFrame; ++d) {
            const auto& codes = planned[static_cast<std::size_t>(t)];
            const int code = d < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(d)] : kStreamingBlank;
            encoded.setValue(d * frames + t, code);
        }
    std::map<std::string, FeatureValue> out;
    auto put = [&](const std::string& name, MultiArray a) {
        for (const auto& omitted : omitOutputs)
            if (omitted == name) return;
        out.emplace(name, FeatureValue::fromMultiArray(std::move(a)));
    };
    put("encoded_output", encoded);
    put("new_pre_cache", passThroughCaches ? preCache : advanced(preCache));
    put("new_cache_last_channel", passThroughCaches ? channel : advanced(channel));
    put("new_cache_last_time", passThroughCaches ? time : advanced(time));
    put("new_cache_last_channel_len", passThroughCaches ? channelLen : advanced(channelLen));
    return std::make_unique<ml::DictionaryFeatureProvider>(std::move(out));
}

int codedDecision(const MultiArray& encoderStep, int lastToken, int blank) {
    const int64_t n = encoderStep.count();
    // After the last emitted code comes the next one; a repeated token on a
    // later frame reads as already emitted. The blank never counts as emitted.
    for (int64_t i = n - 1; i >= 0; --i) {
        const int code = static_cast<int>(encoderStep.value(i));
        if (code != blank && code == lastToken) return i + 1 < n ? static_cast<int>(encoderStep.value(i + 1)) : blank;
    }
    return n > 0 ? static_cast<int>(encoderStep.value(0)) : blank;
}

CodedJoint::CodedJoint(int blank) : FakeModel({"decoder_step", "encoder_step"}, {"token_id"}), blank_(blank) {}

std::unique_ptr<ml::FeatureProvider> CodedJoint::predict(const ml::FeatureProvider& in, const ml::PredictionOptions&) const {
    const MultiArray step = inputArray(in, "encoder_step");
    const MultiArray features = inputArray(in, "decoder_step");
    requireShape(step, {1, kCodesPerFrame, 1}, MultiArrayDataType::Float32, "encoder_step");
    const int token = codedDecision(step, static_cast<int>(features.value(0)), blank_);
    return std::make_unique<ml::DictionaryFeatureProvider>(
        std::map<std::string, FeatureValue>{{"token_id", FeatureValue::fromMultiArray(tokenArray(token))}});
}

CodedFusedModel::CodedFusedModel() : FakeModel({"targets", "h_in", "c_in", "encoder_step"}, {"token_id", "h_out", "c_out"}) {}

std::unique_ptr<ml::FeatureProvider> CodedFusedModel::predict(const ml::FeatureProvider& in, const ml::PredictionOptions&) const {
    const MultiArray step = inputArray(in, "encoder_step");
    const int last = static_cast<int>(inputArray(in, "targets").value(0));
    std::map<std::string, FeatureValue> out{{"token_id", FeatureValue::fromMultiArray(tokenArray(codedDecision(step, last)))}};
    for (const char* name : {"h", "c"}) {
        const MultiArray state = inputArray(in, std::string(name) + "_in");
        MultiArray next(state.shape(), MultiArrayDataType::Float32);
        for (int64_t k = 0; k < state.count(); ++k) next.setValue(k, state.value(k) + 1.0);
        out.emplace(std::string(name) + "_out", FeatureValue::fromMultiArray(next));
    }
    for (const auto& omitted : omitOutputs) out.erase(omitted);
    return std::make_unique<ml::DictionaryFeatureProvider>(std::move(out));
}

namespace {
std::string readKey(const std::filesystem::path& folder) {
    std::ifstream in(folder / "fake-model");
    std::string key;
    std::getline(in, key);
    return key;
}
} // namespace

bool FakeModelBackend::accepts(const std::filesystem::path& folder) const {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / "fake-model", ec)) return false;
    std::lock_guard lock(mutex_);
    return models_.count(readKey(folder)) > 0;
}

std::shared_ptr<ml::Model> FakeModelBackend::load(const std::filesystem::path& folder, const ml::ModelConfiguration& configuration) const {
    std::lock_guard lock(mutex_);
    const auto it = models_.find(readKey(folder));
    if (it == models_.end()) throw ModelError(ModelError::Kind::loadFailed, "fake: nothing to load at " + folder.string());
    loaded_.push_back(folder.filename().string());
    configurations_.push_back(configuration);
    return it->second;
}

void FakeModelBackend::add(const std::string& key, std::shared_ptr<ml::Model> model) {
    std::lock_guard lock(mutex_);
    models_[key] = std::move(model);
}

std::vector<std::string> FakeModelBackend::loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::vector<ml::ModelConfiguration> FakeModelBackend::loadedConfigurations() const {
    std::lock_guard lock(mutex_);
    return configurations_;
}

ml::ModelConfiguration FakeModelBackend::lastConfiguration() const {
    std::lock_guard lock(mutex_);
    return configurations_.empty() ? ml::ModelConfiguration{} : configurations_.back();
}

void writeFakeModelFolder(const std::filesystem::path& folder, const std::string& key) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "fake-model") << key << "\n";
}

FakeKitBackend::FakeKitBackend(const std::string& family) {
    static std::atomic<int> kits{0};
    prefix_ = family + "-kit-" + std::to_string(kits++) + "/";
    registration_ = ml::ModelLoader::shared().registerBackend(backend);
}

FakeEouKit::FakeEouKit(int melFrames, int preCacheSize, int validOutputLen)
    : encoder(std::make_shared<FakeStreamingEncoder>(melFrames, preCacheSize, validOutputLen)),
      decoder(std::make_shared<FakePredictionNetwork>()),
      joint(std::make_shared<CodedJoint>()),
      fused(std::make_shared<CodedFusedModel>()) {
    models.add("encoder", encoder);
    models.add("decoder", decoder);
    models.add("joint", joint);
    models.add("fused", fused);
}

FakeEouKit::~FakeEouKit() = default;

void FakeEouKit::writeFolder(const std::filesystem::path& folder, bool withFused) const {
    models.write(folder / "streaming_encoder.mlmodelc", "encoder");
    models.write(folder / "decoder.mlmodelc", "decoder");
    models.write(folder / "joint_decision.mlmodelc", "joint");
    if (withFused) models.write(folder / "decoder_joint_decision_fused.mlmodelc", "fused");
    nlohmann::json vocab = nlohmann::json::object();
    for (int id = 0; id < 200; ++id)
        vocab[std::to_string(id)] = (id >= 150 && id < 160 ? "x" : "\u2581t") + std::to_string(id);
    std::ofstream(folder / "vocab.json") << vocab.dump();
}

} // namespace brannowick::testing
