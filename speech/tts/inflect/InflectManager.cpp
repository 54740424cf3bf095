#include "speech/tts/inflect/InflectManager.h"

#include "speech/foundation/ml/ModelConfiguration.h"
#include "speech/tts/SynthesisCancelled.h"
#include "speech/tts/TextChunker.h"
#include "speech/tts/g2p/G2PModel.h"
#include "speech/tts/internal/TtsUnicode.h"
#include "speech/tts/styletts2/StyleTTS2ResourceDownloader.h"

#include <unordered_map>

namespace brannowick {

namespace {

const std::unordered_map<char32_t, int32_t>& symbolIds() {
    static const std::unordered_map<char32_t, int32_t> ids = [] {
        std::unordered_map<char32_t, int32_t> m;
        const auto& table = InflectManager::symbolTable();
        for (std::size_t k = 0; k < table.size(); ++k) m[table[k]] = static_cast<int32_t>(k);  // a later position wins
        return m;
    }();
    return ids;
}

StyleTTS2Phonemizer defaultFrontEnd(const std::optional<std::filesystem::path>& directory, const std::set<std::string>& allowed) {
    StyleTTS2ResourceDownloader::ensureG2PAssets(directory);
    const auto lexiconFolder = StyleTTS2ResourceDownloader::ensureLexiconCache(directory);
    // The shared model reads the TTS cache; another models root gets its own.
    std::shared_ptr<G2PModel> own;
    if (directory) own = std::make_shared<G2PModel>(*directory / "kokoro");
    G2PModel& g2p = own ? *own : G2PModel::shared();
    g2p.loadModels();
    LexiconAssetCache cache;
    cache.ensureLoaded(lexiconFolder, allowed);
    auto lexicons = cache.lexicons();
    StyleTTS2Phonemizer::WordModel model;
    if (own) model = [own](const std::string& word) { return own->phonemize(word); };
    return StyleTTS2Phonemizer(AppLogger("StyleTTS2Phonemizer"), std::move(lexicons.word), std::move(lexicons.caseSensitive), model);
}

} // namespace

const std::vector<char32_t>& InflectManager::symbolTable() {
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> t{U'_'};
        for (char32_t c : std::u32string(U";:,.!?\u00A1\u00BF\u2014\u2026\"\u00AB\u00BB\u201C\u201D ")) t.push_back(c);
        for (char32_t c : std::u32string(U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) t.push_back(c);
        for (char32_t c : std::u32string(
                 U"\u0251\u0250\u0252\u00E6\u0253\u0299\u03B2\u0254\u0255\u00E7\u0257\u0256\u00F0\u02A4\u0259\u0258\u025A\u025B"
                 U"\u025C\u025D\u025E\u025F\u0284\u0261\u0260\u0262\u029B\u0266\u0267\u0127\u0265\u029C\u0268\u026A\u029D\u026D"
                 U"\u026C\u026B\u026E\u029F\u0271\u026F\u0270\u014B\u0273\u0272\u0274\u00F8\u0275\u0278\u03B8\u0153\u0276\u0298"
                 U"\u0279\u027A\u027E\u027B\u0280\u0281\u027D\u0282\u0283\u0288\u02A7\u0289\u028A\u028B\u2C71\u028C\u0263\u0264"
                 U"\u028D\u03C7\u028E\u028F\u0291\u0290\u0292\u0294\u02A1\u0295\u02A2\u01C0\u01C1\u01C2\u01C3\u02C8\u02CC\u02D0"
                 U"\u02D1\u02BC\u02B4\u02B0\u02B1\u02B2\u02B7\u02E0\u02E4\u02DE\u2193\u2191\u2192\u2197\u2198'\u0329'\u1D7B"))
            t.push_back(c);
        return t;
    }();
    return table;
}

std::vector<int32_t> InflectManager::tokenize(const std::string& phonemes) {
    std::vector<int32_t> ids;
    for (char32_t c : tts::scalars(phonemes))
        if (auto it = symbolIds().find(c); it != symbolIds().end()) ids.push_back(it->second);
    return ids;
}

std::vector<int32_t> InflectManager::intersperseBlanks(const std::vector<int32_t>& ids) {
    std::vector<int32_t> out{0};
    for (int32_t id : ids) {
        out.push_back(id);
        out.push_back(0);
    }
    return out;
}

int64_t InflectManager::pauseSamples(const std::string& chunk) {
    const std::string trimmed = tts::trimBlanks(chunk);
    if (trimmed.empty()) return 1920;
    switch (trimmed.back()) {
    case '?': return 6720;
    case '!': return 5760;
    case '.': return 5280;
    case ';': return 3840;
    case ':': return 3120;
    case ',': return 2160;
    default: return 1920;
    }
}

InflectManager::InflectManager(InflectVariant variant, std::optional<std::filesystem::path> directory, ml::ComputeUnits computeUnits,
                               float noiseScale, float speed, FrontEndLoader frontEnd)
    : logger_("InflectManager"), variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits),
      noiseScale_(noiseScale), speed_(speed), frontEnd_(frontEnd ? std::move(frontEnd) : FrontEndLoader(&defaultFrontEnd)) {}

