#include "speech/diarization/nemotron3/Nemotron3Models.h"

#include "speech/diarization/nemotron3/Nemotron3Error.h"
#include "speech/foundation/ANEMemoryOptimizer.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubDownload.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/ModelCompiler.h"

#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace brannowick {

namespace fs = std::filesystem;

namespace {

const AppLogger& logger() {
    static const AppLogger log("Nemotron3Models");
    return log;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::optional<std::string> readSmallFile(const fs::path& path, std::uintmax_t limit) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec || size > limit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    return bytes;
}

std::vector<float> floatsOf(const std::string& bytes) {
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

void writeMarker(const fs::path& folder) {
    const fs::path marker = folder / ModelNames::Nemotron3::kWeightsFolderName;
    fs::path temporary = marker;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Nemotron3Models::kWeightsVersion << "\n";
        if (!out) return;  // an unwritten marker only means a fresh download next time
    }
    std::error_code ec;
    fs::rename(temporary, marker, ec);
}

ml::MultiArray backingFor(const ml::Model& model, const char* name, std::vector<int64_t> shape) {
    const auto* output = model.description().output(name);
    const auto type = output && output->multiArrayConstraint ? output->multiArrayConstraint->dataType
                                                             : ml::MultiArrayDataType::Float16;
    return ml::MultiArray(std::move(shape), type);
}

void fill(const ml::MultiArray& array, std::span<const float> source) {
    float* data = array.data<float>();
    const auto count = static_cast<std::size_t>(array.count());
    const auto copied = std::min(count, source.size());
    std::copy(source.begin(), source.begin() + copied, data);
    std::fill(data + copied, data + count, 0.0f);
}

} // namespace

Nemotron3Models::Nemotron3Models(const Nemotron3Config& c, std::shared_ptr<ml::Model> model,
                                 std::vector<float> silenceEmbedding, std::optional<std::vector<float>> projection,
                                 double compilationDuration)
    : model_(std::move(model)), silenceEmbedding_(std::move(silenceEmbedding)),
      preEncodeProjection_(std::move(projection)), compilationDuration_(compilationDuration) {
    if (static_cast<int64_t>(silenceEmbedding_.size()) != c.preEncoderDims)
        throw Nemotron3Error::modelLoadFailed("learnable_sil_emb.bin has " + std::to_string(silenceEmbedding_.size()) +
                                              " floats, expected " + std::to_string(c.preEncoderDims));
    // Contiguous arrays: the runtime reads them row-major.
    const auto f32 = ml::MultiArrayDataType::Float32, i32 = ml::MultiArrayDataType::Int32;
    chunkArray_ = ml::MultiArray({1, c.chunkMelFrames(), c.melFeatures}, f32);
    chunkLengthArray_ = ml::MultiArray({1}, i32);
    spkcacheArray_ = ml::MultiArray({1, c.spkcacheLen, c.preEncoderDims}, f32);
    spkcacheLengthArray_ = ml::MultiArray({1}, i32);
    fifoArray_ = ml::MultiArray({1, c.fifoLen, c.preEncoderDims}, f32);
    fifoLengthArray_ = ml::MultiArray({1}, i32);
    if (c.splitGraph) {
        packedArray_ = ml::MultiArray({1, c.packedFrames(), c.preEncoderDims}, f32);
        attnBiasArray_ = ml::MultiArray({1, 1, 1, c.packedFrames()}, f32);
        outputMaskArray_ = ml::MultiArray({1, c.packedFrames(), 1}, f32);
    }
    predsBacking_ = backingFor(*model_, "speaker_preds", {1, c.packedFrames(), c.numSpeakers});
    hiresBacking_ = backingFor(*model_, "speaker_preds_10ms", {1, c.packedFrames() * c.upsampleFactor, c.numSpeakers});
    predictionOptions_.outputBackings["speaker_preds"] = predsBacking_;
    predictionOptions_.outputBackings["speaker_preds_10ms"] = hiresBacking_;
    if (!c.splitGraph) {
        embsBacking_ = backingFor(*model_, "chunk_pre_encode_embs", {1, c.chunkEncFrames(), c.preEncoderDims});
        predictionOptions_.outputBackings["chunk_pre_encode_embs"] = *embsBacking_;
    }
}

