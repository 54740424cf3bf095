#pragma once
// One deployment of the Nemotron3 streaming diarization model: the network's
// fixed geometry, the streaming sizes (chunk, context, FIFO, speaker cache),
// the speaker-cache compression constants and the compiled model to load.
// Named presets trade latency against throughput; a "-int8" suffix selects
// the quantised model file of a preset.
//
//   auto config = Nemotron3Config::preset("fast32-int8");  // none for an unknown name
//
// Thread-safety: value type; the presets are immutable.

#include <cstdint>
#include <optional>
#include <string>

namespace brannowick {

struct Nemotron3Config {
    Nemotron3Config(int64_t chunkLen, int64_t chunkLeftContext, int64_t chunkRightContext, int64_t fifoLen,
                    int64_t spkcacheLen, int64_t spkcacheUpdatePeriod, std::string modelFileName, bool splitGraph);

    // Fixed geometry (encoder frames are 80 ms, mel frames 10 ms).
    int64_t numSpeakers = 8;
    int64_t preEncoderDims = 512;
    int64_t subsamplingFactor = 8;
    int64_t melFeatures = 128;
    int64_t sampleRate = 16000;
    int64_t upsampleFactor = 8;
    // Streaming sizes, in encoder frames.
    int64_t chunkLen;
    int64_t chunkLeftContext;
    int64_t chunkRightContext;
    int64_t fifoLen;
    int64_t spkcacheLen;
    int64_t spkcacheUpdatePeriod;
    // Speaker-cache compression.
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int64_t spkcacheSilFramesPerSpk = 1;
    static constexpr int64_t maxIndex = 99999;  // marks an unused slot during compression
    bool debugMode = false;
    std::string modelFileName;  // "<name>.mlmodelc"
    bool splitGraph;

    int64_t chunkEncFrames() const { return chunkLen + chunkLeftContext + chunkRightContext; }
    int64_t chunkMelFrames() const { return chunkEncFrames() * subsamplingFactor; }
    int64_t packedFrames() const { return fifoLen + spkcacheLen + chunkEncFrames(); }
    std::string hubSubdirectory() const { return splitGraph ? "split" : "monolithic/v2"; }
    float outputFrameSeconds() const { return 0.01f; }
    double chunkSeconds() const { return static_cast<double>(chunkLen * subsamplingFactor) * 0.01; }
    double latencySeconds() const { return static_cast<double>((chunkLen + chunkRightContext) * subsamplingFactor) * 0.01; }

    static const Nemotron3Config& offline();
    static const Nemotron3Config& low();
    static const Nemotron3Config& veryLow();
    static const Nemotron3Config& ultraLow();
    static const Nemotron3Config& fast();
    static const Nemotron3Config& efficient();
    static const Nemotron3Config& fast24();
    static const Nemotron3Config& fast32();
    static const Nemotron3Config& fast128();
    // By name ("offline", "low", "verylow", "ultra", "fast", "fast24", "fast32",
    // "fast128", "efficient", the split rows), with an optional "-int8".
    static std::optional<Nemotron3Config> preset(const std::string& name);
};

} // namespace brannowick
