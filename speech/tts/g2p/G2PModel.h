#pragma once
// English word to phoneme symbols with a small encoder–decoder network,
// greedy decoding of at most 64 ids. The files ("g2p_vocab.json",
// "G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc") live in "Models/kokoro" of the
// TTS cache and are put there by the engines' downloads.
//
//   auto phonemes = G2PModel::shared().phonemize("zorel");  // e.g. {"z", "ɔ", "ɹ", "ɛ", "l"}
//
// Thread-safety: thread-safe; loading and every word are serialised on one
// mutex, so one word is decoded at a time across all callers.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ml/Model.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace brannowick {

class G2PModelError : public std::runtime_error {
public:
    enum class Kind { vocabLoadFailed, modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };
    static G2PModelError vocabLoadFailed(const std::string& message);
    static G2PModelError modelLoadFailed(const std::string& message);
    static G2PModelError encoderPredictionFailed();
    static G2PModelError decoderPredictionFailed();
    Kind kind() const noexcept { return kind_; }

private:
    G2PModelError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

class G2PModel {
public:
    static constexpr int maxDecodeSteps = 64;

    // Files from `folder`; none: "Models/kokoro" of the TTS cache, asked at load time.
    explicit G2PModel(std::optional<std::filesystem::path> folder = std::nullopt);

    static G2PModel& shared();

    // Loads the vocabulary and both models unless loaded. Throws G2PModelError,
    // file and JSON errors, and the runtime's load errors.
    void loadModels();
    // Phoneme symbols of one word, or none when the decoding yields none.
    // When loading fails and the environment has "CI", logs and returns none.
    // Throws SynthesisCancelled when `stop` is requested between decoder steps.
    std::optional<std::vector<std::string>> phonemize(const std::string& word, std::stop_token stop = {});

    // The encoder ids of a word: beginning id, one per character, end id.
    std::vector<int32_t> encoderInput(const std::string& word) const;

private:
    void loadLocked();

    const AppLogger logger_;
    const std::optional<std::filesystem::path> folder_;
    std::mutex mutex_;  // serialises loading and decoding, and guards the fields below
    std::optional<std::unordered_map<std::string, int64_t>> graphemeToId_;
    std::optional<std::unordered_map<int64_t, std::string>> idToPhoneme_;
    int64_t bosTokenId_ = 1;
    int64_t eosTokenId_ = 2;
    int64_t unkTokenId_ = 3;
    std::shared_ptr<ml::Model> encoder_;
    std::shared_ptr<ml::Model> decoder_;
};

namespace g2p {
// The folder of the shared G2P files: "Models/kokoro" under the TTS cache.
std::filesystem::path defaultFolder();
// Whether the environment has the variable "CI" (any value).
bool runningInCI();
// The index of the largest of the last row's scores of logits [1, L, V]
// (lowest index on ties; 0 for V = 0); none when the shape is not [1, ≥L, V].
// `lastPosition` picks the last row whatever L is.
inline constexpr int64_t lastPosition = -1;
std::optional<int64_t> argmaxAt(const ml::MultiArray& logits, int64_t position);
// A [1, n] int32 array of the ids.
ml::MultiArray idRow(const std::vector<int32_t>& ids);
}

} // namespace brannowick
