#pragma once
// What the cache-aware Nemotron streaming recognizers share: their chunk
// sizes, the "metadata.json" of a model folder read into a configuration
// (English or multilingual, each with its own defaults), the multilingual
// prompt lookup and the mel packer that feeds their encoders.
//
//   auto config = NemotronStreamingConfig::load(folder / "metadata.json");
//   NemotronMelExtractor mel(config.melFeatures);
//   ml::MultiArray features = mel.makeMelArray(samples);   // [1, nMels, frames]
//
// Thread-safety: plain values; NemotronMelExtractor is thread-compatible.

#include "speech/foundation/AudioMelSpectrogram.h"
#include "speech/foundation/ml/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace brannowick {

enum class NemotronChunkSize { ms2240 = 2240, ms1120 = 1120, ms560 = 560 };

// ms2240, ms1120, ms560.
const std::vector<NemotronChunkSize>& allNemotronChunkSizes();
std::optional<NemotronChunkSize> nemotronChunkSizeFromRaw(int64_t milliseconds);
// "nemotron_coreml_2240ms" and so on.
std::string nemotronChunkFolderName(NemotronChunkSize size);

struct NemotronStreamingConfig {
    int64_t sampleRate = 16000;
    int64_t melFeatures = 128;
    int64_t chunkMelFrames = 224;
    int64_t chunkMs = 2240;
    int64_t preEncodeCache = 9;
    int64_t totalMelFrames = 233;
    int64_t vocabSize = 1024;
    int64_t blankIdx = 1024;
    int64_t encoderDim = 1024;
    int64_t decoderHidden = 640;
    int64_t decoderLayers = 2;
    std::vector<int64_t> cacheChannelShape{1, 24, 70, 1024};
    std::vector<int64_t> cacheTimeShape{1, 24, 1024, 8};

    // The 2240 ms model, used before any file is read.
    static NemotronStreamingConfig defaults();
    // Keys missing or of the wrong type keep the 1120 ms layout's values.
    // Throws the file's or the parser's error, ASRError::processingFailed
    // ("Invalid metadata.json format") for a top level that is not an
    // object, and processingFailed naming the key for values the recognizer
    // cannot use (a chunk of no frames, sizes that overflow, a blank id
    // outside 32 bits).
    static NemotronStreamingConfig load(const std::filesystem::path& file);

    bool operator==(const NemotronStreamingConfig&) const = default;
};

struct NemotronMultilingualStreamingConfig {
    int64_t sampleRate = 16000;
    int64_t melFeatures = 128;
    int64_t chunkMelFrames = 112;
    int64_t chunkMs = 1120;
    int64_t preEncodeCache = 9;
    int64_t totalMelFrames = 121;
    int64_t vocabSize = 13087;
    int64_t blankIdx = 13087;
    int64_t encoderDim = 1024;
    int64_t decoderHidden = 640;
    int64_t decoderLayers = 2;
    std::vector<int64_t> cacheChannelShape{1, 24, 56, 1024};
    std::vector<int64_t> cacheTimeShape{1, 24, 1024, 8};
    int64_t numPrompts = 128;
    int64_t defaultPromptId = 101;
    std::map<std::string, int64_t> promptDictionary{{"auto", 101}};
    std::set<int64_t> langTagTokenIds;

    static NemotronMultilingualStreamingConfig defaults();
    // As NemotronStreamingConfig::load ("Invalid multilingual metadata.json
    // format"); chunk_ms and total_mel_frames default from chunk_mel_frames,
    // blank_idx from vocab_size.
    static NemotronMultilingualStreamingConfig load(const std::filesystem::path& file);

    int64_t chunkSamples() const { return chunkMelFrames * 160; }
    // The prompt of a language code: as given, with "_" as "-", as
    // "xx-YY" (first part lower, rest upper), as the first part alone, else
    // the default prompt.
    int64_t promptId(const std::optional<std::string>& language) const;

    bool operator==(const NemotronMultilingualStreamingConfig&) const = default;
};

// Log-mel features of a whole buffer packed band-major for the encoders.
class NemotronMelExtractor {
public:
    // 16 kHz, 512-point DFT, hop 160, window 400 (symmetric), 0-8000 Hz,
    // pre-emphasis 0.97, 2^-24 added before the logarithm.
    explicit NemotronMelExtractor(int64_t nMels = 128);

    // [1, nMels, frames] 32-bit float; frames = (samples + 112) / 160 + 1 (1
    // for an empty buffer, all zero). Pre-emphasis starts from 0.
    ml::MultiArray makeMelArray(std::span<const float> samples);

    int64_t nMels() const noexcept { return nMels_; }
    int64_t hopLength() const noexcept { return 160; }

private:
    AudioMelSpectrogram mel_;
    int64_t nMels_;
};

} // namespace brannowick
