#include "speech/asr/streaming/StreamingEouAsrManager.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/StreamingAsrUtils.h"
#include "speech/asr/streaming/internal/StreamingArrays.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubLoading.h"
#include "speech/foundation/ModelNames.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace brannowick {

namespace {

constexpr int kSampleRate = 16000;
const EncoderCacheManager::CacheConfig kCacheConfig{{17, 1, 70, 512}, {17, 1, 512, 8}, {1}};

ml::FeatureValue arrayValue(const ml::MultiArray& a) { return ml::FeatureValue::fromMultiArray(a); }

} // namespace

StreamingEouAsrManager::StreamingEouAsrManager(ml::ModelConfiguration configuration, StreamingChunkSize chunkSize,
                                               int eouDebounceMs, bool debugFeatures)
    : chunkSize_(chunkSize),
      geometry_(streamingChunkGeometry(chunkSize)),
      debugFeatures_(debugFeatures),
      melProcessor_(AudioMelSpectrogram::standard()),
      eouDebounceMs_(eouDebounceMs),
      configuration_(std::move(configuration)) {
    logger_.info("Initialized with chunk size: " + std::to_string(geometry_.durationMs) + "ms, EOU debounce: " +
                 std::to_string(eouDebounceMs_) + "ms");
}

StreamingEouAsrManager::Lock StreamingEouAsrManager::lock() const { return mutex_.lock(); }

void StreamingEouAsrManager::setEouCallback(StreamingTextCallback callback) {
    auto guard = lock();
    eouCallback_ = std::move(callback);
}

void StreamingEouAsrManager::setPartialCallback(StreamingTextCallback callback) {
    auto guard = lock();
    partialCallback_ = std::move(callback);
}

std::vector<int> StreamingEouAsrManager::getTokenTimestampsMs() const {
    auto guard = lock();
    return accumulatedTokenTimestampsMs_;
}

std::vector<std::string> StreamingEouAsrManager::getRawTokenStrings() const {
    auto guard = lock();
    return accumulatedRawTokenStrings_;
}

std::vector<int> StreamingEouAsrManager::getEouTimestampsMs() const {
    auto guard = lock();
    return accumulatedEouTimestampsMs_;
}

Repo StreamingEouAsrManager::repoFor(StreamingChunkSize chunkSize) {
    switch (chunkSize) {
    case StreamingChunkSize::ms160: return Repo::parakeetEou160;
    case StreamingChunkSize::ms320: return Repo::parakeetEou320;
    case StreamingChunkSize::ms1280: return Repo::parakeetEou1280;
    }
    return Repo::parakeetEou160;
}

void StreamingEouAsrManager::loadModels(const std::filesystem::path& folder) {
    auto guard = lock();
    loadFolderLocked(folder);
}

void StreamingEouAsrManager::loadFolderLocked(const std::filesystem::path& folder) {
    logger_.info("Loading CoreML models from " + folder.string() + "...");
    streamingEncoder_ = ml::Model::load(folder / "streaming_encoder.mlmodelc", configuration_);
    decoder_ = ml::Model::load(folder / "decoder.mlmodelc", configuration_);
    joint_ = ml::Model::load(folder / "joint_decision.mlmodelc", configuration_);
    tokenizer_.emplace(folder / "vocab.json");

    std::shared_ptr<const ml::Model> fused;
    const char* fusedSetting = std::getenv(kFusedEnvironmentVariable);
    if (fusedSetting && std::string(fusedSetting) == "1") {
        const auto fusedFolder = folder / kFusedModelFile;
        if (std::filesystem::exists(fusedFolder)) {
            fused = ml::Model::load(fusedFolder, configuration_);
            logger_.info("MORVEL_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)");
        } else {
            logger_.warning(std::string("MORVEL_EOU_FUSED=1 set but ") + kFusedModelFile + " not found in " + folder.string() +
                            "; using reference decoder+joint path");
        }
    }
    rnntDecoder_ = std::make_unique<RnntDecoder>(decoder_, joint_, std::move(fused));
    resetEncoderCacheLocked();
    audioBuffer_.clear();
    logger_.info("Models loaded successfully.");
}

