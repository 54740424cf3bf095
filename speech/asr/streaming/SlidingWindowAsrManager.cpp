#include "speech/asr/streaming/SlidingWindowAsrManager.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/foundation/Cancellation.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace brannowick {

namespace {

constexpr int64_t kFrameSamples = 1280;

std::string oneDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == ' ') {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// Lower case, punctuation and white space trimmed at both ends.
std::string comparable(const std::string& word) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(word);
    text.toLower(icu::Locale::getRoot());
    int32_t start = 0, end = text.length();
    auto trimmed = [](UChar32 c) { return u_ispunct(c) || u_isUWhiteSpace(c); };
    while (start < end && trimmed(text.char32At(start))) start += U16_LENGTH(text.char32At(start));
    while (end > start) {
        const UChar32 c = text.char32At(end - 1);
        if (!trimmed(c)) break;
        end -= U16_LENGTH(c);
    }
    std::string out;
    text.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

bool isBlank(const std::string& text) { return AsrTranscript::isBlankText(text); }

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config) : config_(std::move(config)) {
    logger_.info("Initialized SlidingWindowAsrManager with config: chunk=" + shortestDecimal(config_.chunkSeconds) +
                 "s left=" + shortestDecimal(config_.leftContextSeconds) + "s right=" + shortestDecimal(config_.rightContextSeconds) + "s");
}

SlidingWindowAsrManager::~SlidingWindowAsrManager() {
    input_->close();
    std::jthread intake;
    {
        std::lock_guard lock(taskMutex_);
        intake = std::move(intake_);
    }
    intake.request_stop();
}

std::string SlidingWindowAsrManager::volatileTranscript() const {
    Lock lock(mutex_);
    return volatileTranscript_;
}

std::string SlidingWindowAsrManager::confirmedTranscript() const {
    Lock lock(mutex_);
    return confirmedTranscript_;
}

AudioSource SlidingWindowAsrManager::source() const {
    Lock lock(mutex_);
    return audioSource_;
}

int64_t SlidingWindowAsrManager::processedChunks() const {
    Lock lock(mutex_);
    return processedChunks_;
}

int64_t SlidingWindowAsrManager::failedWindowCount() const {
    Lock lock(mutex_);
    return failedWindowCount_;
}

void SlidingWindowAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                          const VocabularyRescorer::Config& config, VocabularyBoostingSession::Factory factory) {
    auto session = (factory ? factory : &VocabularyBoostingSession::make)(vocabulary, ctcModels, config);
    Lock lock(mutex_);
    vocabularyBoosting_ = std::move(session);
    logger_.info("Vocabulary boosting configured with " + std::to_string(vocabulary.terms.size()) +
                 " terms (isLargeVocab: " + (vocabulary.terms.size() > 10 ? "true" : "false") + ")");
}

void SlidingWindowAsrManager::loadModels(std::shared_ptr<SlidingWindowRecognizer> recognizer) {
    Lock lock(mutex_);
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    recognizer_ = std::move(recognizer);
    logger_.info("SlidingWindowAsrManager loaded successfully");
}

void SlidingWindowAsrManager::startStreaming(AudioSource source) {
    {
        Lock lock(mutex_);
        config_.validate();
        if (!recognizer_) throw ASRError::notInitialized();
        const std::string name = source == AudioSource::microphone ? "microphone" : "system";
        logger_.info("Starting sliding-window ASR engine for source: " + name + "...");
        audioSource_ = source;
        decoderState_ = TdtDecoderState::make(recognizer_->decoderLayerCount());
        segmentIndex_ = 0;
        lastProcessedFrame_ = 0;
        accumulatedTokens_.clear();
        accumulatedTokenTimestamps_.clear();
        lastWindowRenderedLastWord_.reset();
        failedWindowCount_ = 0;
        lastWindowError_.reset();
    }
    // A running intake of an earlier start is stopped before the new one takes the queue.
    std::jthread previous;
    {
        std::lock_guard lock(taskMutex_);
        previous = std::move(intake_);
        intakeFailure_ = nullptr;
    }
    previous.request_stop();
    if (previous.joinable()) previous.join();
    {
        std::lock_guard lock(taskMutex_);
        intake_ = std::jthread([this](std::stop_token stop) { runRecognitionLoop(stop); });
    }
    logger_.info("Sliding-window ASR engine started successfully");
}

