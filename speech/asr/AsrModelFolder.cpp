#include "speech/asr/AsrModelFolder.h"

#include "speech/foundation/ml/ModelLoader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace brannowick::AsrModelFolder {

FileNames fileNames(AsrModelVersion version) {
    FileNames f;
    switch (version) {
    case AsrModelVersion::v2:
        f.encoder = "Encoder.mlmodelc";
        f.decoder = "Decoder.mlmodelc";
        f.joint = "JointDecision.mlmodelc";
        f.vocabulary = "parakeet_vocab.json";
        break;
    case AsrModelVersion::v3:
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
    case AsrModelVersion::vavevo2:
        f.encoder = "Encoder.mlmodelc";
        f.decoder = "Decoder.mlmodelc";
        f.joint = "JointDecisionv3.mlmodelc";
        f.vocabulary = "parakeet_vocab.json";
        break;
    case AsrModelVersion::tdtCtc110m:
        f.decoder = "Decoder.mlmodelc";
        f.joint = "JointDecision.mlmodelc";
        f.vocabulary = "parakeet_vocab.json";
        break;
    case AsrModelVersion::tdtJa:
        f.encoder = "Encoder.mlmodelc";
        f.decoder = "Decoderv2.mlmodelc";
        f.joint = "Jointerv2.mlmodelc";
        f.vocabulary = "vocab.json";
        break;
    }
    return f;
}

Vocabulary readVocabulary(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read the vocabulary file " + file.string());
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("The vocabulary file " + file.string() + " is not valid JSON: " + e.what());
    }
    Vocabulary vocabulary;
    auto fail = [&] { return std::runtime_error("The vocabulary file " + file.string() + " has an unexpected format"); };
    if (j.is_array()) {
        for (std::size_t k = 0; k < j.size(); ++k) {
            if (!j[k].is_string()) throw fail();
            vocabulary[static_cast<int>(k)] = j[k].get<std::string>();
        }
    } else if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            if (!value.is_string()) throw fail();
            std::string_view digits(key);
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            int id = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), id);
            if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) continue;
            vocabulary[id] = value.get<std::string>();
        }
    } else {
        throw fail();
    }
    return vocabulary;
}

AsrModels load(const std::filesystem::path& folder, AsrModelVersion version, const ml::ModelConfiguration& configuration) {
    const FileNames names = fileNames(version);
    auto& loader = ml::ModelLoader::shared();
    AsrModels models;
    models.version = version;
    models.configuration = configuration;
    models.preprocessor = loader.load(folder / names.preprocessor, configuration);
    if (names.encoder) models.encoder = loader.load(folder / *names.encoder, configuration);
    models.decoder = loader.load(folder / names.decoder, configuration);
    models.joint = loader.load(folder / names.joint, configuration);
    models.vocabulary = readVocabulary(folder / names.vocabulary);
    return models;
}

} // namespace brannowick::AsrModelFolder
