#include "speech/tts/chatterbox/BpeTokenizerCore.h"

#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/internal/TtsUnicode.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include <algorithm>
#include <limits>
#include <map>

namespace brannowick::bpe {

using namespace brannowick::tts;

std::vector<std::string> applyMerges(std::vector<std::string> symbols, const MergeRanks& ranks) {
    std::string key;
    while (symbols.size() >= 2) {
        int64_t bestRank = std::numeric_limits<int64_t>::max();
        std::size_t best = symbols.size();
        for (std::size_t k = 0; k + 1 < symbols.size(); ++k) {
            key.assign(symbols[k]).append(" ").append(symbols[k + 1]);
            auto it = ranks.find(key);
            if (it != ranks.end() && (best == symbols.size() || it->second < bestRank)) {
                bestRank = it->second;
                best = k;
            }
        }
        if (best == symbols.size()) break;
        symbols[best] += symbols[best + 1];
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return symbols;
}

AddedTokens::AddedTokens(std::vector<std::pair<std::string, int64_t>> tokens) {
    std::map<std::size_t, std::unordered_map<std::string, int64_t>, std::greater<>> lengths;
    std::vector<std::pair<std::size_t, std::pair<std::string, int64_t>>> sized;
    for (auto& [token, id] : tokens) {
        if (token.empty()) continue;
        const std::size_t length = graphemes(token).size();
        lengths[length].emplace(nfc(token), id);
        sized.push_back({length, {token, id}});
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& s : sized) tokens_.push_back(std::move(s.second));
    for (auto& [length, map] : lengths) byLength_.emplace_back(length, std::move(map));
}

std::vector<Segment> AddedTokens::segment(const std::string& text, std::optional<std::string> onlyAt) const {
    std::vector<Segment> segments;
    if (text.empty()) return segments;
    if (byLength_.empty()) return {{std::nullopt, text}};
    const auto characters = graphemes(text);
    std::string pending;
    std::size_t i = 0;
    while (i < characters.size()) {
        std::optional<std::pair<std::size_t, int64_t>> match;
        if (!onlyAt || characters[i] == *onlyAt) {
            for (const auto& [length, map] : byLength_) {
                if (i + length > characters.size()) continue;
                std::string candidate;
                for (std::size_t k = i; k < i + length; ++k) candidate += characters[k];
                if (auto it = map.find(nfc(candidate)); it != map.end()) {
                    match = {{length, it->second}};
                    break;
                }
            }
        }
        if (match) {
            if (!pending.empty()) segments.push_back({std::nullopt, std::move(pending)});
            pending.clear();
            segments.push_back({match->second, {}});
            i += match->first;
        } else {
            pending += characters[i++];
        }
    }
    if (!pending.empty()) segments.push_back({std::nullopt, std::move(pending)});
    return segments;
}

void validateIds(const Vocabulary& vocab, const AddedTokens& added, int64_t rows, const std::string& prefix) {
    const std::string range = " outside 0..<" + std::to_string(rows);
    for (const auto& [symbol, id] : vocab)
        if (id < 0 || id >= rows)
            throw ChatterboxError::malformedAsset(prefix + "vocab id " + std::to_string(id) + " for '" + symbol + "'" + range);
    for (const auto& [token, id] : added.tokens())
        if (id < 0 || id >= rows)
            throw ChatterboxError::malformedAsset(prefix + "added-token id " + std::to_string(id) + " for '" + token + "'" + range);
}

std::string prepareText(const std::string& input, const Preparation& p) {
    if (input.empty()) return "You need to add some text for me to talk.";
    std::string text = input;
    const auto characters = graphemes(text);
    if (!characters.empty() && u_isULowercase(static_cast<UChar32>(firstScalar(characters[0]))))
        text = uppercased(characters[0]) + text.substr(characters[0].size());
    std::string collapsed, word;
    for (char32_t c : scalars(text)) {
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)) {
            if (!word.empty()) collapsed += (collapsed.empty() ? "" : " ") + word;
            word.clear();
        } else {
            word += scalarToUtf8(c);
        }
    }
    if (!word.empty()) collapsed += (collapsed.empty() ? "" : " ") + word;
    text = std::move(collapsed);
    for (const auto& [from, to] : p.replacements) text = replaceAll(std::move(text), from, to);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return p.emptyResult;
    const auto last = graphemes(text).back();
    if (std::find(p.endCharacters.begin(), p.endCharacters.end(), last) == p.endCharacters.end()) text += ".";
    return text;
}

Vocabulary readIdObject(const std::string& json, const std::string& name) {
    const auto parsed = nlohmann::json::parse(json);
    if (!parsed.is_object()) throw ChatterboxError::malformedAsset(name + ": not an object");
    Vocabulary out;
    out.reserve(parsed.size());
    for (const auto& [key, value] : parsed.items()) {
        if (!value.is_number_integer()) throw ChatterboxError::malformedAsset(name + ": non-integer id for '" + key + "'");
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw ChatterboxError::malformedAsset(name + ": non-integer id for '" + key + "'");
        out.emplace(key, value.get<int64_t>());
    }
    return out;
}

} // namespace brannowick::bpe
