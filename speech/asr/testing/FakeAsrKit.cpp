#include "speech/asr/testing/FakeAsrKit.h"

#include "speech/foundation/AudioSampleSource.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <new>

namespace brannowick::testing {

using ml::FeatureValue;
using ml::MultiArray;
using ml::MultiArrayDataType;

namespace {

constexpr float kTokenMarker = 0.5f;
constexpr float kBlankMarker = 0.25f;
constexpr float kLoud = 0.2f;
constexpr float kQuiet = 0.001f;

// A prediction result over a few named arrays. Allocated with malloc (see the
// header) so that allocation counts see only the code under test.
class FakeResult final : public ml::FeatureProvider {
public:
    static void* operator new(std::size_t n) {
        if (void* p = std::malloc(n)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p) noexcept { std::free(p); }

    void add(const char* name, MultiArray array) {
        names_[count_] = name;
        values_[count_] = FeatureValue::fromMultiArray(std::move(array));
        ++count_;
    }
    std::set<std::string> featureNames() const override {
        std::set<std::string> out;
        for (std::size_t k = 0; k < count_; ++k) out.insert(names_[k]);
        return out;
    }
    std::optional<FeatureValue> featureValue(const std::string& name) const override {
        for (std::size_t k = 0; k < count_; ++k)
            if (name == names_[k]) return values_[k];
        return std::nullopt;
    }

private:
    std::array<const char*, 6> names_{};
    std::array<FeatureValue, 6> values_{};
    std::size_t count_ = 0;
};

// The caller's backing for `name` when it fits, else a new array.
MultiArray output(const ml::PredictionOptions& options, const char* name, std::initializer_list<int64_t> shape, MultiArrayDataType type) {
    if (auto it = options.outputBackings.find(name); it != options.outputBackings.end()) {
        const auto& s = it->second.shape();
        if (it->second.dataType() == type && std::equal(s.begin(), s.end(), shape.begin(), shape.end())) return it->second;
    }
    return MultiArray(std::vector<int64_t>(shape), type);
}

MultiArray input(const ml::FeatureProvider& provider, const std::string& name) {
    auto value = provider.featureValue(name);
    if (!value) throw ml::ModelError(ml::ModelError::Kind::featureMissing, "fake model: missing input " + name);
    return value->multiArrayValue();
}

int ceilFrames(int64_t samples) { return static_cast<int>((samples + kFrameSamples - 1) / kFrameSamples); }

} // namespace

std::vector<float> makeAudio(const std::vector<FrameSpec>& frames) {
    std::vector<float> audio(frames.size() * kFrameSamples, 0.0f);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        float* p = audio.data() + f * kFrameSamples;
        switch (frames[f].kind) {
        case FrameKind::token:
            std::fill(p, p + kFrameSamples, kLoud);
            p[0] = kTokenMarker;
            p[1] = static_cast<float>(frames[f].tokenId) / kIdScale;
            break;
        case FrameKind::blank:
            std::fill(p, p + kFrameSamples, kLoud);
            p[0] = kBlankMarker;
            break;
        case FrameKind::quiet: std::fill(p, p + kFrameSamples, kQuiet); break;
        case FrameKind::silence: break;
        }
    }
    return audio;
}

std::optional<int> decodeFrame(const float* frame) {
    if (std::fabs(frame[0] - kTokenMarker) > 0.01f) return std::nullopt;
    return static_cast<int>(std::lround(frame[1] * kIdScale));
}

FakeModel::FakeModel(std::vector<std::string> inputs, std::vector<std::string> outputs) {
    for (auto& n : inputs) description_.inputs.push_back(ml::FeatureDescription{std::move(n), ml::FeatureType::MultiArray, false, std::nullopt});
    for (auto& n : outputs) description_.outputs.push_back(ml::FeatureDescription{std::move(n), ml::FeatureType::MultiArray, false, std::nullopt});
}

std::unique_ptr<ml::FeatureProvider> FakeModel::prediction(const ml::FeatureProvider& in, const ml::PredictionOptions& options) const {
    ++predictions;
    if (beforePrediction) beforePrediction();
    return predict(in, options);
}

FakePreprocessor::FakePreprocessor(std::optional<int> fusedHiddenSize)
    : FakeModel({"audio_length", "audio_signal"}, fusedHiddenSize ? std::vector<std::string>{"encoder", "encoder_length"}
                                                                  : std::vector<std::string>{"mel", "mel_length"}),
      fusedHiddenSize_(fusedHiddenSize) {}

std::vector<int> FakePreprocessor::audioLengths() const {
    std::lock_guard lock(mutex_);
    return audioLengths_;
}

std::unique_ptr<ml::FeatureProvider> FakePreprocessor::predict(const ml::FeatureProvider& in, const ml::PredictionOptions&) const {
    const MultiArray audio = input(in, "audio_signal");
    const int length = static_cast<int>(input(in, "audio_length").value(0));
    {
        std::lock_guard lock(mutex_);
        audioLengths_.push_back(length);
    }
    const int64_t n = audio.shape().back();
    const int64_t stride = audio.strides().back();
    const float* samples = audio.data<float>();
    const int frames = ceilFrames(n);
    const int valid = std::min(frames, ceilFrames(std::max(0, length)));
    auto result = std::make_unique<FakeResult>();
    const int rows = fusedHiddenSize_.value_or(2);
    MultiArray features({1, rows, frames}, MultiArrayDataType::Float32);
    for (int f = 0; f < valid; ++f) {
        const int64_t at = static_cast<int64_t>(f) * kFrameSamples;
        if (at + 1 >= n) break;
        const float frame[2] = {samples[at * stride], samples[(at + 1) * stride]};
        if (auto id = decodeFrame(frame)) {
            features.setValue(f, 1.0);
            features.setValue(frames + f, *id / kIdScale);
        }
    }
    MultiArray lengthOut({1}, MultiArrayDataType::Int32);
    lengthOut.setValue(0, valid);
    result->add(fusedHiddenSize_ ? "encoder" : "mel", features);
    result->add(fusedHiddenSize_ ? "encoder_length" : "mel_length", lengthOut);
    return result;
}

FakeEncoder::FakeEncoder(int hiddenSize, Layout layout, bool emptyUnlessFullMelLength)
    : FakeModel({"mel", "mel_length"}, {"encoder", "encoder_length"}), hiddenSize_(hiddenSize), layout_(layout),
      emptyUnlessFull_(emptyUnlessFullMelLength) {}

std::vector<int> FakeEncoder::melLengths() const {
    std::lock_guard lock(mutex_);
    return melLengths_;
}

std::vector<const ml::FeatureProvider*> FakeEncoder::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

std::unique_ptr<ml::FeatureProvider> FakeEncoder::predict(const ml::FeatureProvider& in, const ml::PredictionOptions&) const {
    const MultiArray mel = input(in, "mel");
    const MultiArray melLength = input(in, "mel_length");
    const int length = static_cast<int>(melLength.value(0));
    {
        std::lock_guard lock(mutex_);
        melLengths_.push_back(length);
        inputs_.push_back(&in);
    }
    const int frames = static_cast<int>(mel.shape()[2]);
    const bool empty = emptyUnlessFull_ && length != frames;
    MultiArray encoder = layout_ == Layout::hiddenFirst ? MultiArray({1, hiddenSize_, frames}, MultiArrayDataType::Float32)
                                                        : MultiArray({1, frames, hiddenSize_}, MultiArrayDataType::Float32);
    const int64_t timeStride = encoder.strides()[layout_ == Layout::hiddenFirst ? 2 : 1];
    const int64_t hiddenStride = encoder.strides()[layout_ == Layout::hiddenFirst ? 1 : 2];
    float* out = encoder.data<float>();
    for (int f = 0; !empty && f < std::min(frames, length); ++f) {
        const int64_t k0[3] = {0, 0, f}, k1[3] = {0, 1, f};
        out[f * timeStride] = static_cast<float>(mel.valueAt(k0));
        out[f * timeStride + hiddenStride] = static_cast<float>(mel.valueAt(k1));
    }
    MultiArray lengthOut({1}, MultiArrayDataType::Int32);
    lengthOut.setValue(0, length);
    auto result = std::make_unique<FakeResult>();
    result->add("encoder", encoder);
    result->add("encoder_length", lengthOut);
    return result;
}

FakePredictionNetwork::FakePredictionNetwork(bool timeFirstOutput)
    : FakeModel({"c_in", "h_in", "target_length", "targets"}, {"decoder", "h_out", "c_out"}), timeFirst_(timeFirstOutput) {}

std::vector<int> FakePredictionNetwork::targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

std::unique_ptr<ml::FeatureProvider> FakePredictionNetwork::predict(const ml::FeatureProvider& in, const ml::PredictionOptions& options) const {
    const int target = static_cast<int>(input(in, "targets").value(0));
    {
        std::lock_guard lock(mutex_);
        targets_.push_back(target);
    }
    auto result = std::make_unique<FakeResult>();
    for (const char* names : {"h", "c"}) {
        const bool hidden = names[0] == 'h';
        const MultiArray state = input(in, hidden ? "h_in" : "c_in");
        MultiArray out;
        if (auto it = options.outputBackings.find(hidden ? "h_out" : "c_out"); it != options.outputBackings.end() && it->second.shape() == state.shape())
            out = it->second;
        else
            out = MultiArray(state.shape(), MultiArrayDataType::Float32);
        for (int64_t k = 0; k < state.count(); ++k) out.setValue(k, state.value(k) + 1.0);
        result->add(hidden ? "h_out" : "c_out", out);
    }
    MultiArray decoder = timeFirst_ ? MultiArray({1, 1, 640}, MultiArrayDataType::Float32) : MultiArray({1, 640, 1}, MultiArrayDataType::Float32);
    decoder.setValue(0, target);
    decoder.setValue(639, 1.0);
    result->add("decoder", decoder);
    return result;
}

FakeJoint::FakeJoint(int blankId) : FakeModel({"decoder_step", "encoder_step"}, {"token_id", "token_prob", "duration"}), blankId_(blankId) {}

std::unique_ptr<ml::FeatureProvider> FakeJoint::predict(const ml::FeatureProvider& in, const ml::PredictionOptions& options) const {
    const MultiArray step = input(in, "encoder_step");
    const float* p = step.data<float>();
    const int64_t stride = step.strides()[1];
    const bool isToken = p[0] > 0.5f;
    const int tokenId = isToken ? static_cast<int>(std::lround(p[stride] * kIdScale)) : blankId_;
    MultiArray id = output(options, "token_id", {1, 1, 1}, MultiArrayDataType::Int32);
    MultiArray prob = output(options, "token_prob", {1, 1, 1}, MultiArrayDataType::Float32);
    MultiArray duration = output(options, "duration", {1, 1, 1}, MultiArrayDataType::Int32);
    id.data<int32_t>()[0] = tokenId;
    float probability = 0.95f;
    if (isToken) {
        const auto it = tokenProbabilities.find(tokenId);
        probability = it != tokenProbabilities.end() ? it->second : tokenProbability;
    }
    prob.data<float>()[0] = probability;
    duration.data<int32_t>()[0] = isToken ? tokenDurationBin : blankDurationBin;
    auto result = std::make_unique<FakeResult>();
    result->add("token_id", id);
    result->add("token_prob", prob);
    result->add("duration", duration);
    if (topKIds && topKLogits) {
        MultiArray ids({static_cast<int64_t>(topKIds->size())}, MultiArrayDataType::Int32);
        MultiArray logits({static_cast<int64_t>(topKLogits->size())}, MultiArrayDataType::Float32);
        for (std::size_t k = 0; k < topKIds->size(); ++k) ids.data<int32_t>()[k] = (*topKIds)[k];
        for (std::size_t k = 0; k < topKLogits->size(); ++k) logits.data<float>()[k] = (*topKLogits)[k];
        result->add("top_k_ids", ids);
        result->add("top_k_logits", logits);
    }
    return result;
}

ScriptedJoint::ScriptedJoint(std::vector<Decision> script, Decision after)
    : FakeModel({"decoder_step", "encoder_step"}, {"token_id", "token_prob", "duration"}), script_(std::move(script)), after_(std::move(after)) {
    framesAsked_.reserve(4096);
}

std::vector<int> ScriptedJoint::framesAsked() const {
    std::lock_guard lock(mutex_);
    return framesAsked_;
}

int ScriptedJoint::answered() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(framesAsked_.size());
}