void StreamingEouAsrManager::loadModels(const std::optional<std::filesystem::path>& baseFolder,
                                        const std::optional<ml::ModelConfiguration>& configuration,
                                        ProgressHandler progressHandler, std::stop_token stop) {
    auto guard = lock();
    if (configuration) configuration_ = *configuration;
    const std::filesystem::path base = baseFolder ? *baseFolder : ModelHub::modelsRoot() / "parakeet-eou-streaming";
    const Repo repo = repoFor(chunkSize_);
    const std::filesystem::path folder = base / repoFolderName(repo);
    const DownloadConfig download{1800, 1048576, 120, 4};
    ModelHub::loadWithRecovery(repo, base, ModelNames::ParakeetEOU::requiredModels(), std::nullopt, download, progressHandler,
                               [&] { loadFolderLocked(folder); }, stop);
}

void StreamingEouAsrManager::loadModels(std::stop_token stop) { loadModels(std::nullopt, std::nullopt, {}, stop); }

void StreamingEouAsrManager::resetEncoderCache() {
    auto guard = lock();
    resetEncoderCacheLocked();
}

void StreamingEouAsrManager::resetEncoderCacheLocked() {
    preCache_ = EncoderCacheManager::createZeroArray({1, 128, geometry_.preCacheSize}, ml::MultiArrayDataType::Float32);
    auto caches = EncoderCacheManager::createInitialCaches(kCacheConfig);
    cacheLastChannel_ = std::move(caches.channel);
    cacheLastTime_ = std::move(caches.time);
    cacheLastChannelLen_ = std::move(caches.len);
}

void StreamingEouAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    auto guard = lock();
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
}

std::string StreamingEouAsrManager::process(const AudioPCMBuffer& audioBuffer, std::stop_token stop) {
    auto guard = lock();
    StreamingAsrUtils::appendAudio(audioBuffer, audioConverter_, audioBuffer_);
    stepChunksLocked(stop);
    return {};
}

void StreamingEouAsrManager::processBufferedAudio(std::stop_token stop) {
    auto guard = lock();
    stepChunksLocked(stop);
}

void StreamingEouAsrManager::stepChunksLocked(const std::stop_token& stop) {
    const auto chunk = static_cast<std::size_t>(geometry_.chunkSamples);
    while (audioBuffer_.size() >= chunk) {
        throwIfCancelled(stop);
        processChunkLocked(std::span<const float>(audioBuffer_.data(), chunk), stop);
        const auto shift = std::min(audioBuffer_.size(), static_cast<std::size_t>(geometry_.shiftSamples));
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(shift));
    }
}

std::vector<float> StreamingEouAsrManager::chunkFeatures(AudioMelSpectrogram& mel, std::span<const float> chunk, int& frames) {
    auto flat = mel.computeFlatMelMajor(chunk, 0.0f);
    frames = flat.paddedFrameCount;
    return std::move(flat.values);
}

void StreamingEouAsrManager::processChunk(std::span<const float> chunk, std::stop_token stop) {
    auto guard = lock();
    processChunkLocked(chunk, stop);
}

