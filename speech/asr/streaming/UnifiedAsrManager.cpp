#include "speech/asr/streaming/UnifiedAsrManager.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/streaming/internal/StreamingArrays.h"
#include "speech/foundation/ASRConstants.h"
#include "speech/foundation/Cancellation.h"

#include <algorithm>

namespace brannowick {

UnifiedAsrManager::UnifiedAsrManager(std::optional<ml::ModelConfiguration> configuration, UnifiedConfig config,
                                     UnifiedEncoderPrecision encoderPrecision, std::shared_ptr<WindowMerger> merger)
    : config_(config),
      encoderPrecision_(encoderPrecision),
      layout_{config},
      merger_(std::move(merger)),
      mlConfiguration_(configuration.value_or(UnifiedModelLoading::defaultConfiguration())) {}

void UnifiedAsrManager::loadModels(const std::filesystem::path& folder) {
    auto lock = mutex_.lock();
    UnifiedModelLoading::loadFromFolder(models_, folder, UnifiedModelLoading::Kind::offline, config_, encoderPrecision_, mlConfiguration_, logger_);
}

void UnifiedAsrManager::loadModels(const std::optional<std::filesystem::path>& baseFolder, const std::optional<ml::ModelConfiguration>& configuration,
                                   ProgressHandler progressHandler, std::stop_token stop) {
    auto lock = mutex_.lock();
    if (configuration) mlConfiguration_ = *configuration;
    UnifiedModelLoading::download(
        baseFolder, UnifiedModelLoading::Kind::offline, config_, encoderPrecision_, progressHandler,
        [&](const std::filesystem::path& folder) {
            UnifiedModelLoading::loadFromFolder(models_, folder, UnifiedModelLoading::Kind::offline, config_, encoderPrecision_, mlConfiguration_,
                                                logger_);
        },
        stop);
}

void UnifiedAsrManager::loadModels(std::stop_token stop) { loadModels(std::nullopt, std::nullopt, {}, stop); }

void UnifiedAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                    const std::optional<VocabularyRescorer::Config>& config,
                                                    VocabularyBoostingSession::Factory factory) {
    auto lock = mutex_.lock();
    vocabularyBoosting_ = UnifiedModelLoading::makeBoosting(vocabulary, ctcModels, config, factory, logger_);
}

std::string UnifiedAsrManager::textOf(const std::vector<MergedToken>& tokens) const {
    std::vector<int> ids;
    ids.reserve(tokens.size());
    for (const auto& t : tokens) ids.push_back(t.tokenId);
    return models_.tokenizer->decode(ids);
}

std::string UnifiedAsrManager::transcribe(std::span<const float> samples, std::stop_token stop) {
    auto lock = mutex_.lock();
    return transcribeLocked(samples, stop);
}

std::string UnifiedAsrManager::transcribe(const AudioPCMBuffer& buffer, std::stop_token stop) {
    const std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    auto lock = mutex_.lock();
    return transcribeLocked(samples, stop);
}

std::string UnifiedAsrManager::transcribeLocked(std::span<const float> samples, const std::stop_token& stop) {
    if (!models_.tokenizer) throw ASRError::notInitialized();
    const auto tokens = decodeAllWindowsLocked(samples, stop);
    return applyVocabularyBoostingLocked(textOf(tokens), tokens, samples);
}

UnifiedAsrManager::TranscriptionWithTimings UnifiedAsrManager::transcribeWithTimings(std::span<const float> samples, std::stop_token stop) {
    auto lock = mutex_.lock();
    if (!models_.tokenizer) throw ASRError::notInitialized();
    const auto tokens = decodeAllWindowsLocked(samples, stop);
    const double rate = static_cast<double>(config_.sampleRate);
    auto timings = buildTokenTimings(tokens, models_.tokenizer->vocabulary(), static_cast<double>(samples.size()) / rate,
                                     static_cast<double>(config_.frameSamples) / rate);
    std::string text = textOf(tokens);
    if (vocabularyBoosting_)
        if (const auto out = vocabularyBoosting_->rescore(text, timings, samples)) text = out->text;
    return {std::move(text), std::move(timings)};
}

std::string UnifiedAsrManager::applyVocabularyBoostingLocked(const std::string& text, const std::vector<MergedToken>& tokens,
                                                            std::span<const float> samples) {
    if (!vocabularyBoosting_ || !models_.tokenizer) return text;
    const double rate = static_cast<double>(config_.sampleRate);
    const auto timings = buildTokenTimings(tokens, models_.tokenizer->vocabulary(), static_cast<double>(samples.size()) / rate,
                                           static_cast<double>(config_.frameSamples) / rate);
    const auto out = vocabularyBoosting_->rescore(text, timings, samples);
    return out ? out->text : text;
}