std::unique_ptr<ml::FeatureProvider> ScriptedJoint::predict(const ml::FeatureProvider& in, const ml::PredictionOptions& options) const {
    const MultiArray step = input(in, "encoder_step");
    Decision d;
    {
        std::lock_guard lock(mutex_);
        framesAsked_.push_back(static_cast<int>(std::lround(step.data<float>()[0])));
        d = next_ < script_.size() ? script_[next_++] : after_;
    }
    MultiArray id = d.tokenIdElements ? MultiArray({*d.tokenIdElements}, MultiArrayDataType::Int32)
                                      : output(options, "token_id", {1, 1, 1}, MultiArrayDataType::Int32);
    MultiArray prob = output(options, "token_prob", {1, 1, 1}, MultiArrayDataType::Float32);
    MultiArray duration = output(options, "duration", {1, 1, 1}, MultiArrayDataType::Int32);
    id.data<int32_t>()[0] = d.token;
    prob.data<float>()[0] = d.probability;
    duration.data<int32_t>()[0] = d.durationBin;
    auto result = std::make_unique<FakeResult>();
    result->add("token_id", id);
    result->add("token_prob", prob);
    result->add("duration", duration);
    if (d.topKIds) {
        MultiArray ids({static_cast<int64_t>(d.topKIds->size())}, MultiArrayDataType::Int32);
        for (std::size_t k = 0; k < d.topKIds->size(); ++k) ids.data<int32_t>()[k] = (*d.topKIds)[k];
        result->add("top_k_ids", ids);
    }
    if (d.topKLogits) {
        MultiArray logits({static_cast<int64_t>(d.topKLogits->size())}, MultiArrayDataType::Float32);
        for (std::size_t k = 0; k < d.topKLogits->size(); ++k) logits.data<float>()[k] = (*d.topKLogits)[k];
        result->add("top_k_logits", logits);
    }
    return result;
}

