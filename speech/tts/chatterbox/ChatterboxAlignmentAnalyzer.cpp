#include "speech/tts/chatterbox/ChatterboxAlignmentAnalyzer.h"

#include <algorithm>

namespace brannowick {

ChatterboxAlignmentAnalyzer::ChatterboxAlignmentAnalyzer(int64_t textStart, int64_t textEnd, int64_t eosIndex)
    : textStart_(textStart), textEnd_(textEnd), eosIndex_(eosIndex) {}

void ChatterboxAlignmentAnalyzer::step(std::span<float> scores, const std::vector<std::vector<float>>& rows,
                                       std::optional<int64_t> token) {
    const int64_t S = std::max<int64_t>(textEnd_ - textStart_, 0);
    for (const auto& row : rows) {
        std::vector<float> r(static_cast<std::size_t>(S), 0.0f);
        const auto length = static_cast<int64_t>(row.size());
        for (int64_t k = textStart_; k < std::min(length, textEnd_); ++k) r[static_cast<std::size_t>(k - textStart_)] = row[static_cast<std::size_t>(k)];
        if (currFramePos_ + 1 < S)
            std::fill(r.begin() + currFramePos_ + 1, r.end(), 0.0f);
        alignment_.push_back(std::move(r));
    }
    const auto T = static_cast<int64_t>(alignment_.size());

    int64_t argmax = 0;
    if (!alignment_.empty() && !alignment_.back().empty()) {
        const auto& last = alignment_.back();
        argmax = std::max_element(last.begin(), last.end()) - last.begin();
    }
    if (const int64_t jump = argmax - textPosition_; jump >= -3 && jump <= 6) textPosition_ = argmax;

    if (!started_ && !alignment_.empty()) {
        float tailMax = 0.0f, headMax = 0.0f;
        for (std::size_t r = alignment_.size() >= 2 ? alignment_.size() - 2 : 0; r < alignment_.size(); ++r) {
            const auto& row = alignment_[r];
            for (std::size_t c = row.size() >= 2 ? row.size() - 2 : 0; c < row.size(); ++c) tailMax = std::max(tailMax, row[c]);
        }
        for (const auto& row : alignment_)
            for (std::size_t c = 0; c < std::min<std::size_t>(4, row.size()); ++c) headMax = std::max(headMax, row[c]);
        started_ = !(tailMax > 0.1f) && headMax >= 0.5f;
    }

    if (!complete_) complete_ = textPosition_ >= S - 3;

    bool longTail = false, alignmentRepetition = false;
    if (complete_) {
        if (!completedAt_) completedAt_ = T;
        float tail[3] = {0, 0, 0};
        float repetition = 0.0f;
        for (int64_t r = *completedAt_; r < T; ++r) {
            const auto& row = alignment_[static_cast<std::size_t>(r)];
            const auto n = static_cast<int64_t>(row.size());
            for (int64_t c = 0; c < 3 && c < n; ++c) tail[c] += row[static_cast<std::size_t>(n - std::min<int64_t>(3, n) + c)];
            if (S >= 6) {
                const float peak = *std::max_element(row.begin(), row.begin() + (S - 5));
                repetition += std::max(peak, 0.0f);
            }
        }
        longTail = std::max({tail[0], tail[1], tail[2]}) >= 5.0f;
        alignmentRepetition = S >= 6 && repetition > 5.0f;
    }

    if (token) {
        generatedTokens_.push_back(*token);
        if (generatedTokens_.size() > 8) generatedTokens_.erase(generatedTokens_.begin());
    }
    const bool tokenRepetition = generatedTokens_.size() >= 3 && generatedTokens_[generatedTokens_.size() - 1] == generatedTokens_[generatedTokens_.size() - 2];

    const bool eosInRange = eosIndex_ >= 0 && eosIndex_ < static_cast<int64_t>(scores.size());
    if (S >= 6 && argmax < S - 3 && eosInRange) scores[static_cast<std::size_t>(eosIndex_)] = -32768.0f;
    if (longTail || alignmentRepetition || tokenRepetition) {
        std::fill(scores.begin(), scores.end(), -32768.0f);
        if (eosInRange) scores[static_cast<std::size_t>(eosIndex_)] = 32768.0f;
    }
    ++currFramePos_;
}

} // namespace brannowick
