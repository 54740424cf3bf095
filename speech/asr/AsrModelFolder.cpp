#include "speech/asr/AsrModelFolder.h"

#include "speech/foundation/ml/ModelLoader.h"

namespace brannowick::AsrModelFolder {

FileNames fileNames(AsrModelVersion version) {
    const AsrModels::FileNames names = AsrModels::modelFileNames(version, ParakeetEncoderPrecision::int8);
    FileNames f;
    if (!hasFusedEncoder(version)) f.encoder = names.encoder;
    f.decoder = names.decoder;
    f.joint = names.joint;
    f.vocabulary = names.vocabulary;
    return f;
}

Vocabulary readVocabulary(const std::filesystem::path& file) { return AsrModels::loadVocabulary(file); }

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
