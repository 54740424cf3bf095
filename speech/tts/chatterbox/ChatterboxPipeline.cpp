#include "speech/tts/chatterbox/ChatterboxPipeline.h"

#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/internal/WorkerPool.h"
#include "speech/tts/chatterbox/ChatterboxError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

namespace brannowick::ChatterboxPipeline {

namespace {

constexpr float kPi = 3.1415925f;  // one unit in the last place below the float nearest to π

std::string shapeText(const std::vector<int64_t>& v) {
    std::string s = "[";
    for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + std::to_string(v[k]);
    return s + "]";
}

// The element offset of the first value of each innermost row, for rows [row0, row0 + rows).
template <class F>
void forEachRow(const ml::MultiArray& array, int64_t row0, int64_t rows, F f) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    for (int64_t r = row0; r < row0 + rows; ++r) {
        int64_t rest = r, offset = 0;
        for (std::size_t d = shape.size() - 1; d-- > 0;) {
            offset += (rest % shape[d]) * strides[d];
            rest /= shape[d];
        }
        f(r, offset);
    }
}

// Calls f(elementOffset, index, count) for each contiguous run of the logical
// values [first, first + n), index counting from first.
template <class F>
void forEachRun(const ml::MultiArray& array, int64_t first, int64_t n, F f) {
    if (n == 0) return;
    const int64_t inner = std::max<int64_t>(array.shape().back(), 1);
    const int64_t rowFirst = first / inner, rowLast = (first + n - 1) / inner;
    forEachRow(array, rowFirst, rowLast - rowFirst + 1, [&](int64_t r, int64_t offset) {
        const int64_t from = std::max(first, r * inner), to = std::min(first + n, (r + 1) * inner);
        f(offset + (from - r * inner), from - first, to - from);
    });
}

uint16_t* halfBase(const ml::MultiArray& array) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(array.storage().bytes.get()) + array.storageOffset());
}

void checkLayout(const ml::MultiArray& array) {
    if (array.strides().empty() || array.strides().back() != 1)
        throw ChatterboxError::processingFailed("innermost stride " + shapeText(array.strides()) + " unsupported");
    if (array.dataType() == ml::MultiArrayDataType::Int32)
        throw ChatterboxError::processingFailed("unexpected MLMultiArray dataType " + std::to_string(rawTypeCode(array.dataType())));
}

void copyRun(const ml::MultiArray& array, int64_t offset, float* out, int64_t n) {
    const char* base = reinterpret_cast<const char*>(array.storage().bytes.get()) + array.storageOffset();
    switch (array.dataType()) {
    case ml::MultiArrayDataType::Float16: {
        const auto* h = reinterpret_cast<const uint16_t*>(base) + offset;
        for (int64_t k = 0; k < n; ++k) out[k] = ml::halfToFloat(h[k]);
        return;
    }
    case ml::MultiArrayDataType::Float32:
        std::memcpy(out, reinterpret_cast<const float*>(base) + offset, static_cast<std::size_t>(n) * 4);
        return;
    case ml::MultiArrayDataType::Float64: {
        const auto* d = reinterpret_cast<const double*>(base) + offset;
        for (int64_t k = 0; k < n; ++k) out[k] = static_cast<float>(d[k]);
        return;
    }
    case ml::MultiArrayDataType::Int32: break;
    }
    throw ChatterboxError::processingFailed("unexpected MLMultiArray dataType " + std::to_string(rawTypeCode(array.dataType())));
}

} // namespace

int64_t rawTypeCode(ml::MultiArrayDataType type) {
    switch (type) {
    case ml::MultiArrayDataType::Float16: return 65552;
    case ml::MultiArrayDataType::Float32: return 65568;
    case ml::MultiArrayDataType::Float64: return 65600;
    case ml::MultiArrayDataType::Int32: return 131104;
    }
    return 0;
}

