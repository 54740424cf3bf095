#include "speech/tts/text/LexiconAssetCache.h"

#include "speech/foundation/AppLogger.h"
#include "speech/tts/TTSError.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace brannowick {

namespace {

const AppLogger& logger() {
    static const AppLogger log("LexiconAssetCache");
    return log;
}

LexiconAssetCache::Lexicon filtered(const nlohmann::json& object, const std::set<std::string>& allowed) {
    if (!object.is_object()) throw std::runtime_error("expected an object of word pronunciations");
    LexiconAssetCache::Lexicon out;
    out.reserve(object.size());
    for (const auto& [word, tokens] : object.items()) {
        std::vector<std::string> kept;
        for (const auto& token : tokens.get<std::vector<std::string>>())
            if (allowed.count(token)) kept.push_back(token);
        out.emplace(word, std::move(kept));
    }
    return out;
}

} // namespace

void LexiconAssetCache::ensureLoaded(const std::filesystem::path& kokoroDirectory, const std::set<std::string>& allowedTokens) {
    {
        std::lock_guard lock(mutex_);
        if (isLoaded_ && !caseSensitiveWordToPhonemes_.empty()) return;
    }
    const auto file = kokoroDirectory / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        throw TTSError::processingFailed("Missing lexicon cache (expected us_lexicon_cache.json)");
    Lexicon lower, caseSensitive;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + file.string());
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (in.bad()) throw std::runtime_error("cannot read " + file.string());
        const auto payload = nlohmann::json::parse(bytes.str());
        if (!payload.is_object()) throw std::runtime_error("expected a JSON object");
        lower = filtered(payload.at("lower"), allowedTokens);
        caseSensitive = filtered(payload.at("caseSensitive"), allowedTokens);
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(mutex_);
            wordToPhonemes_.clear();
            caseSensitiveWordToPhonemes_.clear();
            isLoaded_ = false;
        }
        throw TTSError::processingFailed(std::string("Failed to load lexicon cache: ") + e.what());
    }
    if (lower.empty()) throw TTSError::processingFailed("us_lexicon_cache.json had no entries within the allowed token set");
    const std::size_t count = lower.size();
    {
        std::lock_guard lock(mutex_);
        wordToPhonemes_ = std::move(lower);
        caseSensitiveWordToPhonemes_ = std::move(caseSensitive);
        isLoaded_ = true;
    }
    logger().info("Loaded lexicon cache: " + std::to_string(count) + " entries");
}

LexiconAssetCache::Lexicons LexiconAssetCache::lexicons() const {
    std::lock_guard lock(mutex_);
    return {wordToPhonemes_, caseSensitiveWordToPhonemes_};
}

bool LexiconAssetCache::isLoaded() const {
    std::lock_guard lock(mutex_);
    return isLoaded_;
}

} // namespace brannowick
