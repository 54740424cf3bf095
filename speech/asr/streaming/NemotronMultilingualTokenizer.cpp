#include "speech/asr/streaming/NemotronMultilingualTokenizer.h"

#include <vector>

namespace brannowick {

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath, std::set<int64_t> langTagTokenIds)
    : base_(vocabPath), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(Tokenizer base, std::set<int64_t> langTagTokenIds)
    : base_(std::move(base)), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualDecoded NemotronMultilingualTokenizer::decode(std::span<const int> ids) const {
    NemotronMultilingualDecoded decoded;
    std::vector<int> kept;
    kept.reserve(ids.size());
    for (int id : ids) {
        if (langTagTokenIds_.count(id) == 0) {
            kept.push_back(id);
            continue;
        }
        if (!decoded.detectedLanguage)
            if (const auto tag = base_.piece(id)) decoded.detectedLanguage = stripLanguageTag(*tag);
    }
    const std::string trimmed = base_.decode(kept);
    decoded.text.reserve(trimmed.size());
    for (char c : trimmed)
        if (c != ' ' || decoded.text.empty() || decoded.text.back() != ' ') decoded.text.push_back(c);
    return decoded;
}

std::optional<int64_t> NemotronMultilingualTokenizer::languageTagTokenId(const std::string& code) const {
    const std::string wanted = "<" + code + ">";
    for (int64_t id : langTagTokenIds_) {
        if (id < INT32_MIN || id > INT32_MAX) continue;
        if (const auto tag = base_.piece(static_cast<int>(id)); tag && *tag == wanted) return id;
    }
    return std::nullopt;
}

std::string NemotronMultilingualTokenizer::stripLanguageTag(const std::string& piece) {
    if (piece.size() >= 2 && piece.front() == '<' && piece.back() == '>') return piece.substr(1, piece.size() - 2);
    return piece;
}

} // namespace brannowick
