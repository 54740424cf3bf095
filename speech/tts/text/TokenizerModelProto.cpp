#include "speech/tts/text/TokenizerModelProto.h"

#include "speech/foundation/internal/TextUtil.h"

#include <cstring>

namespace brannowick::TokenizerModelProto {

const char* ParseFailure::what() const noexcept {
    switch (error_) {
    case ParseError::invalidData: return "SentencePiece model: invalid data";
    case ParseError::unexpectedEnd: return "SentencePiece model: unexpected end";
    case ParseError::invalidUtf8: return "SentencePiece model: piece text is not valid UTF-8";
    }
    return "SentencePiece model: invalid";
}

uint64_t readVarint(const std::string& bytes, std::size_t end, std::size_t& position) {
    end = std::min(end, bytes.size());
    uint64_t value = 0;
    for (int k = 0; k < 10; ++k) {
        if (position >= end) {
            position = end;
            throw ParseFailure(ParseError::unexpectedEnd);
        }
        const auto byte = static_cast<uint8_t>(bytes[position++]);
        if (k == 9) {
            if (byte & 0x80) throw ParseFailure(ParseError::invalidData);
            return value | (static_cast<uint64_t>(byte & 1) << 63);
        }
        value |= static_cast<uint64_t>(byte & 0x7F) << (7 * k);
        if (!(byte & 0x80)) return value;
    }
    return value;
}

namespace {

// Skips or hands over one field; returns the field's bytes for wire type 2
// and 5 through [from, to).
struct Field {
    uint64_t number = 0;
    int wireType = 0;
    std::size_t from = 0;
    std::size_t to = 0;
};

Field readField(const std::string& bytes, std::size_t end, std::size_t& position) {
    const uint64_t tag = readVarint(bytes, end, position);
    Field f;
    f.number = tag >> 3;
    f.wireType = static_cast<int>(tag & 7);
    auto take = [&](uint64_t length) {
        // Lengths of 2^63 and more cannot be a size here; the subtraction keeps the check overflow-free.
        if (length > end - position) throw ParseFailure(ParseError::unexpectedEnd);
        f.from = position;
        position += static_cast<std::size_t>(length);
        f.to = position;
    };
    switch (f.wireType) {
    case 0: (void)readVarint(bytes, end, position); break;
    case 1: take(8); break;
    case 2: {
        const uint64_t length = readVarint(bytes, end, position);
        if (length >= (uint64_t{1} << 63)) throw ParseFailure(ParseError::invalidData);
        take(length);
        break;
    }
    case 5: take(4); break;
    default: throw ParseFailure(ParseError::invalidData);
    }
    return f;
}

} // namespace

Piece parsePiece(const std::string& bytes, std::size_t start, std::size_t end) {
    end = std::min(end, bytes.size());
    Piece piece;
    std::size_t position = start;
    while (position < end) {
        const Field f = readField(bytes, end, position);
        if (f.wireType == 2 && f.number == 1) {
            std::string text = bytes.substr(f.from, f.to - f.from);
            if (!internal::isValidUtf8(text)) throw ParseFailure(ParseError::invalidUtf8);
            piece.piece = std::move(text);
        } else if (f.wireType == 5 && f.number == 2) {
            uint32_t bits = 0;
            for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[f.from + k])) << (8 * k);
            std::memcpy(&piece.score, &bits, 4);
        }
    }
    return piece;
}

std::vector<Piece> parseModel(const std::string& bytes) {
    std::vector<Piece> pieces;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const Field f = readField(bytes, bytes.size(), position);
        if (f.wireType == 2 && f.number == 1) pieces.push_back(parsePiece(bytes, f.from, f.to));
    }
    return pieces;
}

} // namespace brannowick::TokenizerModelProto
