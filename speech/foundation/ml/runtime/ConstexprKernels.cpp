// Weight decompression (run once when a model is planned) and the run-time
// quantize/dequantize pair.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include <cmath>

namespace brannowick::ml::runtime {

namespace {

std::vector<int64_t> stridesOf(std::span<const int64_t> shape) {
    std::vector<int64_t> s(shape.size(), 1);
    for (std::size_t k = shape.size(); k-- > 1;) s[k - 1] = s[k] * shape[k];
    return s;
}

// Per-axis vector or scalar parameter value for element `k` of a tensor of `shape`.
double alongAxis(const Tensor& p, int64_t k, std::span<const int64_t> shape, int64_t axis, const std::vector<int64_t>& strides) {
    if (p.count() == 1) return p.at(0);
    return p.at((k / strides[static_cast<std::size_t>(axis)]) % shape[static_cast<std::size_t>(axis)]);
}

void affineDequantize(Exec& e) {
    const Tensor& q = e.in("quantized_data");
    const Tensor& zp = e.in("zero_point");
    const Tensor& scale = e.realIn("scale");
    const int64_t axis = normAxis(e, e.integer("axis", 0), q.rank());
    const int64_t dim = q.rank() ? q.shape[static_cast<std::size_t>(axis)] : 1;
    for (const Tensor* p : {&zp, &scale})
        if (p->count() != 1 && p->count() != dim) e.fail("zero_point and scale must be scalars or have " + std::to_string(dim) + " elements");
    Tensor& y = e.out(0);
    y.reset(scale.dtype, q.shape);
    const auto st = stridesOf(q.shape);
    for (int64_t k = 0; k < q.count(); ++k)
        y.f[static_cast<std::size_t>(k)] = static_cast<float>((q.at(k) - alongAxis(zp, k, q.shape, axis, st)) * alongAxis(scale, k, q.shape, axis, st));
}

// Unpacks `count` n-bit values packed from the least significant bit.
std::vector<int32_t> unpackBits(Exec& e, const Tensor& bytes, int bits, int64_t count) {
    if (static_cast<int64_t>(bytes.i.size()) * 8 < count * bits) e.fail("too few packed bytes");
    std::vector<int32_t> out(static_cast<std::size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
        const int64_t bit = k * bits;
        const auto byte = static_cast<std::size_t>(bit / 8);
        unsigned v = static_cast<unsigned>(bytes.i[byte]) & 0xffu;
        if (byte + 1 < bytes.i.size()) v |= (static_cast<unsigned>(bytes.i[byte + 1]) & 0xffu) << 8;
        out[static_cast<std::size_t>(k)] = static_cast<int32_t>((v >> (bit % 8)) & ((1u << bits) - 1));
    }
    return out;
}

int64_t product(std::span<const int64_t> s) {
    int64_t n = 1;
    for (int64_t d : s) {
        if (d < 0) return -1;
        n *= d;
    }
    return n;
}

void setValue(Tensor& y, int64_t k, double v) {
    if (y.storage() == Storage::real) y.f[static_cast<std::size_t>(k)] = static_cast<float>(v);
    else y.i[static_cast<std::size_t>(k)] = static_cast<int32_t>(v);
}

// Index of the table block of element `k` (of a tensor of `shape`) in tables laid out over `groups`.
int64_t groupOf(int64_t k, std::span<const int64_t> shape, std::span<const int64_t> groups) {
    int64_t g = 0;
    int64_t rem = k;
    std::vector<int64_t> idx(shape.size());
    for (std::size_t d = shape.size(); d-- > 0;) {
        idx[d] = rem % shape[d];
        rem /= shape[d];
    }
    for (std::size_t d = 0; d < shape.size(); ++d) g = g * groups[d] + idx[d] / (shape[d] / groups[d]);
    return g;
}

void lutToDense(Exec& e) {
    const Tensor& indices = e.in("indices");
    const Tensor& lut = e.in("lut");
    if (e.has("shape")) {
        // Older form: packed bytes, one flat table.
        const auto shape = e.ints("shape");
        const int64_t n = lut.count();
        int bits = 0;
        while ((int64_t{1} << bits) < n) ++bits;
        if ((int64_t{1} << bits) != n || (bits != 1 && bits != 2 && bits != 4 && bits != 6 && bits != 8)) e.fail("lookup table of " + std::to_string(n) + " entries");
        const int64_t count = product(shape);
        if (count < 0) e.fail("negative shape");
        const auto idx = unpackBits(e, indices, bits, count);
        Tensor& y = e.out(0);
        y.reset(lut.dtype, shape);
        for (int64_t k = 0; k < count; ++k) setValue(y, k, lut.at(idx[static_cast<std::size_t>(k)]));
        return;
    }
    const int64_t r = indices.rank();
    if (lut.rank() != r + 2) e.fail("lookup table rank must be the indices' rank + 2");
    const int64_t entries = lut.shape[static_cast<std::size_t>(r)], V = lut.shape[static_cast<std::size_t>(r + 1)];
    std::span<const int64_t> groups(lut.shape.data(), static_cast<std::size_t>(r));
    for (int64_t d = 0; d < r; ++d)
        if (groups[static_cast<std::size_t>(d)] <= 0 || indices.shape[static_cast<std::size_t>(d)] % groups[static_cast<std::size_t>(d)]) e.fail("table groups do not divide the indices");
    const int64_t axis = V > 1 ? normAxis(e, e.integer("vector_axis", 0), r) : 0;
    std::vector<int64_t> shape = indices.shape;
    if (V > 1) shape[static_cast<std::size_t>(axis)] *= V;
    Tensor& y = e.out(0);
    y.reset(lut.dtype, shape);
    const auto ys = stridesOf(shape);
    std::vector<int64_t> idx(static_cast<std::size_t>(r), 0);
    for (int64_t k = 0; k < indices.count(); ++k) {
        const int64_t g = groupOf(k, indices.shape, groups);
        const int64_t entry = static_cast<int64_t>(indices.at(k));
        if (entry < 0 || entry >= entries) e.fail("index outside the lookup table");
        int64_t base = 0;
        for (std::size_t d = 0; d < idx.size(); ++d) base += (static_cast<int64_t>(d) == axis && V > 1 ? idx[d] * V : idx[d]) * ys[d];
        for (int64_t v = 0; v < V; ++v)
            setValue(y, base + v * (V > 1 ? ys[static_cast<std::size_t>(axis)] : 0), lut.at((g * entries + entry) * V + v));
        for (std::size_t d = idx.size(); d-- > 0;) {
            if (++idx[d] < indices.shape[d]) break;
            idx[d] = 0;
        }
    }
}

void sparseToDense(Exec& e) {
    const Tensor& data = e.in("nonzero_data");
    const Tensor& mask = e.in("mask");
    std::vector<int64_t> shape;
    std::vector<int32_t> bits;
    if (e.has("shape")) {
        shape = e.ints("shape").vector();
        const int64_t count = product(shape);
        if (count < 0) e.fail("negative shape");
        bits = unpackBits(e, mask, 1, count);
    } else {
        shape = mask.shape;
        bits.assign(mask.i.begin(), mask.i.end());
    }
    Tensor& y = e.out(0);
    y.reset(data.dtype, shape);
    int64_t next = 0;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        if (!bits[k]) {
            setValue(y, static_cast<int64_t>(k), 0);
            continue;
        }
        if (next >= data.count()) e.fail("the mask sets more elements than there are values");
        setValue(y, static_cast<int64_t>(k), data.at(next++));
    }
    if (next != data.count()) e.fail("the mask sets fewer elements than there are values");
}

void blockwiseShiftScale(Exec& e) {
    const Tensor& data = e.in("data");
    const Tensor& scale = e.realIn("scale");
    const Tensor* offset = e.opt("offset");
    if (scale.rank() != data.rank()) e.fail("scale must have the data's rank");
    for (int64_t d = 0; d < data.rank(); ++d)
        if (scale.shape[static_cast<std::size_t>(d)] <= 0 || data.shape[static_cast<std::size_t>(d)] % scale.shape[static_cast<std::size_t>(d)]) e.fail("scale does not divide the data into blocks");
    if (offset && offset->shape != scale.shape) e.fail("offset must have the scale's shape");
    Tensor& y = e.out(0);
    y.reset(scale.dtype, data.shape);
    for (int64_t k = 0; k < data.count(); ++k) {
        const int64_t g = groupOf(k, data.shape, scale.shape);
        y.f[static_cast<std::size_t>(k)] = static_cast<float>(scale.at(g) * (data.at(k) - (offset ? offset->at(g) : 0.0)));
    }
}

void lutToSparse(Exec& e) {
    const Tensor& mask = e.in("indices_mask");
    const Tensor& nz = e.in("indices_nonzero_data");
    const Tensor& lut = e.in("lut");
    const int64_t r = mask.rank();
    if (lut.rank() != r + 2) e.fail("lookup table rank must be the mask's rank + 2");
    const int64_t entries = lut.shape[static_cast<std::size_t>(r)], V = lut.shape[static_cast<std::size_t>(r + 1)];
    std::span<const int64_t> groups(lut.shape.data(), static_cast<std::size_t>(r));
    const int64_t axis = V > 1 ? normAxis(e, e.integer("vector_axis", 0), r) : 0;
    std::vector<int64_t> shape = mask.shape;
    if (V > 1) shape[static_cast<std::size_t>(axis)] *= V;
    Tensor& outMask = e.out(0);
    Tensor& values = e.out(1);
    outMask.reset(DType::uint1, shape);
    int64_t set = 0;
    for (int64_t k = 0; k < mask.count(); ++k) set += mask.at(k) != 0;
    if (set != nz.count()) e.fail("the mask and the non-zero indices disagree");
    values.reset(lut.dtype, {set * V});
    const auto ys = stridesOf(shape);
    std::vector<int64_t> idx(static_cast<std::size_t>(r), 0);
    int64_t next = 0;
    for (int64_t k = 0; k < mask.count(); ++k) {
        int64_t base = 0;
        for (std::size_t d = 0; d < idx.size(); ++d) base += (static_cast<int64_t>(d) == axis && V > 1 ? idx[d] * V : idx[d]) * ys[d];
        const bool on = mask.at(k) != 0;
        for (int64_t v = 0; v < V; ++v) outMask.i[static_cast<std::size_t>(base + v * (V > 1 ? ys[static_cast<std::size_t>(axis)] : 0))] = on;
        if (on) {
            const int64_t g = groupOf(k, mask.shape, groups);
            const auto entry = static_cast<int64_t>(nz.at(next));
            if (entry < 0 || entry >= entries) e.fail("index outside the lookup table");
            for (int64_t v = 0; v < V; ++v) setValue(values, next * V + v, lut.at((g * entries + entry) * V + v));
            ++next;
        }
        for (std::size_t d = idx.size(); d-- > 0;) {
            if (++idx[d] < mask.shape[d]) break;
            idx[d] = 0;
        }
    }
}

void sparseBlockwiseShiftScale(Exec& e) {
    const Tensor& mask = e.in("data_mask");
    const Tensor& nz = e.in("nonzero_data");
    const Tensor& scale = e.realIn("scale");
    const Tensor* offset = e.opt("offset");
    if (scale.rank() != mask.rank()) e.fail("scale must have the mask's rank");
    for (int64_t d = 0; d < mask.rank(); ++d)
        if (scale.shape[static_cast<std::size_t>(d)] <= 0 || mask.shape[static_cast<std::size_t>(d)] % scale.shape[static_cast<std::size_t>(d)]) e.fail("scale does not divide the mask into blocks");
    Tensor& outMask = e.out(0);
    Tensor& values = e.out(1);
    outMask = mask;
    values.reset(scale.dtype, nz.shape);
    int64_t next = 0;
    for (int64_t k = 0; k < mask.count(); ++k) {
        if (mask.at(k) == 0) continue;
        if (next >= nz.count()) e.fail("the mask sets more elements than there are values");
        const int64_t g = groupOf(k, mask.shape, scale.shape);
        values.f[static_cast<std::size_t>(next)] = static_cast<float>(scale.at(g) * (nz.at(next) - (offset ? offset->at(g) : 0.0)));
        ++next;
    }
    if (next != nz.count()) e.fail("the mask sets fewer elements than there are values");
}

void quantizeOps(Exec& e, bool quantize) {
    const Tensor& x = e.in("input");
    const Tensor& scale = e.realIn("scale");
    const Tensor* zp = e.opt("zero_point");
    const int64_t axis = e.has("axis") ? normAxis(e, e.integer("axis"), x.rank()) : 0;
    const auto st = stridesOf(x.shape);
    Tensor& y = e.out(0);
    if (quantize) {
        const std::string to = e.text("output_dtype", "int8");
        const bool isU = to == "uint8";
        if (!isU && to != "int8") e.fail("output_dtype must be int8 or uint8");
        y.reset(isU ? DType::uint8 : DType::int8, x.shape);
        for (int64_t k = 0; k < x.count(); ++k) {
            const double z = zp ? alongAxis(*zp, k, x.shape, axis, st) : 0.0;
            double v = std::nearbyint(x.at(k) / alongAxis(scale, k, x.shape, axis, st)) + z;
            v = isU ? std::fmin(std::fmax(v, 0.0), 255.0) : std::fmin(std::fmax(v, -128.0), 127.0);
            y.i[static_cast<std::size_t>(k)] = v != v ? 0 : static_cast<int32_t>(v);
        }
        return;
    }
    y.reset(scale.dtype, x.shape);
    for (int64_t k = 0; k < x.count(); ++k) {
        const double z = zp ? alongAxis(*zp, k, x.shape, axis, st) : 0.0;
        y.f[static_cast<std::size_t>(k)] = static_cast<float>((x.at(k) - z) * alongAxis(scale, k, x.shape, axis, st));
    }
}

} // namespace

void registerConstexprKernels(KernelTable& t) {
    t["constexpr_affine_dequantize"] = affineDequantize;
    t["constexpr_cast"] = [](Exec& e) {
        const Tensor& x = e.in("source_val");
        const std::string to = e.text("output_dtype", "fp32");
        if (to != "fp32" && to != "fp16") e.fail("constexpr_cast to " + to);
        Tensor& y = e.out(0);
        y = x;
        y.dtype = DType::fp32;
    };
    t["constexpr_lut_to_dense"] = lutToDense;
    t["constexpr_sparse_to_dense"] = sparseToDense;
    t["constexpr_blockwise_shift_scale"] = blockwiseShiftScale;
    t["constexpr_lut_to_sparse"] = lutToSparse;
    t["constexpr_sparse_blockwise_shift_scale"] = sparseBlockwiseShiftScale;
    t["quantize"] = [](Exec& e) { quantizeOps(e, true); };
    t["dequantize"] = [](Exec& e) { quantizeOps(e, false); };
}

} // namespace brannowick::ml::runtime
