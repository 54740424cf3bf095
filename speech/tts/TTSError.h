#pragma once
// The error the synthesis engines share (asset and processing failures).

#include <stdexcept>
#include <string>

namespace brannowick {

class TTSError : public std::runtime_error {
public:
    enum class Kind { downloadFailed, corruptedModel, modelNotFound, processingFailed };

    TTSError(Kind kind, std::string text);
    static TTSError downloadFailed(std::string text) { return {Kind::downloadFailed, std::move(text)}; }
    static TTSError corruptedModel(std::string text) { return {Kind::corruptedModel, std::move(text)}; }
    static TTSError modelNotFound(std::string text) { return {Kind::modelNotFound, std::move(text)}; }
    static TTSError processingFailed(std::string text) { return {Kind::processingFailed, std::move(text)}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }
    // "Download failed: …", "Model … is corrupted", "Model … not found", "Processing failed: …".
    static std::string describe(Kind kind, const std::string& text);

private:
    Kind kind_;
    std::string text_;
};

} // namespace brannowick
