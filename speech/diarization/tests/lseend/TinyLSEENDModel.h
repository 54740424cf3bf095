#pragma once
// A tiny compiled LS-EEND model folder for the tests, run by the CPU runtime:
// 2 speakers, chunks of 2 output frames over 4 mel bands at 1.6 kHz. Speaker
// 0's probability follows the loudness of the chunk's mel frames, speaker 1's
// its quietness; every state output is its input plus one, so the state
// counts the predictions.

#include "speech/diarization/lseend/LSEENDModel.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace brannowick::test {

inline const char* kTinyConfig =
    R"({"chunk_size": 2, "frame_duration_seconds": 0.04, "max_speakers": 2, "sample_rate": 1600, "max_nspks": 2,
        "hop_length": 16, "win_length": 32, "n_mels": 4, "context_size": 2, "subsampling": 2, "conv_delay": 1,
        "n_units": 4, "n_heads": 2, "enc_n_layers": 1, "dec_n_layers": 1, "conv_kernel_size": 3})";

inline std::filesystem::path writeTinyLSEENDModel(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string s = "[name = string(\"";
    std::string body;
    auto line = [&](const std::string& type, const std::string& name, const std::string& expression) {
        body += "        " + type + " " + name + " = " + expression + s + name + "\")];\n";
    };
    line("tensor<fp32, [1, 4, 4]>", "core",
         "slice_by_index(begin = tensor<int32, [3]>([0, 2, 0]), end = tensor<int32, [3]>([1, 6, 4]), x = features)");
    line("tensor<fp32, [1, 2, 8]>", "pairs", "reshape(shape = tensor<int32, [3]>([1, 2, 8]), x = core)");
    body += "        tensor<fp32, [2, 8]> w = const()[name = string(\"w\"), val = tensor<fp32, [2, 8]>([1.0, 1.0, 1.0, 1.0, "
            "1.0, 1.0, 1.0, 1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0])];\n";
    body += "        tensor<fp32, [2]> b = const()[name = string(\"b\"), val = tensor<fp32, [2]>([0.0, 0.0])];\n";
    line("tensor<fp32, [1, 2, 2]>", "logits", "linear(bias = b, weight = w, x = pairs)");
    line("tensor<fp32, [1, 2, 2]>", "probs", "sigmoid(x = logits)");
    const std::pair<const char*, const char*> states[] = {
        {"enc_kv", "[1, 1, 2, 2, 2]"}, {"enc_scale", "[1, 1]"}, {"enc_conv_cache", "[1, 1, 3, 4]"},
        {"cnn_window", "[1, 4, 2]"},   {"dec_kv", "[1, 2, 2, 2, 2]"}, {"dec_scale", "[1, 1]"}};
    std::string outputs = "probs";
    for (const auto& [name, shape] : states) {
        line(std::string("tensor<fp32, ") + shape + ">", std::string(name) + "_new", std::string("add(x = ") + name + ", y = fp32(1.0))");
        outputs += std::string(", ") + name + "_new";
    }
    std::ofstream(folder / "model.mil")
        << "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [1, 4, 2]> cnn_window, tensor<fp32, [1, 2, 2, 2, 2]> dec_kv, "
           "tensor<fp32, [1, 1]> dec_scale, tensor<fp32, [1, 1, 3, 4]> enc_conv_cache, tensor<fp32, [1, 1, 2, 2, 2]> enc_kv, "
           "tensor<fp32, [1, 1]> enc_scale, tensor<fp32, [1, 7, 4]> features, tensor<fp32, [2]> valid_mask) {\n"
        << body << "    } -> (" << outputs << ");\n}\n";
    nlohmann::json meta = nlohmann::json::array({{{"userDefinedMetadata", {{"config", kTinyConfig}}}}});
    std::ofstream(folder / "metadata.json") << meta.dump();
    return folder;
}

} // namespace brannowick::test
