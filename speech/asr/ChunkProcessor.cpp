// The chunked transcription: geometry, scheduling on the worker pool, the
// decode of one chunk and the assembly of the result.
#include "speech/asr/ChunkProcessor.h"

#include "speech/asr/ASRError.h"
#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/asr/internal/ChunkArithmetic.h"
#include "speech/asr/internal/ChunkDecoding.h"
#include "speech/foundation/ASRConstants.h"
#include "speech/foundation/Cancellation.h"

#include "runtime/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace brannowick {

using chunk_detail::kFrameSamples;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kModelWindow = 240000;       // samples of one model pass
constexpr int64_t kMaxChunkBody = 239840;  // one pass less 160 samples

// Finished decodes, in the order they finish.
struct Completions {
    struct Entry {
        std::optional<ChunkProcessor::TaskResult> result;
        std::exception_ptr error;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Entry> entries; // guarded by mutex

    void push(Entry entry) {
        {
            std::lock_guard lock(mutex);
            entries.push_back(std::move(entry));
        }
        ready.notify_one();
    }
    Entry pop() {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return !entries.empty(); });
        Entry e = std::move(entries.front());
        entries.pop_front();
        return e;
    }
};

} // namespace

namespace chunk_detail {

std::optional<std::vector<ChunkToken>> decodePadded(AsrManager& worker, int decoderLayers, std::vector<float> samples, int maxSamples,
                                                    int actualFrames, const AsrManager::DecodeArguments& arguments,
                                                    const std::stop_token& stop) {
    const auto n = static_cast<int64_t>(samples.size());
    if (n > maxSamples) throw ASRError::processingFailed("Chunk of " + std::to_string(n) + " samples exceeds the model input");
    TdtDecoderState state = TdtDecoderState::make(decoderLayers);
    samples.resize(static_cast<std::size_t>(maxSamples), 0.0f);
    const AsrManager::InferenceOutcome outcome =
        worker.executeInferenceWithRecovery(samples, static_cast<int>(n), actualFrames, state, arguments, stop);
    const TdtHypothesis& hyp = outcome.hypothesis;
    if (hyp.ySequence.empty() || outcome.encoderSequenceLength == 0) return std::vector<ChunkToken>{};
    if (hyp.timestamps.size() != hyp.ySequence.size() || hyp.tokenConfidences.size() != hyp.ySequence.size()) return std::nullopt;
    std::vector<int> durations = hyp.tokenDurations;
    if (durations.size() != hyp.ySequence.size()) durations.assign(hyp.ySequence.size(), 0);
    return ChunkProcessor::zipTokenColumns(hyp.ySequence, hyp.timestamps, hyp.tokenConfidences, durations);
}

} // namespace chunk_detail

ChunkProcessor::ChunkProcessor(const AudioSampleSource& source, int64_t total, double overlap, int melContext, int warmupFrames)
    : sampleSource(source), totalSamples(total), overlapSeconds(overlap), melContextSamples(melContext),
      noMelWarmupPrefixFrames(warmupFrames) {}

std::vector<float> ChunkProcessor::read(int64_t start, int64_t count) const {
    // Callers stay inside the recording; clip all the same so that a planning
    // slip can never read outside it.
    start = std::clamp<int64_t>(start, 0, std::max<int64_t>(totalSamples, 0));
    count = std::clamp<int64_t>(count, 0, std::max<int64_t>(totalSamples - start, 0));
    std::vector<float> buffer(static_cast<std::size_t>(count), 0.0f);
    if (count > 0) sampleSource.copySamples(buffer.data(), start, count);
    return buffer;
}

std::optional<ChunkProcessor::WorkerPool> ChunkProcessor::makeWorkerPool(AsrManager& manager, int64_t count) {
    count = std::max<int64_t>(1, count);
    WorkerPool pool;
    pool.workers.push_back(&manager);
    if (count == 1) return pool;
    for (int64_t k = 1; k < count; ++k) {
        auto models = manager.asrModels();
        if (!models) return std::nullopt;
        pool.owned.push_back(std::make_unique<AsrManager>(manager.config(), std::move(models)));
        pool.workers.push_back(pool.owned.back().get());
    }
    AppLogger("ChunkProcessor").debug("ChunkProcessor using worker pool of size " + std::to_string(pool.workers.size()));
    return pool;
}

