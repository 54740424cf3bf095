#pragma once
// The conformer encoder of the batch recognizer's size as program text, for
// the model runtime and recognizer benchmarks: convolution subsampling (8x,
// 256 channels) and 24 conformer blocks of width 1024, 8 heads, feed-forward
// 4096, convolution kernel 9, weights streamed through the shared writer.

#include "bench/SyntheticModelWriter.h"

#include <cmath>
#include <sstream>
#include <string>

namespace zorel::bench {

inline constexpr int kWidth = 1024, kHeads = 8, kFF = 4096, kKernel = 9, kBlocks = 24, kSub = 256;

// Appends the statements of the encoder over `mel` ([1, 80, melFrames],
// melFrames a multiple of 8) to `body`, ending in "encoder" of shape [T, 1024]
// (T = melFrames / 8).
inline void writeConformerEncoderBody(Writer& w, std::ostringstream& body, int melFrames) {
    const int T = melFrames / 8;
    // Subsampling front end on [1, 1, time, 80].
    body << "        tensor<fp32, [1, " << melFrames << ", 80]> mt = transpose(perm = " << ints({0, 2, 1}) << ", x = mel)[name = string(\"mt\")];\n";
    body << "        tensor<fp32, [1, 1, " << melFrames << ", 80]> m4 = expand_dims(axes = " << ints({1}) << ", x = mt)[name = string(\"m4\")];\n";
    body << w.weight("c1w", {kSub, 1, 3, 3}, 0.3f) << w.weight("c1b", {kSub}, 0.1f);
    body << "        tensor<fp32, [1, " << kSub << ", " << melFrames / 2 << ", 40]> c1 = conv(bias = c1b, dilations = " << ints({1, 1}) << ", groups = int32(1), pad = " << ints({0, 0, 0, 0})
         << ", pad_type = string(\"same\"), strides = " << ints({2, 2}) << ", weight = c1w, x = m4)[name = string(\"c1\")];\n";
    body << "        tensor<fp32, [1, " << kSub << ", " << melFrames / 2 << ", 40]> r1 = relu(x = c1)[name = string(\"r1\")];\n";
    std::string prev = "r1";
    int t = melFrames / 2, f = 40;
    for (int s = 2; s <= 3; ++s) {
        t /= 2;
        f /= 2;
        const std::string n = std::to_string(s);
        body << w.weight("dw" + n, {kSub, 1, 3, 3}, 0.3f) << w.weight("pw" + n, {kSub, kSub, 1, 1}, 0.06f) << w.weight("pb" + n, {kSub}, 0.1f);
        body << "        tensor<fp32, [1, " << kSub << ", " << t << ", " << f << "]> d" << n << " = conv(dilations = " << ints({1, 1}) << ", groups = int32(" << kSub << "), pad = " << ints({0, 0, 0, 0})
             << ", pad_type = string(\"same\"), strides = " << ints({2, 2}) << ", weight = dw" << n << ", x = " << prev << ")[name = string(\"d" << n << "\")];\n";
        body << "        tensor<fp32, [1, " << kSub << ", " << t << ", " << f << "]> p" << n << " = conv(bias = pb" << n << ", dilations = " << ints({1, 1}) << ", groups = int32(1), pad = " << ints({0, 0, 0, 0})
             << ", pad_type = string(\"valid\"), strides = " << ints({1, 1}) << ", weight = pw" << n << ", x = d" << n << ")[name = string(\"p" << n << "\")];\n";
        body << "        tensor<fp32, [1, " << kSub << ", " << t << ", " << f << "]> r" << n << " = relu(x = p" << n << ")[name = string(\"r" << n << "\")];\n";
        prev = "r" + n;
    }
    body << "        tensor<fp32, [1, " << T << ", " << kSub << ", 10]> st = transpose(perm = " << ints({0, 2, 1, 3}) << ", x = " << prev << ")[name = string(\"st\")];\n";
    body << "        tensor<fp32, [" << T << ", " << kSub * 10 << "]> sf = reshape(shape = " << ints({T, kSub * 10}) << ", x = st)[name = string(\"sf\")];\n";
    body << w.weight("inw", {kWidth, kSub * 10}, 0.02f) << w.weight("inb", {kWidth}, 0.1f);
    body << "        tensor<fp32, [" << T << ", " << kWidth << "]> x0 = linear(bias = inb, weight = inw, x = sf)[name = string(\"x0\")];\n";
    std::string x = "x0";
    const std::string row = dims({T, kWidth});
    const std::string wide = dims({T, kFF});
    auto ln = [&](const std::string& out, const std::string& in, const std::string& p) {
        body << w.weight(p + "g", {kWidth}, 0.1f, 1.0f) << w.weight(p + "b", {kWidth}, 0.1f);
        body << "        tensor<fp32, " << row << "> " << out << " = layer_norm(axes = " << ints({-1}) << ", beta = " << p << "b, epsilon = fp32(0x1.4f8b58p-17), gamma = " << p
             << "g, x = " << in << ")[name = string(\"" << out << "\")];\n";
    };
    auto linear = [&](const std::string& out, const std::string& shape, const std::string& in, const std::string& p, int o, int i) {
        body << w.weight(p + "w", {o, i}, 1.0f / std::sqrt(static_cast<float>(i))) << w.weight(p + "b", {o}, 0.05f);
        body << "        tensor<fp32, " << shape << "> " << out << " = linear(bias = " << p << "b, weight = " << p << "w, x = " << in << ")[name = string(\"" << out << "\")];\n";
    };
    auto feedForward = [&](const std::string& b, const std::string& tag) {
        const std::string p = b + tag;
        ln(p + "n", x, p + "ln");
        linear(p + "h", wide, p + "n", p + "l1", kFF, kWidth);
        body << "        tensor<fp32, " << wide << "> " << p << "s = silu(x = " << p << "h)[name = string(\"" << p << "s\")];\n";
        linear(p + "o", row, p + "s", p + "l2", kWidth, kFF);
        body << "        tensor<fp32, " << row << "> " << p << "half = mul(x = " << p << "o, y = fp32(0.5))[name = string(\"" << p << "half\")];\n";
        body << "        tensor<fp32, " << row << "> " << p << "r = add(x = " << x << ", y = " << p << "half)[name = string(\"" << p << "r\")];\n";
        x = p + "r";
    };
    const int dh = kWidth / kHeads;
    const std::string heads = dims({1, T, kHeads, dh});
    const std::string headsT = dims({1, kHeads, T, dh});
    const std::string scores = dims({1, kHeads, T, T});
    for (int blk = 0; blk < kBlocks; ++blk) {
        std::string b("b");
        b.append(std::to_string(blk)).append("_");
        feedForward(b, "f1");
        // Self-attention.
        ln(b + "an", x, b + "aln");
        for (const char* h : {"q", "k", "v"}) {
            linear(b + h, row, b + "an", b + h + "l", kWidth, kWidth);
            body << "        tensor<fp32, " << heads << "> " << b << h << "r = reshape(shape = " << ints({1, T, kHeads, dh}) << ", x = " << b << h << ")[name = string(\"" << b << h << "r\")];\n";
            body << "        tensor<fp32, " << headsT << "> " << b << h << "t = transpose(perm = " << ints({0, 2, 1, 3}) << ", x = " << b << h << "r)[name = string(\"" << b << h << "t\")];\n";
        }
        body << "        tensor<fp32, " << scores << "> " << b << "sc = matmul(transpose_x = bool(false), transpose_y = bool(true), x = " << b << "qt, y = " << b << "kt)[name = string(\"" << b << "sc\")];\n";
        body << "        tensor<fp32, " << scores << "> " << b << "ss = mul(x = " << b << "sc, y = fp32(" << 1.0 / std::sqrt(static_cast<double>(dh)) << "))[name = string(\"" << b << "ss\")];\n";
        body << "        tensor<fp32, " << scores << "> " << b << "sm = softmax(axis = int32(-1), x = " << b << "ss)[name = string(\"" << b << "sm\")];\n";
        body << "        tensor<fp32, " << headsT << "> " << b << "ctx = matmul(transpose_x = bool(false), transpose_y = bool(false), x = " << b << "sm, y = " << b << "vt)[name = string(\"" << b << "ctx\")];\n";
        body << "        tensor<fp32, " << heads << "> " << b << "ct = transpose(perm = " << ints({0, 2, 1, 3}) << ", x = " << b << "ctx)[name = string(\"" << b << "ct\")];\n";
        body << "        tensor<fp32, " << row << "> " << b << "cr = reshape(shape = " << ints({T, kWidth}) << ", x = " << b << "ct)[name = string(\"" << b << "cr\")];\n";
        linear(b + "ao", row, b + "cr", b + "aol", kWidth, kWidth);
        body << "        tensor<fp32, " << row << "> " << b << "ar = add(x = " << x << ", y = " << b << "ao)[name = string(\"" << b << "ar\")];\n";
        x = b + "ar";
        // Convolution module.
        ln(b + "cn", x, b + "cln");
        const std::string glu = dims({T, 2 * kWidth});
        linear(b + "pw1", glu, b + "cn", b + "pw1l", 2 * kWidth, kWidth);
        body << "        tensor<fp32, " << row << "> " << b << "ga, tensor<fp32, " << row << "> " << b << "gb = split(axis = int32(1), num_splits = int32(2), x = " << b << "pw1)[name = string(\"" << b << "sp\")];\n";
        body << "        tensor<fp32, " << row << "> " << b << "gs = sigmoid(x = " << b << "gb)[name = string(\"" << b << "gs\")];\n";
        body << "        tensor<fp32, " << row << "> " << b << "g = mul(x = " << b << "ga, y = " << b << "gs)[name = string(\"" << b << "g\")];\n";
        body << "        tensor<fp32, [" << kWidth << ", " << T << "]> " << b << "gt = transpose(perm = " << ints({1, 0}) << ", x = " << b << "g)[name = string(\"" << b << "gt\")];\n";
        body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "g3 = expand_dims(axes = " << ints({0}) << ", x = " << b << "gt)[name = string(\"" << b << "g3\")];\n";
        body << w.weight(b + "dww", {kWidth, 1, kKernel}, 0.3f) << w.weight(b + "dwb", {kWidth}, 0.05f);
        body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "dw = conv(bias = " << b << "dwb, dilations = " << ints({1}) << ", groups = int32(" << kWidth << "), pad = " << ints({0, 0})
             << ", pad_type = string(\"same\"), strides = " << ints({1}) << ", weight = " << b << "dww, x = " << b << "g3)[name = string(\"" << b << "dw\")];\n";
        body << w.weight(b + "bnm", {kWidth}, 0.1f) << w.weight(b + "bnv", {kWidth}, 0.2f, 1.0f);
        body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "bn = batch_norm(epsilon = fp32(0.00001), mean = " << b << "bnm, variance = " << b << "bnv, x = " << b << "dw)[name = string(\"" << b << "bn\")];\n";
        body << "        tensor<fp32, [1, " << kWidth << ", " << T << "]> " << b << "bs = silu(x = " << b << "bn)[name = string(\"" << b << "bs\")];\n";
        body << "        tensor<fp32, [" << kWidth << ", " << T << "]> " << b << "b2 = squeeze(axes = " << ints({0}) << ", x = " << b << "bs)[name = string(\"" << b << "b2\")];\n";
        body << "        tensor<fp32, " << row << "> " << b << "bt = transpose(perm = " << ints({1, 0}) << ", x = " << b << "b2)[name = string(\"" << b << "bt\")];\n";
        linear(b + "pw2", row, b + "bt", b + "pw2l", kWidth, kWidth);
        body << "        tensor<fp32, " << row << "> " << b << "cres = add(x = " << x << ", y = " << b << "pw2)[name = string(\"" << b << "cres\")];\n";
        x = b + "cres";
        feedForward(b, "f2");
        ln(b + "out", x, b + "oln");
        x = b + "out";
    }
    body << "        tensor<fp32, " << row << "> encoder = identity(x = " << x << ")[name = string(\"encoder\")];\n";
}

} // namespace zorel::bench
