#pragma once
// Fakes of the English Nemotron recognizer's models. The encoder answers a
// script keyed by chunk (cache_len - 1: the recognizer starts the length at
// 1 and the fake advances it), each frame a list of token codes, blank
// (1024) elsewhere; the joint (or fused model) answers the code after the
// last emitted token, as one-hot logits over 1025 classes.
//
//   FakeNemotronKit kit;
//   kit.encoder->script[0] = {{5, 6}};
//   kit.writeFolder(dir);   // with a metadata.json of a small geometry
//
// Thread-safety: as FakeStreamingModels.

#include "speech/asr/streaming/testing/FakeStreamingModels.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace brannowick::testing {

inline constexpr int kNemotronBlank = 1024;
inline constexpr int kNemotronCodes = 12;  // encoder width of the fakes

// "mel", "mel_length", "cache_channel", "cache_time", "cache_len" ->
// "encoded" [1, 12, frames], "cache_channel_out", "cache_time_out", "cache_len_out".
class FakeNemotronEncoder final : public FakeModel {
public:
    FakeNemotronEncoder();
    std::map<int, std::vector<FrameCodes>> script;  // chunk index -> frames
    int frames = 3;                                  // encoder frames per chunk
    bool zeroOutput = false;                         // what a broken encoder gives
    std::vector<std::string> omitOutputs;
    bool checkCaches = true;  // all three caches must have advanced together
    // The mel windows seen (values), in order, probe included.
    std::vector<std::vector<float>> windows() const;
    std::vector<int> cacheLengths() const;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    mutable std::vector<std::vector<float>> windows_;
    mutable std::vector<int> lengths_;
};

// "token", "token_length", "h_in", "c_in" -> "decoder_out" [1, 4, 1]
// (element 0: the token), "h_out" = h_in + 1, "c_out" = c_in + 1.
class FakeNemotronDecoder final : public FakeModel {
public:
    FakeNemotronDecoder();
    std::vector<int> tokens() const;
    std::vector<std::string> omitOutputs;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    mutable std::vector<int> tokens_;
};

// "encoder", "decoder" -> "logits" [1, 1, 1, 1025].
class FakeNemotronJoint final : public FakeModel {
public:
    FakeNemotronJoint();
    int logitsCount = 1025;  // another count tests the size check

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
};

// "token", "token_length", "h_in", "c_in", "encoder" -> "logits", "h_out", "c_out".
class FakeNemotronFused final : public FakeModel {
public:
    FakeNemotronFused();

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
};

struct FakeNemotronKit {
    FakeNemotronKit();
    ~FakeNemotronKit();
    std::shared_ptr<FakeNemotronEncoder> encoder;
    std::shared_ptr<FakeNemotronDecoder> decoder;
    std::shared_ptr<FakeNemotronJoint> joint;
    std::shared_ptr<FakeNemotronFused> fused;
    FakeKitBackend models{"nemotron"};

    // metadata.json (when given) small enough for quick tests; tokenizer.json
    // maps ids below 200 to "▁n<id>".
    void writeFolder(const std::filesystem::path& folder, bool withFused = false, const std::string& metadata = kSmallMetadata) const;
    // 20 new mel frames per chunk (3200 samples), 4 cached, small caches.
    static const std::string kSmallMetadata;
};

} // namespace brannowick::testing
