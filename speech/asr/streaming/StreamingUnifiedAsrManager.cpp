#include "speech/asr/streaming/StreamingUnifiedAsrManager.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/asr/streaming/StreamingAsrUtils.h"
#include "speech/asr/streaming/internal/StreamingArrays.h"
#include "speech/foundation/ASRConstants.h"
#include "speech/foundation/Cancellation.h"

#include <algorithm>

namespace brannowick {

namespace {


// Pulls the previous timing's end back to `start` when it overlaps (never before its own start).
void appendTiming(std::vector<TokenTiming>& timings, TokenTiming timing) {
    if (!timings.empty() && timings.back().endTime > timing.startTime)
        timings.back().endTime = std::max(timing.startTime, timings.back().startTime);
    timings.push_back(std::move(timing));
}

std::string trimSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

StreamingUnifiedAsrManager::StreamingUnifiedAsrManager(std::optional<ml::ModelConfiguration> configuration, UnifiedConfig config,
                                                       UnifiedEncoderPrecision encoderPrecision)
    : config_(config),
      encoderPrecision_(encoderPrecision),
      windower_(config),
      mlConfiguration_(configuration.value_or(UnifiedModelLoading::defaultConfiguration())) {}

std::string StreamingUnifiedAsrManager::displayName() const {
    return "Parakeet Unified 0.6B (" + std::to_string(config_.latencyMs()) + "ms)";
}

void StreamingUnifiedAsrManager::loadModels(const std::filesystem::path& folder) {
    auto lock = mutex_.lock();
    UnifiedModelLoading::loadFromFolder(models_, folder, UnifiedModelLoading::Kind::streaming, config_, encoderPrecision_, mlConfiguration_,
                                        logger_);
}

void StreamingUnifiedAsrManager::loadModels(const std::optional<std::filesystem::path>& baseFolder,
                                            const std::optional<ml::ModelConfiguration>& configuration, ProgressHandler progressHandler,
                                            std::stop_token stop) {
    auto lock = mutex_.lock();
    if (configuration) mlConfiguration_ = *configuration;
    UnifiedModelLoading::download(
        baseFolder, UnifiedModelLoading::Kind::streaming, config_, encoderPrecision_, progressHandler,
        [&](const std::filesystem::path& folder) {
            UnifiedModelLoading::loadFromFolder(models_, folder, UnifiedModelLoading::Kind::streaming, config_, encoderPrecision_,
                                                mlConfiguration_, logger_);
        },
        stop);
}

void StreamingUnifiedAsrManager::loadModels(std::stop_token stop) { loadModels(std::nullopt, std::nullopt, {}, stop); }

void StreamingUnifiedAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                             const std::optional<VocabularyRescorer::Config>& config,
                                                             VocabularyBoostingSession::Factory factory) {
    auto lock = mutex_.lock();
    vocabularyBoosting_ = UnifiedModelLoading::makeBoosting(vocabulary, ctcModels, config, factory, logger_);
    vocabAudio_.clear();
    vocabAudioGlobalStart_ = samplesGlobalStart_ + static_cast<int64_t>(samples_.size());
    rescoredTranscript_ += transcriptCache_;
    transcriptCache_.clear();
}

void StreamingUnifiedAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    auto lock = mutex_.lock();
    const std::vector<float> converted = audioConverter_.resampleBuffer(buffer);
    samples_.insert(samples_.end(), converted.begin(), converted.end());
    if (vocabularyBoosting_) vocabAudio_.insert(vocabAudio_.end(), converted.begin(), converted.end());
}

void StreamingUnifiedAsrManager::requireModelsLocked() const {
    if (!models_.swiftMel || !models_.encoder || !models_.decoder || !models_.jointDecision) throw ASRError::notInitialized();
}

void StreamingUnifiedAsrManager::runWindowsLocked(bool final, const std::stop_token& stop) {
    while (true) {
        throwIfCancelled(stop);
        const auto window = windower_.nextWindow(samplesGlobalStart_ + static_cast<int64_t>(samples_.size()), final);
        if (!window) break;
        processWindowLocked(*window, stop);
        trimConsumedSamplesLocked();
    }
    rescoreVocabularySegmentLocked(final);
}

void StreamingUnifiedAsrManager::processBufferedAudio(std::stop_token stop) {
    auto lock = mutex_.lock();
    requireModelsLocked();
    runWindowsLocked(false, stop);
}

std::string StreamingUnifiedAsrManager::finish(std::stop_token stop) {
    auto lock = mutex_.lock();
    if (!models_.tokenizer) throw ASRError::notInitialized();
    requireModelsLocked();
    runWindowsLocked(true, stop);
    return composeTranscriptLocked();
}

