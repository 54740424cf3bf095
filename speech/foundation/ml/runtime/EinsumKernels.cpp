// The two-operand einsum that converters emit for attention-style products:
// `nchw,nwhu->nchu` (rank 4) and `chw,whr->chr` (rank 3), with any letters.
// Both are a matrix product of [c, w] by [w, u] for every (n, h); a size-1 n or
// h on either side broadcasts.
#include "speech/foundation/ml/runtime/internal/Kernel.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace brannowick::ml::runtime {

namespace {

// Checks the equation against the supported pattern for `rank`; letters may be
// renamed but must be distinct where the pattern's are.
bool matchesPattern(std::string eq, int64_t rank) {
    eq.erase(std::remove(eq.begin(), eq.end(), ' '), eq.end());
    const auto comma = eq.find(',');
    const auto arrow = eq.find("->");
    if (comma == std::string::npos || arrow == std::string::npos || arrow < comma) return false;
    const std::string a = eq.substr(0, comma), b = eq.substr(comma + 1, arrow - comma - 1), out = eq.substr(arrow + 2);
    const std::string pa = rank == 4 ? "nchw" : "chw", pb = rank == 4 ? "nwhu" : "whr", po = rank == 4 ? "nchu" : "chr";
    if (a.size() != pa.size() || b.size() != pb.size() || out.size() != po.size()) return false;
    // Pattern letter -> equation letter, both ways, so renaming is consistent.
    std::array<char, 128> forward{}, backward{};
    auto bind = [&](char p, char c) {
        const auto uc = static_cast<unsigned char>(c), up = static_cast<unsigned char>(p);
        if (uc >= 128 || !std::isalpha(uc)) return false;
        if (forward[up] == 0 && backward[uc] == 0) {
            forward[up] = c;
            backward[uc] = p;
            return true;
        }
        return forward[up] == c && backward[uc] == p;
    };
    for (std::size_t k = 0; k < pa.size(); ++k)
        if (!bind(pa[k], a[k])) return false;
    for (std::size_t k = 0; k < pb.size(); ++k)
        if (!bind(pb[k], b[k])) return false;
    for (std::size_t k = 0; k < po.size(); ++k)
        if (!bind(po[k], out[k])) return false;
    return true;
}

void einsum(Exec& e) {
    const auto values = e.tuple("values");
    if (values.size() != 2) e.fail("expects two operands");
    const Tensor& x = *values[0];
    const Tensor& y = *values[1];
    if (x.storage() != Storage::real || y.storage() != Storage::real) e.fail("expects floating-point operands");
    if (x.rank() != y.rank() || (x.rank() != 3 && x.rank() != 4)) e.fail("expects two operands of equal rank 3 or 4");
    const std::string equation = e.text("equation", "");
    if (!matchesPattern(equation, x.rank()))
        e.unsupported("einsum \"" + equation + "\" (only batch matrix products over axes -3 and -1 are supported)");
    // View both as rank 4: [N, C, H, W] and [N, W, H, U].
    auto as4 = [](const Tensor& t) {
        std::array<int64_t, 4> s{1, 1, 1, 1};
        std::copy(t.shape.begin(), t.shape.end(), s.begin() + (4 - t.rank()));
        return s;
    };
    const auto sa = as4(x), sb = as4(y);
    const int64_t C = sa[1], W = sa[3], U = sb[3];
    if (sb[1] != W) e.fail("contracted dimensions differ: " + shapeText(x.shape) + " and " + shapeText(y.shape));
    auto joint = [&](int64_t p, int64_t q) {
        if (p != q && p != 1 && q != 1) e.fail("operands " + shapeText(x.shape) + " and " + shapeText(y.shape) + " do not broadcast");
        return p == 1 ? q : p;
    };
    const int64_t N = joint(sa[0], sb[0]), H = joint(sa[2], sb[2]);
    Dims shape = {N, C, H, U};
    if (x.rank() == 3) shape.erase(shape.begin());
    Tensor& z = e.out(0);
    z.reset(DType::fp32, shape);
    std::fill(z.f.begin(), z.f.end(), 0.0f);
    const float* pa = x.f.data();
    const float* pb = y.f.data();
    float* pz = z.f.data();
    for (int64_t n = 0; n < N; ++n) {
        const int64_t na = sa[0] == 1 ? 0 : n, nb = sb[0] == 1 ? 0 : n;
        for (int64_t h = 0; h < H; ++h) {
            const int64_t ha = sa[2] == 1 ? 0 : h, hb = sb[2] == 1 ? 0 : h;
            for (int64_t c = 0; c < C; ++c) {
                float* row = pz + ((n * C + c) * H + h) * U;
                for (int64_t w = 0; w < W; ++w) {
                    const float av = pa[((na * C + c) * sa[2] + ha) * W + w];
                    const float* brow = pb + ((nb * W + w) * sb[2] + hb) * U;
                    for (int64_t u = 0; u < U; ++u) row[u] += av * brow[u];
                }
            }
        }
    }
}

} // namespace

void registerEinsumKernels(KernelTable& t) { t["einsum"] = einsum; }

} // namespace brannowick::ml::runtime