void StreamingEouAsrManager::processChunkLocked(std::span<const float> chunk, const std::stop_token& stop) {
    if (!streamingEncoder_ || !preCache_ || !cacheLastChannel_ || !cacheLastTime_ || !cacheLastChannelLen_ || !rnntDecoder_)
        throw ASRError::notInitialized();

    int frames = 0;
    std::vector<float> features = chunkFeatures(melProcessor_, chunk, frames);
    ml::MultiArray signal({1, 128, frames}, ml::MultiArrayDataType::Float32);
    std::copy(features.begin(), features.end(), signal.data<float>());
    ml::MultiArray length({1}, ml::MultiArrayDataType::Int32);
    length.data<int32_t>()[0] = frames;
    if (debugFeatures_) debugFeatureBuffer_.insert(debugFeatureBuffer_.end(), features.begin(), features.end());

    throwIfCancelled(stop);
    const ml::DictionaryFeatureProvider input({{"audio_signal", arrayValue(signal)},
                                               {"audio_length", arrayValue(length)},
                                               {"pre_cache", arrayValue(*preCache_)},
                                               {"cache_last_channel", arrayValue(*cacheLastChannel_)},
                                               {"cache_last_time", arrayValue(*cacheLastTime_)},
                                               {"cache_last_channel_len", arrayValue(*cacheLastChannelLen_)}});
    const auto output = streamingEncoder_->prediction(input);

    // The caches for the next chunk are this chunk's outputs; an absent one keeps the old.
    if (auto a = streaming::multiArrayOutput(*output, "new_pre_cache")) preCache_ = std::move(*a);
    const auto caches = EncoderCacheManager::extractCachesFromOutput(*output, "new_cache_last_channel", "new_cache_last_time",
                                                                     "new_cache_last_channel_len");
    if (caches.channel) cacheLastChannel_ = *caches.channel;
    if (caches.time) cacheLastTime_ = *caches.time;
    if (caches.len) cacheLastChannelLen_ = *caches.len;

    const auto encoded = streaming::multiArrayOutput(*output, "encoded_output");
    if (!encoded) throw ASRError::processingFailed("Missing encoder output");
    const RnntDecoder::DecodeResult result = rnntDecoder_->decodeWithEOU(*encoded, 0, geometry_.validOutputLen);

    accumulatedTokenIds_.insert(accumulatedTokenIds_.end(), result.tokenIds.begin(), result.tokenIds.end());
    const bool emitted = !result.tokenIds.empty();
    if (tokenizer_ && emitted)
        for (int id : result.tokenIds) {
            auto piece = tokenizer_->piece(id);
            accumulatedRawTokenStrings_.push_back(piece ? std::move(*piece) : "<id:" + std::to_string(id) + ">");
        }
    if (emitted) {
        const float msPerFrame = static_cast<float>(geometry_.shiftSamples) * 1000.0f /
                                 static_cast<float>(geometry_.validOutputLen * kSampleRate);
        for (int frame : result.tokenFrames) {
            const float at = static_cast<float>(processedChunks_ * geometry_.validOutputLen + frame) * msPerFrame;
            accumulatedTokenTimestampsMs_.push_back(static_cast<int>(std::lround(at)));
        }
    }
    if (partialCallback_ && tokenizer_ && emitted) mutex_.callBack(partialCallback_, transcriptLocked());
    totalSamplesProcessed_ += geometry_.shiftSamples;
    applyEndOfUtteranceRule(emitted, result.eouDetected);
    ++processedChunks_;
}

void StreamingEouAsrManager::applyEndOfUtteranceRule(bool emittedTokens, bool signalled) {
    if (emittedTokens) {
        eouFirstDetectedAt_.reset();
        return;
    }
    if (!signalled && !eouFirstDetectedAt_) return;
    const int64_t now = totalSamplesProcessed_;
    const int64_t start = eouFirstDetectedAt_.value_or(now);
    eouFirstDetectedAt_ = start;
    if (eouDetected_ || (now - start) * 1000 / kSampleRate < eouDebounceMs_) return;
    eouDetected_ = true;
    const auto atMs = static_cast<int>(now * 1000 / kSampleRate);
    logger_.info("EOU confirmed at chunk " + std::to_string(processedChunks_) + " (" + std::to_string(atMs) + "ms)");
    accumulatedEouTimestampsMs_.push_back(atMs);
    if (eouCallback_ && tokenizer_) mutex_.callBack(eouCallback_, transcriptLocked());
}

std::string StreamingEouAsrManager::finish(std::stop_token stop) {
    auto guard = lock();
    StreamingAsrUtils::processRemainingAudio(audioBuffer_, geometry_.chunkSamples,
                                             [&](std::span<const float> chunk) { processChunkLocked(chunk, stop); });
    if (!tokenizer_) return {};
    std::string transcript = transcriptLocked();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    return transcript;
}