int64_t ChunkProcessor::strideSamples(int64_t chunkSamples) const {
    const int64_t wanted = chunk_detail::checkedInteger(overlapSeconds * 16000.0, "overlapSeconds x 16000",
                                                        [](double v) { return std::trunc(v); });
    const int64_t overlap = std::min(chunkSamples / 2, wanted) / kFrameSamples * kFrameSamples;
    return std::max(kFrameSamples, chunkSamples - overlap) / kFrameSamples * kFrameSamples;
}

std::vector<ChunkToken> ChunkProcessor::enforceMonotonicFrames(std::vector<ChunkToken> tokens) {
    for (std::size_t k = 1; k < tokens.size(); ++k)
        tokens[k].timestamp = std::max(tokens[k].timestamp, tokens[k - 1].timestamp);
    return tokens;
}

std::vector<ChunkToken> ChunkProcessor::zipTokenColumns(std::span<const int> ids, std::span<const int> timestamps,
                                                        std::span<const float> confidences, std::span<const int> durations) {
    const std::size_t n = std::min({ids.size(), timestamps.size(), confidences.size(), durations.size()});
    std::vector<ChunkToken> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.push_back({ids[k], timestamps[k], confidences[k], durations[k]});
    return out;
}

ChunkProcessor::TaskResult ChunkProcessor::decodeChunk(int decoderLayerCount, std::vector<float> samples, int contextSamples,
                                                       int64_t timelineStart, bool isLastChunk, AsrManager& worker, int maxSamples,
                                                       std::optional<Language> language, std::optional<int> bodyStartFrame, int index,
                                                       int workerIndex, std::stop_token stop) {
    TaskResult result{index, {}, workerIndex};
    const auto n = static_cast<int64_t>(samples.size());
    if (n == 0) return result;
    AsrManager::DecodeArguments arguments;
    arguments.contextFrameAdjustment = contextSamples / static_cast<int>(kFrameSamples);
    arguments.isLastChunk = isLastChunk;
    arguments.globalFrameOffset = static_cast<int>(timelineStart / kFrameSamples);
    arguments.language = language;
    arguments.firstEmittedFrame = bodyStartFrame;
    if (bodyStartFrame) arguments.decodeStartFrame = 0;
    const int actualFrames = static_cast<int>(std::ceil(static_cast<double>(n - contextSamples) / static_cast<double>(kFrameSamples)));
    auto tokens = chunk_detail::decodePadded(worker, decoderLayerCount, std::move(samples), maxSamples, actualFrames, arguments, stop);
    if (!tokens) throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    result.tokens = std::move(*tokens);
    return result;
}

ASRResult ChunkProcessor::makeResult(AsrManager& manager, const std::vector<ChunkToken>& tokens, Clock::time_point startTime) const {
    const std::vector<int> ids = chunkTokenIds(tokens);
    const std::vector<int> frames = chunkTokenTimestamps(tokens);
    const std::vector<float> confidences = chunkTokenConfidences(tokens);
    const std::vector<int> durations = chunkTokenDurations(tokens);
    ASRResult result;
    result.text = manager.convertTokensToText(ids);
    result.confidence = manager.calculateConfidence(static_cast<int>(ids.size()), AsrTranscript::isBlankText(result.text), confidences);
    result.tokenTimings = manager.buildTokenTimings(ids, frames, confidences, durations);
    result.duration = static_cast<double>(totalSamples) / static_cast<double>(manager.config().sampleRate());
    result.processingTime = std::chrono::duration<double>(Clock::now() - startTime).count();
    return result;
}

