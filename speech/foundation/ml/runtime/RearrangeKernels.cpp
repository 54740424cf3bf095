// Ops that move elements without computing on them: reshaping to pieces of
// other tensors' shapes, reversing the first `length` steps of each sequence
// in a batch, and folding spatial blocks into channels. Every length and
// shape taken from a tensor is checked before anything is copied.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include <algorithm>
#include <cstring>

namespace brannowick::ml::runtime {

namespace {

// x's elements in their order, under the shape made of the slices
// ref_tensors[k].shape[begins[k]:ends[k]] (to the end where end_masks[k]).
// Slice bounds follow Python: negatives count from the end, and bounds are
// cut to the rank.
void reshapeLike(Exec& e) {
    const Tensor& x = e.in("x");
    const auto refs = e.tuple("ref_tensors"), begins = e.tuple("begins"), ends = e.tuple("ends"), masks = e.tuple("end_masks");
    if (begins.size() != refs.size() || ends.size() != refs.size() || masks.size() != refs.size())
        e.fail("ref_tensors, begins, ends and end_masks must have one entry each per reference (" + std::to_string(refs.size()) + ")");
    thread_local std::vector<int64_t> shape;
    shape.clear();
    for (std::size_t k = 0; k < refs.size(); ++k) {
        if (begins[k]->count() != 1 || ends[k]->count() != 1 || masks[k]->count() != 1) e.fail("begins, ends and end_masks hold single values");
        const int64_t rank = refs[k]->rank();
        auto bound = [rank](int64_t v) { return std::clamp<int64_t>(v < 0 ? v + rank : v, 0, rank); };
        const int64_t begin = bound(static_cast<int64_t>(begins[k]->at(0)));
        const int64_t end = masks[k]->at(0) != 0 ? rank : bound(static_cast<int64_t>(ends[k]->at(0)));
        for (int64_t d = begin; d < end; ++d) shape.push_back(refs[k]->shape[static_cast<std::size_t>(d)]);
    }
    int64_t count = 1;
    for (int64_t d : shape) count *= d;
    if (count != x.count()) e.fail("cannot reshape " + shapeText(x.shape) + " to " + shapeText(shape));
    Tensor& y = e.out(0);
    y.reset(computeType(x), shape);
    switch (x.storage()) {
    case Storage::real: std::copy(x.f.begin(), x.f.end(), y.f.begin()); break;
    case Storage::integer: std::copy(x.i.begin(), x.i.end(), y.i.begin()); break;
    case Storage::text: std::copy(x.s.begin(), x.s.end(), y.s.begin()); break;
    }
}

// For each batch entry b (along batch_axis), the first lengths[b] elements
// along seq_axis are reversed; the rest stay where they are.
void reverseSequence(Exec& e) {
    const Tensor& x = e.in("x");
    const Tensor& lengths = e.in("lengths");
    if (lengths.storage() != Storage::integer || lengths.rank() != 1) e.fail("lengths must be an integer vector");
    if (x.rank() < 2) e.fail("x needs a sequence axis and a batch axis");
    const auto seqAxis = static_cast<std::size_t>(normAxis(e, e.integer("seq_axis", 0), x.rank()));
    const auto batchAxis = static_cast<std::size_t>(normAxis(e, e.integer("batch_axis", 0), x.rank()));
    if (seqAxis == batchAxis) e.fail("seq_axis and batch_axis must differ");
    const int64_t steps = x.shape[seqAxis], batch = x.shape[batchAxis];
    if (lengths.count() != batch) e.fail(std::to_string(lengths.count()) + " lengths for a batch of " + std::to_string(batch));
    for (int32_t n : lengths.i)
        if (n < 0 || n > steps) e.fail("length " + std::to_string(n) + " outside a sequence of " + std::to_string(steps));
    Tensor& y = e.out(0);
    y.reset(computeType(x), x.shape);
    // Row-major strides of the two axes.
    int64_t seqStride = 1, batchStride = 1, stride = 1;
    for (std::size_t d = x.shape.size(); d-- > 0;) {
        if (d == seqAxis) seqStride = stride;
        if (d == batchAxis) batchStride = stride;
        stride *= x.shape[d];
    }
    const int64_t n = x.count();
    for (int64_t k = 0; k < n; ++k) {
        const int64_t t = k / seqStride % steps, b = k / batchStride % batch;
        const int64_t len = lengths.i[static_cast<std::size_t>(b)];
        const int64_t from = t < len ? k + (len - 1 - 2 * t) * seqStride : k;
        copyElement(x, from, y, k);
    }
}

// [N, C, H, W] to [N, C·f², H/f, W/f]: output channel c·f² + i·f + j holds the
// input elements at rows h·f + i and columns w·f + j of channel c.
void pixelUnshuffle(Exec& e) {
    const Tensor& x = e.realIn("x");
    if (x.rank() != 4) e.fail("x must be [N, C, H, W]");
    const int64_t f = e.integer("downscale_factor");
    const int64_t N = x.shape[0], C = x.shape[1], H = x.shape[2], W = x.shape[3];
    if (f < 1) e.fail("downscale_factor must be positive, not " + std::to_string(f));
    if (H % f || W % f) e.fail("height " + std::to_string(H) + " and width " + std::to_string(W) + " must be multiples of " + std::to_string(f));
    const int64_t OH = H / f, OW = W / f;
    Tensor& y = e.out(0);
    y.reset(DType::fp32, {N, C * f * f, OH, OW});
    float* out = y.f.data();
    for (int64_t n = 0; n < N; ++n)
        for (int64_t c = 0; c < C; ++c)
            for (int64_t i = 0; i < f; ++i)
                for (int64_t j = 0; j < f; ++j)
                    for (int64_t h = 0; h < OH; ++h) {
                        const float* row = x.f.data() + ((n * C + c) * H + h * f + i) * W + j;
                        for (int64_t w = 0; w < OW; ++w) *out++ = row[w * f];
                    }
}

} // namespace

void registerRearrangeKernels(KernelTable& t) {
    t["reshape_like"] = reshapeLike;
    t["reverse_sequence"] = reverseSequence;
    t["pixel_unshuffle"] = pixelUnshuffle;
}

} // namespace brannowick::ml::runtime
