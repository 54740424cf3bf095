#pragma once
// The one error type of both Chatterbox engines and their asset readers.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace brannowick {

class ChatterboxError : public std::runtime_error {
public:
    enum class Kind { downloadFailed, modelNotFound, malformedAsset, unsupportedLanguage, textTooLong, generationTooLong, processingFailed };

    static ChatterboxError downloadFailed(const std::string& message);
    static ChatterboxError modelNotFound(const std::string& message);
    static ChatterboxError malformedAsset(const std::string& message);
    static ChatterboxError unsupportedLanguage(const std::string& code);
    static ChatterboxError textTooLong(int64_t tokens, int64_t budget);
    static ChatterboxError generationTooLong(int64_t tokens, int64_t budget);
    static ChatterboxError processingFailed(const std::string& message);

    Kind kind() const noexcept { return kind_; }
    // The message, or the language code; empty for the two counting cases.
    const std::string& detail() const noexcept { return detail_; }
    int64_t tokens() const noexcept { return tokens_; }
    int64_t budget() const noexcept { return budget_; }

private:
    ChatterboxError(Kind kind, const std::string& description, std::string detail, int64_t tokens = 0, int64_t budget = 0);
    Kind kind_;
    std::string detail_;
    int64_t tokens_;
    int64_t budget_;
};

} // namespace brannowick
