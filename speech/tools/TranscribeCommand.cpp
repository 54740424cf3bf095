// brannowick-tool transcribe: recognise an audio file with the batch
// recognizer and print the result as JSON.
#include "speech/asr/ASRResult.h"
#include "speech/asr/AsrManager.h"
#include "speech/asr/AsrModelFolder.h"
#include "speech/tools/ToolCommand.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <ostream>

namespace brannowick::tool {

namespace {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = parseArguments(args, {"model", "version", "language"});
    if (parsed.positional.size() != 1) throw UsageError{"expected one audio file"};
    const auto folder = parsed.option("model");
    if (!folder) throw UsageError{"--model DIR is required"};
    const auto versionText = parsed.option("version");
    if (!versionText) throw UsageError{"--version V is required"};
    const auto version = versionFromName(*versionText);
    if (!version) throw UsageError{"unknown version \"" + *versionText + "\" (v2, v3, redux, ultra, vavevo2, tdtCtc110m, tdtJa)"};
    std::optional<Language> language;
    if (const auto code = parsed.option("language")) {
        language = languageFromCode(*code);
        if (!language) throw UsageError{"unknown language code \"" + *code + "\" (two letters, e.g. en, de, ru)"};
    }
    try {
        ml::ModelConfiguration configuration;
        configuration.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
        AsrManager manager(ASRConfig::defaultConfig(), AsrModelFolder::load(*folder, *version, configuration));
        TdtDecoderState state = TdtDecoderState::make(manager.decoderLayerCount());
        const ASRResult result = manager.transcribe(std::filesystem::path(parsed.positional[0]), state, language);
        out << nlohmann::json(result).dump(2) << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "transcribe: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

ToolCommand makeTranscribeCommand() {
    return {"transcribe", "FILE --model DIR --version V [--language L]",
            "recognise an audio file with the batch recognizer and print the result as JSON", run};
}

} // namespace brannowick::tool
