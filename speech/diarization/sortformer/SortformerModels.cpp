#include "speech/diarization/sortformer/SortformerModels.h"

#include "speech/diarization/offline/internal/TextFormat.h"
#include "speech/diarization/offline/internal/ArrayValues.h"
#include "speech/diarization/sortformer/SortformerError.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/SystemInfo.h"
#include "speech/foundation/ml/ModelCompiler.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace brannowick {

namespace {
using offline_detail::fixed;
using offline_detail::secondsSince;
const AppLogger& logger() {
    static const AppLogger log("SortformerModels");
    return log;
}
std::string variantName(ModelNames::Sortformer::Variant v) {
    using V = ModelNames::Sortformer::Variant;
    switch (v) {
    case V::fastV2: return "fastV2";
    case V::fastV2_1: return "fastV2_1";
    case V::balancedV2: return "balancedV2";
    case V::balancedV2_1: return "balancedV2_1";
    case V::highContextV2: return "highContextV2";
    case V::highContextV2_1: return "highContextV2_1";
    case V::efficientV2_1: return "efficientV2_1";
    }
    return "unknown";
}

void fill(const ml::MultiArray& array, std::span<const float> values) {
    if (array.dataType() != ml::MultiArrayDataType::Float32) return;
    float* data = array.data<float>();
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(array.count()), values.size());
    if (n > 0) std::memcpy(data, values.data(), n * sizeof(float));
    std::fill(data + n, data + array.count(), 0.0f);
}

void store(const ml::MultiArray& array, int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) throw SortformerError::invalidState("length does not fit 32 bits");
    array.data<int32_t>()[0] = static_cast<int32_t>(value);
}

std::optional<ml::MultiArray> arrayOutput(const ml::FeatureProvider& out, const char* name) {
    auto value = out.featureValue(name);
    if (!value || value->type() != ml::FeatureType::MultiArray) return std::nullopt;
    return value->multiArrayValue();
}

std::optional<std::vector<float>> floats(const ml::FeatureProvider& out, const char* name) {
    auto array = arrayOutput(out, name);
    if (!array || array->dataType() == ml::MultiArrayDataType::Int32) return std::nullopt;
    return offline_detail::readFloats(*array);
}

std::optional<int64_t> firstInteger(const ml::FeatureProvider& out, const char* name) {
    auto array = arrayOutput(out, name);
    if (!array || array->count() < 1) return std::nullopt;
    return static_cast<int64_t>(array->value(0));
}

std::shared_ptr<const ml::Model> loadPath(const std::filesystem::path& path, ml::ComputeUnits units) {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = units;
    if (ml::isModelPackage(path))
        return ml::Model::load(ml::ModelCompiler::shared()->compileModel(path, path.parent_path()), configuration);
    return ml::Model::load(path, configuration);
}
} // namespace

SortformerModels::SortformerModels(const SortformerConfig& config, std::shared_ptr<const ml::Model> mainModel,
                                   double compilationDuration)
    : mainModel_(std::move(mainModel)), compilationDuration_(compilationDuration),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    using T = ml::MultiArrayDataType;
    chunkArray_ = memoryOptimizer_->createAlignedArray({1, config.chunkWithContextMelFrames(), config.melFeatures}, T::Float32);
    fifoArray_ = memoryOptimizer_->createAlignedArray({1, config.fifoLen, config.preEncoderDims}, T::Float32);
    spkcacheArray_ = memoryOptimizer_->createAlignedArray({1, config.spkcacheLen, config.preEncoderDims}, T::Float32);
    chunkLengthArray_ = memoryOptimizer_->createAlignedArray({1}, T::Int32);
    fifoLengthArray_ = memoryOptimizer_->createAlignedArray({1}, T::Int32);
    spkcacheLengthArray_ = memoryOptimizer_->createAlignedArray({1}, T::Int32);
}

ml::ComputeUnits SortformerModels::defaultComputeUnits(const SortformerConfig& config) {
    return defaultComputeUnits(config, HostFacts::current().physicalMemoryBytes);
}

ml::ComputeUnits SortformerModels::defaultComputeUnits(const SortformerConfig& config, uint64_t physicalMemoryBytes) {
    using V = ModelNames::Sortformer::Variant;
    const bool highContext = config.modelVariant == V::highContextV2 || config.modelVariant == V::highContextV2_1;
    const double gib = static_cast<double>(physicalMemoryBytes) / 1073741824.0;
    if (!highContext || config.precision != ModelNames::Sortformer::ModelPrecision::fp16 || gib >= 8)
        return ml::ComputeUnits::all;
    logger().warning("Loading large fp16 " + variantName(*config.modelVariant) + " head on a " + fixed(gib, 0) +
                     "GB device with .cpuOnly to avoid the multi-minute ANE compile hang (issue #726). Use "
                     "SortformerConfig.precision = .palettized for an ANE-friendly ~330MB build, or pass computeUnits "
                     "explicitly to override.");
    return ml::ComputeUnits::cpuOnly;
}