void StreamingUnifiedAsrManager::processWindowLocked(const UnifiedStreamingWindower::Window& window, const std::stop_token& stop) {
    if (!models_.swiftMel || !models_.encoder) throw ASRError::notInitialized();
    const int64_t localStart = window.startSample - samplesGlobalStart_;
    const int64_t localEnd = window.endSample - samplesGlobalStart_;
    if (localStart < 0 || localEnd > static_cast<int64_t>(samples_.size()) || localEnd < localStart)
        throw ASRError::processingFailed("Streaming window out of range (trimmed too aggressively)");
    const int64_t windowSamples = config_.windowSamples();
    std::vector<float> buffer(static_cast<std::size_t>(windowSamples), 0.0f);
    const int64_t count = std::min(localEnd - localStart, windowSamples);
    std::copy_n(samples_.begin() + localStart, count, buffer.begin());
    auto [mel, length] = models_.swiftMel->extract(buffer, localEnd - localStart);

    throwIfCancelled(stop);
    const auto output = models_.encoder->prediction(UnifiedEncoderFeatureProvider(mel, length));
    const auto encoded = streaming::multiArrayOutput(*output, "encoder");
    const auto encodedLength = streaming::multiArrayOutput(*output, "encoder_length");
    if (!encoded || !encodedLength) throw ASRError::processingFailed("Unified encoder failed to produce output");
    streaming::requireFloatRank3(*encoded, "encoder");
    const int64_t valid = std::min<int64_t>(streaming::firstInt(*encodedLength, "encoder_length"), encoded->shape()[2]);

    const int64_t first = windower_.decodedFrames - window.startFrame;
    const int64_t end = valid - window.rightContextFrames;
    if (first < 0 || end <= first || !models_.rnntDecoder) {
        if (!(first < 0 || end <= first)) windower_.decodedFrames += end - first;
        ++processedChunks_;
        return;
    }
    windower_.decodedFrames += end - first;
    const auto emissions = models_.rnntDecoder->decode(*encoded, first, end, window.startFrame);
    const double frameSeconds = static_cast<double>(config_.frameSamples) / static_cast<double>(config_.sampleRate);
    for (const auto& emission : emissions) {
        accumulatedTokenIds_.push_back(emission.token);
        if (!models_.tokenizer || emission.token < INT32_MIN || emission.token > INT32_MAX) continue;
        const auto piece = models_.tokenizer->piece(static_cast<int>(emission.token));
        if (!piece) continue;
        const std::string text = Tokenizer::spacedPiece(*piece);
        const double start = frameSeconds * static_cast<double>(emission.frame);
        const TokenTiming timing{text, static_cast<int>(emission.token), start, start + frameSeconds, emission.prob};
        appendTiming(pendingTokenTimings_, timing);
        if (!vocabularyBoosting_) transcriptCache_ += text;
        else appendTiming(vocabTimings_, timing);
    }
    ++processedChunks_;
    if (!emissions.empty() && partialCallback_) mutex_.callBack(partialCallback_, composeTranscriptLocked());
}

std::string StreamingUnifiedAsrManager::composeTranscriptLocked() const {
    if (!vocabularyBoosting_) return trimSpacesAndTabs(transcriptCache_);
    std::string text = rescoredTranscript_;
    for (const auto& timing : vocabTimings_) text += timing.token;
    return trimSpacesAndTabs(text);
}

void StreamingUnifiedAsrManager::trimConsumedSamplesLocked() {
    const int64_t keepFrom = windower_.consumedSamples - config_.windowSamples();
    const int64_t drop = keepFrom - samplesGlobalStart_;
    if (samplesGlobalStart_ < keepFrom && static_cast<int64_t>(samples_.size()) >= drop) {
        samples_.erase(samples_.begin(), samples_.begin() + drop);
        samplesGlobalStart_ = keepFrom;
    }
}

void StreamingUnifiedAsrManager::dropVocabAudioLocked(int64_t count) {
    if (count <= 0) return;
    count = std::min<int64_t>(count, static_cast<int64_t>(vocabAudio_.size()));
    vocabAudio_.erase(vocabAudio_.begin(), vocabAudio_.begin() + count);
    vocabAudioGlobalStart_ += count;
}

