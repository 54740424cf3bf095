#pragma once
// One written word of one of nine languages to IPA symbols with a byte-level
// (ByT5-style) encoder–decoder network, greedy decoding of at most 128
// tokens. The files ("MultilingualG2PEncoder.mlmodelc",
// "MultilingualG2PDecoder.mlmodelc") live in "Models/kokoro" of the TTS cache.
//
//   auto ipa = MultilingualG2PModel::shared().phonemize("bonjour", MultilingualG2PLanguage::french);
//
// Thread-safety: thread-safe; loading and every word are serialised on one mutex.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/ml/Model.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick {

enum class MultilingualG2PLanguage { americanEnglish, britishEnglish, spanish, french, hindi, italian, japanese, brazilianPortuguese, mandarinChinese };

inline constexpr std::array<MultilingualG2PLanguage, 9> allMultilingualG2PLanguages{
    MultilingualG2PLanguage::americanEnglish, MultilingualG2PLanguage::britishEnglish, MultilingualG2PLanguage::spanish,
    MultilingualG2PLanguage::french, MultilingualG2PLanguage::hindi, MultilingualG2PLanguage::italian,
    MultilingualG2PLanguage::japanese, MultilingualG2PLanguage::brazilianPortuguese, MultilingualG2PLanguage::mandarinChinese};

// "eng-us", "eng-uk", "spa", "fra", "hin", "ita", "jpn", "por-bz", "cmn".
std::string_view rawValue(MultilingualG2PLanguage language);
std::optional<MultilingualG2PLanguage> multilingualG2PLanguageFromRawValue(std::string_view raw);
// "<fra>: " for French.
std::string inputPrefix(MultilingualG2PLanguage language);
// From a voice identifier's first two characters ("ff", "zm", ...).
std::optional<MultilingualG2PLanguage> multilingualG2PLanguageForVoice(std::string_view voice);

class MultilingualG2PError : public std::runtime_error {
public:
    enum class Kind { modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };
    static MultilingualG2PError modelLoadFailed(const std::string& detail);
    static MultilingualG2PError encoderPredictionFailed();
    static MultilingualG2PError decoderPredictionFailed();
    Kind kind() const noexcept { return kind_; }

private:
    MultilingualG2PError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

class MultilingualG2PModel {
public:
    static constexpr int32_t padTokenId = 0;
    static constexpr int32_t eosTokenId = 1;
    static constexpr int32_t byteOffset = 3;
    static constexpr int maxDecodeSteps = 128;

    explicit MultilingualG2PModel(std::optional<std::filesystem::path> folder = std::nullopt);
    static MultilingualG2PModel& shared();

    void ensureModelsAvailable() { loadModels(); }
    void loadModels();
    // One string per output character, white space dropped; none when the
    // output is empty or not UTF-8, or (with "CI" set) when loading fails.
    // Throws SynthesisCancelled when `stop` is requested between decoder steps.
    std::optional<std::vector<std::string>> phonemize(const std::string& word, MultilingualG2PLanguage language,
                                                      std::stop_token stop = {});

    // Prefix and word as byte ids (byte + 3), no end token.
    static std::vector<int32_t> inputIds(const std::string& word, MultilingualG2PLanguage language);
    // Generated tokens back to text: ids 3…258 are bytes, others are skipped.
    static std::optional<std::vector<std::string>> decodeTokens(const std::vector<int32_t>& tokens);

private:
    void loadLocked();

    const AppLogger logger_;
    const std::optional<std::filesystem::path> folder_;
    std::mutex mutex_;  // serialises loading and decoding, and guards the models
    std::shared_ptr<ml::Model> encoder_;
    std::shared_ptr<ml::Model> decoder_;
};

} // namespace brannowick