void readFloats(const ml::MultiArray& array, int64_t first, std::span<float> out) {
    checkLayout(array);
    const auto n = static_cast<int64_t>(out.size());
    if (first < 0 || first > array.count() || n > array.count() - first)
        throw ChatterboxError::processingFailed("model output holds " + std::to_string(array.count()) + " values, " +
                                                std::to_string(first + n) + " needed");
    forEachRun(array, first, n, [&](int64_t offset, int64_t index, int64_t count) { copyRun(array, offset, out.data() + index, count); });
}

std::vector<float> readFloats(const ml::MultiArray& array) {
    checkLayout(array);
    std::vector<float> out(static_cast<std::size_t>(array.count()));
    readFloats(array, 0, out);
    return out;
}

namespace {
void checkHalfTarget(const ml::MultiArray& array, int64_t first, int64_t n) {
    if (array.dataType() != ml::MultiArrayDataType::Float16 || first < 0 || first > array.count() || n > array.count() - first ||
        array.strides().empty() || array.strides().back() != 1)
        throw ChatterboxError::processingFailed("state buffer " + array.description() + " cannot take " +
                                                std::to_string(first + n) + " float16 values");
}
} // namespace

void writeFloat16(const ml::MultiArray& array, std::span<const float> values, int64_t first) {
    const auto n = static_cast<int64_t>(values.size());
    checkHalfTarget(array, first, n);
    uint16_t* base = halfBase(array);
    forEachRun(array, first, n, [&](int64_t offset, int64_t index, int64_t count) {
        for (int64_t k = 0; k < count; ++k) base[offset + k] = ml::floatToHalf(values[static_cast<std::size_t>(index + k)]);
    });
}

