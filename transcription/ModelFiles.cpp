#include "transcription/ModelFiles.h"

#include <system_error>

#include "speech/asr/AsrModelFolder.h"
#include "text/Unicode.h"

namespace zorel {

namespace fs = std::filesystem;

std::optional<brannowick::AsrModelVersion> asrModelVersion(ModelOption model) {
  using V = brannowick::AsrModelVersion;
  switch (model) {
    case ModelOption::parakeetTdt01b:
    case ModelOption::parakeetTdt06bV3:
    case ModelOption::parakeetTdt11b: return V::v3;
    case ModelOption::parakeetTdt06b: return V::v2;
    case ModelOption::parakeetUltra: return V::ultra;
    case ModelOption::vavevo2: return V::vavevo2;
    case ModelOption::parakeetTdtCtc110m: return V::tdtCtc110m;
    case ModelOption::parakeetEou120m:
    case ModelOption::qwen3Asr06b: return std::nullopt;
  }
  return std::nullopt;
}

const std::vector<std::string>& eouRequiredItems() {
  static const std::vector<std::string> items{"streaming_encoder.mlmodelc", "decoder.mlmodelc",
                                              "joint_decision.mlmodelc", "vocab.json"};
  return items;
}

std::vector<std::string> requiredCacheItems(ModelOption model) {
  if (model == ModelOption::parakeetEou120m) return eouRequiredItems();
  const auto version = asrModelVersion(model);
  if (!version) return {};
  const auto names = brannowick::AsrModelFolder::fileNames(*version);
  std::vector<std::string> items{names.preprocessor};
  if (names.encoder) items.push_back(*names.encoder);
  items.push_back(names.decoder);
  items.push_back(names.joint);
  items.push_back(names.vocabulary);
  return items;
}

bool isCompiledModelItem(const std::string& name) {
  return text::lowercased(fs::path(name).extension().string()) == ".mlmodelc";
}

namespace {

bool isNonEmptyRegularFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const auto size = fs::file_size(path, ec);
  return !ec && size >= 1;
}

}  // namespace

bool modelFolderHasFiles(const fs::path& path, bool isFolder) {
  std::error_code ec;
  if (!isFolder) return isNonEmptyRegularFile(path);
  if (!fs::is_directory(path, ec)) return false;
  if (isCompiledModelItem(path.filename().string())) {
    return isNonEmptyRegularFile(path / "model.mil") && isNonEmptyRegularFile(path / "coremldata.bin") &&
           isNonEmptyRegularFile(path / "weights" / "weight.bin");
  }
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  for (const auto& entry : it)
    if (isNonEmptyRegularFile(entry.path())) return true;
  return false;
}

}  // namespace zorel
