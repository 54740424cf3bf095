#pragma once
// Program texts of tiny compiled transducer models for the runtime tests.
//
// Prediction network: features (n, n²) as [1, 2, 1] with n = h_in[0] + 1,
// and the advanced states h_in + 1, c_in + 1, so n - 1 counts the tokens fed.
// Joint: scores 2k·n − k² for the tokens 1..1023 (largest at k = n) and, for
// the blank, n² − 10·(loudness − threshold): a frame louder than the
// threshold emits token n, a quieter one the blank. Either the scores
// ("logits") or their arg-max ("token_id") is returned.
#include "speech/foundation/ml/tests/runtime/RuntimeTestSupport.h"

#include <string>
#include <vector>

namespace brannowick::tiny {

using namespace rt_test;

inline std::string line(const std::string& type, const std::string& name, const std::string& call) {
    return "        " + type + " " + name + " = " + call + "[name = string(\"" + name + "\")];\n";
}

// `features` named `output`; states [layers, 1, hidden] from h_in/c_in.
inline std::string predictionBody(const std::string& output, int64_t layers, int64_t hidden) {
    std::string b;
    b += line(ttype("fp32", {layers, 1, hidden}), "h_out", "add(x = h_in, y = fp32(1.0))");
    b += line(ttype("fp32", {layers, 1, hidden}), "c_out", "add(x = c_in, y = fp32(1.0))");
    b += line(ttype("fp32", {1, 1, 1}), "n", "slice_by_index(begin = " + ints({0, 0, 0}) + ", end = " + ints({1, 1, 1}) + ", x = h_out)");
    b += line(ttype("fp32", {1, 1, 1}), "nn", "mul(x = n, y = n)");
    b += line(ttype("fp32", {1, 1, 2}), "pair", "concat(axis = int32(2), interleave = bool(false), values = (n, nn))");
    b += line(ttype("fp32", {1, 2, 1}), output, "reshape(shape = " + ints({1, 2, 1}) + ", x = pair)");
    return b;
}

// classes = vocabulary + blank; the blank's index is `blank`.
inline std::string jointBody(WeightWriter& weights, const std::string& encoderInput, const std::string& features, int64_t classes,
                             int64_t blank, float threshold, bool argmax) {
    constexpr float gain = 10.0f;
    std::vector<float> we(static_cast<std::size_t>(classes), 0.0f), wd(static_cast<std::size_t>(classes) * 2, 0.0f),
        bias(static_cast<std::size_t>(classes), -1e9f);
    for (int64_t k = 1; k < 1024 && k < classes; ++k) {
        if (k == blank) continue;
        wd[static_cast<std::size_t>(k) * 2] = 2.0f * static_cast<float>(k);
        bias[static_cast<std::size_t>(k)] = -static_cast<float>(k) * static_cast<float>(k);
    }
    we[static_cast<std::size_t>(blank)] = -gain;
    wd[static_cast<std::size_t>(blank) * 2 + 1] = 1.0f;
    bias[static_cast<std::size_t>(blank)] = gain * threshold;
    const uint64_t weOffset = weights.addFp32(we), wdOffset = weights.addFp16(wd), biasOffset = weights.addFp32(bias);
    std::string b;
    b += "        " + ttype("fp32", {classes, 1}) + " we = const()[name = string(\"we\"), val = " + blob("fp32", {classes, 1}, weOffset) + "];\n";
    b += "        " + ttype("fp16", {classes, 2}) + " wd = const()[name = string(\"wd\"), val = " + blob("fp16", {classes, 2}, wdOffset) + "];\n";
    b += "        " + ttype("fp32", {classes}) + " jb = const()[name = string(\"jb\"), val = " + blob("fp32", {classes}, biasOffset) + "];\n";
    b += line(ttype("fp32", {1, 1}), "e", "reshape(shape = " + ints({1, 1}) + ", x = " + encoderInput + ")");
    b += line(ttype("fp32", {1, 2}), "d", "reshape(shape = " + ints({1, 2}) + ", x = " + features + ")");
    b += line(ttype("fp32", {1, classes}), "le", "linear(bias = jb, weight = we, x = e)");
    b += line(ttype("fp32", {1, classes}), "ld", "linear(weight = wd, x = d)");
    if (!argmax) return b + line(ttype("fp32", {1, classes}), "logits", "add(x = le, y = ld)");
    b += line(ttype("fp32", {1, classes}), "scores", "add(x = le, y = ld)");
    b += line(ttype("int32", {1}), "best", "reduce_argmax(axis = int32(-1), keep_dims = bool(false), x = scores)");
    b += line(ttype("int32", {1, 1, 1}), "token_id", "reshape(shape = " + ints({1, 1, 1}) + ", x = best)");
    return b;
}

// "▁w<k>" for k below `count`.
inline std::string vocabularyJson(int count) {
    std::string s = "{";
    for (int k = 0; k < count; ++k) s += (k ? ", \"" : "\"") + std::to_string(k) + "\": \"\\u2581w" + std::to_string(k) + "\"";
    return s + "}";
}

// "w1 w2 ... wN".
inline std::string counting(int n) {
    std::string text;
    for (int k = 1; k <= n; ++k) text += (k > 1 ? " w" : "w") + std::to_string(k);
    return text;
}

// Half a second of silence, then `seconds` of loud noise, then silence to `total` seconds.
inline std::vector<float> burst(double seconds, double total) {
    std::vector<float> clip(static_cast<std::size_t>(total * 16000), 0.0f);
    uint32_t state = 12345;
    for (std::size_t k = 8000; k < 8000 + static_cast<std::size_t>(seconds * 16000) && k < clip.size(); ++k) {
        state = state * 1664525u + 1013904223u;
        clip[k] = 0.4f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
    return clip;
}

} // namespace brannowick::tiny
