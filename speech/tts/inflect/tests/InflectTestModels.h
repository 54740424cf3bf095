#pragma once
// Tiny compiled Inflect models for the tests: a micro encoder and the
// 256-frame synthesizer, with every other required model name present as an
// empty folder (so the cache test passes and no download starts).

#include "speech/foundation/ModelNames.h"
#include "speech/foundation/ml/tests/runtime/RuntimeTestSupport.h"

#include <cmath>

namespace rt_test {

constexpr int64_t C = 192;  // micro

// An encoder whose every real token lasts ceil(2.5) = 3 frames, with means
// 0.01·k per channel k and log deviations 0; and a 256-frame synthesizer that
// returns its latent, flattened and scaled down, as the audio.
inline fs::path writeMicroModels(const fs::path& root) {
    const fs::path folder = root / "inflect-v2-coreml" / "micro";
    std::vector<float> channel(C);
    for (int64_t k = 0; k < C; ++k) channel[static_cast<std::size_t>(k)] = 0.01f * static_cast<float>(k);
    const std::string encoder =
        "        tensor<fp32, [1, 192, 512]> m_p = mul(x = x_mask, y = " + floats(channel, {C, 1}) + ")[name = string(\"m\")];\n"
        "        tensor<fp32, [1, 192, 512]> logs_p = mul(x = m_p, y = fp32(0))[name = string(\"s\")];\n"
        "        tensor<fp32, [1, 1, 512]> logw = mul(x = x_mask, y = fp32(" + hexFloat(std::log(2.5f)) + "))[name = string(\"w\")];";
    writeModel(folder, program({{"tokens", {1, 512}, {}, "int32"}, {"x_mask", {1, 1, 512}, {}, "fp32"}}, encoder, {"m_p", "logs_p", "logw"}),
               nullptr, {}, "encoder.mlmodelc");
    const std::string synth =
        "        tensor<fp32, [49152]> flat = reshape(shape = tensor<int32, [1]>([49152]), x = z_p)[name = string(\"r\")];\n"
        "        tensor<fp32, [49152]> audio = mul(x = flat, y = fp32(0.5))[name = string(\"a\")];";
    writeModel(folder, program({{"y_mask", {1, 1, 256}, {}, "fp32"}, {"z_p", {1, C, 256}, {}, "fp32"}}, synth, {"audio"}),
               nullptr, {}, "synthesizer_f256.mlmodelc");
    for (const auto& name : brannowick::ModelNames::Inflect::requiredModels())
        if (!fs::exists(folder / name)) fs::create_directories(folder / name);
    return folder;
}


} // namespace rt_test
