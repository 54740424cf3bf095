#pragma once
// One loaded version of the recognizer's models with its vocabulary. The
// models are shared: every copy of the record refers to the same loaded
// models, which stay loaded while any copy lives.
//
// The static members are the model catalogue: each version's repository and
// files, the vocabulary reader, loading from a folder (`loadLocal`, never
// touching the network) or through the model hub with its recovery (`load`),
// the download into the cache and the presence checks.
//
//   if (!AsrModels::modelsExist(AsrModels::defaultCacheDirectory(v), v)) AsrModels::download(std::nullopt, false, v);
//   AsrModels models = AsrModels::loadLocal(AsrModels::defaultCacheDirectory(v), v, config);
//
// Errors: AsrModelsError for missing files, bad vocabularies and missing
// models; the model runtime's and the hub's errors pass through unchanged.
// Thread-safety: the record is an immutable value type and the models are
// thread-safe; the static operations keep no state, but nothing locks a cache
// folder: callers serialise downloads and loads of one version.

#include "speech/asr/AsrModelVersion.h"
#include "speech/foundation/DownloadProgress.h"
#include "speech/foundation/ModelNames.h"
#include "speech/foundation/Repo.h"
#include "speech/foundation/ml/Model.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace brannowick {

// Token id -> text piece; a piece that begins a word starts with U+2581.
using Vocabulary = std::map<int, std::string>;

struct AsrModels {
    std::shared_ptr<const ml::Model> encoder;      // null for tdtCtc110m
    std::shared_ptr<const ml::Model> preprocessor; // audio -> features (tdtCtc110m: -> encoder output)
    std::shared_ptr<const ml::Model> decoder;      // prediction network
    std::shared_ptr<const ml::Model> joint;
    std::shared_ptr<const ml::Model> ctcHead;      // optional auxiliary CTC head
    ml::ModelConfiguration configuration;
    Vocabulary vocabulary;
    AsrModelVersion version = AsrModelVersion::v3;

    // A separate encoder runs after the preprocessor (every version but tdtCtc110m).
    bool usesSplitFrontend() const noexcept { return version != AsrModelVersion::tdtCtc110m; }

    // --- the catalogue ---
    // One compiled model and the compute units to prepare it with.
    struct ModelSpec {
        std::string fileName;
        ml::ComputeUnits computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
        bool operator==(const ModelSpec&) const = default;
    };
    using DownloadSpec = ModelSpec;
    struct FileNames {
        std::string encoder; // "Encoder.mlmodelc" for tdtCtc110m too, never used there
        std::string decoder;
        std::string joint;
        std::string vocabulary;
    };

    static Repo repository(AsrModelVersion version);
    // The precision picks v3's encoder; every other version ignores it.
    static FileNames modelFileNames(AsrModelVersion version, ParakeetEncoderPrecision precision);
    static NameSet requiredModelFiles(AsrModelVersion version, ParakeetEncoderPrecision precision);
    static const NameSet& requiredModelNames();
    // v3's precision raw value; none for the other versions.
    static std::optional<std::string> variant(AsrModelVersion version, ParakeetEncoderPrecision precision);

    // A JSON array of pieces (index = id) or an object whose keys are decimal
    // ids ([+-]digits); other keys are skipped. Missing file:
    // AsrModelsError::modelNotFound; unreadable or invalid JSON: loadingFailed
    // "Vocabulary parsing failed"; any other shape: loadingFailed
    // "Vocabulary file has unexpected format".
    static Vocabulary loadVocabulary(const std::filesystem::path& file);
    // redux and vavevo2 need host system version 15 (the platform this
    // package ran on first); Linux hosts count as current.
    static void checkPlatformSupport(AsrModelVersion version);
    // Pins the host system version the check sees (tests); none: the real host.
    static void setHostSystemVersionForTesting(std::optional<std::array<int, 3>> version);
    // `directory` with its last component replaced by the version's cache folder name.
    static std::filesystem::path repositoryDirectory(const std::filesystem::path& directory, AsrModelVersion version);
    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version);
    static ml::ModelConfiguration defaultConfiguration();
    // CPU only when "CI" is set in the environment.
    static ml::ModelConfiguration optimizedConfiguration(bool enableFP16);
    static ml::PredictionOptions optimizedPredictionOptions();

    // --- loading ---
    // Every file must be in `folder`; no network. The vocabulary must cover
    // every id below the blank id.
    static AsrModels loadLocal(const std::filesystem::path& folder, AsrModelVersion version,
                               std::optional<ml::ModelConfiguration> configuration = std::nullopt,
                               ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                               std::optional<ml::ComputeUnits> encoderComputeUnits = std::nullopt);
    // Each model prepared through the model hub (download when missing, one
    // recovery round); tdtCtc110m also looks for an optional CTC head.
    static AsrModels load(const std::filesystem::path& folder, std::optional<ml::ModelConfiguration> configuration, AsrModelVersion version,
                          ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                          std::optional<ml::ComputeUnits> encoderComputeUnits = std::nullopt, const ProgressHandler& progressHandler = {},
                          std::stop_token stop = {});
    static AsrModels loadFromCache(std::optional<ml::ModelConfiguration> configuration, AsrModelVersion version,
                                   std::optional<ml::ComputeUnits> encoderComputeUnits = std::nullopt,
                                   const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    static AsrModels loadWithAutoRecovery(std::optional<std::filesystem::path> folder, std::optional<ml::ModelConfiguration> configuration,
                                          std::optional<ml::ComputeUnits> encoderComputeUnits = std::nullopt,
                                          const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    // folder/fileName with `computeUnits` and the base configuration's low-precision flag.
    static std::shared_ptr<ml::Model> loadModel(const std::string& fileName, ml::ComputeUnits computeUnits,
                                                const std::filesystem::path& folder, const ml::ModelConfiguration& base);

    // --- download and presence ---
    // The target folder (default: the version's cache folder) with every
    // model prepared once and the vocabulary present.
    static std::filesystem::path download(std::optional<std::filesystem::path> to = std::nullopt, bool force = false,
                                          AsrModelVersion version = AsrModelVersion::v3,
                                          ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                                          const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    // File existence only: every required model folder and the vocabulary.
    static bool modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);
    // The version inferred from the folder's path (v3 when none matches).
    static bool modelsExist(const std::filesystem::path& folder);
    // The default cache folder holds the files and each model loads on the CPU.
    static bool isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);
    static AsrModels downloadAndLoad(std::optional<std::filesystem::path> to, std::optional<ml::ModelConfiguration> configuration,
                                     AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                                     std::optional<ml::ComputeUnits> encoderComputeUnits = std::nullopt,
                                     const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
    // Fetches the vocabulary file straight from the hub when the download left it out.
    static void ensureVocabulary(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                                 const std::filesystem::path& target, std::stop_token stop = {});
};

} // namespace brannowick