MultiArray frameIndexEncoderOutput(int frames, int hiddenSize, FakeEncoder::Layout layout) {
    const bool hiddenFirst = layout == FakeEncoder::Layout::hiddenFirst;
    MultiArray out = hiddenFirst ? MultiArray({1, hiddenSize, frames}, MultiArrayDataType::Float32)
                                 : MultiArray({1, frames, hiddenSize}, MultiArrayDataType::Float32);
    const int64_t timeStride = out.strides()[hiddenFirst ? 2 : 1];
    for (int f = 0; f < frames; ++f) out.data<float>()[f * timeStride] = static_cast<float>(f);
    return out;
}

ASRResult FakeChunkProcessor::process(const ChunkProcessorRequest& request, AsrManager&, std::chrono::steady_clock::time_point,
                                      std::optional<Language> language, const std::function<void(double)>& progress, std::stop_token) {
    Call call;
    call.totalSamples = request.totalSamples;
    if (const auto* disk = dynamic_cast<const DiskBackedAudioSampleSource*>(&request.sampleSource)) {
        call.diskBacked = true;
        call.temporaryFile = disk->fileURL().string();
    }
    call.language = language;
    call.overlapSeconds = request.overlapSeconds;
    call.melContextSamples = request.melContextSamples;
    call.noMelWarmupPrefixFrames = request.noMelWarmupPrefixFrames;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    for (double f : fractions) progress(f);
    if (fail) fail();
    ASRResult result;
    result.text = "chunked";
    result.confidence = 0.9f;
    result.duration = static_cast<double>(request.totalSamples) / 16000.0;
    result.tokenTimings = std::vector<TokenTiming>{};
    return result;
}

std::vector<FakeChunkProcessor::Call> FakeChunkProcessor::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

FakeAsrKit FakeAsrKit::make(AsrModelVersion version, FakeEncoder::Layout layout, bool encoderEmptyUnlessFullMelLength) {
    FakeAsrKit kit;
    const int hidden = encoderHiddenSize(version);
    kit.preprocessor = std::make_shared<FakePreprocessor>(hasFusedEncoder(version) ? std::optional<int>(hidden) : std::nullopt);
    if (!hasFusedEncoder(version)) kit.encoder = std::make_shared<FakeEncoder>(hidden, layout, encoderEmptyUnlessFullMelLength);
    kit.decoder = std::make_shared<FakePredictionNetwork>();
    kit.joint = std::make_shared<FakeJoint>(blankId(version));
    kit.models.preprocessor = kit.preprocessor;
    kit.models.encoder = kit.encoder;
    kit.models.decoder = kit.decoder;
    kit.models.joint = kit.joint;
    kit.models.version = version;
    for (int id = 0; id < 200; ++id) kit.models.vocabulary[id] = "\u2581t" + std::to_string(id);
    return kit;
}

} // namespace brannowick::testing
