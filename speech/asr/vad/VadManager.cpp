#include "speech/asr/vad/VadManager.h"

#include "speech/asr/ModelFamilyHelpers.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/ml/FeatureProvider.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace brannowick {

namespace fs = std::filesystem;

const char* const VadManager::modelName = "silero-vad-unified-256ms-v6.2.1";
const char* const VadManager::modelFileName = "silero-vad-unified-256ms-v6.2.1.mlmodelc";

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void logInitialized(const AppLogger& logger, Clock::time_point start) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", secondsSince(start));
    logger.info(std::string("VAD system initialized in ") + seconds + "s");
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The output named `expected`, else the first (in sorted name order) whose
// lower-cased name contains it; none when that output holds no multi-array.
std::optional<ml::MultiArray> findOutput(const ml::FeatureProvider& outputs, const std::string& expected) {
    const auto names = outputs.featureNames();
    auto arrayOf = [&](const std::string& name) -> std::optional<ml::MultiArray> {
        const auto value = outputs.featureValue(name);
        if (!value || value->type() != ml::FeatureType::MultiArray) return std::nullopt;
        return value->multiArrayValue();
    };
    if (names.count(expected))
        if (auto exact = arrayOf(expected)) return exact;
    const std::string wanted = lowercased(expected);
    for (const auto& name : names)
        if (name != expected && lowercased(name).find(wanted) != std::string::npos) return arrayOf(name);
    return std::nullopt;
}

// The first `count` values of an output in row-major order; Float32 data
// is copied as a block, other types are read (and widened) value by value.
std::vector<float> leadingValues(const ml::MultiArray& array, int64_t count) {
    std::vector<float> values(static_cast<std::size_t>(count));
    if (array.dataType() == ml::MultiArrayDataType::Float32 && array.isContiguous()) {
        std::memcpy(values.data(), array.data<float>(), static_cast<std::size_t>(count) * sizeof(float));
    } else {
        for (int64_t k = 0; k < count; ++k) values[static_cast<std::size_t>(k)] = static_cast<float>(array.value(k));
    }
    return values;
}

} // namespace

VadManager::VadManager(VadConfig config, ProgressHandler progressHandler, std::stop_token stop)
    : config_(config) {
    const auto start = Clock::now();
    loadModel(modelsCacheDirectory(), progressHandler, stop);
    logInitialized(logger_, start);
}

VadManager::VadManager(VadConfig config, const fs::path& modelDirectory, ProgressHandler progressHandler,
                       std::stop_token stop)
    : config_(config) {
    const auto start = Clock::now();
    loadModel(modelDirectory / "Models", progressHandler, stop);
    logInitialized(logger_, start);
}

VadManager::VadManager(VadConfig config, std::shared_ptr<const ml::Model> vadModel)
    : config_(config), vadModel_(std::move(vadModel)) {
    logger_.info("VAD initialized with provided model");
}

void VadManager::loadModel(const fs::path& modelsFolder, const ProgressHandler& progressHandler,
                           std::stop_token stop) {
    const auto& required = ModelNames::VAD::requiredModels();
    const fs::path folder = modelsFolder / repoFolderName(Repo::vad);
    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(config_.computeUnits);
    auto models = ModelHub::loadWithRecovery(
        Repo::vad, modelsFolder, required, std::nullopt, DownloadConfig::defaults(), progressHandler,
        [&] {
            ModelHub::LoadedModels loaded;
            for (const auto& name : required) {
                throwIfCancelled(stop);
                if (fs::exists(folder / name)) loaded[name] = ml::Model::load(folder / name, configuration);
            }
            return loaded;
        },
        stop);
    const auto found = models.find(modelFileName);
    if (found == models.end() || !found->second) {
        logger_.error("Failed to load VAD model from downloaded models");
        throw VadError::modelLoadingFailed();
    }
    vadModel_ = found->second;
    logger_.info("VAD model loaded successfully");
}

std::vector<VadResult> VadManager::process(const fs::path& audioFile, std::stop_token stop) {
    const auto samples = audioConverter_.resampleAudioFile(audioFile);
    return processAudioSamples(samples, stop);
}

std::vector<VadResult> VadManager::process(const AudioPCMBuffer& buffer, std::stop_token stop) {
    const auto samples = audioConverter_.matchesTargetFormat(buffer.format())
                             ? AudioConverter::extractFloatSamples(buffer)
                             : audioConverter_.convertBuffer(buffer, audioConverter_.targetFormat());
    return processAudioSamples(samples, stop);
}

std::vector<VadResult> VadManager::process(std::span<const float> samples, std::stop_token stop) {
    return processAudioSamples(samples, stop);
}

std::vector<VadResult> VadManager::processAudioSamples(std::span<const float> samples, std::stop_token stop) {
    std::vector<VadResult> results;
    results.reserve((samples.size() + chunkSize - 1) / chunkSize);
    VadState state = VadState::initial();
    for (std::size_t from = 0; from < samples.size(); from += chunkSize) {
        const auto length = std::min<std::size_t>(chunkSize, samples.size() - from);
        results.push_back(processChunk(samples.subspan(from, length), state, stop));
        state = results.back().outputState;
    }
    return results;
}

