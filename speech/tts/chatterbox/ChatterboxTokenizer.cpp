#include "speech/tts/chatterbox/ChatterboxTokenizer.h"

#include "speech/tts/chatterbox/ChatterboxError.h"
#include "speech/tts/chatterbox/ChatterboxNanoTokenizer.h"
#include "speech/tts/internal/TtsUnicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace brannowick {

using namespace brannowick::tts;

ChatterboxTokenizer::ChatterboxTokenizer(const std::filesystem::path& file) { *this = fromJson(readTextFile(file)); }

ChatterboxTokenizer ChatterboxTokenizer::fromJson(const std::string& json) {
    const auto root = nlohmann::json::parse(json);
    const nlohmann::json* model = root.is_object() && root.contains("model") ? &root.at("model") : nullptr;
    if (!model || !model->is_object() || !model->contains("vocab") || !model->at("vocab").is_object())
        throw ChatterboxError::malformedAsset("tokenizer json missing model.vocab");
    ChatterboxTokenizer t;
    for (const auto& [key, value] : model->at("vocab").items()) {
        if (!value.is_number_integer() ||
            (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
            throw ChatterboxError::malformedAsset("tokenizer json: non-integer id for vocab entry '" + key + "'");
        t.vocab_.emplace(key, value.get<int64_t>());
    }
    std::vector<std::pair<std::string, int64_t>> added;
    if (auto it = root.find("added_tokens"); it != root.end() && it->is_array() &&
                                             std::all_of(it->begin(), it->end(), [](const auto& e) { return e.is_object(); })) {
        for (const auto& entry : *it) {
            const auto content = entry.find("content");
            const auto id = entry.find("id");
            if (content == entry.end() || !content->is_string() || id == entry.end() || !id->is_number_integer() ||
                (id->is_number_unsigned() && id->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
                throw ChatterboxError::malformedAsset("tokenizer json: malformed added_tokens entry");
            added.emplace_back(content->get<std::string>(), id->get<int64_t>());
        }
    }
    t.addedTokens_ = bpe::AddedTokens(std::move(added));
    if (auto merges = model->find("merges"); merges != model->end() && merges->is_array()) {
        int64_t rank = 0;
        for (const auto& m : *merges) {
            if (m.is_string()) t.mergeRank_[m.get<std::string>()] = rank;
            else if (m.is_array() && m.size() == 2 && m[0].is_string() && m[1].is_string())
                t.mergeRank_[m[0].get<std::string>() + " " + m[1].get<std::string>()] = rank;
            ++rank;
        }
    }
    if (auto unk = t.vocab_.find("[UNK]"); unk != t.vocab_.end()) t.unkId_ = unk->second;
    static const std::shared_ptr<const icu::RegexPattern> pattern(compilePattern("[\\w]+|[^\\w\\s]+"));
    t.splitRegex_ = pattern;
    return t;
}

std::string ChatterboxTokenizer::prepareText(const std::string& text) {
    static const bpe::Preparation preparation{
        {{"...", ", "}, {"\u2026", ", "}, {":", ","}, {" - ", ", "}, {";", ", "}, {"\u2014", "-"}, {"\u2013", "-"},
         {" ,", ","}, {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"}},
        {".", "!", "?", "-", ",", "\u3001", "\uFF0C", "\u3002", "\uFF1F", "\uFF01"},
        "."};
    return bpe::prepareText(text, preparation);
}

std::vector<int64_t> ChatterboxTokenizer::encodePiece(const std::string& piece) const {
    std::vector<int64_t> ids;
    for (const auto& symbol : bpe::applyMerges(scalarStrings(piece), mergeRank_)) {
        auto it = vocab_.find(symbol);
        ids.push_back(it == vocab_.end() ? unkId_ : it->second);
    }
    return ids;
}

std::vector<int64_t> ChatterboxTokenizer::encode(const std::string& text, const std::string& languageCode) const {
    const std::string prepared = "[" + lowercased(languageCode) + "]" + nfkd(lowercased(text));
    std::vector<int64_t> ids;
    for (const auto& segment : addedTokens_.segment(replaceAll(prepared, " ", "[SPACE]"), std::string("["))) {
        if (segment.addedId) {
            ids.push_back(*segment.addedId);
            continue;
        }
        for (const auto& groups : allMatches(*splitRegex_, segment.text))
            for (int64_t id : encodePiece(groups[0])) ids.push_back(id);
    }
    return ids;
}

void ChatterboxTokenizer::validateIds(int64_t rows) const {
    bpe::validateIds(vocab_, addedTokens_, rows, "tokenizer ");
    if (unkId_ < 0 || unkId_ >= rows)
        throw ChatterboxError::malformedAsset("tokenizer [UNK] id " + std::to_string(unkId_) + " out of range");
}

} // namespace brannowick
