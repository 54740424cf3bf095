#pragma once
// Public entry of the Inflect engine: prepares a variant's models and the
// English front end, and turns English text, or an IPA phoneme string, into
// 24 kHz mono samples, chunk by chunk with pauses chosen by each chunk's
// final punctuation. Without the English front end, phoneme input still works.
//
//   InflectManager manager(InflectVariant::micro);
//   manager.initialize();
//   auto samples = manager.synthesize("Hello there.", 7);
//
// Thread-safety: thread-safe; the mutex guards the fields only. Loading and
// synthesis run outside it on a snapshot of the parts they use.

#include "speech/foundation/AppLogger.h"
#include "speech/tts/inflect/InflectSynthesizer.h"
#include "speech/tts/styletts2/StyleTTS2Phonemizer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace brannowick {

class InflectManager {
public:
    // What initialize() runs to prepare the English front end; the default
    // fetches the G2P assets and the lexicon and loads both.
    using FrontEndLoader = std::function<StyleTTS2Phonemizer(const std::optional<std::filesystem::path>& directory,
                                                             const std::set<std::string>& allowedTokens)>;

    InflectManager(InflectVariant variant, std::optional<std::filesystem::path> directory = std::nullopt,
                   ml::ComputeUnits computeUnits = ml::ComputeUnits::all, float noiseScale = InflectConstants::defaultNoiseScale,
                   float speed = InflectConstants::defaultSpeed, FrontEndLoader frontEnd = {});

    static std::unique_ptr<InflectManager> downloadAndCreate(InflectVariant variant,
                                                             std::optional<std::filesystem::path> directory = std::nullopt,
                                                             ml::ComputeUnits computeUnits = ml::ComputeUnits::all);

    static constexpr int64_t sampleRate() { return InflectConstants::sampleRate; }
    bool isAvailable() const;
    void initialize();
    // Both forms check `stop` before each chunk (SynthesisCancelled).
    std::vector<float> synthesize(const std::string& text, uint64_t noiseSeed, std::stop_token stop = {});
    std::vector<float> synthesizeIPA(const std::string& ipa, uint64_t noiseSeed, std::stop_token stop = {});
    void cleanup();

    // Phoneme scalars to ids of the symbol table (others dropped).
    static std::vector<int32_t> tokenize(const std::string& phonemes);
    // [0, a1, 0, a2, …, aN, 0].
    static std::vector<int32_t> intersperseBlanks(const std::vector<int32_t>& ids);
    // Silence after a chunk, by its last character after trimming blanks.
    static int64_t pauseSamples(const std::string& chunk);
    // The 178 scalars whose positions are the token ids.
    static const std::vector<char32_t>& symbolTable();

private:
    const AppLogger logger_;
    const InflectVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const ml::ComputeUnits computeUnits_;
    const float noiseScale_;
    const float speed_;
    FrontEndLoader frontEnd_;
    mutable std::mutex mutex_;
    std::shared_ptr<InflectModelStore> store_;               // guarded by mutex_
    std::shared_ptr<const InflectSynthesizer> synthesizer_;   // guarded by mutex_
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;   // guarded by mutex_
};

} // namespace brannowick
