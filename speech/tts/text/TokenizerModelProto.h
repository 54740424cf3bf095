#pragma once
// A minimal protocol-buffers reader for SentencePiece model files: only the
// vocabulary (each piece's text and score, in id order) is read. Downloaded
// input: every length is checked against the enclosing message.
//
// Thread-safety: pure functions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brannowick::TokenizerModelProto {

struct Piece {
    std::string piece;
    float score = 0.0f;
    bool operator==(const Piece&) const = default;
};

enum class ParseError { invalidData, unexpectedEnd, invalidUtf8 };

class ParseFailure : public std::exception {
public:
    explicit ParseFailure(ParseError error) : error_(error) {}
    ParseError error() const noexcept { return error_; }
    const char* what() const noexcept override;

private:
    ParseError error_;
};

// Pieces in file order; the n-th is id n. Throws ParseFailure.
std::vector<Piece> parseModel(const std::string& bytes);
// The piece message in bytes [start, end).
Piece parsePiece(const std::string& bytes, std::size_t start, std::size_t end);
// Little-endian base-128; advances position. At most 10 bytes; the tenth
// contributes only bit 63.
uint64_t readVarint(const std::string& bytes, std::size_t end, std::size_t& position);

} // namespace brannowick::TokenizerModelProto
