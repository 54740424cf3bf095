#include "speech/asr/streaming/StreamingNemotronAsrManager.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/EncoderCacheManager.h"
#include "speech/asr/streaming/StreamingAsrUtils.h"
#include "speech/asr/streaming/internal/StreamingArrays.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelHubLoading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brannowick {

namespace {

using ml::FeatureValue;
using ml::MultiArray;
using ml::MultiArrayDataType;

constexpr double kSecondsPerFrame = 0.08;
constexpr const char* kProbeFailure =
    "Nemotron int8 encoder returned all-zero output on a load-time probe — the ANE program did not instantiate (see CoreML "
    "ANEProgramProcessRequestDirect status=0x12). This is the iPadOS cold-start failure in issue #739; re-download or update "
    "the encoder model.";

FeatureValue value(const MultiArray& a) { return FeatureValue::fromMultiArray(a); }

MultiArray int32Array(std::vector<int64_t> shape, int32_t v) {
    MultiArray a(std::move(shape), MultiArrayDataType::Int32);
    a.data<int32_t>()[0] = v;
    return a;
}

// Copies columns [from, from + n) of a [1, M, *] array to [to, to + n) of another, through the strides.
void copyColumns(const MultiArray& source, int64_t from, MultiArray& target, int64_t to, int64_t n) {
    const int64_t rows = std::min(source.shape()[1], target.shape()[1]);
    n = std::min({n, source.shape()[2] - from, target.shape()[2] - to});
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < n; ++c) {
            const int64_t s[3] = {0, r, from + c};
            target.data<float>()[r * target.strides()[1] + (to + c) * target.strides()[2]] = static_cast<float>(source.valueAt(s));
        }
}

// Index of the largest score (the lowest index among equals).
int argmax(const MultiArray& logits, int64_t expected) {
    if (logits.dataType() != MultiArrayDataType::Float32 || logits.count() != expected)
        throw ASRError::processingFailed("Unexpected logits output: " + logits.description());
    int best = 0;
    float top = -std::numeric_limits<float>::infinity();
    const bool contiguous = logits.isContiguous();
    const float* data = contiguous ? logits.data<float>() : nullptr;
    for (int64_t k = 0; k < expected; ++k) {
        const float v = contiguous ? data[k] : static_cast<float>(logits.value(k));
        if (v > top) {
            top = v;
            best = static_cast<int>(k);
        }
    }
    return best;
}

MultiArray stateOutput(const ml::FeatureProvider& output, const std::string& name, const MultiArray& like, const char* failure) {
    auto state = streaming::multiArrayOutput(output, name);
    if (!state) throw ASRError::processingFailed(failure);
    if (state->count() != like.count() || state->dataType() != like.dataType())
        throw ASRError::processingFailed("Unexpected " + name + " output: " + state->description());
    return *state;
}

} // namespace

StreamingNemotronAsrManager::StreamingNemotronAsrManager(std::optional<ml::ModelConfiguration> configuration,
                                                         std::optional<NemotronChunkSize> requestedChunkSize)
    : requestedChunkSize_(requestedChunkSize) {
    if (configuration) {
        mlConfiguration_ = *configuration;
    } else {
        mlConfiguration_.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
        mlConfiguration_.allowLowPrecisionAccumulationOnGPU = true;
    }
}

void StreamingNemotronAsrManager::setPartialCallback(StreamingTextCallback callback) {
    auto lock = mutex_.lock();
    partialCallback_ = std::move(callback);
}

Repo StreamingNemotronAsrManager::repoFor(std::optional<NemotronChunkSize> size) {
    if (!size) return Repo::nemotronStreaming2240;
    switch (*size) {
    case NemotronChunkSize::ms2240: return Repo::nemotronStreaming2240;
    case NemotronChunkSize::ms1120: return Repo::nemotronStreaming1120;
    case NemotronChunkSize::ms560: return Repo::nemotronStreaming560;
    }
    return Repo::nemotronStreaming2240;
}

void StreamingNemotronAsrManager::loadModels(const std::filesystem::path& folder) {
    auto lock = mutex_.lock();
    loadFolderLocked(folder);
}