std::unique_ptr<InflectManager> InflectManager::downloadAndCreate(InflectVariant variant, std::optional<std::filesystem::path> directory,
                                                                  ml::ComputeUnits computeUnits) {
    auto manager = std::make_unique<InflectManager>(variant, std::move(directory), computeUnits);
    manager->initialize();
    return manager;
}

bool InflectManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

void InflectManager::initialize() {
    if (isAvailable()) return;
    auto store = std::make_shared<InflectModelStore>(variant_, directory_, computeUnits_);
    store->loadIfNeeded();
    auto synthesizer = std::make_shared<const InflectSynthesizer>(store, variant_);
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        synthesizer_ = synthesizer;
    }
    std::set<std::string> allowed;
    for (char32_t c : symbolTable()) allowed.insert(tts::scalarToUtf8(c));
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    try {
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(frontEnd_(directory_, allowed));
        logger_.info("Inflect " + std::string(rawValue(variant_)) + " ready \u2014 lexicon " + std::to_string(phonemizer->words().size()) +
                     " entries, compute " + std::string(ml::computeUnitsName(computeUnits_)));
    } catch (const std::exception& e) {
        logger_.warning(std::string("English frontend load failed (") + e.what() +
                        "); text synthesis unavailable, use synthesize(ipa:). Detail: " + e.what());
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(AppLogger("StyleTTS2Phonemizer"), LexiconAssetCache::Lexicon{},
                                                                 LexiconAssetCache::Lexicon{});
    }
    std::lock_guard lock(mutex_);
    phonemizer_ = std::move(phonemizer);
}

std::vector<float> InflectManager::synthesize(const std::string& text, uint64_t noiseSeed, std::stop_token stop) {
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    {
        std::lock_guard lock(mutex_);
        phonemizer = phonemizer_;
    }
    if (!phonemizer) throw InflectError::notInitialized();
    std::string phonemes;
    try {
        phonemes = phonemizer->phonemize(text);
    } catch (const std::exception& e) {
        throw InflectError::phonemizationFailed(e.what());
    }
    return synthesizeIPA(phonemes, noiseSeed, stop);
}

std::vector<float> InflectManager::synthesizeIPA(const std::string& ipa, uint64_t noiseSeed, std::stop_token stop) {
    std::shared_ptr<const InflectSynthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        synthesizer = synthesizer_;
    }
    if (!synthesizer) throw InflectError::notInitialized();
    const auto chunks = chunkTextForSynthesis(ipa, InflectConstants::maxChunkCharacters, ttsChunkSeparators(), false);
    if (chunks.empty()) throw InflectError::inputProcessingFailed("no speakable phonemes in input");
    std::vector<float> samples;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        throwIfStopRequested(stop);
        const auto tokens = intersperseBlanks(tokenize(chunks[c]));
        if (tokens.size() == 1) continue;
        if (c > 0) samples.insert(samples.end(), static_cast<std::size_t>(pauseSamples(chunks[c - 1])), 0.0f);
        const auto audio = synthesizer->synthesize(tokens, noiseScale_, speed_, noiseSeed + c);
        samples.insert(samples.end(), audio.begin(), audio.end());
    }
    if (samples.empty()) throw InflectError::inputProcessingFailed("synthesis produced no audio");
    return samples;
}

void InflectManager::cleanup() {
    std::shared_ptr<InflectModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
        phonemizer_.reset();
    }
    if (store) store->unload();
}

} // namespace brannowick