void loadDecodeState(ml::ModelState& state, const ml::MultiArray& kvK, const ml::MultiArray& kvV, int64_t layers, int64_t perLayer) {
    for (const auto* kv : {&kvK, &kvV})
        if (kv->count() < layers * perLayer)
            throw ChatterboxError::processingFailed("prefill cache holds " + std::to_string(kv->count()) + " values, " +
                                                    std::to_string(layers * perLayer) + " needed");
    std::vector<ml::MultiArray> buffers;
    for (int64_t i = 0; i < layers; ++i)
        for (const char* name : {"kv_k_", "kv_v_"}) {
            auto buffer = state.stateValue(name + std::to_string(i));
            if (buffer.count() < perLayer)
                throw ChatterboxError::processingFailed("state " + std::string(name) + std::to_string(i) + " holds " +
                                                        std::to_string(buffer.count()) + " values, " + std::to_string(perLayer) + " needed");
            buffers.push_back(std::move(buffer));
        }
    // Each layer's two buffers are converted in chunks straight from the outputs.
    constexpr int64_t kChunk = 1 << 16;
    const int64_t chunks = (perLayer + kChunk - 1) / kChunk;
    std::exception_ptr failure;
    std::mutex failureMutex;
    ml::runtime::WorkerPool::shared().parallelFor(layers * 2 * chunks, 1, [&](int64_t begin, int64_t end) {
        std::vector<float> scratch(static_cast<std::size_t>(kChunk));
        std::vector<uint16_t> halfScratch(static_cast<std::size_t>(kChunk));
        for (int64_t job = begin; job < end; ++job) {
            const int64_t buffer = job / chunks, chunk = job % chunks;
            const int64_t layer = buffer / 2;
            const ml::MultiArray& source = buffer % 2 == 0 ? kvK : kvV;
            const int64_t from = chunk * kChunk, n = std::min(kChunk, perLayer - from);
            try {
                const auto& target = buffers[static_cast<std::size_t>(buffer)];
                if (source.dataType() == ml::MultiArrayDataType::Float16 && !source.strides().empty() && source.strides().back() == 1) {
                    // Half to half: the bits move unchanged.
                    checkHalfTarget(target, from, n);
                    std::vector<uint16_t>& bits = halfScratch;
                    const uint16_t* in = halfBase(source);
                    forEachRun(source, layer * perLayer + from, n, [&](int64_t offset, int64_t index, int64_t count) {
                        std::copy_n(in + offset, count, bits.data() + index);
                    });
                    uint16_t* out = halfBase(target);
                    forEachRun(target, from, n, [&](int64_t offset, int64_t index, int64_t count) {
                        std::copy_n(bits.data() + index, count, out + offset);
                    });
                } else {
                    std::span<float> values(scratch.data(), static_cast<std::size_t>(n));
                    readFloats(source, layer * perLayer + from, values);
                    writeFloat16(target, values, from);
                }
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
        }
    });
    if (failure) std::rethrow_exception(failure);
}

float normal(double u1, double u2) {
    return static_cast<float>(std::sqrt(-2.0 * std::log(std::max(u1, 1e-12))) * std::cos(6.283185307179586 * u2));
}

void fillNormals(SplitMix64& rng, std::span<float> out) {
    const uint64_t start = rng.state;
    const auto n = static_cast<int64_t>(out.size());
    ml::runtime::WorkerPool::shared().parallelFor(n, 1 << 14, [&](int64_t begin, int64_t end) {
        for (int64_t k = begin; k < end; ++k) {
            const auto draw = static_cast<uint64_t>(2 * k);
            out[static_cast<std::size_t>(k)] =
                normal(SplitMix64::unit(SplitMix64::at(start, draw + 1)), SplitMix64::unit(SplitMix64::at(start, draw + 2)));
        }
    });
    rng.state = start + static_cast<uint64_t>(2 * n) * SplitMix64::gamma;
}

std::vector<float> phases(SplitMix64& rng) {
    std::vector<float> v(9, 0.0f);
    for (std::size_t k = 1; k < 9; ++k) v[k] = rng.nextFloat() * (2.0f * kPi) - kPi;
    return v;
}

void fadeIn(std::vector<float>& samples, int64_t hop) {
    const auto n = static_cast<int64_t>(samples.size());
    for (int64_t i = 0; i < std::min(hop, n); ++i) samples[static_cast<std::size_t>(i)] = 0.0f;
    for (int64_t i = 0; i < hop && hop + i < n; ++i) {
        const float gain = (std::cos(kPi - static_cast<float>(i) * kPi / static_cast<float>(hop - 1)) + 1.0f) / 2.0f;
        samples[static_cast<std::size_t>(hop + i)] *= gain;
    }
}

ml::MultiArray output(const ml::FeatureProvider& provider, const std::string& name, const std::string& missing) {
    auto value = provider.featureValue(name);
    if (!value) throw ChatterboxError::processingFailed(missing);
    try {
        return value->multiArrayValue();
    } catch (const ml::ModelError&) {
        throw ChatterboxError::processingFailed(missing);
    }
}

std::span<const float> embeddingRow(const ChatterboxTables::Table& table, int64_t id, const char* what) {
    if (id < 0 || id >= table.rows)
        throw ChatterboxError::processingFailed(std::string(what) + " id " + std::to_string(id) + " has no embedding row");
    return table.row(id);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ml::MultiArray zeros(std::vector<int64_t> shape, ml::MultiArrayDataType type) { return ml::MultiArray(std::move(shape), type); }

Stages runFlowAndVocoder(const ml::Model& flow, const ml::Model& vocoder, const ChatterboxTables::Voice& voice,
                         const std::vector<int32_t>& codes, int64_t tokenCapacity, int64_t frames, SplitMix64& rng) {
    using Clock = std::chrono::steady_clock;
    Stages stages;
    const auto flowStart = Clock::now();
    const auto p = static_cast<int64_t>(voice.promptTokens.size());
    const auto g = static_cast<int64_t>(codes.size());
    const int64_t t = p + g;
    if (t > tokenCapacity || 2 * t > frames || voice.promptFeat.cols != 80 || voice.promptFeat.rows > frames ||
        voice.embedding.size() != 192)
        throw ChatterboxError::processingFailed("flow input does not fit the model");

    auto tokens = zeros({1, tokenCapacity}, ml::MultiArrayDataType::Int32);
    std::copy(voice.promptTokens.begin(), voice.promptTokens.end(), tokens.data<int32_t>());
    std::copy(codes.begin(), codes.end(), tokens.data<int32_t>() + p);
    auto tokenLen = zeros({1}, ml::MultiArrayDataType::Int32);
    tokenLen.data<int32_t>()[0] = static_cast<int32_t>(t);
    auto promptLen = zeros({1}, ml::MultiArrayDataType::Int32);
    promptLen.data<int32_t>()[0] = static_cast<int32_t>(p);
    auto promptFeat = zeros({1, frames, 80});
    std::copy(voice.promptFeat.values.begin(), voice.promptFeat.values.end(), promptFeat.data<float>());
    auto embedding = zeros({1, 192});
    std::copy(voice.embedding.begin(), voice.embedding.end(), embedding.data<float>());
    auto z = zeros({1, 80, frames});
    {
        std::vector<float> draws(static_cast<std::size_t>(80 * 2 * t));
        fillNormals(rng, draws);
        float* zp = z.data<float>();
        for (int64_t b = 0; b < 80; ++b)
            std::copy_n(draws.data() + b * 2 * t, 2 * t, zp + b * frames);
    }
    auto flowOut = flow.prediction(ml::DictionaryFeatureProvider({
        {"tokens", ml::FeatureValue::fromMultiArray(tokens)},
        {"token_len", ml::FeatureValue::fromMultiArray(tokenLen)},
        {"prompt_len", ml::FeatureValue::fromMultiArray(promptLen)},
        {"prompt_feat", ml::FeatureValue::fromMultiArray(promptFeat)},
        {"embedding", ml::FeatureValue::fromMultiArray(embedding)},
        {"z", ml::FeatureValue::fromMultiArray(z)},
    }));
    const auto melOut = output(*flowOut, "mel", "flow output missing");
    stages.flowSeconds = std::chrono::duration<double>(Clock::now() - flowStart).count();

    const auto vocoderStart = Clock::now();
    const auto flowMel = readFloats(melOut);
    if (static_cast<int64_t>(flowMel.size()) < 80 * frames)
        throw ChatterboxError::processingFailed("flow mel holds " + std::to_string(flowMel.size()) + " values, " +
                                                std::to_string(80 * frames) + " needed");
    const int64_t m = 2 * g;
    auto mel = zeros({1, 80, frames});
    float* melp = mel.data<float>();
    for (int64_t b = 0; b < 80; ++b)
        std::copy_n(flowMel.data() + b * frames + 2 * p, m, melp + b * frames);
    auto phaseVec = zeros({1, 9, 1});
    const auto ph = phases(rng);
    std::copy(ph.begin(), ph.end(), phaseVec.data<float>());
    auto noise = zeros({1, 9, frames * 480});
    fillNormals(rng, std::span<float>(noise.data<float>(), static_cast<std::size_t>(noise.count())));
    auto vocoderOut = vocoder.prediction(ml::DictionaryFeatureProvider({
        {"mel", ml::FeatureValue::fromMultiArray(mel)},
        {"phase_vec", ml::FeatureValue::fromMultiArray(phaseVec)},
        {"noise", ml::FeatureValue::fromMultiArray(noise)},
    }));
    stages.samples = readFloats(output(*vocoderOut, "audio", "vocoder output missing"));
    if (static_cast<int64_t>(stages.samples.size()) > m * 480) stages.samples.resize(static_cast<std::size_t>(m * 480));
    fadeIn(stages.samples);
    stages.vocoderSeconds = std::chrono::duration<double>(Clock::now() - vocoderStart).count();
    return stages;
}

} // namespace brannowick::ChatterboxPipeline
