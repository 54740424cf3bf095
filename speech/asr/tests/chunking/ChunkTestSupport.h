#pragma once
// Shared set-up of the chunked-transcription tests: scripts of frames for
// the fake model kit, what they should decode to, a sample source that
// records its reads, and a preprocessor that goes deaf near the end of its
// window.

#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrTranscript.h"
#include "speech/asr/ChunkProcessor.h"
#include "speech/asr/testing/FakeAsrKit.h"
#include "speech/foundation/platform/MemorySystemLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace brannowick::chunk_test {

using testing::FakeAsrKit;
using testing::FrameSpec;
namespace fake = brannowick::testing;

inline ASRConfig configWith(int64_t concurrency, std::optional<bool> melContext = std::nullopt, bool dualDecode = false,
                            bool seamRepair = true) {
    return ASRConfig(16000, TdtConfig::defaultConfig(), 1024, concurrency, true, 480000, melContext, dualDecode, seamRepair, 1.5);
}

// The tokens a script holds, in frame order.
struct Expected {
    std::vector<int> ids;
    std::vector<int> frames;
};
inline Expected expectedOf(const std::vector<FrameSpec>& script) {
    Expected e;
    for (std::size_t f = 0; f < script.size(); ++f)
        if (script[f].kind == fake::FrameKind::token) {
            e.ids.push_back(script[f].tokenId);
            e.frames.push_back(static_cast<int>(f));
        }
    return e;
}

// Token ids and start times of a result, for comparing two results.
struct Seen {
    std::string text;
    std::vector<int> ids;
    std::vector<double> starts;
    bool operator==(const Seen&) const = default;
};
inline Seen seenOf(const ASRResult& r) {
    Seen s{r.text, {}, {}};
    for (const auto& t : r.tokenTimings.value_or(std::vector<TokenTiming>{})) {
        s.ids.push_back(t.tokenId);
        s.starts.push_back(t.startTime);
    }
    return s;
}
// What a perfect transcription of `script` reads as.
inline Seen seenOf(const Expected& e, const Vocabulary& vocabulary) {
    const std::vector<float> confidences(e.ids.size(), 0.9f);
    const std::vector<int> durations(e.ids.size(), 1);
    Seen s{AsrTranscript::convertTokensToText(e.ids, vocabulary), {}, {}};
    for (const auto& t : AsrTranscript::buildTokenTimings(e.ids, e.frames, confidences, durations, vocabulary)) {
        s.ids.push_back(t.tokenId);
        s.starts.push_back(t.startTime);
    }
    return s;
}

// An in-memory source recording every read (start, count).
class RecordingSource final : public AudioSampleSource {
public:
    explicit RecordingSource(std::vector<float> samples) : inner_(std::move(samples)) {}
    int64_t sampleCount() const override { return inner_.sampleCount(); }
    void copySamples(float* destination, int64_t start, int64_t count) const override {
        {
            std::lock_guard lock(mutex_);
            reads_.emplace_back(start, count);
        }
        if (fail) throw std::runtime_error("disk read failed");
        inner_.copySamples(destination, start, count);
    }
    std::vector<std::pair<int64_t, int64_t>> reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        reads_.clear();
    }
    std::atomic<bool> fail{false};

private:
    ArrayAudioSampleSource inner_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<int64_t, int64_t>> reads_;
};

// The kit's preprocessor, but tokens in the last `deafFrames` frames of the
// valid audio come out as blanks: an encoder that loses words near a
// window's edge.
class DeafPreprocessor final : public ml::Model {
public:
    DeafPreprocessor(std::shared_ptr<const ml::Model> inner, int deafFrames) : inner_(std::move(inner)), deafFrames_(deafFrames) {}
    const ml::ModelDescription& description() const override { return inner_->description(); }
    const ml::ModelConfiguration& configuration() const override { return inner_->configuration(); }
    std::unique_ptr<ml::FeatureProvider> prediction(const ml::FeatureProvider& input, const ml::PredictionOptions& options) const override {
        const ml::MultiArray audio = input.featureValue("audio_signal")->multiArrayValue();
        const ml::MultiArray length = input.featureValue("audio_length")->multiArrayValue();
        const int64_t n = audio.shape().back();
        ml::MultiArray copy({1, n}, ml::MultiArrayDataType::Float32);
        for (int64_t k = 0; k < n; ++k) copy.data<float>()[k] = audio.data<float>()[k * audio.strides().back()];
        const int64_t valid = static_cast<int64_t>(length.value(0));
        const int64_t frames = (valid + fake::kFrameSamples - 1) / fake::kFrameSamples;
        const std::vector<float> blank = fake::makeAudio({fake::blank()});
        for (int64_t f = std::max<int64_t>(0, frames - deafFrames_); f < frames; ++f)
            for (int64_t k = 0; k < fake::kFrameSamples && f * fake::kFrameSamples + k < n; ++k)
                if (copy.data<float>()[f * fake::kFrameSamples] > 0.4f) copy.data<float>()[f * fake::kFrameSamples + k] = blank[k];
        ml::DictionaryFeatureProvider changed({{"audio_signal", ml::FeatureValue::fromMultiArray(copy)},
                                               {"audio_length", ml::FeatureValue::fromMultiArray(length)}});
        return inner_->prediction(changed, options);
    }

private:
    std::shared_ptr<const ml::Model> inner_;
    int deafFrames_;
};

// Captures every log line for the test's lifetime.
class CapturedLog {
public:
    CapturedLog() : previous_(AppLogger::systemLog()) {
        AppLogger::setSystemLog(log);
        AppLogger::setMinimumLevel(AppLogger::Level::debug);
    }
    ~CapturedLog() { AppLogger::setSystemLog(previous_); }
    bool contains(const std::string& fragment) const {
        for (const auto& e : log->entries())
            if (e.message.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::shared_ptr<MemorySystemLog> log = std::make_shared<MemorySystemLog>();

private:
    std::shared_ptr<SystemLog> previous_;
};

} // namespace brannowick::chunk_test
namespace brannowick::chunk_test {
inline void PrintTo(const Seen& s, std::ostream* os) {
    *os << "\n  " << s.text << "\n  ";
    for (std::size_t k = 0; k < s.ids.size(); ++k) *os << s.ids[k] << "@" << s.starts[k] << " ";
}
} // namespace brannowick::chunk_test
