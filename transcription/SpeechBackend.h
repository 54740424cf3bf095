// What the recognizer adapters call of the speech package, behind small
// interfaces: a version's batch models (exist, load, download, load with
// recovery), one batch recognizer, the end-of-utterance streaming recognizer
// and the CTC tokenizer. The package is synchronous and takes stop tokens; the
// adapters call it off the main actor (on a recognizer actor's serial
// executor or the background pool).
//
//   SpeechBackend speech = makeBrannowickSpeechBackend();
//   auto recognizer = speech.makeBatchRecognizer();
//   recognizer->initialize(speech.models->load(folder, config, AsrModelVersion::v3));
//
// makeBrannowickSpeechBackend() is real over the package for what the package
// has; a member the package does not offer yet is left empty (an adapter
// reports it as unavailable). Tests give scripted fakes (transcription/testing).
//
// Thread-safety: implementations are thread-safe unless they say otherwise;
// one BatchRecognizer or EouRecognizer is used by one actor at a time.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "speech/asr/ASRResult.h"
#include "speech/asr/AsrModelVersion.h"
#include "speech/asr/AsrModels.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/ModelConfiguration.h"
#include "speech/foundation/platform/AudioPCMBuffer.h"

namespace zorel {

using brannowick::AsrModelVersion;

// The model repository of each batch version.
brannowick::Repo repoOf(AsrModelVersion version);

// The loaded models and vocabulary of one batch version, and where they live.
class AsrModelRepository {
 public:
  virtual ~AsrModelRepository() = default;
  // The speech package's models folder, or the version's repository folder in it.
  virtual std::filesystem::path modelsRoot() const = 0;
  std::filesystem::path modelsDirectory(AsrModelVersion version) const;
  // Every required model file of the version and its vocabulary are in `folder`.
  virtual bool modelsExist(const std::filesystem::path& folder, AsrModelVersion version) const = 0;
  virtual brannowick::AsrModels load(const std::filesystem::path& folder,
                                     const brannowick::ml::ModelConfiguration& configuration,
                                     AsrModelVersion version) = 0;
  // Downloads the version's repository unless present; returns its folder
  // (none: the version's folder under modelsRoot()).
  virtual std::filesystem::path download(const std::optional<std::filesystem::path>& folder, AsrModelVersion version,
                                         const brannowick::ProgressHandler& progress, std::stop_token stop) = 0;
  // Loads; when that fails, deletes the cache and downloads again, except
  // while offline, on cancellation or on a transient network failure.
  virtual brannowick::AsrModels loadWithRecovery(const std::filesystem::path& folder,
                                                 const brannowick::ml::ModelConfiguration& configuration,
                                                 AsrModelVersion version, const brannowick::ProgressHandler& progress,
                                                 std::stop_token stop) = 0;
};

// One batch recognizer over loaded models.
class BatchRecognizer {
 public:
  virtual ~BatchRecognizer() = default;
  virtual void initialize(const brannowick::AsrModels& models) = 0;
  // 16 kHz mono samples, a fresh decoder state per call.
  virtual brannowick::ASRResult transcribe(std::span<const float> samples, std::stop_token stop) = 0;
  virtual void cleanup() = 0;
};

// The end-of-utterance streaming recognizer: audio in fixed chunks.
class EouRecognizer {
 public:
  struct Options {
    brannowick::ml::ModelConfiguration configuration;
    int chunkMilliseconds = 160;  // 2560 samples at 16 kHz
    int eouDebounceMilliseconds = 1280;
    bool dumpFeatures = false;
  };
  virtual ~EouRecognizer() = default;
  // "streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json".
  virtual void loadModels(const std::filesystem::path& folder) = 0;
  // Converts to 16 kHz mono when needed and runs every complete chunk.
  virtual void processAudioBuffer(const brannowick::AudioPCMBuffer& buffer) = 0;
  // Pads the remainder to a chunk, runs it and returns the transcript;
  // clears the tokens (caches stay until reset).
  virtual std::string finish() = 0;
  virtual void reset() = 0;
};

// The loaded CTC vocabulary models, as far as the adapters pass them on.
enum class CtcModelVariant { ctc110m, ctc06b };
std::string_view variantName(CtcModelVariant variant);  // "ctc110m", "ctc06b"

struct CtcModels {
  CtcModelVariant variant = CtcModelVariant::ctc110m;
  std::shared_ptr<const void> models;  // the boosting engine's own
};

// A loaded CTC tokenizer ("tokenizer.json"); what it holds is the boosting
// engine's.
struct CtcTokenizer {
  std::filesystem::path folder;
  std::shared_ptr<const void> tokenizer;
};

struct SpeechBackend {
  std::shared_ptr<AsrModelRepository> models;
  std::function<std::unique_ptr<BatchRecognizer>()> makeBatchRecognizer;
  std::function<std::unique_ptr<EouRecognizer>(const EouRecognizer::Options&)> makeEouRecognizer;
  std::function<std::filesystem::path(CtcModelVariant)> ctcCacheDirectory;
  std::function<std::shared_ptr<const CtcTokenizer>(const std::filesystem::path& folder)> loadCtcTokenizer;
};

// Loads a version's models from a folder (the real one reads the compiled
// models and vocabulary with the package's model runtime).
using AsrModelLoader = std::function<brannowick::AsrModels(
    const std::filesystem::path&, const brannowick::ml::ModelConfiguration&, AsrModelVersion)>;

// The repository over the package's models folder and hub. `loader` replaces
// the compiled-model loading (tests load fake models).
std::shared_ptr<AsrModelRepository> makeBrannowickModelRepository(AsrModelLoader loader = {});

SpeechBackend makeBrannowickSpeechBackend();

}  // namespace zorel
