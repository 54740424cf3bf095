#include "speech/asr/streaming/StreamingAsrUtils.h"

namespace brannowick::StreamingAsrUtils {

void appendAudio(const AudioPCMBuffer& buffer, const AudioConverter& converter, std::vector<float>& samples) {
    const std::vector<float> converted = converter.resampleBuffer(buffer);
    samples.insert(samples.end(), converted.begin(), converted.end());
}

void resetSharedState(std::vector<float>& samples, std::vector<int>& tokenIds, int& chunkCount) {
    samples.clear();
    tokenIds.clear();
    chunkCount = 0;
}

bool processRemainingAudio(std::vector<float>& samples, int chunkSize,
                           const std::function<void(std::span<const float>)>& handler) {
    if (samples.empty()) return false;
    const auto size = static_cast<std::size_t>(std::max(chunkSize, 0));
    if (samples.size() < size) samples.resize(size, 0.0f);
    const std::vector<float> chunk(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(size));
    handler(chunk);
    samples.clear();
    return true;
}

std::string decodeTokens(std::span<const int> tokenIds, const Tokenizer& tokenizer) { return tokenizer.decode(tokenIds); }

} // namespace brannowick::StreamingAsrUtils
