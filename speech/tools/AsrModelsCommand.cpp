// brannowick-tool asr-models: whether a recognizer version is in the model
// cache, downloading it, and checking that its models load.
#include "speech/asr/AsrModels.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolInterrupt.h"
#include "speech/tools/ToolProgress.h"

#include <ostream>

namespace brannowick::tool {

namespace {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
    const auto parsed = parseArguments(args, {"version", "precision", "dir"});
    if (parsed.positional.size() != 1) throw UsageError{"expected one of exists, download, validate"};
    const std::string action = parsed.positional[0];
    const auto versionText = parsed.option("version");
    if (!versionText) throw UsageError{"--version V is required"};
    const auto version = versionFromName(*versionText);
    if (!version) throw UsageError{"unknown version \"" + *versionText + "\" (v2, v3, redux, ultra, vavevo2, tdtCtc110m, tdtJa)"};
    ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8;
    if (const auto text = parsed.option("precision")) {
        const auto p = parakeetEncoderPrecisionFromRaw(*text);
        if (!p) throw UsageError{"unknown precision \"" + *text + "\" (int8, int8-v2, int4)"};
        precision = *p;
    }
    const std::filesystem::path folder =
        parsed.option("dir") ? std::filesystem::path(*parsed.option("dir")) : AsrModels::defaultCacheDirectory(*version);

    if (action == "exists") {
        const bool present = AsrModels::modelsExist(folder, *version, precision);
        out << (present ? "present" : "missing") << "\n";
        return present ? 0 : 1;
    }
    if (action == "download") {
        InterruptStop interrupt;
        PercentPrinter printer;
        std::filesystem::path target;
        try {
            target = AsrModels::download(folder, false, *version, precision,
                                         [&printer](const DownloadProgress& p) { printer(p.fractionCompleted, "prepare"); },
                                         interrupt.token());
        } catch (...) {
            printer.finish();
            throw;
        }
        printer.finish();
        out << target.string() << "\n";
        return 0;
    }
    if (action == "validate") {
        if (parsed.option("dir")) throw UsageError{"validate checks the default cache folder; --dir does not apply"};
        const bool valid = AsrModels::isModelValid(*version, precision);
        out << (valid ? "valid" : "invalid") << "\n";
        return valid ? 0 : 1;
    }
    throw UsageError{"unknown action \"" + action + "\" (exists, download, validate)"};
}

} // namespace

ToolCommand makeAsrModelsCommand() {
    return {"asr-models", "exists|download|validate --version V [--precision int8|int8-v2|int4] [--dir FOLDER]",
            "check, download or validate a batch recognizer version in the model cache", run};
}

} // namespace brannowick::tool
