#include "speech/asr/streaming/Tokenizer.h"

#include "speech/foundation/ASRConstants.h"
#include "speech/foundation/internal/TextUtil.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace brannowick {

namespace {

// Optional "+" or "-", then at least one ASCII digit and nothing else.
std::optional<int> readId(std::string_view key) {
    if (key.empty()) return std::nullopt;
    bool negative = false;
    if (key.front() == '+' || key.front() == '-') {
        negative = key.front() == '-';
        key.remove_prefix(1);
    }
    if (key.empty()) return std::nullopt;
    for (char c : key)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    const auto r = std::from_chars(key.data(), key.data() + key.size(), value);
    if (r.ec != std::errc() || r.ptr != key.data() + key.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

std::map<std::string, std::string> readVocab(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("Cannot read vocabulary", path, std::make_error_code(std::errc::no_such_file_or_directory));
    std::stringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str());
    if (!json.is_object()) throw std::runtime_error("Vocabulary " + path.string() + " is not a JSON object of token ids to pieces");
    std::map<std::string, std::string> vocab;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string())
            throw std::runtime_error("Vocabulary " + path.string() + ": the value of \"" + key + "\" is not a text");
        vocab.emplace(key, value.get<std::string>());
    }
    return vocab;
}

bool isSpaceSeparatorOrTab(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

} // namespace

Tokenizer::Tokenizer(const std::filesystem::path& vocabPath) : Tokenizer(readVocab(vocabPath)) {}

Tokenizer::Tokenizer(std::map<std::string, std::string> vocab) : vocab_(std::move(vocab)) {
    for (const auto& [key, piece] : vocab_)
        if (const auto id = readId(key)) idToToken_[*id] = piece;
}

std::optional<std::string> Tokenizer::piece(int id) const {
    const auto it = idToToken_.find(id);
    if (it == idToToken_.end()) return std::nullopt;
    return it->second;
}

std::string Tokenizer::decode(std::span<const int> ids) const { return decode(ids, idToToken_); }

std::string Tokenizer::decode(std::span<const int> ids, const Vocabulary& vocabulary) {
    std::string joined;
    for (int id : ids) {
        const auto it = vocabulary.find(id);
        if (it != vocabulary.end()) joined += it->second;
    }
    return trimSpaceSeparators(spacedPiece(joined));
}

std::string Tokenizer::spacedPiece(std::string_view piece) {
    constexpr std::string_view marker = ASRConstants::wordBoundaryMarker;
    std::string spaced;
    spaced.reserve(piece.size());
    for (std::size_t at = 0; at < piece.size();) {
        if (piece.compare(at, marker.size(), marker) == 0) {
            spaced.push_back(' ');
            at += marker.size();
        } else {
            spaced.push_back(piece[at++]);
        }
    }
    return spaced;
}

std::string Tokenizer::trimSpaceSeparators(std::string_view text) {
    return internal::trimScalars(text, [](char32_t c) { return isSpaceSeparatorOrTab(static_cast<UChar32>(c)); });
}

} // namespace brannowick