SortformerModels SortformerModels::load(const SortformerConfig& config, const std::filesystem::path& modelPath,
                                        std::optional<ml::ComputeUnits> computeUnits) {
    logger().info("Loading Sortformer models from local paths (combined pipeline mode)");
    const auto start = std::chrono::steady_clock::now();
    logger().info("Compiling main model...");
    const auto units = computeUnits.value_or(defaultComputeUnits(config));
    auto model = loadPath(modelPath, units);
    logger().info("Loaded main Sortformer model (computeUnits=" + std::to_string(static_cast<int>(units)) + ")");
    const double seconds = secondsSince(start);
    logger().info("Models loaded in " + fixed(seconds, 2) + "s");
    return SortformerModels(config, std::move(model), seconds);
}

SortformerModels SortformerModels::loadFromHub(const SortformerConfig& config,
                                               const std::optional<std::filesystem::path>& cacheDirectory,
                                               std::optional<ml::ComputeUnits> computeUnits,
                                               const ProgressHandler& progressHandler, std::stop_token stop) {
    logger().info("Loading Sortformer models from HuggingFace...");
    const auto start = std::chrono::steady_clock::now();
    const auto directory = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    if (!config.modelVariant) throw SortformerError::modelLoadFailed("Unsupported Sortformer configuration");
    const auto file = ModelNames::Sortformer::fileName(config.precision, *config.modelVariant);
    logger().info("Downloading Sortformer models from HuggingFace from bundle: " + file + "...");
    const auto units = computeUnits.value_or(defaultComputeUnits(config));
    // The hub's load rule keeps the cache on offline mode, cancellation,
    // transient network errors and models the runtime cannot run.
    const auto models = ModelHub::loadModels(Repo::sortformer, {file}, directory, units, file, DownloadConfig::defaults(),
                                             progressHandler, stop);
    const auto it = models.find(file);
    if (it == models.end() || !it->second) throw SortformerError::modelLoadFailed("Failed to load Sortformer models from HuggingFace");
    const double seconds = secondsSince(start);
    logger().info("Sortformer models loaded from HuggingFace in " + fixed(seconds, 2) + "s");
    return SortformerModels(config, it->second, seconds);
}

std::optional<SortformerModels::EmbeddedConfig> SortformerModels::embeddedConfig() const {
    const auto& metadata = mainModel_->description().metadata;
    auto parse = [&](const char* key) -> std::optional<int64_t> {
        const auto it = metadata.find(key);
        if (it == metadata.end()) return std::nullopt;
        std::string_view text = it->second;
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
        return value;
    };
    const auto a = parse("chunk_len"), b = parse("chunk_left_context"), c = parse("chunk_right_context"),
               d = parse("fifo_len"), e = parse("spkcache_len");
    if (!a || !b || !c || !d || !e) return std::nullopt;
    return EmbeddedConfig{*a, *b, *c, *d, *e};
}

SortformerModels::MainModelOutput SortformerModels::runMainModel(std::span<const float> chunk, int64_t chunkLength,
                                                                 std::span<const float> spkcache, int64_t spkcacheLength,
                                                                 std::span<const float> fifo, int64_t fifoLength) const {
    fill(chunkArray_, chunk);
    fill(fifoArray_, fifo);
    fill(spkcacheArray_, spkcache);
    store(chunkLengthArray_, chunkLength);
    store(fifoLengthArray_, fifoLength);
    store(spkcacheLengthArray_, spkcacheLength);
    const ml::DictionaryFeatureProvider input({{"chunk", ml::FeatureValue::fromMultiArray(chunkArray_)},
                                               {"chunk_lengths", ml::FeatureValue::fromMultiArray(chunkLengthArray_)},
                                               {"spkcache", ml::FeatureValue::fromMultiArray(spkcacheArray_)},
                                               {"spkcache_lengths", ml::FeatureValue::fromMultiArray(spkcacheLengthArray_)},
                                               {"fifo", ml::FeatureValue::fromMultiArray(fifoArray_)},
                                               {"fifo_lengths", ml::FeatureValue::fromMultiArray(fifoLengthArray_)}});
    const auto out = mainModel_->prediction(input);
    MainModelOutput result;
    auto predictions = floats(*out, "speaker_preds_out");
    if (!predictions) predictions = floats(*out, "speaker_preds");
    if (!predictions) throw SortformerError::inferenceFailed("Missing speaker_preds or speaker_preds_out");
    result.predictions = std::move(*predictions);
    auto length = firstInteger(*out, "chunk_pre_encoder_lengths_out");
    if (!length) length = firstInteger(*out, "chunk_pre_encoder_lengths");
    if (!length) throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    result.chunkLength = *length;
    auto embeddings = floats(*out, "chunk_pre_encoder_embs_out");
    if (!embeddings) embeddings = floats(*out, "chunk_pre_encoder_embs");
    if (!embeddings) throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_embs_out");
    result.chunkEmbeddings = std::move(*embeddings);
    return result;
}

} // namespace brannowick
