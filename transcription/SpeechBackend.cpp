#include "transcription/SpeechBackend.h"

#include <system_error>

#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrModelFolder.h"
#include "speech/asr/TdtDecoderState.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelHubDownload.h"

namespace zorel {

namespace fs = std::filesystem;
using brannowick::Repo;

brannowick::Repo repoOf(AsrModelVersion version) {
  switch (version) {
    case AsrModelVersion::v2: return Repo::parakeetV2;
    case AsrModelVersion::v3: return Repo::parakeetV3;
    case AsrModelVersion::redux: return Repo::parakeetRedux;
    case AsrModelVersion::ultra: return Repo::parakeetUltra;
    case AsrModelVersion::vavevo2: return Repo::vavevo2;
    case AsrModelVersion::tdtCtc110m: return Repo::parakeetTdtCtc110m;
    case AsrModelVersion::tdtJa: return Repo::parakeetJa;
  }
  return Repo::parakeetV3;
}

fs::path AsrModelRepository::modelsDirectory(AsrModelVersion version) const {
  return modelsRoot() / brannowick::repoFolderName(repoOf(version));
}

std::string_view variantName(CtcModelVariant variant) {
  switch (variant) {
    case CtcModelVariant::ctc110m: return "ctc110m";
    case CtcModelVariant::ctc06b: return "ctc06b";
  }
  return {};
}

namespace {

// A failure that recovery must not answer by deleting the cache: no network,
// a stop, or a transfer that may succeed when tried again.
bool keepsCache(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const brannowick::CancellationError&) {
    return true;
  } catch (const brannowick::UrlError&) {
    return true;
  } catch (const brannowick::DownloadError& e) {
    using K = brannowick::DownloadError::Kind;
    return e.kind() == K::networkDisabled || e.kind() == K::stalled || e.kind() == K::rateLimited ||
           e.kind() == K::downloadFailed;
  } catch (...) {
    return false;
  }
}

class BrannowickModelRepository final : public AsrModelRepository {
 public:
  explicit BrannowickModelRepository(AsrModelLoader loader) : loader_(std::move(loader)) {}

  fs::path modelsRoot() const override { return brannowick::MLModelConfigurationUtils::defaultModelsDirectory(); }

  bool modelsExist(const fs::path& folder, AsrModelVersion version) const override {
    const auto names = brannowick::AsrModelFolder::fileNames(version);
    std::error_code ec;
    auto present = [&](const std::string& name) { return fs::exists(folder / name, ec); };
    if (!present(names.preprocessor) || !present(names.decoder) || !present(names.joint) ||
        !present(names.vocabulary))
      return false;
    return !names.encoder || present(*names.encoder);
  }

  brannowick::AsrModels load(const fs::path& folder, const brannowick::ml::ModelConfiguration& configuration,
                             AsrModelVersion version) override {
    if (loader_) return loader_(folder, configuration, version);
    return brannowick::AsrModelFolder::load(folder, version, configuration);
  }

  fs::path download(const std::optional<fs::path>& folder, AsrModelVersion version,
                    const brannowick::ProgressHandler& progress, std::stop_token stop) override {
    const fs::path target = folder.value_or(modelsDirectory(version));
    if (modelsExist(target, version)) return target;
    // The hub lays a repository out below the models root under its folder name.
    const fs::path root = folder ? target.parent_path() : modelsRoot();
    brannowick::ModelHub::download(repoOf(version), root, std::nullopt, {}, brannowick::DownloadConfig::defaults(),
                                   progress, stop);
    return target;
  }

  brannowick::AsrModels loadWithRecovery(const fs::path& folder,
                                         const brannowick::ml::ModelConfiguration& configuration,
                                         AsrModelVersion version, const brannowick::ProgressHandler& progress,
                                         std::stop_token stop) override {
    try {
      brannowick::throwIfCancelled(stop);
      return load(folder, configuration, version);
    } catch (...) {
      auto failure = std::current_exception();
      if (keepsCache(failure) || brannowick::ModelHub::offlineMode()) throw;
      std::error_code ec;
      fs::remove_all(folder, ec);
      download(folder, version, progress, stop);
      brannowick::throwIfCancelled(stop);
      return load(folder, configuration, version);
    }
  }

 private:
  AsrModelLoader loader_;
};

class BrannowickBatchRecognizer final : public BatchRecognizer {
 public:
  void initialize(const brannowick::AsrModels& models) override {
    manager_ = std::make_unique<brannowick::AsrManager>(brannowick::ASRConfig::defaultConfig());
    manager_->loadModels(models);
  }
  brannowick::ASRResult transcribe(std::span<const float> samples, std::stop_token stop) override {
    if (!manager_) throw brannowick::DomainError("AsrManager", -1, "AsrManager not initialized");
    auto state = brannowick::TdtDecoderState::make(manager_->decoderLayerCount());
    return manager_->transcribe(samples, state, std::nullopt, stop);
  }
  void cleanup() override {
    if (manager_) manager_->cleanup();
    manager_.reset();
  }

 private:
  std::unique_ptr<brannowick::AsrManager> manager_;
};

}  // namespace

std::shared_ptr<AsrModelRepository> makeBrannowickModelRepository(AsrModelLoader loader) {
  return std::make_shared<BrannowickModelRepository>(std::move(loader));
}

SpeechBackend makeBrannowickSpeechBackend() {
  SpeechBackend backend;
  backend.models = makeBrannowickModelRepository();
  backend.makeBatchRecognizer = [] { return std::make_unique<BrannowickBatchRecognizer>(); };
  // The CTC cache folders are fixed by the package's catalogue even before its
  // boosting engine can load them.
  backend.ctcCacheDirectory = [](CtcModelVariant variant) {
    return brannowick::MLModelConfigurationUtils::defaultModelsDirectory(
        variant == CtcModelVariant::ctc110m ? Repo::parakeetCtc110m : Repo::parakeetCtc06b);
  };
  return backend;
}

}  // namespace zorel