void StreamingUnifiedAsrManager::rescoreVocabularySegmentLocked(bool final) {
    if (!vocabularyBoosting_) return;
    const auto audioCount = static_cast<int64_t>(vocabAudio_.size());
    if (vocabTimings_.empty()) {
        if (audioCount > config_.windowSamples()) dropVocabAudioLocked(audioCount - config_.windowSamples());
        return;
    }
    if (!final && static_cast<double>(audioCount) < static_cast<double>(config_.sampleRate) * vocabSegmentSeconds_) return;
    std::size_t cut = vocabTimings_.size();
    if (!final) {
        std::optional<std::size_t> wordStart;
        for (std::size_t k = vocabTimings_.size(); k-- > 0;)
            if (!vocabTimings_[k].token.empty() && vocabTimings_[k].token.front() == ' ') {
                wordStart = k;
                break;
            }
        // The possibly unfinished last word waits for more audio.
        if (!wordStart || *wordStart < 1) return;
        cut = *wordStart;
    }
    std::string segmentText;
    for (std::size_t k = 0; k < cut; ++k) segmentText += vocabTimings_[k].token;
    const double offset = static_cast<double>(vocabAudioGlobalStart_) / static_cast<double>(config_.sampleRate);
    std::vector<TokenTiming> shifted;
    for (std::size_t k = 0; k < cut; ++k) {
        const auto& t = vocabTimings_[k];
        if (t.startTime < offset) continue;
        TokenTiming s = t;
        s.startTime = t.startTime - offset;
        s.endTime = std::max(t.endTime - offset, 0.0);
        shifted.push_back(std::move(s));
    }
    std::string newText = segmentText;
    if (shifted.size() == cut) {
        if (const auto out = vocabularyBoosting_->rescore(segmentText, shifted, vocabAudio_))
            newText = (!segmentText.empty() && segmentText.front() == ' ' ? " " : "") + out->text;
    }
    rescoredTranscript_ += newText;
    vocabTimings_.erase(vocabTimings_.begin(), vocabTimings_.begin() + static_cast<std::ptrdiff_t>(cut));
    if (!vocabTimings_.empty()) {
        const auto keepFrom = static_cast<int64_t>((vocabTimings_.front().startTime - vocabPreRollSeconds_) * static_cast<double>(config_.sampleRate));
        if (vocabAudioGlobalStart_ < keepFrom) dropVocabAudioLocked(std::min<int64_t>(keepFrom - vocabAudioGlobalStart_, static_cast<int64_t>(vocabAudio_.size())));
    } else {
        dropVocabAudioLocked(static_cast<int64_t>(vocabAudio_.size()));
    }
    if (newText != segmentText && partialCallback_) mutex_.callBack(partialCallback_, composeTranscriptLocked());
}

std::string StreamingUnifiedAsrManager::getPartialTranscript() const {
    auto lock = mutex_.lock();
    return composeTranscriptLocked();
}

std::vector<TokenTiming> StreamingUnifiedAsrManager::consumeTokenTimings() {
    auto lock = mutex_.lock();
    return std::exchange(pendingTokenTimings_, {});
}

std::vector<WordTiming> StreamingUnifiedAsrManager::consumeWordTimings() {
    auto lock = mutex_.lock();
    return buildWordTimings(std::exchange(pendingTokenTimings_, {}));
}

void StreamingUnifiedAsrManager::reset() {
    auto lock = mutex_.lock();
    resetLocked();
}

void StreamingUnifiedAsrManager::resetLocked() {
    samples_.clear();
    samplesGlobalStart_ = 0;
    windower_.reset();
    accumulatedTokenIds_.clear();
    transcriptCache_.clear();
    pendingTokenTimings_.clear();
    rescoredTranscript_.clear();
    vocabTimings_.clear();
    vocabAudio_.clear();
    processedChunks_ = 0;
    vocabAudioGlobalStart_ = 0;
    if (models_.rnntDecoder) models_.rnntDecoder->reset();
}

void StreamingUnifiedAsrManager::cleanup() {
    auto lock = mutex_.lock();
    try {
        resetLocked();
    } catch (const std::exception&) {
        // A state that cannot be rebuilt is released below anyway.
    }
    models_.release();
    logger_.info("StreamingUnifiedAsrManager resources cleaned up");
}

void StreamingUnifiedAsrManager::setPartialTranscriptCallback(StreamingTextCallback callback) {
    auto lock = mutex_.lock();
    partialCallback_ = std::move(callback);
}

ml::ModelConfiguration StreamingUnifiedAsrManager::mlConfiguration() const {
    auto lock = mutex_.lock();
    return mlConfiguration_;
}

int64_t StreamingUnifiedAsrManager::processedChunks() const {
    auto lock = mutex_.lock();
    return processedChunks_;
}

std::vector<int64_t> StreamingUnifiedAsrManager::accumulatedTokenIds() const {
    auto lock = mutex_.lock();
    return accumulatedTokenIds_;
}

std::size_t StreamingUnifiedAsrManager::bufferedSampleCount() const {
    auto lock = mutex_.lock();
    return samples_.size();
}

int64_t StreamingUnifiedAsrManager::samplesGlobalStart() const {
    auto lock = mutex_.lock();
    return samplesGlobalStart_;
}

} // namespace brannowick
