// brannowick-tool predict: run a compiled model folder on NumPy inputs.
#include "speech/foundation/ml/ModelLoader.h"
#include "speech/foundation/ml/NpyFile.h"
#include "speech/tools/ToolCommand.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

namespace brannowick::tool {

namespace {

namespace fs = std::filesystem;
using namespace brannowick::ml;

ComputeUnits unitsNamed(const std::string& name) {
    for (auto u : {ComputeUnits::cpuOnly, ComputeUnits::cpuAndGPU, ComputeUnits::all, ComputeUnits::cpuAndNeuralEngine})
        if (computeUnitsName(u) == name) return u;
    throw UsageError{"--compute-units must be one of cpuOnly, cpuAndGPU, all, cpuAndNeuralEngine"};
}

} // namespace

ToolCommand makePredictCommand() {
    return {"predict", "<model.mlmodelc> <output folder> [name=input.npy ...] [--function NAME] [--repeat N] [--compute-units UNITS]",
            "Run a compiled model on NumPy inputs, write each output as <name>.npy and print the load and median prediction times.",
            [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                const auto parsed = parseArguments(args, {"function", "repeat", "compute-units"});
                if (parsed.positional.size() < 2) throw UsageError{"expected a model folder and an output folder"};
                int repeat = 1;
                if (auto r = parsed.option("repeat")) {
                    try {
                        repeat = std::stoi(*r);
                    } catch (const std::exception&) {
                        throw UsageError{"--repeat needs a whole number"};
                    }
                    if (repeat < 1 || repeat > 100000) throw UsageError{"--repeat must lie between 1 and 100000"};
                }
                ModelConfiguration config;
                if (auto f = parsed.option("function")) config.functionName = *f;
                if (auto u = parsed.option("compute-units")) config.computeUnits = unitsNamed(*u);
                std::map<std::string, FeatureValue> inputs;
                for (std::size_t k = 2; k < parsed.positional.size(); ++k) {
                    const auto& a = parsed.positional[k];
                    const auto eq = a.find('=');
                    if (eq == std::string::npos || eq == 0) throw UsageError{"inputs are given as name=path.npy, not \"" + a + "\""};
                    const std::string name = a.substr(0, eq);
                    inputs.emplace(name, FeatureValue::fromMultiArray(readNpy(a.substr(eq + 1), name)));
                }
                const fs::path outputFolder = parsed.positional[1];
                using Clock = std::chrono::steady_clock;
                const auto loadStart = Clock::now();
                auto model = ModelLoader::shared().load(parsed.positional[0], config);
                const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
                const DictionaryFeatureProvider provider(inputs);
                auto state = model->description().states.empty() ? nullptr : model->makeState();
                std::vector<double> times;
                std::unique_ptr<FeatureProvider> result;
                for (int k = 0; k < repeat; ++k) {
                    const auto start = Clock::now();
                    result = state ? model->prediction(provider, *state) : model->prediction(provider);
                    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
                std::sort(times.begin(), times.end());
                fs::create_directories(outputFolder);
                for (const auto& name : result->featureNames()) {
                    const auto array = result->featureValue(name)->multiArrayValue();
                    writeNpy(outputFolder / (name + ".npy"), array);
                    out << name << ": " << array.description() << "\n";
                }
                out.setf(std::ios::fixed);
                out.precision(3);
                out << "load: " << loadMs << " ms\n";
                out << "prediction: median " << times[times.size() / 2] << " ms over " << repeat << (repeat == 1 ? " run\n" : " runs\n");
                return 0;
            }};
}

} // namespace brannowick::tool