void StreamingNemotronAsrManager::loadFolderLocked(const std::filesystem::path& folder) {
    logger_.info("Loading Nemotron CoreML models from " + folder.string() + "...");
    if (std::filesystem::exists(folder / "metadata.json")) {
        config_ = NemotronStreamingConfig::load(folder / "metadata.json");
        logger_.info("Loaded config: " + std::to_string(config_.chunkMs) + "ms chunks, " + std::to_string(config_.chunkMelFrames) + " mel frames");
    }
    melExtractor_.emplace(config_.melFeatures);
    encoder_ = ml::Model::load(folder / "encoder" / "encoder_int8.mlmodelc", mlConfiguration_);
    decoder_ = ml::Model::load(folder / "decoder.mlmodelc", mlConfiguration_);
    joint_ = ml::Model::load(folder / "joint.mlmodelc", mlConfiguration_);
    if (std::filesystem::exists(folder / "decoder_joint.mlmodelc")) {
        decoderJoint_ = ml::Model::load(folder / "decoder_joint.mlmodelc", mlConfiguration_);
        logger_.info("Loaded fused decoder_joint (B1) — merged inner-loop path enabled");
    }
    tokenizer_.emplace(folder / "tokenizer.json");
    resetStatesLocked();
    const bool alive = probeEncoderLocked();
    resetStatesLocked();
    if (!alive) throw ASRError::encoderInstantiationFailed(kProbeFailure);
    logger_.info("Nemotron models loaded successfully (" + std::to_string(config_.chunkMs) + "ms chunks).");
}

void StreamingNemotronAsrManager::loadModels(const std::optional<std::filesystem::path>& baseFolder,
                                             const std::optional<ml::ModelConfiguration>& configuration, ProgressHandler progressHandler,
                                             std::stop_token stop) {
    auto lock = mutex_.lock();
    if (configuration) mlConfiguration_ = *configuration;
    const std::filesystem::path base = baseFolder ? *baseFolder : ModelHub::modelsRoot();
    const Repo repo = repoFor(requestedChunkSize_);
    const std::filesystem::path folder = base / repoFolderName(repo);
    const std::set<std::string> required{"encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc", "tokenizer.json"};
    ModelHub::loadWithRecovery(repo, base, required, std::nullopt, DownloadConfig{1800, 1048576, 120, 4}, progressHandler,
                               [&] { loadFolderLocked(folder); }, stop);
}

void StreamingNemotronAsrManager::loadModels(std::stop_token stop) { loadModels(std::nullopt, std::nullopt, {}, stop); }

MultiArray StreamingNemotronAsrManager::probeMel(int64_t melFeatures, int64_t totalMelFrames) {
    MultiArray mel({1, melFeatures, totalMelFrames}, MultiArrayDataType::Float32);
    float* data = mel.data<float>();
    for (int64_t k = 0; k < mel.count(); ++k) data[k] = static_cast<float>(k % 17) * 0.01f + 0.1f;
    return mel;
}

bool StreamingNemotronAsrManager::probeEncoderLocked() {
    if (!encoder_ || !cacheChannel_ || !cacheTime_ || !cacheLen_) throw ASRError::notInitialized();
    const ml::DictionaryFeatureProvider input({{"mel", value(probeMel(config_.melFeatures, config_.totalMelFrames))},
                                               {"mel_length", value(int32Array({1}, static_cast<int32_t>(config_.totalMelFrames)))},
                                               {"cache_channel", value(*cacheChannel_)},
                                               {"cache_time", value(*cacheTime_)},
                                               {"cache_len", value(*cacheLen_)}});
    const auto output = encoder_->prediction(input);
    const auto encoded = streaming::multiArrayOutput(*output, "encoded");
    if (!encoded) throw ASRError::processingFailed("Encoder probe produced no `encoded` output");
    for (int64_t k = 0; k < encoded->count(); ++k)
        if (encoded->value(k) != 0.0 || std::isnan(encoded->value(k))) return true;
    return false;
}

void StreamingNemotronAsrManager::resetStatesLocked() {
    auto caches = EncoderCacheManager::createInitialCaches({config_.cacheChannelShape, config_.cacheTimeShape, {1}});
    caches.len.data<int32_t>()[0] = 1;
    cacheChannel_ = std::move(caches.channel);
    cacheTime_ = std::move(caches.time);
    cacheLen_ = std::move(caches.len);
    melCache_.reset();
    hState_ = EncoderCacheManager::createZeroArray({config_.decoderLayers, 1, config_.decoderHidden}, MultiArrayDataType::Float32);
    cState_ = EncoderCacheManager::createZeroArray({config_.decoderLayers, 1, config_.decoderHidden}, MultiArrayDataType::Float32);
    lastToken_ = static_cast<int32_t>(config_.blankIdx);
}

void StreamingNemotronAsrManager::requireModelsLocked() const {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_) throw ASRError::notInitialized();
}

void StreamingNemotronAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    auto lock = mutex_.lock();
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
}

std::string StreamingNemotronAsrManager::process(const AudioPCMBuffer& audioBuffer, std::stop_token stop) {
    auto lock = mutex_.lock();
    requireModelsLocked();
    StreamingAsrUtils::appendAudio(audioBuffer, audioConverter_, audioBuffer_);
    stepChunksLocked(stop);
    return {};
}

void StreamingNemotronAsrManager::processBufferedAudio(std::stop_token stop) {
    auto lock = mutex_.lock();
    requireModelsLocked();
    stepChunksLocked(stop);
}

