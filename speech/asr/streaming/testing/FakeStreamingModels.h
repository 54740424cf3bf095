#pragma once
// Fakes of the end-of-utterance recognizer's models, for its tests and
// benchmarks, and a model backend that serves them from folders.
//
// The fake streaming encoder answers a script: for chunk k (read from the
// carried "cache_last_channel_len", which it advances by one each chunk) the
// frames listed under k, each frame a few token codes, blank elsewhere. The
// joint (and the fused model) read the codes back from "encoder_step" and
// the last token from the prediction network's features: on a frame
// [a, b, c] they answer a, then b after a, then c after b; the blank code
// 1026 answers the blank and 1024 the end-of-utterance token.
//
//   FakeEouKit kit;
//   kit.encoder->script[3] = {{7}, {1024}};  // chunk 3: token 7, then end of utterance
//   kit.writeFolder(dir);                    // loadable by StreamingEouAsrManager
//
// Thread-safety: predictions may run concurrently; recorded inputs are
// guarded by each fake's mutex.

#include "speech/asr/testing/FakeAsrKit.h"
#include "speech/foundation/ml/ModelLoader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace brannowick::testing {

inline constexpr int kStreamingBlank = 1026;
inline constexpr int kStreamingEou = 1024;
inline constexpr int kCodesPerFrame = 4;  // encoder feature depth D of the fakes

using FrameCodes = std::vector<int>;

// Checks the six inputs (names, shapes, caches in step with each other) and
// answers "encoded_output" [1, 4, validOutputLen + 1] plus the four new caches.
class FakeStreamingEncoder final : public FakeModel {
public:
    FakeStreamingEncoder(int melFrames, int preCacheSize, int validOutputLen);

    std::map<int, std::vector<FrameCodes>> script;  // chunk index -> frames
    // Codes of the one frame past validOutputLen (never to be decoded).
    FrameCodes trailingFrame{kStreamingBlank};
    // Leave these outputs out (e.g. "encoded_output", "new_pre_cache").
    std::vector<std::string> omitOutputs;
    // Pass the cache arrays through unchanged (no copies; for benchmarks).
    bool passThroughCaches = false;

    // Chunk indices seen, audio_length values and the "audio_signal" values.
    std::vector<int> chunksSeen() const;
    std::vector<int> audioLengths() const;
    std::vector<std::vector<float>> signals() const;
    bool recordSignals = false;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    int melFrames_, preCacheSize_, validOutputLen_;
    mutable std::vector<int> chunks_;
    mutable std::vector<int> lengths_;
    mutable std::vector<std::vector<float>> signals_;
};

// The token a coded joint answers for a frame's codes after `lastToken`.
int codedDecision(const ml::MultiArray& encoderStep, int lastToken, int blank = kStreamingBlank);

// "encoder_step", "decoder_step" -> "token_id" [1, 1, 1] (int32).
class CodedJoint final : public FakeModel {
public:
    explicit CodedJoint(int blank = kStreamingBlank);

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
    int blank_;
};

// "targets", "h_in", "c_in", "encoder_step" -> "token_id", "h_out" = h_in + 1, "c_out" = c_in + 1.
class CodedFusedModel final : public FakeModel {
public:
    CodedFusedModel();
    std::vector<std::string> omitOutputs;

private:
    std::unique_ptr<ml::FeatureProvider> predict(const ml::FeatureProvider&, const ml::PredictionOptions&) const override;
};

// Serves fakes from folders holding a "fake-model" file naming them.
class FakeModelBackend final : public ml::ModelBackend {
public:
    std::string name() const override { return "fake"; }
    bool accepts(const std::filesystem::path& folder) const override;
    std::shared_ptr<ml::Model> load(const std::filesystem::path& folder, const ml::ModelConfiguration& configuration) const override;

    void add(const std::string& key, std::shared_ptr<ml::Model> model);
    // Folders loaded, in order, their configurations, and the last one.
    std::vector<std::string> loaded() const;
    std::vector<ml::ModelConfiguration> loadedConfigurations() const;
    ml::ModelConfiguration lastConfiguration() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ml::Model>> models_;
    mutable std::vector<std::string> loaded_;
    mutable std::vector<ml::ModelConfiguration> configurations_;
};

// Writes a model folder marker naming `key` at `folder`.
void writeFakeModelFolder(const std::filesystem::path& folder, const std::string& key);

// A backend of its own, registered with the shared loader for the kit's
// life, under a prefix no other kit uses.
class FakeKitBackend {
public:
    explicit FakeKitBackend(const std::string& family);
    std::shared_ptr<FakeModelBackend> backend = std::make_shared<FakeModelBackend>();
    void add(const std::string& name, std::shared_ptr<ml::Model> model) { backend->add(prefix_ + name, std::move(model)); }
    // Writes the folder of the model added as `name`.
    void write(const std::filesystem::path& folder, const std::string& name) const { writeFakeModelFolder(folder, prefix_ + name); }

private:
    std::string prefix_;
    ml::ModelLoader::Registration registration_;
};

// The four models of one chunk size, registered with the shared loader for
// the kit's life.
struct FakeEouKit {
    explicit FakeEouKit(int melFrames = 17, int preCacheSize = 16, int validOutputLen = 2);
    ~FakeEouKit();

    std::shared_ptr<FakeStreamingEncoder> encoder;
    std::shared_ptr<FakePredictionNetwork> decoder;
    std::shared_ptr<CodedJoint> joint;
    std::shared_ptr<CodedFusedModel> fused;
    FakeKitBackend models{"eou"};
    std::shared_ptr<FakeModelBackend> backend = models.backend;

    // The folder layout of a downloaded repository; vocab.json maps every id
    // below 200 to "▁t<id>" (ids 150..159 without the marker: "x<id>").
    void writeFolder(const std::filesystem::path& folder, bool withFused = false) const;
};

} // namespace brannowick::testing