void Nemotron3Models::removeStaleCache(const fs::path& folder) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(status)) return;
    const auto marker = readSmallFile(folder / ModelNames::Nemotron3::kWeightsFolderName, 4096);
    const std::string text = marker ? trimmed(*marker) : std::string();
    if (text == kWeightsVersion) return;
    logger().info("Cached Nemotron 3 models are from " + (text.empty() ? std::string("an earlier release") : text) +
                  "; replacing with " + kWeightsVersion + ".");
    // A link is removed itself; remove_all never follows links inside the folder.
    if (fs::is_symlink(status))
        fs::remove(folder);
    else
        fs::remove_all(folder);
}

Nemotron3Models Nemotron3Models::loadFromHuggingFace(const Nemotron3Config& config,
                                                     const std::optional<fs::path>& cacheDirectory,
                                                     ml::ComputeUnits computeUnits, const ProgressHandler& progressHandler) {
    const fs::path base = cacheDirectory ? *cacheDirectory : ModelHub::modelsRoot();
    const fs::path repository = base / repoFolderName(Repo::nemotron3Diarization);
    const std::string subPath = config.hubSubdirectory() + "/" + config.modelFileName;
    const fs::path modelFolder = repository / subPath;
    removeStaleCache(repository);
    std::error_code ec;
    if (!fs::exists(modelFolder / "coremldata.bin", ec)) {
        logger().info("Downloading " + subPath + " from " + repoRemotePath(Repo::nemotron3Diarization) + "...");
        ModelHub::downloadSubdirectory(Repo::nemotron3Diarization, subPath, repository, DownloadConfig::defaults(),
                                       progressHandler);
    }
    std::vector<std::string> missing;
    for (const char* file : {kSilenceEmbeddingFile, kProjectionFile}) {
        if (file == std::string(kProjectionFile) && !config.splitGraph) continue;
        if (!fs::exists(repository / file, ec)) missing.push_back(file);
    }
    if (!missing.empty())
        ModelHub::downloadSubdirectory(Repo::nemotron3Diarization, "", repository, DownloadConfig::defaults(), {},
                                       [missing](const std::string& path) {
                                           const auto name = fs::path(path).filename().string();
                                           return std::find(missing.begin(), missing.end(), name) == missing.end();
                                       });
    writeMarker(repository);
    return loadFolder(config, modelFolder, repository, computeUnits);
}

Nemotron3Models Nemotron3Models::load(const Nemotron3Config& config, const fs::path& directory,
                                      ml::ComputeUnits computeUnits) {
    return loadFolder(config, directory / config.modelFileName, directory, computeUnits);
}

Nemotron3Models Nemotron3Models::loadFolder(const Nemotron3Config& config, const fs::path& modelFolder,
                                            const fs::path& weights, ml::ComputeUnits computeUnits) {
    const auto start = Clock::now();
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    std::error_code ec;
    std::shared_ptr<ml::Model> model;
    if (fs::exists(modelFolder, ec)) {
        model = ml::Model::load(modelFolder, configuration);
    } else {
        fs::path package = modelFolder;
        package.replace_extension(".mlpackage");
        if (!fs::exists(package, ec))
            throw Nemotron3Error::modelLoadFailed("Neither " + config.modelFileName + " nor its .mlpackage found at " +
                                                  modelFolder.parent_path().string());
        model = ml::Model::load(ml::ModelCompiler::shared()->compileModel(package, package.parent_path()), configuration);
    }
    // Sizes are checked before anything is read: 2,052 bytes is 513 floats, refused.
    const auto silence = readSmallFile(weights / kSilenceEmbeddingFile, 1 << 20);
    if (!silence) throw Nemotron3Error::modelLoadFailed("Missing learnable_sil_emb.bin in " + weights.string());
    if (static_cast<int64_t>(silence->size() / 4) != config.preEncoderDims)
        throw Nemotron3Error::modelLoadFailed("learnable_sil_emb.bin has " + std::to_string(silence->size() / 4) +
                                              " floats, expected " + std::to_string(config.preEncoderDims));
    std::optional<std::vector<float>> projection;
    if (config.splitGraph) {
        const auto bytes = readSmallFile(weights / kProjectionFile, kProjectionBytes);
        if (!bytes || bytes->size() != kProjectionBytes)
            throw Nemotron3Error::modelLoadFailed("Split-graph mode requires pre_encode_proj_t.bin ([1024,512] fp32) in " +
                                                  weights.string());
        projection = floatsOf(*bytes);
    }
    const double elapsed = since(start);
    char line[96];
    std::snprintf(line, sizeof line, "Loaded Nemotron 3 diarization model in %.2fs", elapsed);
    logger().info(line);
    return Nemotron3Models(config, std::move(model), floatsOf(*silence), std::move(projection), elapsed);
}

