#include "speech/asr/internal/VocabularyJson.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace brannowick::vocabulary_json {

namespace {

std::optional<int64_t> decimalId(std::string_view key) {
    std::string_view digits = key;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    uint64_t magnitude = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (r.ec != std::errc()) return std::nullopt;
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

} // namespace

Outcome parse(std::string_view bytes, Vocabulary& vocabulary) {
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return Outcome::invalidJson;
    Vocabulary out;
    if (json.is_array()) {
        for (std::size_t k = 0; k < json.size(); ++k) {
            if (!json[k].is_string()) return Outcome::unexpectedShape;
            if (k <= static_cast<std::size_t>(std::numeric_limits<int>::max())) out[static_cast<int>(k)] = json[k].get<std::string>();
        }
    } else if (json.is_object()) {
        for (const auto& [key, value] : json.items()) {
            if (!value.is_string()) return Outcome::unexpectedShape;
            const auto id = decimalId(key);
            if (!id || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max()) continue;
            out[static_cast<int>(*id)] = value.get<std::string>();
        }
    } else {
        return Outcome::unexpectedShape;
    }
    vocabulary = std::move(out);
    return Outcome::ok;
}

} // namespace brannowick::vocabulary_json
