#include "speech/asr/AsrManager.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/asr/ChunkProcessor.h"
#include "speech/asr/MLArrayCache.h"
#include "speech/foundation/ASRConstants.h"
#include "speech/foundation/platform/AudioFile.h"

#include "runtime/Runtime.h"

#include <cmath>

namespace brannowick {

namespace {

using Clock = std::chrono::steady_clock;

// The shapes every pass asks the array cache for: the audio buffer, its
// length, and a two-layer decoder state. Built per use: a warm-up job may
// still run while the process exits, so it owns its copy.
std::vector<MLArrayCache::ShapeAndType> warmUpShapes() {
    return {
        {{1, ASRConstants::maxModelSamples}, ml::MultiArrayDataType::Float32},
        {{1}, ml::MultiArrayDataType::Int32},
        {{2, 1, 640}, ml::MultiArrayDataType::Float32},
    };
}

void clearArrayCacheInBackground() {
    zorel::runtime::backgroundExecutor()->post([cache = MLArrayCache::shared()] { cache->clear(); });
}

} // namespace

bool AsrManager::Snapshot::isAvailable() const {
    if (!models || !models->preprocessor || !models->decoder || !models->joint) return false;
    return models->encoder || hasFusedEncoder(models->version);
}

AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models)
    : config_(std::move(config)), snapshot_(std::make_shared<const Snapshot>()),
      chunkProcessing_(std::make_shared<PooledChunkProcessing>()) {
    if (models) install(std::move(*models));
    auto executor = zorel::runtime::backgroundExecutor();
    executor->post([cache = MLArrayCache::shared(), shapes = warmUpShapes()] { cache->prewarm(shapes); });
    executor->post([emitter = progressEmitter_] { emitter->makeStream(); });
}

std::shared_ptr<const AsrManager::Snapshot> AsrManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

void AsrManager::install(AsrModels models) {
    auto next = std::make_shared<Snapshot>();
    next->vocabulary = models.vocabulary;
    next->punctuationTokenIds = ASRConstants::punctuationTokenIds(models.vocabulary);
    next->models = std::move(models);
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(next);
}

void AsrManager::loadModels(AsrModels models) {
    logger_.info("Loading AsrManager with provided models");
    install(std::move(models));
    logger_.info("AsrManager loaded successfully with provided models");
}

void AsrManager::reset() { clearArrayCacheInBackground(); }

void AsrManager::cleanup() {
    {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<Snapshot>(*snapshot_);
        next->models.reset();
        snapshot_ = std::move(next);
    }
    clearArrayCacheInBackground();
    logger_.info("AsrManager resources cleaned up");
}

void AsrManager::setChunkProcessing(std::shared_ptr<ChunkProcessing> processing) {
    std::lock_guard lock(mutex_);
    chunkProcessing_ = std::move(processing);
}

int AsrManager::decoderLayerCount() const {
    const auto s = snapshot();
    return s->models ? decoderLayers(s->models->version) : 2;
}

bool AsrManager::usesMelChunkContext() const {
    if (const auto forced = config_.melChunkContextOverride()) return *forced;
    const auto s = snapshot();
    return !s->models || !isV3Family(s->models->version);
}

bool AsrManager::isAvailable() const { return snapshot()->isAvailable(); }
std::optional<AsrModels> AsrManager::asrModels() const { return snapshot()->models; }
Vocabulary AsrManager::vocabulary() const { return snapshot()->vocabulary; }
std::set<int> AsrManager::punctuationTokenIds() const { return snapshot()->punctuationTokenIds; }

std::shared_ptr<ProgressStream> AsrManager::transcriptionProgressStream() { return progressEmitter_->makeStream(); }

ASRResult AsrManager::runChunked(const AudioSampleSource& source, int64_t totalSamples, Clock::time_point start,
                                 std::optional<Language> language, const std::stop_token& stop) {
    std::shared_ptr<ChunkProcessing> processing;
    {
        std::lock_guard lock(mutex_);
        processing = chunkProcessing_;
    }
    if (!processing) throw ASRError::processingFailed("Chunked transcription of audio longer than 15 s is not available");
    // Holds the emitter weakly: a late report never keeps a released manager's emitter alive.
    std::weak_ptr<ProgressEmitter> emitter = progressEmitter_;
    const std::function<void(double)> progress = [emitter](double fraction) {
        if (auto e = emitter.lock()) e->report(fraction);
    };
    const ChunkProcessorRequest request{source, totalSamples};
    return processing->process(request, *this, start, language, progress, stop);
}

