// Bilinear upsampling and the general resize. Linear interpolation is
// separable, so a multi-axis resize runs one axis at a time; each pass reads
// two neighbours per output element.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include <algorithm>
#include <cmath>

namespace brannowick::ml::runtime {

namespace {

enum class Sampling { alignCorners, halfPixel, legacy };

// Source position of output element `i` along an axis of `in` resized to `out`,
// clamped to the input.
double sourcePosition(Sampling mode, int64_t i, int64_t in, int64_t out) {
    const auto di = static_cast<double>(i), dIn = static_cast<double>(in), dOut = static_cast<double>(out);
    double p = 0;
    switch (mode) {
    case Sampling::alignCorners: p = out > 1 ? di * (dIn - 1) / (dOut - 1) : 0.0; break;
    case Sampling::halfPixel: p = (di + 0.5) * dIn / dOut - 0.5; break;
    case Sampling::legacy: p = di * dIn / dOut; break;
    }
    return std::clamp(p, 0.0, std::max(0.0, dIn - 1));
}

// Resamples `src` (row-major, `shape`) along `axis` to `outSize` elements into
// `dst`, and updates `shape`.
void resampleAxis(const std::vector<double>& src, Dims& shape, std::size_t axis, int64_t outSize, Sampling mode,
                  bool nearest, std::vector<double>& dst) {
    const int64_t in = shape[axis];
    int64_t outer = 1, inner = 1;
    for (std::size_t k = 0; k < axis; ++k) outer *= shape[k];
    for (std::size_t k = axis + 1; k < shape.size(); ++k) inner *= shape[k];
    dst.assign(static_cast<std::size_t>(outer * outSize * inner), 0.0);
    if (in == 0 || outSize == 0) {
        shape[axis] = outSize;
        return;
    }
    Dims lo(static_cast<std::size_t>(outSize)), hi(static_cast<std::size_t>(outSize));
    std::vector<double> w(static_cast<std::size_t>(outSize));
    for (int64_t i = 0; i < outSize; ++i) {
        const double p = sourcePosition(mode, i, in, outSize);
        const auto k = static_cast<std::size_t>(i);
        lo[k] = std::min<int64_t>(in - 1, static_cast<int64_t>(std::floor(p)));
        hi[k] = std::min<int64_t>(in - 1, lo[k] + 1);
        w[k] = nearest ? 0.0 : p - static_cast<double>(lo[k]);
    }
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t i = 0; i < outSize; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double* a = src.data() + (o * in + lo[k]) * inner;
            const double* b = src.data() + (o * in + hi[k]) * inner;
            double* y = dst.data() + (o * outSize + i) * inner;
            const double wk = w[k];
            for (int64_t j = 0; j < inner; ++j) y[j] = a[j] + (b[j] - a[j]) * wk;
        }
    shape[axis] = outSize;
}

// Resizes the trailing axes of `x` to `sizes` and writes the result to output 0.
void resizeTrailing(Exec& e, const Tensor& x, const Dims& sizes, Sampling mode, bool nearest) {
    Dims shape = x.shape;
    // Doubles hold every int32 exactly, so nearest-neighbour integer resizing is exact.
    std::vector<double> cur, next;
    if (x.storage() == Storage::integer) cur.assign(x.i.begin(), x.i.end());
    else cur.assign(x.f.begin(), x.f.end());
    const std::size_t first = shape.size() - sizes.size();
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        // Reject before allocating: the sizes may come from a run-time tensor.
        Dims probe = shape;
        probe[first + k] = sizes[k];
        int64_t total = 1;
        for (int64_t d : probe)
            if (d < 0 || __builtin_mul_overflow(total, d, &total) || total > Tensor::kMaxElements)
                e.fail("resizing to " + shapeText(probe) + " is too large or invalid");
        if (sizes[k] == shape[first + k]) continue; // every grid maps i to i
        resampleAxis(cur, shape, first + k, sizes[k], mode, nearest, next);
        cur.swap(next);
    }
    Tensor& y = e.out(0);
    if (x.storage() == Storage::integer) {
        y.reset(x.dtype, shape);
        for (std::size_t k = 0; k < cur.size(); ++k) y.i[k] = static_cast<int32_t>(cur[k]);
    } else {
        y.reset(DType::fp32, shape);
        for (std::size_t k = 0; k < cur.size(); ++k) y.f[k] = static_cast<float>(cur[k]);
    }
}

