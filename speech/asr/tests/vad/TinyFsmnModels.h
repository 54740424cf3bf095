#pragma once
// A tiny compiled FSMN model pair for the tests, run by the CPU runtime. The
// preprocessor cuts the (x 32768) waveform into 160-sample frames padded to
// 400 values, so it takes audio whose length is a multiple of 160; the
// scorer's silence score is 1 - 0.001 x the frame's mean magnitude, so a
// frame of samples of 0.1 is speech and a quiet one silence.

#include <filesystem>
#include <fstream>
#include <string>

namespace brannowick::test {

inline void writeTinyFsmnPair(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    auto write = [&](const std::string& model, const std::string& signature, const std::string& body,
                     const std::string& output) {
        const fs::path dir = folder / (model + ".mlmodelc");
        fs::create_directories(dir);
        std::ofstream(dir / "model.mil") << "program(1.3)\n{\n    func main<ios17>(" << signature << ") {\n"
                                         << body << "    } -> (" << output << ");\n}\n";
        std::ofstream(dir / "coremldata.bin") << "";
    };
    write("FsmnVadPreprocessor", "tensor<fp32, [1, ?]> waveform",
          "        tensor<fp32, [1, ?, 160]> frames = reshape(shape = tensor<int32, [3]>([1, -1, 160]), x = waveform)"
          "[name = string(\"frames\")];\n"
          "        tensor<fp32, [1, ?, 400]> features = pad(constant_val = fp32(0.0), mode = string(\"constant\"), "
          "pad = tensor<int32, [6]>([0, 0, 0, 0, 0, 240]), x = frames)[name = string(\"features\")];\n",
          "features");
    write("FsmnVad", "tensor<fp32, [1, ?, 400]> feats",
          "        tensor<fp32, [1, ?, 400]> magnitude = abs(x = feats)[name = string(\"magnitude\")];\n"
          "        tensor<fp32, [1, ?, 1]> level = reduce_mean(axes = tensor<int32, [1]>([2]), keep_dims = bool(true), "
          "x = magnitude)[name = string(\"level\")];\n"
          "        tensor<fp32, [1, ?, 1]> scaled = mul(x = level, y = fp32(0.001))[name = string(\"scaled\")];\n"
          "        tensor<fp32, [1, ?, 1]> scores = sub(x = fp32(1.0), y = scaled)[name = string(\"scores\")];\n",
          "scores");
}

} // namespace brannowick::test