void SlidingWindowAsrManager::runRecognitionLoop(std::stop_token stop) {
    try {
        logger_.info("Recognition task started, waiting for audio...");
        while (auto buffer = input_->pop(stop)) {
            std::vector<float> samples;
            try {
                samples = audioConverter_.resampleBuffer(*buffer);
            } catch (...) {
                const auto error = std::current_exception();
                if (stop.stop_requested() || isCancellation(error)) return;
                const auto wrapped = SlidingWindowAsrError::audioBufferProcessingFailed(error);
                logger_.error(std::string("Audio buffer processing error: ") + wrapped.what());
                attemptErrorRecovery(std::make_exception_ptr(wrapped));
                continue;
            }
            appendSamples(samples, stop);
        }
        if (stop.stop_requested()) return;
        flushRemainingAudio(stop);
        logger_.info("Recognition task completed");
    } catch (...) {
        std::lock_guard lock(taskMutex_);
        intakeFailure_ = std::current_exception();
    }
}

void SlidingWindowAsrManager::streamAudio(const AudioPCMBuffer& buffer) { input_->push(buffer); }

std::shared_ptr<SlidingWindowUpdateStream> SlidingWindowAsrManager::transcriptionUpdates() {
    auto queue = std::make_shared<streaming::ClosableQueue<SlidingWindowTranscriptionUpdate>>();
    Lock lock(mutex_);
    updates_ = queue;
    return std::make_shared<SlidingWindowUpdateStream>(queue);
}

void SlidingWindowAsrManager::publishLocked(SlidingWindowTranscriptionUpdate update) {
    // A stream its consumer closed is detached here; only that stream's own end is cleared.
    if (updates_ && !updates_->push(std::move(update))) updates_.reset();
}

double SlidingWindowAsrManager::secondsReceivedLocked() const {
    return static_cast<double>(bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size())) / 16000.0;
}

void SlidingWindowAsrManager::appendSamples(std::span<const float> samples, std::stop_token stop) {
    Lock lock(mutex_);
    appendSamplesLocked(samples, stop);
}

void SlidingWindowAsrManager::appendSamplesLocked(std::span<const float> samples, const std::stop_token& stop) {
    sampleBuffer_.insert(sampleBuffer_.end(), samples.begin(), samples.end());
    const int64_t chunk = config_.chunkSamples(), left = config_.leftSamples(), right = config_.rightSamples();
    while (true) {
        const int64_t center = nextWindowCenterStart_;
        const int64_t end = center + chunk + right;
        if (bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size()) < end) return;
        const int64_t start = std::max<int64_t>(0, center - left);
        const int64_t from = std::max<int64_t>(0, start - bufferStartIndex_);
        std::vector<float> window(sampleBuffer_.begin() + from, sampleBuffer_.begin() + (end - bufferStartIndex_));
        processWindowLocked(std::move(window), start, false, stop);
        nextWindowCenterStart_ = center + chunk;
        trimLocked();
    }
}

void SlidingWindowAsrManager::trimLocked() {
    const int64_t k = std::max<int64_t>(0, nextWindowCenterStart_ - config_.leftSamples() - config_.chunkSamples()) - bufferStartIndex_;
    if (k > 0 && static_cast<int64_t>(sampleBuffer_.size()) >= k) {
        sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + k);
        bufferStartIndex_ += k;
    }
}

void SlidingWindowAsrManager::flushRemainingAudio(std::stop_token stop) {
    Lock lock(mutex_);
    flushRemainingAudioLocked(stop);
}