void StreamingNemotronAsrManager::stepChunksLocked(const std::stop_token& stop) {
    const auto chunk = static_cast<std::size_t>(config_.chunkMelFrames * 160);
    while (audioBuffer_.size() >= chunk) {
        throwIfCancelled(stop);
        processChunkLocked(std::span<const float>(audioBuffer_.data(), chunk), stop);
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(chunk));
    }
}

std::string StreamingNemotronAsrManager::finish(std::stop_token stop) {
    auto lock = mutex_.lock();
    if (!tokenizer_) throw ASRError::notInitialized();
    requireModelsLocked();
    StreamingAsrUtils::processRemainingAudio(audioBuffer_, static_cast<int>(config_.chunkMelFrames * 160),
                                             [&](std::span<const float> chunk) { processChunkLocked(chunk, stop); });
    std::string text = transcriptLocked();
    lastFinishTokenTimings_ = std::move(accumulatedTokenTimings_);
    accumulatedTokenTimings_.clear();
    accumulatedTokenIds_.clear();
    return text;
}

std::pair<std::string, std::vector<TokenTiming>> StreamingNemotronAsrManager::finishWithTokenTimings(std::stop_token stop) {
    std::string text = finish(stop);
    auto lock = mutex_.lock();
    return {std::move(text), lastFinishTokenTimings_};
}

void StreamingNemotronAsrManager::processChunk(std::span<const float> samples, std::stop_token stop) {
    auto lock = mutex_.lock();
    processChunkLocked(samples, stop);
}

void StreamingNemotronAsrManager::processChunkLocked(std::span<const float> samples, const std::stop_token& stop) {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_ || !cacheChannel_ || !cacheTime_ || !cacheLen_ || !hState_ || !cState_)
        throw ASRError::notInitialized();
    const int64_t melFeatures = config_.melFeatures, total = config_.totalMelFrames, pre = config_.preEncodeCache;

    const MultiArray chunkMel = melExtractor_->makeMelArray(samples);
    const int64_t frames = chunkMel.shape()[2];
    MultiArray window({1, melFeatures, total}, MultiArrayDataType::Float32);
    if (melCache_) copyColumns(*melCache_, 0, window, 0, melCache_->shape()[2]);
    copyColumns(chunkMel, 0, window, pre, std::max<int64_t>(0, std::min(total - pre, frames)));

    throwIfCancelled(stop);
    const ml::DictionaryFeatureProvider input({{"mel", value(window)},
                                               {"mel_length", value(int32Array({1}, static_cast<int32_t>(total)))},
                                               {"cache_channel", value(*cacheChannel_)},
                                               {"cache_time", value(*cacheTime_)},
                                               {"cache_len", value(*cacheLen_)}});
    const auto output = encoder_->prediction(input);
    // Everything the chunk changes is staged and kept only when the whole
    // chunk succeeds, so a retried chunk neither repeats text nor advances
    // the caches twice.
    const auto caches = EncoderCacheManager::extractCachesFromOutput(*output, "cache_channel_out", "cache_time_out", "cache_len_out");
    const auto encoded = streaming::multiArrayOutput(*output, "encoded");
    if (!encoded) throw ASRError::processingFailed("Encoder failed to produce output");
    streaming::requireFloatRank3(*encoded, "encoded");
    const int64_t c = std::max<int64_t>(0, std::min(frames, pre));
    MultiArray nextMelCache({1, melFeatures, c}, MultiArrayDataType::Float32);
    copyColumns(chunkMel, frames - c, nextMelCache, 0, c);

    MultiArray h = *hState_, cell = *cState_;
    int32_t token = lastToken_;
    std::vector<int> ids;
    std::vector<TokenTiming> timings;
    const int64_t classes = config_.vocabSize + 1;
    const int64_t T = encoded->shape()[2];
    for (int64_t t = 0; t < T; ++t) {
        const MultiArray frame = streaming::frameColumn(*encoded, t);
        for (int symbols = 0; symbols < kMaxSymbolsPerFrame;) {
            throwIfCancelled(stop);
            const MultiArray tokenArray = int32Array({1, 1}, token);
            const MultiArray tokenLength = int32Array({1}, 1);
            MultiArray logits, nextH, nextC;
            if (decoderJoint_) {
                const auto out = decoderJoint_->prediction(ml::DictionaryFeatureProvider(
                    {{"token", value(tokenArray)}, {"token_length", value(tokenLength)}, {"h_in", value(h)}, {"c_in", value(cell)}, {"encoder", value(frame)}}));
                const auto l = streaming::multiArrayOutput(*out, "logits");
                if (!l) throw ASRError::processingFailed("Fused decoder_joint failed");
                logits = *l;
                nextH = stateOutput(*out, "h_out", h, "Fused decoder_joint failed");
                nextC = stateOutput(*out, "c_out", cell, "Fused decoder_joint failed");
            } else {
                const auto out = decoder_->prediction(ml::DictionaryFeatureProvider(
                    {{"token", value(tokenArray)}, {"token_length", value(tokenLength)}, {"h_in", value(h)}, {"c_in", value(cell)}}));
                const auto decoderOut = streaming::multiArrayOutput(*out, "decoder_out");
                if (!decoderOut) throw ASRError::processingFailed("Decoder failed");
                nextH = stateOutput(*out, "h_out", h, "Decoder failed");
                nextC = stateOutput(*out, "c_out", cell, "Decoder failed");
                const MultiArray features = streaming::frameColumn(*decoderOut, 0);
                const auto joint = joint_->prediction(ml::DictionaryFeatureProvider({{"encoder", value(frame)}, {"decoder", value(features)}}));
                const auto l = streaming::multiArrayOutput(*joint, "logits");
                if (!l) throw ASRError::processingFailed("Joint failed");
                logits = *l;
            }
            const int k = argmax(logits, classes);
            if (k == config_.blankIdx) break;
            ids.push_back(k);
            const double start = static_cast<double>(absoluteFrameBase_ + t) * kSecondsPerFrame;
            const auto piece = tokenizer_ ? tokenizer_->piece(k) : std::nullopt;
            timings.push_back({piece.value_or(""), k, start, start + kSecondsPerFrame, 1.0f});
            token = k;
            h = nextH;
            cell = nextC;
            ++symbols;
        }
    }

    if (caches.channel) cacheChannel_ = *caches.channel;
    if (caches.time) cacheTime_ = *caches.time;
    if (caches.len) cacheLen_ = *caches.len;
    melCache_ = std::move(nextMelCache);
    accumulatedTokenIds_.insert(accumulatedTokenIds_.end(), ids.begin(), ids.end());
    accumulatedTokenTimings_.insert(accumulatedTokenTimings_.end(), timings.begin(), timings.end());
    absoluteFrameBase_ += T;
    lastToken_ = token;
    hState_ = h;
    cState_ = cell;
    if (!ids.empty() && partialCallback_ && tokenizer_) mutex_.callBack(partialCallback_, transcriptLocked());
    ++processedChunks_;
}

