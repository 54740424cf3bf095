#pragma once
// Greedy RNN-T decoding of one chunk of streaming encoder frames, with an
// end-of-utterance token: a prediction network (an LSTM over the last
// emitted token) and a joint network that returns the chosen token id, or
// one fused model doing both per step. At most two tokens per frame; the
// blank (1026) emits nothing; the end-of-utterance token (1024) stops the
// chunk at once and is reported. The LSTM state and the last token carry
// over from chunk to chunk until resetState().
//
//   RnntDecoder decoder(predictionNetwork, joint);
//   auto result = decoder.decodeWithEOU(encodedOutput, 0, 2);  // [1, D, T]
//
// Thread-safety: thread-compatible; the owning recognizer serialises calls.

#include "speech/foundation/ml/Model.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brannowick {

// A model output the decoder needs was absent.
class RnntDecoderError : public std::runtime_error {
public:
    enum class Kind { missingOutput };
    // "RNNT decoder missing expected output: " + name.
    static RnntDecoderError missingOutput(const std::string& name);
    Kind kind() const noexcept { return Kind::missingOutput; }
    const std::string& outputName() const noexcept { return name_; }

private:
    explicit RnntDecoderError(const std::string& name);
    std::string name_;
};

class RnntDecoder {
public:
    struct DecodeResult {
        std::vector<int> tokenIds;     // blank and end-of-utterance never included
        std::vector<int> tokenFrames;  // encoder frame of each token, in the chunk's output
        bool eouDetected = false;      // decoding stopped on the end-of-utterance token
    };

    static constexpr int kBlankId = 1026;
    static constexpr int kEouId = 1024;
    static constexpr int kMaxSymbolsPerStep = 2;
    static constexpr int kHiddenSize = 640;
    static constexpr int kLayers = 1;

    // fusedModel, when given, is used for every step.
    RnntDecoder(std::shared_ptr<const ml::Model> decoderModel, std::shared_ptr<const ml::Model> jointModel,
                std::shared_ptr<const ml::Model> fusedModel = nullptr);

    // Zero states and the blank as the last token.
    void resetState();

    // encoderOutput: 32-bit float [1, D, T] (any strides). Decodes frames
    // skipFrames .. min(T, validOutLen) - 1. Throws RnntDecoderError for an
    // absent output, ASRError::processingFailed for an output of the wrong
    // type or size, and the model's error when a prediction fails; the state
    // keeps what the last successful token set.
    DecodeResult decodeWithEOU(const ml::MultiArray& encoderOutput, int skipFrames = 0,
                               std::optional<int> validOutLen = std::nullopt);

    const ml::MultiArray& hState() const noexcept { return hState_; }
    const ml::MultiArray& cState() const noexcept { return cState_; }
    int lastToken() const noexcept { return lastToken_; }
    bool usesFusedModel() const noexcept { return fusedModel_ != nullptr; }

private:
    struct Step {
        int token = 0;
        ml::MultiArray h, c;
    };
    Step step(const ml::MultiArray& frame) const;

    std::shared_ptr<const ml::Model> decoderModel_;
    std::shared_ptr<const ml::Model> jointModel_;
    std::shared_ptr<const ml::Model> fusedModel_;
    ml::MultiArray hState_;  // [layers, 1, hidden]
    ml::MultiArray cState_;
    int lastToken_ = kBlankId;
};

} // namespace brannowick
