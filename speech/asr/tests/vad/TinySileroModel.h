#pragma once
// A tiny compiled Silero-shaped model folder for the tests, run by the CPU
// runtime: the speech probability is sigmoid(scale x mean |audio_input|)
// over the 4160 input values (64 context samples and the chunk), and each
// state output is its input plus one, so the states count the chunks.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace brannowick::test {

struct TinySileroOptions {
    float scale = 40.0f;
    std::string probabilityName = "vad_output";
    std::string hiddenName = "new_hidden_state";
    std::string cellName = "new_cell_state";
    bool shortStates = false; // state outputs of one value instead of 128
};

inline std::filesystem::path writeTinySileroModel(const std::filesystem::path& folder,
                                                  const TinySileroOptions& options = {}) {
    std::filesystem::create_directories(folder);
    auto op = [](const std::string& type, const std::string& name, const std::string& expression) {
        return "        " + type + " " + name + " = " + expression + "[name = string(\"" + name + "\")];\n";
    };
    std::string body;
    body += op("tensor<fp32, [1, 4160]>", "magnitude", "abs(x = audio_input)");
    body += op("tensor<fp32, [1, 1]>", "level",
               "reduce_mean(axes = tensor<int32, [1]>([1]), keep_dims = bool(true), x = magnitude)");
    char scale[64];
    std::snprintf(scale, sizeof scale, "%a", static_cast<double>(options.scale));
    body += op("tensor<fp32, [1, 1]>", "scaled", std::string("mul(x = level, y = fp32(") + scale + "))");
    body += op("tensor<fp32, [1, 1]>", options.probabilityName, "sigmoid(x = scaled)");
    if (options.shortStates) {
        body += op("tensor<fp32, [1, 1]>", options.hiddenName,
                   "reduce_mean(axes = tensor<int32, [1]>([1]), keep_dims = bool(true), x = hidden_state)");
        body += op("tensor<fp32, [1, 1]>", options.cellName,
                   "reduce_mean(axes = tensor<int32, [1]>([1]), keep_dims = bool(true), x = cell_state)");
    } else {
        body += op("tensor<fp32, [1, 128]>", options.hiddenName, "add(x = hidden_state, y = fp32(1.0))");
        body += op("tensor<fp32, [1, 128]>", options.cellName, "add(x = cell_state, y = fp32(1.0))");
    }
    std::ofstream(folder / "model.mil")
        << "program(1.3)\n[buildInfo = dict<string, string>({{\"coremltools-version\", \"8.1\"}})]\n{\n"
        << "    func main<ios17>(tensor<fp32, [1, 4160]> audio_input, tensor<fp32, [1, 128]> cell_state, "
           "tensor<fp32, [1, 128]> hidden_state) {\n"
        << body << "    } -> (" << options.probabilityName << ", " << options.hiddenName << ", "
        << options.cellName << ");\n}\n";
    std::ofstream(folder / "coremldata.bin") << "";
    return folder;
}

// What the tiny model answers for a context and a 4096-sample chunk.
inline float tinySileroProbability(std::span<const float> context, std::span<const float> chunk, float scale = 40.0f) {
    double sum = 0;
    for (float v : context) sum += std::fabs(v);
    for (float v : chunk) sum += std::fabs(v);
    const double level = static_cast<float>(sum / 4160.0);
    return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(scale) * level)));
}

} // namespace brannowick::test
