#pragma once
// Constants of the greedy token-and-duration search (see TdtDecoderV3).
//
// Thread-safety: plain value type.

#include <vector>

namespace brannowick {

struct TdtConfig {
    bool includeTokenDuration = true;       // carried along; the greedy decoder does not read it
    int maxSymbolsPerStep = 10;             // tokens at one frame before an advance is forced; flush budget
    std::vector<int> durationBins{0, 1, 2, 3, 4}; // joint duration class -> frames to advance
    int blankId = 8192;
    int boundarySearchFrames = 20;          // read by the windowed pass, not by the decoder
    int maxTokensPerChunk = 150;            // tokens (kept plus suppressed) one decode call records
    int consecutiveBlankLimit = 5;          // blanks in a row that end the final flush

    // The defaults above, built once.
    static const TdtConfig& defaultConfig();

    bool operator==(const TdtConfig&) const = default;
};

} // namespace brannowick
