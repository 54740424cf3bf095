#include "speech/asr/AsrTranscript.h"

#include "speech/foundation/ASRConstants.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <numeric>
#include <tuple>

namespace brannowick::AsrTranscript {

namespace {

constexpr std::string_view kBoundary = ASRConstants::sentencePieceWordBoundary;

std::string replaceBoundaries(std::string_view piece) {
    std::string out;
    out.reserve(piece.size());
    std::size_t at = 0;
    while (true) {
        const auto hit = piece.find(kBoundary, at);
        if (hit == std::string_view::npos) break;
        out.append(piece.substr(at, hit - at)).push_back(' ');
        at = hit + kBoundary.size();
    }
    out.append(piece.substr(at));
    return out;
}

std::string_view trimSpacesAndTabs(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

int emissionDelayFrames() {
    const char* raw = std::getenv("TDT_EMISSION_DELAY_FRAMES");
    if (!raw) return 1;
    std::string_view text(raw);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return 1;
    int value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return 1;
    return value;
}

std::string convertTokensToText(std::span<const int> tokenIds, const Vocabulary& vocabulary) {
    if (tokenIds.empty()) return {};
    std::string joined;
    for (int id : tokenIds) {
        const auto it = vocabulary.find(id);
        if (it == vocabulary.end() || it->second.empty()) continue;
        joined += it->second;
    }
    return std::string(trimSpacesAndTabs(replaceBoundaries(joined)));
}

std::vector<TokenTiming> buildTokenTimings(std::span<const int> tokenIds, std::span<const int> timestamps,
                                           std::span<const float> confidences, std::span<const int> durations,
                                           const Vocabulary& vocabulary) {
    if (tokenIds.empty() || timestamps.size() != tokenIds.size() || confidences.size() != tokenIds.size()) return {};
    const bool hasDurations = !durations.empty();
    std::size_t n = tokenIds.size();
    if (hasDurations) n = std::min(n, durations.size());

    struct Entry {
        int id;
        int frame;
        float confidence;
        int duration;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t k = 0; k < n; ++k) entries.push_back({tokenIds[k], timestamps[k], confidences[k], hasDurations ? durations[k] : 0});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });

    const int delay = emissionDelayFrames();
    const double frameSeconds = ASRConstants::secondsPerEncoderFrame;
    auto startOf = [&](int frame) { return std::max(0, frame - delay) * frameSeconds; };

    std::vector<TokenTiming> out;
    out.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        const double start = startOf(e.frame);
        double end;
        if (hasDurations && e.duration > 0)
            end = start + std::max(frameSeconds, e.duration * frameSeconds);
        else if (k + 1 < entries.size())
            end = std::max(startOf(entries[k + 1].frame), start + frameSeconds);
        else
            end = start + frameSeconds;
        end = std::max(end, start + 0.001);
        const auto it = vocabulary.find(e.id);
        std::string text = it != vocabulary.end() ? replaceBoundaries(it->second) : "token_" + std::to_string(e.id);
        out.push_back(TokenTiming{std::move(text), e.id, start, end, e.confidence});
    }
    return out;
}

float calculateConfidence(int tokenCount, bool isEmpty, std::span<const float> confidences, const AppLogger& logger) {
    if (isEmpty) return ASRConstants::minConfidence;
    if (confidences.empty() || static_cast<int>(confidences.size()) != tokenCount) {
        logger.warning("Expected token confidences but got none - this should not happen");
        return 0.5f;
    }
    float sum = 0;
    for (float c : confidences) sum += c;
    const float mean = sum / static_cast<float>(confidences.size());
    return std::max(ASRConstants::minConfidence, std::min(ASRConstants::maxConfidence, mean));
}

bool isBlankText(std::string_view text) {
    int32_t at = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (at < length) {
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& timings) {
    std::vector<WordTiming> words;
    std::string word;
    double start = 0, end = 0;
    auto finish = [&] {
        const auto trimmed = trimSpacesAndTabs(word);
        if (!trimmed.empty()) words.push_back(WordTiming{std::string(trimmed), start, end});
        word.clear();
    };
    for (const auto& t : timings) {
        if (t.token.empty() || t.token == "<blank>" || t.token == "<pad>") continue;
        const bool startsWord = t.token.starts_with(kBoundary) || t.token.front() == ' ';
        if (!startsWord && !word.empty()) {
            word += t.token;
            end = t.endTime;
            continue;
        }
        finish();
        word = t.token.starts_with(kBoundary) ? t.token.substr(kBoundary.size())
               : t.token.front() == ' '       ? t.token.substr(1)
                                              : t.token;
        start = t.startTime;
        end = t.endTime;
    }
    finish();
    return words;
}

} // namespace brannowick::AsrTranscript
