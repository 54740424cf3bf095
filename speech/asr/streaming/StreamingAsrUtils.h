#pragma once
// Small stateless routines the streaming recognizers share on their sample
// buffers and token lists, and the longest-common-subsequence alignment (the
// batch recognizer's, with the streaming match record).
//
//   auto matches = StreamingAsrUtils::longestCommonSubsequence(a, b, [](int x, int y) { return x == y; });
//
// Thread-safety: stateless; the lists passed in belong to the caller.

#include "speech/asr/SequenceAlignment.h"
#include "speech/asr/streaming/Tokenizer.h"
#include "speech/foundation/AudioConverter.h"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace brannowick {

// One aligned pair of the alignment (length is always 1).
struct SequenceMatch {
    int leftStartIndex = 0;
    int rightStartIndex = 0;
    int length = 1;
    bool operator==(const SequenceMatch&) const = default;
};

namespace StreamingAsrUtils {

// Appends the buffer's audio as 16 kHz mono float samples (channel 0 as it
// is when the format already matches). A conversion failure is passed on and
// nothing is appended.
void appendAudio(const AudioPCMBuffer& buffer, const AudioConverter& converter, std::vector<float>& samples);

void resetSharedState(std::vector<float>& samples, std::vector<int>& tokenIds, int& chunkCount);

// Flushes the last chunk: pads a short buffer with zeros to `chunkSize`,
// hands the first chunkSize samples to `handler`, then empties the buffer
// (samples beyond that chunk included). False, without calling the handler,
// when the buffer is empty. A failing handler is passed on and the buffer
// keeps its padded content.
bool processRemainingAudio(std::vector<float>& samples, int chunkSize,
                           const std::function<void(std::span<const float>)>& handler);

std::string decodeTokens(std::span<const int> tokenIds, const Tokenizer& tokenizer);

// One longest common subsequence of `a` and `b` as single-element matches in
// increasing index order. Time and memory O(|a| x |b|). Ties on the walk
// back move along `b` first. Empty when either side is empty.
template <class A, class B, class Match>
std::vector<SequenceMatch> longestCommonSubsequence(std::span<const A> a, std::span<const B> b, Match&& match) {
    std::vector<SequenceMatch> result;
    for (const auto& m : SequenceAlignment::longestCommonSubsequence(a, b, match))
        result.push_back({static_cast<int>(m.leftStartIndex), static_cast<int>(m.rightStartIndex),
                          static_cast<int>(m.length)});
    return result;
}

template <class A, class B, class Match>
std::vector<SequenceMatch> longestCommonSubsequence(const std::vector<A>& a, const std::vector<B>& b, Match&& match) {
    return longestCommonSubsequence(std::span<const A>(a), std::span<const B>(b), std::forward<Match>(match));
}

} // namespace StreamingAsrUtils
} // namespace brannowick