void SlidingWindowAsrManager::flushRemainingAudioLocked(const std::stop_token& stop) {
    const int64_t chunk = config_.chunkSamples(), left = config_.leftSamples();
    while (true) {
        const int64_t center = nextWindowCenterStart_;
        const int64_t bufferEnd = bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size());
        if (center >= bufferEnd) return;
        const int64_t n = std::min(bufferEnd - center, chunk);
        const int64_t end = center + n;
        const bool last = end >= bufferEnd;
        int64_t start = std::max<int64_t>(0, center - left);
        if (last) start = std::min(start, std::max<int64_t>(0, end - chunk - left));
        const int64_t from = std::max<int64_t>(0, start - bufferStartIndex_);
        std::vector<float> window(sampleBuffer_.begin() + from, sampleBuffer_.begin() + (end - bufferStartIndex_));
        processWindowLocked(std::move(window), start, last, stop);
        nextWindowCenterStart_ = center + n;
        trimLocked();
    }
}

void SlidingWindowAsrManager::processWindowLocked(std::vector<float> window, int64_t windowStart, bool isLast, const std::stop_token& stop) {
    const auto began = std::chrono::steady_clock::now();
    if (!decoderState_) {
        logger_.error("Decoder state not initialized");
        return;
    }
    if (!recognizer_) return;
    const auto recognizer = recognizer_;
    SlidingWindowRecognizer::WindowResult result;
    const int frameOffset = static_cast<int>(windowStart / kFrameSamples);
    try {
        result = recognizer->transcribeWindow(window, *decoderState_, accumulatedTokens_, accumulatedTokenTimestamps_, frameOffset, isLast,
                                              config_.language, stop);
    } catch (...) {
        const auto error = std::current_exception();
        if (stop.stop_requested() || isCancellation(error)) return;
        ++failedWindowCount_;
        lastWindowError_ = SlidingWindowAsrError::modelProcessingFailed(error);
        logger_.error("Model processing error (window failure #" + std::to_string(failedWindowCount_) + "): " + lastWindowError_->what());
        attemptErrorRecoveryLocked(std::make_exception_ptr(*lastWindowError_));
        return;
    }

    // Seam retraction: drop the trailing previous tokens the new window repeats, and their text.
    const int dropped = result.droppedPreviousTokens;
    if (dropped > 0 && dropped < static_cast<int>(accumulatedTokens_.size())) {
        const std::vector<int> removed(accumulatedTokens_.end() - dropped, accumulatedTokens_.end());
        accumulatedTokens_.resize(accumulatedTokens_.size() - static_cast<std::size_t>(dropped));
        accumulatedTokenTimestamps_.resize(accumulatedTokenTimestamps_.size() - std::min<std::size_t>(static_cast<std::size_t>(dropped), accumulatedTokenTimestamps_.size()));
        const std::string removedText = recognizer->convertTokensToText(removed);
        if (!removedText.empty()) {
            std::vector<std::string> candidates{removedText};
            if (lastWindowRenderedLastWord_) candidates.push_back(*lastWindowRenderedLastWord_);
            auto retract = [](std::string& tier, const std::string& candidate) {
                if (tier == candidate) {
                    tier.clear();
                    return true;
                }
                const std::string suffix = " " + candidate;
                if (tier.size() >= suffix.size() && tier.compare(tier.size() - suffix.size(), suffix.size(), suffix) == 0) {
                    tier.resize(tier.size() - suffix.size());
                    return true;
                }
                return false;
            };
            for (const auto& candidate : candidates)
                if (retract(volatileTranscript_, candidate) || retract(confirmedTranscript_, candidate)) break;
        }
    }

    std::vector<int> absolute = result.timestamps;
    if (frameOffset != 0)
        for (int& frame : absolute) frame += frameOffset;
    const double processing = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    const std::string windowText = recognizer->convertTokensToText(result.tokens);
    const float confidence = recognizer->calculateConfidence(static_cast<int>(result.tokens.size()), isBlank(windowText), result.confidences);
    const auto timings = recognizer->buildTokenTimings(result.tokens, vocabularyBoosting_ ? result.timestamps : absolute, result.confidences);

    accumulatedTokens_.insert(accumulatedTokens_.end(), result.tokens.begin(), result.tokens.end());
    for (std::size_t k = 0; k < result.tokens.size(); ++k) accumulatedTokenTimestamps_.push_back(k < absolute.size() ? absolute[k] : -1);
    for (int frame : absolute) lastProcessedFrame_ = std::max<int64_t>(lastProcessedFrame_, frame);
    ++segmentIndex_;
    ++processedChunks_;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", processing);
    logger_.debug("Chunk " + std::to_string(processedChunks_) + ": '" + windowText + "', time: " + seconds + "s)");

    const double received = secondsReceivedLocked();
    const bool shouldConfirm = config_.minContextForConfirmation <= received && config_.confirmationThreshold <= static_cast<double>(confidence);

    std::string shownText = windowText;
    std::optional<std::vector<std::string>> detected, appliedTerms;
    std::vector<VocabularyRescorer::RescoringResult> applied;
    if (vocabularyBoosting_) {
        if (const auto out = vocabularyBoosting_->rescore(windowText, timings, window)) {
            shownText = out->text;
            detected = out->detectedTerms;
            for (const auto& r : out->replacements)
                if (r.shouldReplace) applied.push_back(r);
            std::vector<std::string> terms;
            for (const auto& r : applied)
                if (r.replacementWord) terms.push_back(*r.replacementWord);
            if (!terms.empty()) appliedTerms = std::move(terms);
        } else {
            detected = std::vector<std::string>{};
        }
    }
    updateTranscriptStateLocked(shownText, confidence, shouldConfirm);
    lastWindowRenderedLastWord_ = lastRenderedWord(windowText, shownText, applied);

    SlidingWindowTranscriptionUpdate update;
    update.text = shownText;
    update.isConfirmed = shouldConfirm;
    update.confidence = confidence;
    update.timestamp = std::chrono::system_clock::now();
    update.tokenIds.assign(result.tokens.begin(), result.tokens.end());
    update.tokenTimings = timings;
    update.ctcDetectedTerms = detected;
    update.ctcAppliedTerms = appliedTerms;
    publishLocked(std::move(update));
}

