#pragma once
// Steers the end of speech in the multilingual engine: accumulates the
// model's attention over the text, tracks the text position, keeps the stop
// token from winning early and forces it on a bad ending (a long tail on the
// last text tokens, attention jumping back after completion, a token repeated).
// It only edits the next-token scores.
//
// Thread-safety: a value owned by one synthesis.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brannowick {

class ChatterboxAlignmentAnalyzer {
public:
    ChatterboxAlignmentAnalyzer(int64_t textStart, int64_t textEnd, int64_t eosIndex);

    // rows: the new attention rows (two at the first step, one later), each
    // over at least textStart keys; token: the token fed to the model now.
    void step(std::span<float> scores, const std::vector<std::vector<float>>& rows, std::optional<int64_t> token);

    int64_t textPosition() const { return textPosition_; }
    bool started() const { return started_; }
    bool complete() const { return complete_; }
    std::optional<int64_t> completedAt() const { return completedAt_; }
    const std::vector<std::vector<float>>& alignment() const { return alignment_; }

private:
    int64_t textStart_;
    int64_t textEnd_;
    int64_t eosIndex_;
    std::vector<std::vector<float>> alignment_;
    int64_t currFramePos_ = 0;
    int64_t textPosition_ = 0;
    bool started_ = false;
    bool complete_ = false;
    std::optional<int64_t> completedAt_;
    std::vector<int64_t> generatedTokens_;
};

} // namespace brannowick