ASRResult ChunkProcessor::process(AsrManager& manager, Clock::time_point startTime, const ProgressHandler& progressHandler,
                                  std::optional<Language> language, std::stop_token stop) {
    const ASRConfig& config = manager.config();
    const std::optional<AsrModels> models = manager.asrModels();
    const bool v3Family = models && isV3Family(models->version);
    const bool melContext = manager.usesMelChunkContext();
    const int decoderLayerCount = manager.decoderLayerCount();

    std::optional<WorkerPool> pool = makeWorkerPool(manager, config.parallelChunkConcurrency());
    if (!pool) {
        pool.emplace();
        pool->workers.push_back(&manager);
    }

    if (config.dualDecodeArbitration() && !melContext && v3Family)
        return processWithDualDecodeArbitration(manager, pool->workers, decoderLayerCount, kModelWindow, startTime, progressHandler,
                                                language, stop);

    // Bad geometry settings would make reads past one model pass or before
    // the recording: refuse them by name.
    if (melContextSamples < 0 || melContextSamples >= kModelWindow)
        throw ASRError::processingFailed("melContextSamples " + std::to_string(melContextSamples) + " is out of range");
    const int64_t contextSamples = melContext ? melContextSamples : 0;
    const int64_t chunkSamples = std::max<int64_t>(kFrameSamples, kMaxChunkBody - contextSamples) / kFrameSamples * kFrameSamples;
    const int64_t warmupPrefixSamples =
        !melContext && v3Family ? static_cast<int64_t>(noMelWarmupPrefixFrames) * kFrameSamples : 0;
    if (warmupPrefixSamples < 0 || warmupPrefixSamples > chunkSamples - kFrameSamples)
        throw ASRError::processingFailed("noMelWarmupPrefixFrames " + std::to_string(noMelWarmupPrefixFrames) + " is out of range");
    const int64_t stride = strideSamples(chunkSamples);

    const std::vector<ChunkStartDecision> plan = (models && !melContext && v3Family) || warmupPrefixSamples >= 1
                                                     ? quietPointStarts(chunkSamples, stride, warmupPrefixSamples >= 1)
                                                     : gridStarts(stride);
    const bool endTrimming = models && (v3Family || models->version == AsrModelVersion::tdtJa);
    const int64_t effectiveEnd = endTrimming ? speechEndSample() : totalSamples;

    std::stop_source stopSource;
    const std::stop_callback forwardStop(stop, [&stopSource] { stopSource.request_stop(); });
    const std::stop_token decodeStop = stopSource.get_token();
    const auto completions = std::make_shared<Completions>();
    std::deque<int> freeWorkers;
    for (int k = 0; k < static_cast<int>(pool->workers.size()); ++k) freeWorkers.push_back(k);
    std::vector<std::vector<ChunkToken>> results;
    int inFlight = 0;

    zorel::runtime::ThreadPool threads(pool->workers.size(), "chunk-decode");
    // Leaving early (an error, a stop): the decodes still running are told to
    // stop, then the pool's destructor waits for them.
    struct StopDecodesOnExit {
        std::stop_source& source;
        ~StopDecodesOnExit() { source.request_stop(); }
    } stopDecodesOnExit{stopSource};

    auto awaitOneResult = [&] {
        if (inFlight < 1) return;
        Completions::Entry entry = completions->pop();
        --inFlight;
        if (entry.error) std::rethrow_exception(entry.error);
        TaskResult& r = *entry.result;
        results[static_cast<std::size_t>(r.index)] = std::move(r.tokens);
        freeWorkers.push_back(r.workerIndex);
    };

    int64_t start = plan.empty() ? 0 : plan.front().start;
    bool useWarmupPrefix = !plan.empty() && plan.front().useWarmupPrefix;
    int chunkIndex = 0;
    while (start < totalSamples) {
        throwIfCancelled(stop);
        int64_t prefix = chunkIndex > 0 && useWarmupPrefix ? std::min(start, warmupPrefixSamples) : 0;
        if (endTrimming) {
            const int64_t body = std::max(kFrameSamples, chunkSamples - prefix);
            const int64_t remaining = std::min(totalSamples, effectiveEnd) - start;
            if (start + body >= totalSamples && start > 0 && remaining > 0) {
                // The last chunk reads whole frames before its start rather
                // than trailing silence.
                const int64_t spareFrames = (chunkSamples - remaining) / kFrameSamples;
                if (spareFrames > 0)
                    prefix = std::max(prefix, std::min(spareFrames * kFrameSamples, start / kFrameSamples * kFrameSamples));
            }
        }
        const int64_t body = std::max(kFrameSamples, chunkSamples - prefix);
        const int64_t nominalEnd = start + body;
        const int64_t end = std::min(nominalEnd, totalSamples);
        if (start >= end) break;
        const int64_t readEnd = endTrimming && nominalEnd >= totalSamples && effectiveEnd < end ? effectiveEnd : end;
        if (start >= readEnd) break;
        const int64_t chunkContext = prefix < 1 && chunkIndex > 0 ? contextSamples : 0;
        const int64_t lead = std::min(start, std::max(prefix, chunkContext));
        const int64_t readStart = start - lead;
        std::vector<float> samples = read(readStart, readEnd - readStart);

        if (freeWorkers.empty()) awaitOneResult();
        const int workerIndex = freeWorkers.front();
        freeWorkers.pop_front();
        AsrManager* worker = pool->workers[static_cast<std::size_t>(workerIndex)];
        results.emplace_back();
        const int index = chunkIndex;
        // Frame 0 of the buffer is its first sample read, the mel context
        // included: placing it at `start` instead would put every token of
        // a chunk with context one frame late.
        const int64_t timelineStart = readStart;
        const bool isLastChunk = nominalEnd >= totalSamples;
        const std::optional<int> bodyStartFrame =
            prefix > 0 ? std::optional<int>(static_cast<int>(start / kFrameSamples)) : std::nullopt;
        threads.post([=, samples = std::move(samples)]() mutable {
            Completions::Entry entry;
            try {
                entry.result = decodeChunk(decoderLayerCount, std::move(samples), static_cast<int>(chunkContext), timelineStart,
                                           isLastChunk, *worker, kModelWindow, language, bodyStartFrame, index, workerIndex,
                                           decodeStop);
            } catch (...) {
                entry.error = std::current_exception();
            }
            completions->push(std::move(entry));
        });
        ++inFlight;
        ++chunkIndex;

        if (progressHandler && nominalEnd < totalSamples)
            progressHandler(std::min(std::max(static_cast<double>(end) / static_cast<double>(totalSamples), 0.0), 1.0));
        if (nominalEnd >= totalSamples) break;
        if (static_cast<std::size_t>(chunkIndex) < plan.size()) {
            start = plan[static_cast<std::size_t>(chunkIndex)].start;
            useWarmupPrefix = plan[static_cast<std::size_t>(chunkIndex)].useWarmupPrefix;
        } else {
            start += stride;
            useWarmupPrefix = false;
        }
        if (freeWorkers.empty() && inFlight >= 1) awaitOneResult();
    }
    throwIfCancelled(stop);
    while (inFlight > 0) awaitOneResult();

    std::vector<ChunkToken> merged;
    if (results.size() == 1) {
        merged = enforceMonotonicFrames(std::move(results.front()));
    } else if (results.size() >= 2) {
        const Vocabulary vocabulary = manager.vocabulary();
        const auto wordStarts = wordStartTokenIds(vocabulary);
        const auto lowerIndex = lowercasedPieceIndex(vocabulary);
        merged = std::move(results.front());
        for (std::size_t k = 1; k < results.size(); ++k) merged = mergeChunkTokens(merged, results[k], wordStarts, lowerIndex);
        merged = assembleWords(enforceMonotonicFrames(std::move(merged)), vocabulary);
        if (merged.size() > 1 && config.seamGapRepair())
            merged = repairSeamGaps(std::move(merged), *pool->workers.front(), decoderLayerCount, config.seamGapRepairMinGapSeconds(),
                                    wordStarts, vocabulary, seamGapRmsThreshold(), kModelWindow, language, stop);
    }
    return makeResult(manager, merged, startTime);
}

ASRResult PooledChunkProcessing::process(const ChunkProcessorRequest& request, AsrManager& manager, Clock::time_point startTime,
                                         std::optional<Language> language, const std::function<void(double)>& progress,
                                         std::stop_token stop) {
    ChunkProcessor processor(request.sampleSource, request.totalSamples, request.overlapSeconds, request.melContextSamples,
                             request.noMelWarmupPrefixFrames);
    return processor.process(manager, startTime, progress, language, std::move(stop));
}

} // namespace brannowick
