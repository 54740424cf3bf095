// The windowed pass the sliding-window recognizer runs for each window.
#include "speech/asr/ASRError.h"
#include "speech/asr/AsrManager.h"
#include "speech/asr/WindowSeam.h"
#include "speech/foundation/ASRConstants.h"

#include <algorithm>

namespace brannowick {

namespace {

constexpr int kFrame = 1280;
constexpr int kPaddedFrameLimit = 188;
constexpr int kSeamMargin = 5;
constexpr int kSeamTolerance = 10;
constexpr int kToleranceAfterReset = 10;
constexpr int kToleranceWithoutReset = 25;
constexpr int kMaxOverlap = 12;
constexpr int kMaxDuplicateRun = 15;

template <class T>
void dropFront(std::vector<T>& v, std::size_t count) {
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(count, v.size())));
}

} // namespace

std::pair<std::vector<float>, int> AsrManager::padToFrameMultiple(std::span<const float> samples, bool pad) {
    std::vector<float> out(samples.begin(), samples.end());
    const auto count = static_cast<int64_t>(samples.size());
    const int64_t frames = (count + kFrame - 1) / kFrame;
    if (pad && frames < kPaddedFrameLimit) out.resize(static_cast<std::size_t>(frames * kFrame), 0.0f);
    return {std::move(out), static_cast<int>(out.size())};
}

AsrManager::WindowResult AsrManager::transcribeWindow(std::span<const float> samples, TdtDecoderState& decoderState,
                                                      const std::vector<int>& previousTokens,
                                                      const std::optional<std::vector<int>>& previousFrames, int windowStartFrame,
                                                      bool isLastChunk, std::optional<Language> language, std::stop_token stop) {
    if (samples.size() > static_cast<std::size_t>(ASRConstants::maxModelSamples))
        throw ASRError::processingFailed("Window of " + std::to_string(samples.size()) + " samples exceeds the model input");
    const auto snap = snapshot();
    auto [audio, validLength] = padToFrameMultiple(samples, previousTokens.empty());
    audio.resize(std::max<std::size_t>(audio.size(), ASRConstants::maxModelSamples), 0.0f);

    const auto pieceOf = [&](int id) {
        const auto it = snap->vocabulary.find(id);
        return it == snap->vocabulary.end() ? std::string() : it->second;
    };
    const auto piecesOf = [&](const std::vector<int>& ids) {
        WindowSeam::Pieces out;
        for (int id : ids) out.push_back(pieceOf(id));
        return out;
    };

    DecodeArguments arguments;
    arguments.isLastChunk = isLastChunk;
    arguments.language = language;
    bool reset = false, fallback = true;
    std::optional<std::size_t> b;
    WindowSeam::Pieces previousPieces;
    if (!previousTokens.empty() && previousFrames) {
        previousPieces = piecesOf(previousTokens);
        const std::vector<int>& frames = *previousFrames;
        const int largest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        int boundaryFrame = largest;
        if (frames.size() == previousTokens.size()) {
            b = WindowSeam::lastWordStartIndex(previousPieces);
            if (b) {
                boundaryFrame = frames[*b];
                fallback = false;
            }
        }
        const int adjustment = std::max(0, boundaryFrame - windowStartFrame - kSeamMargin);
        const int layers = snap->models ? decoderLayers(snap->models->version) : 2;
        decoderState = TdtDecoderState::make(layers);
        reset = true;
        arguments.firstEmittedFrame = adjustment;
        arguments.decodeStartFrame = 0;
    }

    const InferenceOutcome outcome = runWithRecovery(*snap, audio, validLength, std::nullopt, decoderState, arguments, stop);
    const TdtHypothesis& hyp = outcome.hypothesis;
    WindowResult result;
    result.tokens = hyp.ySequence;
    result.timestamps = hyp.timestamps;
    result.confidences = hyp.tokenConfidences;
    result.encoderFrames = outcome.encoderSequenceLength;

    std::vector<int> referenceTokens = previousTokens;
    std::optional<std::vector<int>> referenceFrames = previousFrames;
    if (reset && !fallback) {
        const auto shifted = [&](const std::vector<int>& frames) {
            std::vector<int> out;
            for (int f : frames) out.push_back(f + windowStartFrame);
            return out;
        };
        const auto [droppedPrevious, droppedLeading] = WindowSeam::resolveWindowSeam(
            previousTokens, previousFrames, *b, hyp.ySequence, shifted(hyp.timestamps), piecesOf(hyp.ySequence), previousPieces,
            piecesOf(hyp.suppressedTokens), shifted(hyp.suppressedTimestamps), kSeamMargin, kSeamTolerance);
        result.droppedPreviousTokens = droppedPrevious;
        if (droppedLeading > 0) {
            dropFront(result.tokens, static_cast<std::size_t>(droppedLeading));
            dropFront(result.timestamps, static_cast<std::size_t>(droppedLeading));
            dropFront(result.confidences, static_cast<std::size_t>(droppedLeading));
        }
        referenceTokens.assign(previousTokens.begin(), previousTokens.begin() + static_cast<std::ptrdiff_t>(*b));
        referenceFrames = std::vector<int>(previousFrames->begin(), previousFrames->begin() + static_cast<std::ptrdiff_t>(*b));
        if (droppedPrevious > 0 || droppedLeading > 0)
            logger_.debug("Window seam: dropped " + std::to_string(droppedPrevious) + " trailing previous token(s), " +
                          std::to_string(droppedLeading) + " leading current token(s)");
    }

    if (!referenceTokens.empty() && !result.tokens.empty()) {
        const int tolerance = reset ? kToleranceAfterReset : kToleranceWithoutReset;
        std::optional<std::vector<int>> windowFrames;
        if (referenceFrames) {
            windowFrames.emplace();
            for (int f : result.timestamps) windowFrames->push_back(f + windowStartFrame);
        }
        std::vector<int> remaining = result.tokens;
        std::size_t removed = 0;
        if (referenceTokens.back() == remaining.front() && snap->punctuationTokenIds.count(remaining.front())) {
            dropFront(remaining, 1);
            if (windowFrames) dropFront(*windowFrames, 1);
            removed = 1;
        }
        const auto reference = WindowSeam::makeTimedTokens(referenceTokens, referenceFrames);
        const auto window = WindowSeam::makeTimedTokens(remaining, windowFrames);
        if (const auto overlap = WindowSeam::findSuffixPrefixOverlap(reference, window, kMaxOverlap, tolerance)) {
            logger_.debug("Found exact suffix-prefix overlap of length " + std::to_string(*overlap));
            removed += static_cast<std::size_t>(*overlap);
        } else {
            const int boundarySearch = config_.tdtConfig().boundarySearchFrames;
            const int maxLength = std::min(static_cast<int>(reference.size()), kMaxDuplicateRun);
            if (const auto run = WindowSeam::findDuplicateSequence(reference, window, maxLength, boundarySearch, tolerance)) {
                logger_.debug("Found duplicate sequence length=" + std::to_string(run->second) + " at currStart=" +
                              std::to_string(run->first) + " (boundarySearch=" + std::to_string(boundarySearch) + ")");
                removed += static_cast<std::size_t>(run->first + run->second);
            }
        }
        if (removed >= 1) {
            dropFront(result.tokens, removed);
            dropFront(result.timestamps, removed);
            dropFront(result.confidences, removed);
        }
    }
    return result;
}

} // namespace brannowick