std::string SlidingWindowAsrManager::appendSegment(const std::string& existing, const std::string& segment) {
    if (existing.empty()) return segment;
    if (segment.empty()) return existing;
    return existing + " " + segment;
}

void SlidingWindowAsrManager::updateTranscriptStateLocked(const std::string& shownText, float confidence, bool shouldConfirm) {
    const double received = secondsReceivedLocked();
    if (shouldConfirm) {
        if (!volatileTranscript_.empty()) confirmedTranscript_ = appendSegment(confirmedTranscript_, volatileTranscript_);
        volatileTranscript_ = shownText;
        logger_.debug("CONFIRMED (" + shortestDecimal(confidence) + ", " + oneDecimal(received) +
                      "s context): promoted to confirmed; new volatile '" + shownText + "'");
        return;
    }
    volatileTranscript_ = appendSegment(volatileTranscript_, shownText);
    const std::string reason = received < config_.minContextForConfirmation ? "insufficient context (" + oneDecimal(received) + "s)" : "low confidence";
    logger_.debug("VOLATILE (" + shortestDecimal(confidence) + "): " + reason + " - updated volatile '" + shownText + "'");
}

std::optional<std::string> SlidingWindowAsrManager::lastRenderedWord(const std::string& windowText, const std::string& shownText,
                                                                     const std::vector<VocabularyRescorer::RescoringResult>& applied) {
    const auto windowWords = words(windowText);
    if (windowWords.empty()) return std::nullopt;
    const std::string last = comparable(windowWords.back());
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
        if (comparable(it->originalWord) != last) continue;
        if (it->replacementWord && !it->replacementWord->empty()) return *it->replacementWord;
        break;
    }
    const auto shownWords = words(shownText);
    if (shownWords.empty()) return std::nullopt;
    return shownWords.back();
}

void SlidingWindowAsrManager::attemptErrorRecovery(const std::exception_ptr& error) {
    Lock lock(mutex_);
    attemptErrorRecoveryLocked(error);
}

