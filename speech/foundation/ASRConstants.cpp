#include "speech/foundation/ASRConstants.h"

#include <cmath>

namespace brannowick::ASRConstants {

const std::vector<int>& defaultPunctuationTokenIds() {
    static const std::vector<int> ids{7883, 7956, 8020};
    return ids;
}

const std::set<std::string>& sentenceEndingPunctuation() {
    static const std::set<std::string> marks{".", "?", "!", "\u3002", "\uFF1F", "\uFF01"};
    return marks;
}

int calculateEncoderFrames(int64_t sampleCount) {
    return static_cast<int>(std::ceil(static_cast<double>(sampleCount) / 1280.0));
}

int minimumSamples(int sampleRate) { return static_cast<int>(static_cast<double>(sampleRate) * 0.3); }

std::set<int> punctuationTokenIds(const std::map<int, std::string>& vocabulary) {
    std::set<int> ids;
    const auto& marks = sentenceEndingPunctuation();
    for (const auto& [id, piece] : vocabulary) {
        std::string_view rest = piece;
        if (rest.starts_with(wordBoundaryMarker)) rest.remove_prefix(wordBoundaryMarker.size());
        else if (rest.starts_with(' ')) rest.remove_prefix(1);
        if (marks.count(std::string(rest))) ids.insert(id);
    }
    return ids;
}

} // namespace brannowick::ASRConstants