std::unique_ptr<ml::FeatureProvider> Nemotron3Models::predict(const ml::FeatureProvider& input) {
    try {
        return model_->prediction(input, predictionOptions_);
    } catch (const std::exception& e) {
        if (predictionOptions_.outputBackings.empty()) throw;
        logger().warning(std::string("Output backings rejected (") + e.what() + "); retrying without them");
        predictionOptions_.outputBackings.clear();
    }
    return model_->prediction(input, predictionOptions_);
}

ml::MultiArray Nemotron3Models::outputOr(const ml::FeatureProvider& outputs, const char* name,
                                         const ml::MultiArray& backing) const {
    const auto value = outputs.featureValue(name);
    if (value && value->type() == ml::FeatureType::MultiArray) return value->multiArrayValue();
    return backing;
}

std::vector<float> Nemotron3Models::readFloats(const ml::MultiArray& array) {
    const auto count = array.count();
    std::vector<float> out(static_cast<std::size_t>(count));
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    const bool fastType = array.dataType() == ml::MultiArrayDataType::Float32;
    if (fastType && !strides.empty() && strides.back() == 1 && shape.size() >= 2 &&
        std::all_of(shape.begin(), shape.end() - 2, [](int64_t d) { return d == 1; })) {
        const int64_t rows = shape[shape.size() - 2], columns = shape.back(), rowStride = strides[strides.size() - 2];
        const float* data = array.data<float>();
        for (int64_t r = 0; r < rows; ++r)
            std::memcpy(out.data() + r * columns, data + r * rowStride, static_cast<std::size_t>(columns) * 4);
        return out;
    }
    for (int64_t i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    return out;
}

Nemotron3Models::Output Nemotron3Models::run(std::span<const float> chunk, int64_t chunkLength,
                                             const Nemotron3StreamingState& state, const Nemotron3Config& config) {
    Output output;
    auto clock = Clock::now();
    fill(chunkArray_, chunk);
    fill(spkcacheArray_, state.spkcache);
    fill(fifoArray_, state.fifo);
    chunkLengthArray_.data<int32_t>()[0] = static_cast<int32_t>(chunkLength);
    spkcacheLengthArray_.data<int32_t>()[0] = static_cast<int32_t>(state.spkcacheLength);
    fifoLengthArray_.data<int32_t>()[0] = static_cast<int32_t>(state.fifoLength);
    const ml::DictionaryFeatureProvider input({{"chunk", ml::FeatureValue::fromMultiArray(chunkArray_)},
                                               {"chunk_lengths", ml::FeatureValue::fromMultiArray(chunkLengthArray_)},
                                               {"spkcache", ml::FeatureValue::fromMultiArray(spkcacheArray_)},
                                               {"spkcache_lengths", ml::FeatureValue::fromMultiArray(spkcacheLengthArray_)},
                                               {"fifo", ml::FeatureValue::fromMultiArray(fifoArray_)},
                                               {"fifo_lengths", ml::FeatureValue::fromMultiArray(fifoLengthArray_)}});
    output.inputPrepSeconds = since(clock);
    clock = Clock::now();
    const auto outputs = predict(input);
    output.predictSeconds = since(clock);
    clock = Clock::now();
    const auto embeddings = outputs->featureValue("chunk_pre_encode_embs");
    if ((!embeddings || embeddings->type() != ml::FeatureType::MultiArray) && !embsBacking_)
        throw Nemotron3Error::inferenceFailed("Missing chunk_pre_encode_embs output");
    output.predictions = readFloats(outputOr(*outputs, "speaker_preds", predsBacking_));
    output.highResPredictions = readFloats(outputOr(*outputs, "speaker_preds_10ms", hiresBacking_));
    output.chunkEmbeddings = readFloats(outputOr(*outputs, "chunk_pre_encode_embs", *embsBacking_));
    output.chunkLength = (chunkLength + config.subsamplingFactor - 1) / config.subsamplingFactor;
    output.readbackSeconds = since(clock);
    return output;
}

Nemotron3Models::Output Nemotron3Models::runSplit(std::span<const float> chunk, int64_t chunkLength,
                                                  const Nemotron3StreamingState& state, const Nemotron3Config& config) {
    if (!packedArray_ || !attnBiasArray_ || !outputMaskArray_ || !preEncodeProjection_)
        throw Nemotron3Error::invalidState("runSplit called on a non-split configuration");
    Output output;
    auto clock = Clock::now();
    const int64_t E = config.chunkEncFrames(), D = config.preEncoderDims;
    if (static_cast<int64_t>(chunk.size()) < E * 1024)
        throw Nemotron3Error::invalidState("the chunk holds " + std::to_string(chunk.size()) + " values; " +
                                           std::to_string(E * 1024) + " needed");
    output.chunkEmbeddings.assign(static_cast<std::size_t>(E * D), 0.0f);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(E), static_cast<int>(D), 1024, 1.0f,
                chunk.data(), 1024, preEncodeProjection_->data(), static_cast<int>(D), 0.0f,
                output.chunkEmbeddings.data(), static_cast<int>(D));
    const int64_t L = std::min(E, (chunkLength + config.subsamplingFactor - 1) / config.subsamplingFactor);
    const int64_t n = state.spkcacheLength + state.fifoLength + L;
    float* packed = packedArray_->data<float>();
    std::fill(packed, packed + packedArray_->count(), 0.0f);
    std::copy(state.spkcache.begin(), state.spkcache.begin() + state.spkcacheLength * D, packed);
    std::copy(state.fifo.begin(), state.fifo.begin() + state.fifoLength * D, packed + state.spkcacheLength * D);
    std::copy(output.chunkEmbeddings.begin(), output.chunkEmbeddings.begin() + L * D,
              packed + (state.spkcacheLength + state.fifoLength) * D);
    float* bias = attnBiasArray_->data<float>();
    float* mask = outputMaskArray_->data<float>();
    for (int64_t i = 0; i < config.packedFrames(); ++i) {
        bias[i] = i < n ? 0.0f : -30000.0f;
        mask[i] = i < n ? 1.0f : 0.0f;
    }
    const ml::DictionaryFeatureProvider input({{"packed", ml::FeatureValue::fromMultiArray(*packedArray_)},
                                               {"attn_bias", ml::FeatureValue::fromMultiArray(*attnBiasArray_)},
                                               {"output_mask", ml::FeatureValue::fromMultiArray(*outputMaskArray_)}});
    output.inputPrepSeconds = since(clock);
    clock = Clock::now();
    const auto outputs = predict(input);
    output.predictSeconds = since(clock);
    clock = Clock::now();
    output.predictions = readFloats(outputOr(*outputs, "speaker_preds", predsBacking_));
    output.highResPredictions = readFloats(outputOr(*outputs, "speaker_preds_10ms", hiresBacking_));
    output.chunkLength = L;
    output.readbackSeconds = since(clock);
    return output;
}

} // namespace brannowick