std::string StreamingEouAsrManager::transcriptLocked() const {
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : std::string();
}

void StreamingEouAsrManager::reset() {
    auto guard = lock();
    resetLocked();
}

void StreamingEouAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    processedChunks_ = 0;
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    debugFeatureBuffer_.clear();
    eouDetected_ = false;
    eouFirstDetectedAt_.reset();
    totalSamplesProcessed_ = 0;
    try {
        resetEncoderCacheLocked();
    } catch (const std::exception&) {
        // The caches made before the failure are new; the next chunk reports the rest.
    }
    if (rnntDecoder_) rnntDecoder_->resetState();
}

void StreamingEouAsrManager::cleanup() {
    auto guard = lock();
    resetLocked();
    streamingEncoder_.reset();
    decoder_.reset();
    joint_.reset();
    rnntDecoder_.reset();
    tokenizer_.reset();
    preCache_.reset();
    cacheLastChannel_.reset();
    cacheLastTime_.reset();
    cacheLastChannelLen_.reset();
    logger_.info("StreamingEouAsrManager resources cleaned up");
}

void StreamingEouAsrManager::injectSilence(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxInjectedSilenceSeconds)
        throw ASRError::processingFailed("Silence duration must be a finite number of seconds from 0 to " +
                                         std::to_string(static_cast<int>(kMaxInjectedSilenceSeconds)));
    auto guard = lock();
    audioBuffer_.resize(audioBuffer_.size() + static_cast<std::size_t>(seconds * kSampleRate), 0.0f);
}

void StreamingEouAsrManager::saveDebugFeatures(const std::filesystem::path& to) const {
    auto guard = lock();
    nlohmann::json json;
    json["mel_features"] = debugFeatureBuffer_;
    json["count"] = debugFeatureBuffer_.size();
    const std::string text = json.dump(2);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) throw std::filesystem::filesystem_error("Cannot write debug features", to, std::make_error_code(std::errc::io_error));
    out << text;
    out.close();
    if (!out) throw std::filesystem::filesystem_error("Cannot write debug features", to, std::make_error_code(std::errc::io_error));
    logger_.info("Dumped " + std::to_string(debugFeatureBuffer_.size()) + " features to " + to.string());
}

std::string StreamingEouAsrManager::displayName() const {
    return "Parakeet EOU 120M (" + std::to_string(geometry_.durationMs) + "ms)";
}

std::string StreamingEouAsrManager::getPartialTranscript() const {
    auto guard = lock();
    return transcriptLocked();
}

bool StreamingEouAsrManager::eouDetected() const {
    auto guard = lock();
    return eouDetected_;
}

int StreamingEouAsrManager::eouDebounceMs() const {
    auto guard = lock();
    return eouDebounceMs_;
}

void StreamingEouAsrManager::setEouDebounceMs(int milliseconds) {
    auto guard = lock();
    eouDebounceMs_ = milliseconds;
}

ml::ModelConfiguration StreamingEouAsrManager::configuration() const {
    auto guard = lock();
    return configuration_;
}

void StreamingEouAsrManager::setConfiguration(const ml::ModelConfiguration& configuration) {
    auto guard = lock();
    configuration_ = configuration;
}

bool StreamingEouAsrManager::isLoaded() const {
    auto guard = lock();
    return rnntDecoder_ != nullptr && streamingEncoder_ != nullptr;
}

bool StreamingEouAsrManager::usesFusedDecoder() const {
    auto guard = lock();
    return rnntDecoder_ && rnntDecoder_->usesFusedModel();
}

int StreamingEouAsrManager::processedChunks() const {
    auto guard = lock();
    return processedChunks_;
}

std::size_t StreamingEouAsrManager::bufferedSampleCount() const {
    auto guard = lock();
    return audioBuffer_.size();
}

} // namespace brannowick