std::string StreamingNemotronAsrManager::transcriptLocked() const { return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : std::string(); }

void StreamingNemotronAsrManager::reset() {
    auto lock = mutex_.lock();
    resetLocked();
}

void StreamingNemotronAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimings_.clear();
    lastFinishTokenTimings_.clear();
    processedChunks_ = 0;
    absoluteFrameBase_ = 0;
    try {
        resetStatesLocked();
    } catch (const std::exception& e) {
        logger_.error(std::string("Failed to reset states: ") + e.what());
    }
}

void StreamingNemotronAsrManager::cleanup() {
    auto lock = mutex_.lock();
    resetLocked();
    melExtractor_.reset();
    encoder_.reset();
    decoder_.reset();
    joint_.reset();
    decoderJoint_.reset();
    tokenizer_.reset();
    cacheChannel_.reset();
    cacheTime_.reset();
    cacheLen_.reset();
    melCache_.reset();
    hState_.reset();
    cState_.reset();
    logger_.info("StreamingNemotronAsrManager resources cleaned up");
}

std::string StreamingNemotronAsrManager::getPartialTranscript() const {
    auto lock = mutex_.lock();
    return transcriptLocked();
}

std::vector<TokenTiming> StreamingNemotronAsrManager::getTokenTimings() const {
    auto lock = mutex_.lock();
    return accumulatedTokenTimings_;
}

std::string StreamingNemotronAsrManager::displayName() const {
    auto lock = mutex_.lock();
    return "Nemotron 0.6B (" + std::to_string(config_.chunkMs) + "ms)";
}

NemotronStreamingConfig StreamingNemotronAsrManager::config() const {
    auto lock = mutex_.lock();
    return config_;
}

ml::ModelConfiguration StreamingNemotronAsrManager::mlConfiguration() const {
    auto lock = mutex_.lock();
    return mlConfiguration_;
}

bool StreamingNemotronAsrManager::usesFusedDecoder() const {
    auto lock = mutex_.lock();
    return decoderJoint_ != nullptr;
}

int StreamingNemotronAsrManager::processedChunks() const {
    auto lock = mutex_.lock();
    return processedChunks_;
}

std::size_t StreamingNemotronAsrManager::bufferedSampleCount() const {
    auto lock = mutex_.lock();
    return audioBuffer_.size();
}

int64_t StreamingNemotronAsrManager::absoluteFrameBase() const {
    auto lock = mutex_.lock();
    return absoluteFrameBase_;
}

} // namespace brannowick
