#include "speech/tts/inflect/InflectSynthesizer.h"

#include "speech/tts/chatterbox/SplitMix64.h"

#include <cmath>
#include <limits>

namespace brannowick {

namespace {

// An output read as floats; predictionFailed when missing or of another type.
std::vector<float> readOutput(const ml::FeatureProvider& result, const std::string& name) {
    auto value = result.featureValue(name);
    ml::MultiArray array;
    try {
        if (!value) throw InflectError::predictionFailed("missing output '" + name + "'");
        array = value->multiArrayValue();
    } catch (const ml::ModelError&) {
        throw InflectError::predictionFailed("missing output '" + name + "'");
    }
    if (array.dataType() == ml::MultiArrayDataType::Int32) throw InflectError::predictionFailed("unsupported dtype for '" + name + "'");
    std::vector<float> out(static_cast<std::size_t>(array.count()));
    // Logical order; for the contiguous arrays the models return this is storage order.
    for (int64_t k = 0; k < array.count(); ++k) out[static_cast<std::size_t>(k)] = static_cast<float>(array.value(k));
    return out;
}

std::unique_ptr<ml::FeatureProvider> predict(const ml::Model& model, std::map<std::string, ml::FeatureValue> inputs) {
    try {
        return model.prediction(ml::DictionaryFeatureProvider(std::move(inputs)));
    } catch (const std::exception& e) {
        throw InflectError::predictionFailed(e.what());
    }
}

} // namespace

InflectSynthesizer::Noise::Noise(uint64_t seed) : state_(seed == 0 ? SplitMix64::gamma : seed) {}

float InflectSynthesizer::Noise::next() {
    if (hasPending_) {
        hasPending_ = false;
        return pending_;
    }
    const float u1 = static_cast<float>((SplitMix64::mix(state_ + SplitMix64::gamma) >> 40) + 1) / 16777216.0f;
    state_ += 2 * SplitMix64::gamma;
    const float u2 = static_cast<float>((SplitMix64::mix(state_) >> 40) + 1) / 16777216.0f;
    const float r = std::sqrt(-2.0f * std::log(u1));
    const float theta = 6.283185f * u2;
    pending_ = r * std::sin(theta);
    hasPending_ = true;
    return r * std::cos(theta);
}

void InflectSynthesizer::finish(std::vector<float>& audio) {
    const auto L = static_cast<int64_t>(audio.size());
    if (L >= 2) {
        const int64_t F = std::min<int64_t>(L / 2, 120);
        for (int64_t j = 0; j < F; ++j) {
            const float gain = static_cast<float>(j) / static_cast<float>(F);
            audio[static_cast<std::size_t>(j)] *= gain;
            audio[static_cast<std::size_t>(L - 1 - j)] *= gain;
        }
    }
    for (float& s : audio) s = std::isnan(s) ? -1.0f : std::clamp(s, -1.0f, 1.0f);
}

std::vector<float> InflectSynthesizer::synthesize(const std::vector<int32_t>& tokens, float noiseScale, float speed, uint64_t noiseSeed) const {
    constexpr int64_t N = InflectConstants::maxTokens;
    const auto n = static_cast<int64_t>(tokens.size());
    if (n < 1 || n > N) throw InflectError::inputProcessingFailed("token count " + std::to_string(n) + " out of range (1...512)");
    if (!(speed > 0.0f) || !std::isfinite(speed)) throw InflectError::inputProcessingFailed("speed must be a positive finite number");
    if (!std::isfinite(noiseScale)) throw InflectError::inputProcessingFailed("noise scale must be finite");
    const int64_t C = InflectConstants::latentChannels(variant_);

    ml::MultiArray tokenArray({1, N}, ml::MultiArrayDataType::Int32);
    std::copy(tokens.begin(), tokens.end(), tokenArray.data<int32_t>());
    ml::MultiArray mask({1, 1, N}, ml::MultiArrayDataType::Float32);
    std::fill_n(mask.data<float>(), n, 1.0f);
    const auto encoder = store_->encoder();
    const auto encoded = predict(*encoder, {{"tokens", ml::FeatureValue::fromMultiArray(tokenArray)},
                                            {"x_mask", ml::FeatureValue::fromMultiArray(mask)}});
    const auto mean = readOutput(*encoded, "m_p");
    const auto logDeviation = readOutput(*encoded, "logs_p");
    const auto logDuration = readOutput(*encoded, "logw");
    if (static_cast<int64_t>(mean.size()) < C * N || static_cast<int64_t>(logDeviation.size()) < C * N ||
        static_cast<int64_t>(logDuration.size()) < n)
        throw InflectError::predictionFailed("encoder outputs are smaller than " + std::to_string(C) + " × 512");

    const float rate = 1.0f / speed;
    std::vector<int64_t> durations(static_cast<std::size_t>(n));
    int64_t total = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float frames = std::ceil(rate * std::exp(logDuration[static_cast<std::size_t>(i)]));
        if (!std::isfinite(frames) || frames > static_cast<float>(InflectConstants::maxBucketFrames * 4))
            throw InflectError::inputProcessingFailed("predicted duration of token " + std::to_string(i) + " is not a usable frame count");
        const auto d = std::max<int64_t>(static_cast<int64_t>(frames), 0);
        durations[static_cast<std::size_t>(i)] = d;
        total += d;
    }
    if (total < 1) throw InflectError::inputProcessingFailed("predicted zero total duration");
    if (total > InflectConstants::maxBucketFrames) throw InflectError::durationOverflow(total, InflectConstants::maxBucketFrames);

    const auto [synthesizer, B] = store_->synthesizer(total);
    ml::MultiArray z({1, C, B}, ml::MultiArrayDataType::Float32);
    float* zp = z.data<float>();
    Noise noise(noiseSeed);
    int64_t o = 0;
    for (int64_t i = 0; i < n; ++i)
        for (int64_t r = 0; r < durations[static_cast<std::size_t>(i)]; ++r, ++o)
            for (int64_t k = 0; k < C; ++k) {
                const float g = noise.next();
                const auto at = static_cast<std::size_t>(k * N + i);
                zp[k * B + o] = mean[at] + noiseScale * (g * std::exp(logDeviation[at]));
            }
    ml::MultiArray frameMask({1, 1, B}, ml::MultiArrayDataType::Float32);
    std::fill_n(frameMask.data<float>(), total, 1.0f);
    const auto synthesized = predict(*synthesizer, {{"z_p", ml::FeatureValue::fromMultiArray(z)},
                                                    {"y_mask", ml::FeatureValue::fromMultiArray(frameMask)}});
    auto audio = readOutput(*synthesized, "audio");
    if (static_cast<int64_t>(audio.size()) > total * InflectConstants::samplesPerFrame)
        audio.resize(static_cast<std::size_t>(total * InflectConstants::samplesPerFrame));
    finish(audio);
    return audio;
}

} // namespace brannowick
