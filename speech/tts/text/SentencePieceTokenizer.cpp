#include "speech/tts/text/SentencePieceTokenizer.h"

#include "speech/tts/internal/TtsUnicode.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace brannowick {

using namespace brannowick::tts;

SentencePieceTokenizer::SentencePieceTokenizer(const std::string& modelBytes)
    : pieces_(TokenizerModelProto::parseModel(modelBytes)) {
    float lowest = 0.0f;
    for (std::size_t id = 0; id < pieces_.size(); ++id) {
        const auto& p = pieces_[id];
        pieceToId_[nfc(p.piece)] = static_cast<int>(id);
        maxPieceLength_ = std::max(maxPieceLength_, scalarCount(p.piece));
        lowest = std::min(lowest, p.score);
    }
    unknownScore_ = lowest - 10.0f;
    byteToId_.fill(-1);
    for (int b = 0; b < 256; ++b) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        if (auto it = pieceToId_.find(name); it != pieceToId_.end()) byteToId_[static_cast<std::size_t>(b)] = it->second;
    }
}

std::optional<int> SentencePieceTokenizer::pieceId(const std::string& text) const {
    auto it = pieceToId_.find(nfc(text));
    if (it == pieceToId_.end()) return std::nullopt;
    return it->second;
}

std::vector<int> SentencePieceTokenizer::byteFallbackIds(char32_t scalar) const {
    std::vector<int> ids;
    for (unsigned char b : scalarToUtf8(scalar)) {
        const int id = byteToId_[b];
        if (id < 0) return {};
        ids.push_back(id);
    }
    return ids;
}

std::vector<int> SentencePieceTokenizer::encode(const std::string& text) const {
    if (text.empty()) return {};
    if (maxPieceLength_ < 1) throw std::invalid_argument("SentencePiece model has no pieces to encode with");
    const std::string normalised = "\u2581" + replaceAll(text, " ", "\u2581");
    const std::vector<std::string> units = scalarStrings(normalised);
    const std::size_t n = units.size();
    std::vector<float> best(n + 1, -std::numeric_limits<float>::infinity());
    std::vector<std::pair<int, std::size_t>> back(n + 1, {0, 0});
    best[0] = 0.0f;
    std::string candidate;
    for (std::size_t e = 0; e < n; ++e) {
        const std::size_t m = std::min(maxPieceLength_, n - e);
        bool singleFound = false;
        candidate.clear();
        for (std::size_t length = 1; length <= m; ++length) {
            candidate += units[e + length - 1];
            auto id = pieceId(candidate);
            if (!id) continue;
            if (length == 1) singleFound = true;
            const float s = pieces_[static_cast<std::size_t>(*id)].score + best[e];
            if (best[e + length] < s) {
                best[e + length] = s;
                back[e + length] = {*id, e};
            }
        }
        if (!singleFound) {
            const float s = best[e] + unknownScore_;
            if (best[e + 1] < s) {
                best[e + 1] = s;
                back[e + 1] = {-1, e};
            }
        }
    }
    // Back-trace; byte-fallback ids are pushed reversed so that the final
    // reversal puts them back in byte order.
    std::vector<int> ids;
    for (std::size_t position = n; position >= 1;) {
        const auto [id, previous] = back[position];
        if (id == -1) {
            auto bytes = byteFallbackIds(firstScalar(units[previous]));
            ids.insert(ids.end(), bytes.rbegin(), bytes.rend());
        } else {
            ids.push_back(id);
        }
        if (previous >= position) break;  // cannot happen with a reachable end; guards the loop
        position = previous;
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

} // namespace brannowick
