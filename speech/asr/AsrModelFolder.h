#pragma once
// Loads one recognizer version straight from a folder holding its compiled
// models and vocabulary file (the layout of a downloaded model repository),
// for the command-line tool and the opt-in real-model tests.
//
//   AsrModels models = AsrModelFolder::load("/models/parakeet-tdt-0.6b-v3", AsrModelVersion::v3);
//
// Thread-safety: stateless functions.

#include "speech/asr/AsrModels.h"

#include <filesystem>
#include <optional>
#include <string>

namespace brannowick::AsrModelFolder {

struct FileNames {
    std::string preprocessor = "Preprocessor.mlmodelc";
    std::optional<std::string> encoder; // none: the preprocessor computes the encoder output
    std::string decoder;
    std::string joint;
    std::string vocabulary;
};

// The files of a version (the default encoder of v3).
FileNames fileNames(AsrModelVersion version);

// A vocabulary file (AsrModels::loadVocabulary): a JSON array of pieces
// (index = id) or an object whose decimal keys are ids. Throws AsrModelsError.
Vocabulary readVocabulary(const std::filesystem::path& file);

// Every model of the version loaded through the shared model loader with
// `configuration`, and the vocabulary. Throws the loader's or the reader's error.
AsrModels load(const std::filesystem::path& folder, AsrModelVersion version, const ml::ModelConfiguration& configuration = {});

} // namespace brannowick::AsrModelFolder