VadResult VadManager::processChunk(std::span<const float> chunk, const std::optional<VadState>& state,
                                   std::stop_token stop) {
    if (!vadModel_) throw VadError::notInitialized();
    throwIfCancelled(stop);
    const auto start = Clock::now();
    const VadState& input = state ? *state : VadState::initial();

    // Exactly 4096 samples: cut, or extended with the last sample.
    std::vector<float> samples(chunk.begin(), chunk.begin() + std::min<std::size_t>(chunk.size(), chunkSize));
    samples.resize(chunkSize, chunk.empty() ? 0.0f : samples.back());
    std::vector<float> context(samples.end() - VadState::contextLength, samples.end());

    ChunkOutput output;
    try {
        std::lock_guard lock(modelMutex_);
        output = infer(samples, input);
    } catch (const std::exception& e) {
        logger_.error(std::string("Model processing failed: ") + e.what());
        throw VadError::modelProcessingFailed(e.what());
    }
    VadResult result;
    result.probability = output.probability;
    result.isVoiceActive = output.probability >= config_.defaultThreshold;
    result.processingTime = secondsSince(start);
    result.outputState = VadState{std::move(output.hidden), std::move(output.cell), std::move(context)};
    return result;
}

VadManager::ChunkOutput VadManager::infer(std::span<const float> chunk, const VadState& state) {
    using ml::MultiArrayDataType;
    const auto audio = memoryOptimizer_.getPooledBuffer("vad_audio_input", {1, audioInputLength}, MultiArrayDataType::Float32);
    const auto hidden = memoryOptimizer_.getPooledBuffer("vad_hidden_state", {1, VadState::stateLength}, MultiArrayDataType::Float32);
    const auto cell = memoryOptimizer_.getPooledBuffer("vad_cell_state", {1, VadState::stateLength}, MultiArrayDataType::Float32);

    auto fill = [](const ml::MultiArray& array, std::size_t at, std::span<const float> values, std::size_t limit) {
        std::memcpy(array.data<float>() + at, values.data(), std::min(values.size(), limit) * sizeof(float));
    };
    std::memset(audio.data<float>(), 0, audioInputLength * sizeof(float));
    fill(audio, 0, state.context, VadState::contextLength);
    fill(audio, VadState::contextLength, chunk, chunkSize);
    std::memset(hidden.data<float>(), 0, VadState::stateLength * sizeof(float));
    std::memset(cell.data<float>(), 0, VadState::stateLength * sizeof(float));
    fill(hidden, 0, state.hiddenState, VadState::stateLength);
    fill(cell, 0, state.cellState, VadState::stateLength);

    const ml::DictionaryFeatureProvider inputs({{"audio_input", ml::FeatureValue::fromMultiArray(audio)},
                                                {"hidden_state", ml::FeatureValue::fromMultiArray(hidden)},
                                                {"cell_state", ml::FeatureValue::fromMultiArray(cell)}});
    const auto outputs = MLModelConfigurationUtils::compatPrediction(*vadModel_, inputs);

    // An output too small for what is read counts as missing: nothing is
    // ever read past an array.
    auto need = [&](const char* name, int64_t count, const char* logLine, const char* message) {
        auto array = findOutput(*outputs, name);
        if (!array || array->count() < count) {
            logger_.error(logLine);
            throw VadError::modelProcessingFailed(message);
        }
        return *array;
    };
    const auto probability = need("vad_output", 1, "No vad output found", "No VAD output");
    const auto newHidden = need("new_hidden_state", VadState::stateLength, "No new hidden state output found",
                                "No new hidden state output");
    const auto newCell = need("new_cell_state", VadState::stateLength, "No new cell state output found",
                              "No new cell state output");
    return {leadingValues(probability, 1)[0], leadingValues(newHidden, VadState::stateLength),
            leadingValues(newCell, VadState::stateLength)};
}

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples, const VadSegmentationConfig& config,
                                                  std::stop_token stop) {
    config.validate();
    const auto results = processAudioSamples(samples, stop);
    return segmentSpeech(results, static_cast<int64_t>(samples.size()), config);
}

std::vector<std::vector<float>> VadManager::segmentSpeechAudio(std::span<const float> samples,
                                                               const VadSegmentationConfig& config,
                                                               std::stop_token stop) {
    const auto count = static_cast<int64_t>(samples.size());
    std::vector<std::vector<float>> pieces;
    for (const auto& segment : segmentSpeech(samples, config, stop)) {
        const int64_t from = std::clamp<int64_t>(segment.startSample(sampleRate), 0, count);
        const int64_t to = std::clamp<int64_t>(segment.endSample(sampleRate), from, count);
        pieces.emplace_back(samples.begin() + from, samples.begin() + to);
    }
    return pieces;
}

std::vector<VadSegment> VadManager::segmentSpeech(const std::vector<VadResult>& results, int64_t totalSamples,
                                                  const VadSegmentationConfig& config) const {
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const auto& r : results) probabilities.push_back(r.probability);
    return segmentProbabilities(probabilities, totalSamples, config, config_.defaultThreshold);
}

VadStreamResult VadManager::processStreamingChunk(std::span<const float> piece, const VadStreamState& state,
                                                  const VadSegmentationConfig& config, bool returnSeconds,
                                                  int timeResolution, std::stop_token stop) {
    validateTimeResolution(timeResolution);
    config.validate();
    const auto chunk = processChunk(piece, state.modelState, stop);
    return advanceVadStream(state, chunk, static_cast<int64_t>(piece.size()), config, config_.defaultThreshold,
                            returnSeconds, timeResolution);
}

} // namespace brannowick