void upsampleBilinear(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.rank() < 3) e.fail("x needs rank 3 or more");
    const double sh = e.real("scale_factor_height", 1), sw = e.real("scale_factor_width", 1);
    if (!(sh > 0) || !(sw > 0) || !std::isfinite(sh) || !std::isfinite(sw)) e.fail("scale factors must be positive");
    const bool align = e.flag("align_corners", true);
    const bool halfPixel = e.has("half_pixel_centers") ? e.flag("half_pixel_centers", false) : !align;
    if (align && halfPixel) e.fail("align_corners and half_pixel_centers cannot both be true");
    const Sampling mode = align ? Sampling::alignCorners : halfPixel ? Sampling::halfPixel : Sampling::legacy;
    const std::size_t r = x.shape.size();
    const double oh = std::floor(static_cast<double>(x.shape[r - 2]) * sh), ow = std::floor(static_cast<double>(x.shape[r - 1]) * sw);
    if (oh > static_cast<double>(Tensor::kMaxElements) || ow > static_cast<double>(Tensor::kMaxElements)) e.fail("scale factors too large");
    resizeTrailing(e, x, {static_cast<int64_t>(oh), static_cast<int64_t>(ow)}, mode, false);
}

void resize(Exec& e) {
    const Tensor& x = e.in("x");
    if (x.storage() == Storage::text) e.fail("x must be numeric");
    const auto shape = e.ints("shape");
    const int64_t dims = e.integer("resized_dims");
    if (dims < 1 || dims > x.rank() || dims > static_cast<int64_t>(shape.size()))
        e.fail("resized_dims " + std::to_string(dims) + " does not fit an input of rank " + std::to_string(x.rank()) + " and a shape of " +
               std::to_string(shape.size()) + " entries");
    const std::string interpolation = e.text("interpolation_mode", "LINEAR");
    const std::string sampling = e.text("sampling_mode", "DEFAULT");
    const bool nearest = interpolation == "NEAREST_NEIGHBOR";
    if (!nearest && interpolation != "LINEAR") e.fail("unknown interpolation mode \"" + interpolation + "\"");
    Sampling mode = Sampling::legacy;
    if (sampling == "DEFAULT") mode = Sampling::legacy;
    else if (sampling == "ALIGN_CORNERS") mode = Sampling::alignCorners;
    else if (sampling == "UNALIGN_CORNERS") mode = Sampling::halfPixel;
    else if (sampling == "STRICT_ALIGN_CORNERS" || sampling == "OFFSET_CORNERS") e.unsupported("resize with sampling mode " + sampling);
    else e.fail("unknown sampling mode \"" + sampling + "\"");
    // Nearest-neighbour reads floor of the default grid (as integer upsampling does);
    // other grids have no settled rounding rule here.
    if (nearest && mode != Sampling::legacy) e.unsupported("nearest-neighbour resize with sampling mode " + sampling);
    if (!nearest && x.storage() != Storage::real) e.fail("linear resize needs floating-point input");
    Dims sizes(static_cast<std::size_t>(dims));
    for (int64_t k = 0; k < dims; ++k) {
        const int64_t s = shape[shape.size() - static_cast<std::size_t>(dims) + static_cast<std::size_t>(k)];
        if (s < 0) e.fail("negative size in the target shape");
        sizes[static_cast<std::size_t>(k)] = s == 0 ? x.shape[x.shape.size() - static_cast<std::size_t>(dims) + static_cast<std::size_t>(k)] : s;
    }
    resizeTrailing(e, x, sizes, mode, nearest);
}

} // namespace

void registerResamplingKernels(KernelTable& t) {
    t["upsample_bilinear"] = upsampleBilinear;
    t["resize"] = resize;
}

} // namespace brannowick::ml::runtime
