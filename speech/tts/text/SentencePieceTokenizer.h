#pragma once
// Text to SentencePiece ids: spaces become U+2581 with one in front, then the
// highest-scoring segmentation over Unicode scalars; characters without a
// piece fall back to their UTF-8 byte pieces ("<0x0A>"), or are dropped when
// one of their bytes has none. Never emits an unknown-piece id.
//
//   SentencePieceTokenizer tokenizer(readFile("tokenizer.model"));
//   auto ids = tokenizer.encode("Hello world");
//
// Thread-safety: immutable after construction; encode may run on any number
// of threads.

#include "speech/tts/text/TokenizerModelProto.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brannowick {

class SentencePieceTokenizer {
public:
    // Throws TokenizerModelProto::ParseFailure.
    explicit SentencePieceTokenizer(const std::string& modelBytes);

    // Empty text gives no ids. A tokenizer without any non-empty piece throws
    // std::invalid_argument for non-empty text.
    std::vector<int> encode(const std::string& text) const;

    const std::vector<TokenizerModelProto::Piece>& pieces() const { return pieces_; }
    std::size_t maxPieceLength() const { return maxPieceLength_; }
    float unknownScore() const { return unknownScore_; }
    // The id of a piece text (canonically equivalent spellings are one key).
    std::optional<int> pieceId(const std::string& text) const;

private:
    std::vector<int> byteFallbackIds(char32_t scalar) const;

    std::vector<TokenizerModelProto::Piece> pieces_;
    std::unordered_map<std::string, int> pieceToId_;  // keys in NFC
    std::size_t maxPieceLength_ = 0;
    std::array<int, 256> byteToId_{};                 // -1: no byte piece
    float unknownScore_ = -10.0f;
};

} // namespace brannowick