ASRResult AsrManager::transcribe(std::span<const float> samples, TdtDecoderState& state, std::optional<Language> language,
                                 std::stop_token stop) {
    const auto n = static_cast<int64_t>(samples.size());
    const bool longAudio = n > ASRConstants::maxModelSamples;
    if (longAudio) progressEmitter_->makeStream();
    try {
        const auto snap = snapshot();
        if (!snap->isAvailable()) throw ASRError::notInitialized();
        if (n < ASRConstants::minimumRequiredSamples(static_cast<int>(config_.sampleRate()))) throw ASRError::invalidAudioData();
        const auto start = Clock::now();
        ASRResult result;
        if (longAudio) {
            const ArrayAudioSampleSource source(std::vector<float>(samples.begin(), samples.end()));
            result = runChunked(source, n, start, language, stop);
        } else {
            // One model pass takes exactly 240000 samples: the audio, zeros up
            // to a whole encoder frame (counted as valid when that fits), then
            // zeros to the end.
            std::vector<float> buffer(ASRConstants::maxModelSamples, 0.0f);
            std::copy(samples.begin(), samples.end(), buffer.begin());
            const int64_t frame = ASRConstants::samplesPerEncoderFrame;
            const int64_t rounded = (n + frame - 1) / frame * frame;
            const int64_t valid = rounded > n && rounded <= ASRConstants::maxModelSamples ? rounded : n;
            DecodeArguments arguments;
            arguments.language = language;
            const InferenceOutcome outcome =
                runWithRecovery(*snap, buffer, static_cast<int>(valid), std::nullopt, state, arguments, stop);
            const TdtHypothesis& hyp = outcome.hypothesis;
            result.processingTime = std::chrono::duration<double>(Clock::now() - start).count();
            result.text = AsrTranscript::convertTokensToText(hyp.ySequence, snap->vocabulary);
            result.tokenTimings =
                AsrTranscript::buildTokenTimings(hyp.ySequence, hyp.timestamps, hyp.tokenConfidences, hyp.tokenDurations, snap->vocabulary);
            result.confidence = AsrTranscript::calculateConfidence(static_cast<int>(hyp.ySequence.size()),
                                                                   AsrTranscript::isBlankText(result.text), hyp.tokenConfidences, logger_);
            result.duration = static_cast<double>(n) / static_cast<double>(config_.sampleRate());
        }
        if (longAudio) progressEmitter_->complete();
        return result;
    } catch (...) {
        if (longAudio) progressEmitter_->fail(std::current_exception());
        throw;
    }
}

ASRResult AsrManager::transcribe(const AudioPCMBuffer& buffer, TdtDecoderState& state, std::optional<Language> language,
                                 std::stop_token stop) {
    const std::vector<float> samples = audioConverter_.matchesTargetFormat(buffer.format())
                                           ? AudioConverter::extractFloatSamples(buffer)
                                           : audioConverter_.resampleBuffer(buffer);
    return transcribe(std::span<const float>(samples), state, language, std::move(stop));
}

ASRResult AsrManager::transcribe(const std::filesystem::path& file, TdtDecoderState& state, std::optional<Language> language,
                                 std::stop_token stop) {
    if (config_.streamingEnabled()) {
        const auto audio = AudioFile::openForReading(file);
        const double rate = audio->processingFormat().sampleRate;
        const double frames = static_cast<double>(audio->length());
        // A bad rate makes the estimate infinite or NaN: such a file goes the
        // disk-backed way, whose converter reports what is wrong with it.
        const double estimate = std::ceil(static_cast<double>(config_.sampleRate()) / rate * frames);
        if (!std::isfinite(estimate) || estimate > static_cast<double>(config_.streamingThreshold()))
            return transcribeDiskBacked(file, state, language, std::move(stop));
    }
    const std::vector<float> samples = audioConverter_.resampleAudioFile(file);
    return transcribe(std::span<const float>(samples), state, language, std::move(stop));
}

ASRResult AsrManager::transcribeDiskBacked(const std::filesystem::path& file, TdtDecoderState&, std::optional<Language> language,
                                           std::stop_token stop) {
    if (!isAvailable()) throw ASRError::notInitialized();
    const auto start = Clock::now();
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(file, static_cast<int>(config_.sampleRate()));
    (void)seconds;
    // The temporary file goes on every path out of here, cancellation included.
    struct RemoveTemporaryFile {
        const DiskBackedAudioSampleSource& source;
        ~RemoveTemporaryFile() { (void)source.cleanup(); }
    } removeTemporaryFile{source};

    const int64_t n = source.sampleCount();
    if (n < ASRConstants::minimumRequiredSamples(static_cast<int>(config_.sampleRate()))) throw ASRError::invalidAudioData();
    const bool longAudio = n > ASRConstants::maxModelSamples;
    if (longAudio) progressEmitter_->makeStream();
    try {
        ASRResult result = runChunked(source, n, start, language, stop);
        if (longAudio) progressEmitter_->complete();
        return result;
    } catch (...) {
        if (longAudio) progressEmitter_->fail(std::current_exception());
        throw;
    }
}

std::string AsrManager::convertTokensToText(std::span<const int> tokenIds) const {
    return AsrTranscript::convertTokensToText(tokenIds, snapshot()->vocabulary);
}

std::vector<TokenTiming> AsrManager::buildTokenTimings(std::span<const int> tokenIds, std::span<const int> timestamps,
                                                       std::span<const float> confidences, std::span<const int> durations) const {
    return AsrTranscript::buildTokenTimings(tokenIds, timestamps, confidences, durations, snapshot()->vocabulary);
}

float AsrManager::calculateConfidence(int tokenCount, bool isEmpty, std::span<const float> confidences) const {
    return AsrTranscript::calculateConfidence(tokenCount, isEmpty, confidences, logger_);
}

} // namespace brannowick