std::vector<UnifiedAsrManager::MergedToken> UnifiedAsrManager::decodeAllWindowsLocked(std::span<const float> samples, const std::stop_token& stop) {
    const auto total = static_cast<int64_t>(samples.size());
    const auto starts = layout_.windowStarts(total);
    if (starts.size() > 1 && !merger_)
        throw ASRError::processingFailed("Audio longer than one 15-second window needs the batch recognizer's chunk merge, which this build lacks");
    const Vocabulary& vocabulary = models_.tokenizer->vocabulary();
    std::vector<MergedToken> merged;
    for (int64_t start : starts) {
        throwIfCancelled(stop);
        const int64_t end = std::min(total, start + layout_.windowSamples());
        auto window = decodeWindowLocked(samples, start, end, stop);
        merged = merged.empty() ? std::move(window) : merger_->merge(merged, window, vocabulary);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const MergedToken& a, const MergedToken& b) { return a.frame < b.frame; });
    return merger_ ? merger_->assembleWords(merged, vocabulary) : merged;
}

std::vector<UnifiedAsrManager::MergedToken> UnifiedAsrManager::decodeWindowLocked(std::span<const float> samples, int64_t start, int64_t end,
                                                                                  const std::stop_token& stop) {
    if (!models_.swiftMel || !models_.encoder || !models_.rnntDecoder) throw ASRError::notInitialized();
    std::vector<float> buffer(static_cast<std::size_t>(config_.sampleRate * 15), 0.0f);
    const int64_t count = std::min<int64_t>(end - start, static_cast<int64_t>(buffer.size()));
    std::copy_n(samples.begin() + start, count, buffer.begin());
    auto [mel, length] = models_.swiftMel->extract(buffer, end - start);
    throwIfCancelled(stop);
    const auto output = models_.encoder->prediction(UnifiedEncoderFeatureProvider(mel, length));
    const auto encoded = streaming::multiArrayOutput(*output, "encoder");
    const auto encodedLength = streaming::multiArrayOutput(*output, "encoder_length");
    if (!encoded || !encodedLength) throw ASRError::processingFailed("Unified encoder failed to produce output");
    streaming::requireFloatRank3(*encoded, "encoder");
    models_.rnntDecoder->reset();
    const int64_t valid = std::min<int64_t>(streaming::firstInt(*encodedLength, "encoder_length"), encoded->shape()[2]);
    std::vector<MergedToken> tokens;
    for (const auto& e : models_.rnntDecoder->decode(*encoded, 0, valid, start / config_.frameSamples))
        tokens.push_back({static_cast<int>(e.token), e.frame, e.prob, 0});
    return tokens;
}

std::vector<TokenTiming> UnifiedAsrManager::buildTokenTimings(const std::vector<MergedToken>& tokens, const Vocabulary& vocabulary,
                                                              double audioSeconds, double frameSeconds) {
    std::vector<TokenTiming> timings;
    for (const auto& token : tokens) {
        const auto it = vocabulary.find(token.tokenId);
        if (it == vocabulary.end()) continue;
        const double start = frameSeconds * static_cast<double>(token.frame);
        if (!timings.empty() && timings.back().endTime > start) timings.back().endTime = std::max(start, timings.back().startTime);
        timings.push_back({Tokenizer::spacedPiece(it->second), token.tokenId, start, start + frameSeconds, token.confidence});
    }
    if (!timings.empty() && timings.back().endTime > audioSeconds) timings.back().endTime = std::max(audioSeconds, timings.back().startTime);
    return timings;
}

void UnifiedAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    auto lock = mutex_.lock();
    const std::vector<float> converted = audioConverter_.resampleBuffer(buffer);
    bufferedSamples_.insert(bufferedSamples_.end(), converted.begin(), converted.end());
}

void UnifiedAsrManager::processBufferedAudio(std::stop_token) {}

std::string UnifiedAsrManager::finish(std::stop_token stop) {
    auto lock = mutex_.lock();
    std::string text = transcribeLocked(bufferedSamples_, stop);
    bufferedSamples_.clear();
    lastTranscript_ = text;
    if (partialCallback_) mutex_.callBack(partialCallback_, text);
    return text;
}

std::string UnifiedAsrManager::getPartialTranscript() const {
    auto lock = mutex_.lock();
    return lastTranscript_;
}

void UnifiedAsrManager::setPartialTranscriptCallback(StreamingTextCallback callback) {
    auto lock = mutex_.lock();
    partialCallback_ = std::move(callback);
}

void UnifiedAsrManager::reset() {
    auto lock = mutex_.lock();
    bufferedSamples_.clear();
    lastTranscript_.clear();
    if (models_.rnntDecoder) models_.rnntDecoder->reset();
}

void UnifiedAsrManager::cleanup() {
    auto lock = mutex_.lock();
    bufferedSamples_.clear();
    lastTranscript_.clear();
    models_.release();
    logger_.info("UnifiedAsrManager resources cleaned up");
}

ml::ModelConfiguration UnifiedAsrManager::mlConfiguration() const {
    auto lock = mutex_.lock();
    return mlConfiguration_;
}

} // namespace brannowick
