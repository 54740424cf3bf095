// What the voice-model catalogue says about a model's files: the speech
// package's version of each voice model, the items its cache folder must
// hold, and the check that an item is really there (not an empty file left by
// an interrupted download).
//
//   if (!modelFolderHasFiles(folder / "Encoder.mlmodelc", true)) download();
//
// Pure functions over the file system; thread-safe. Symbolic links are
// followed for the item itself only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "speech/asr/AsrModelVersion.h"
#include "transcription/models/ModelOption.h"

namespace zorel {

// v3 for the 0.1B, v3 and 1.1B models, v2 for the 0.6B model, and ultra,
// vavevo2 and tdtCtc110m for their namesakes; none for the end-of-utterance
// and Qwen3 models.
std::optional<brannowick::AsrModelVersion> asrModelVersion(ModelOption model);

// The items (files and ".mlmodelc" folders) a model's cache folder must hold.
// Empty for the Qwen3 model, which the speech package does not serve.
std::vector<std::string> requiredCacheItems(ModelOption model);

// The end-of-utterance model's items, in order.
const std::vector<std::string>& eouRequiredItems();

// An item counts as a folder exactly when its extension, lower-cased, is ".mlmodelc".
bool isCompiledModelItem(const std::string& name);

// Folder flag: an existing folder; a ".mlmodelc" folder needs "model.mil",
// "coremldata.bin" and "weights/weight.bin" as regular files of at least one
// byte, another folder at least one such file directly inside. Without the
// flag: a regular file of at least one byte. Never throws.
bool modelFolderHasFiles(const std::filesystem::path& path, bool isFolder);

}  // namespace zorel