void SlidingWindowAsrManager::attemptErrorRecoveryLocked(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SlidingWindowAsrError& e) {
        logger_.warning(std::string("Attempting error recovery for: ") + e.what());
        switch (e.kind()) {
        case SlidingWindowAsrError::Kind::streamAlreadyExists: logger_.error("Stream already exists - cannot recover automatically"); break;
        case SlidingWindowAsrError::Kind::audioBufferProcessingFailed: logger_.info("Recovering from audio buffer error"); break;
        case SlidingWindowAsrError::Kind::audioConversionFailed: logger_.info("Recovering from audio conversion error"); break;
        case SlidingWindowAsrError::Kind::modelProcessingFailed:
            logger_.info("Recovering from model processing error - resetting decoder state");
            resetDecoderForRecoveryLocked();
            break;
        case SlidingWindowAsrError::Kind::invalidConfiguration: logger_.error("Configuration error cannot be recovered automatically"); break;
        case SlidingWindowAsrError::Kind::modelsNotLoaded: logger_.error("Models not loaded - cannot recover automatically"); break;
        case SlidingWindowAsrError::Kind::bufferOverflow: logger_.info("Buffer overflow handled automatically"); break;
        }
    } catch (const std::exception& e) {
        logger_.warning(std::string("Attempting error recovery for: ") + e.what());
        resetDecoderForRecoveryLocked();
    } catch (...) {
        logger_.warning("Attempting error recovery for: unknown error");
        resetDecoderForRecoveryLocked();
    }
}

void SlidingWindowAsrManager::resetDecoderForRecoveryLocked() {
    if (!recognizer_) return;
    decoderState_ = TdtDecoderState::make(recognizer_->decoderLayerCount());
    logger_.info("Successfully reset decoder state during error recovery");
}

std::string SlidingWindowAsrManager::finish() {
    logger_.info("Finishing sliding-window ASR...");
    input_->close();
    std::jthread intake;
    {
        std::lock_guard lock(taskMutex_);
        intake = std::move(intake_);
    }
    if (intake.joinable()) intake.join();
    std::exception_ptr failure;
    {
        std::lock_guard lock(taskMutex_);
        failure = intakeFailure_;
    }
    if (failure) {
        logger_.error("Recognition task failed: " + ASRError::describe(failure));
        std::rethrow_exception(failure);
    }
    Lock lock(mutex_);
    if (processedChunks_ == 0 && lastWindowError_) {
        logger_.error("All " + std::to_string(failedWindowCount_) +
                      " window(s) failed to process; throwing last error instead of returning an empty transcript");
        throw *lastWindowError_;
    }
    if (failedWindowCount_ > 0)
        logger_.warning(std::to_string(failedWindowCount_) + " window(s) failed during streaming; transcript may be missing segments");
    std::string text = !vocabularyBoosting_ && !accumulatedTokens_.empty() && recognizer_ ? recognizer_->convertTokensToText(accumulatedTokens_)
                                                                                         : appendSegment(confirmedTranscript_, volatileTranscript_);
    const icu::UnicodeString counted = icu::UnicodeString::fromUTF8(text);
    logger_.info("Final transcription: " + std::to_string(counted.countChar32()) + " characters");
    return text;
}

void SlidingWindowAsrManager::reset() {
    Lock lock(mutex_);
    volatileTranscript_.clear();
    confirmedTranscript_.clear();
    processedChunks_ = 0;
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    sampleBuffer_.clear();
    bufferStartIndex_ = 0;
    nextWindowCenterStart_ = 0;
    if (recognizer_) decoderState_ = TdtDecoderState::make(recognizer_->decoderLayerCount());
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    logger_.info(std::string("SlidingWindowAsrManager reset for source: ") + (audioSource_ == AudioSource::microphone ? "microphone" : "system"));
}

void SlidingWindowAsrManager::cancel() {
    input_->close();
    {
        std::lock_guard lock(taskMutex_);
        intake_.request_stop();
    }
    {
        Lock lock(mutex_);
        if (updates_) updates_->close();
        updates_.reset();
    }
    logger_.info("SlidingWindowAsrManager cancelled");
}

void SlidingWindowAsrManager::cleanup() {
    cancel();
    Lock lock(mutex_);
    if (recognizer_) recognizer_->cleanup();
    recognizer_.reset();
    logger_.info("SlidingWindowAsrManager resources cleaned up");
}

} // namespace brannowick
