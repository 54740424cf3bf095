#pragma once
// What an operation's kernel sees while it runs: its inputs by parameter name
// (variables, inline values or tuples), its output tensors, and the stream's
// states. Kernels compute output shapes from the input shapes, so shapes that
// only the data decides are handled the same way as fixed ones.
//
// Thread-safety: an Exec belongs to one running prediction.

#include "speech/foundation/ml/MultiArray.h"
#include "speech/foundation/ml/runtime/Program.h"
#include "speech/foundation/ml/runtime/Tensor.h"
#include "speech/foundation/ml/runtime/internal/Dims.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brannowick::ml::runtime {

struct NodeInput {
    std::string name;
    bool isTuple = false;
    int value = -1;          // value id
    std::vector<int> items;  // tuple value ids
};

struct Node {
    std::string op;
    std::string opset; // of the function: "ios16"
    std::vector<NodeInput> inputs;
    std::vector<int> outputs; // value ids
    std::vector<TypeSpec> outputTypes;
    SourceLocation where;
    void (*kernel)(class Exec&) = nullptr;
};

class Exec {
public:
    Exec(const Node& node, const Tensor* const* values, Tensor* const* outputs, std::vector<MultiArray>* states,
         const std::vector<int>* stateIndex, const std::string* label, bool atLoad)
        : node_(node), values_(values), outputs_(outputs), states_(states), stateIndex_(stateIndex), label_(label),
          atLoad_(atLoad) {}

    const Node& node() const { return node_; }
    bool has(std::string_view name) const { return find(name) != nullptr; }
    const Tensor& in(std::string_view name) const;
    const Tensor* opt(std::string_view name) const;
    // As in()/opt(), for parameters the kernel reads as floating point: a
    // value of another type (a damaged or hand-made program) fails here.
    const Tensor& realIn(std::string_view name) const;
    const Tensor* realOpt(std::string_view name) const;
    InlineVector<const Tensor*, 8> tuple(std::string_view name) const;
    Tensor& out(std::size_t k) const;
    std::size_t outputCount() const { return node_.outputs.size(); }

    // Scalar parameters with their defaults; a present parameter must hold one element.
    int64_t integer(std::string_view name, int64_t fallback) const;
    int64_t integer(std::string_view name) const;
    double real(std::string_view name, double fallback) const;
    bool flag(std::string_view name, bool fallback) const;
    std::string text(std::string_view name, const std::string& fallback) const;
    Dims ints(std::string_view name) const;

    // The fp16 storage of the state bound to parameter `name`.
    MultiArray& state(std::string_view name) const;
    int opsetNumber() const; // 15, 16, 17, 18, ...

    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void unsupported(const std::string& message) const;

private:
    const NodeInput* find(std::string_view name) const;

    const Node& node_;
    const Tensor* const* values_;
    Tensor* const* outputs_;
    std::vector<MultiArray>* states_;
    const std::vector<int>* stateIndex_; // value id -> state slot, -1 for others
    const std::string* label_;
    bool atLoad_;
};

using KernelFn = void (*)(Exec&);
using KernelTable = std::unordered_map<std::string, KernelFn>;

const KernelTable& kernelTable();
void registerElementwiseKernels(KernelTable& table);
void registerShapeKernels(KernelTable& table);
void registerLinalgKernels(KernelTable& table);
void registerConstexprKernels(KernelTable& table);
void registerSpatialKernels(KernelTable& table);
void registerIndexingKernels(KernelTable& table);
void registerResamplingKernels(KernelTable& table);
void registerEinsumKernels(KernelTable& table);
void registerRandomKernels(KernelTable& table);
void registerRearrangeKernels(KernelTable& table);
void registerNormKernels(KernelTable& table); // after registerElementwiseKernels

// The type a kernel that moves elements gives its result: fp32 for reals
// (fp16 ones are held widened), the input's own type otherwise.
inline DType computeType(const Tensor& t) { return t.storage() == Storage::real ? DType::fp32 : t.dtype; }

// dst[to, to + n) = src[from, from + n), for tensors of the same storage
// (long runs of numbers split over the worker pool).
void copyRun(const Tensor& src, int64_t from, Tensor& dst, int64_t to, int64_t n);

// dst[to] = src[from], for tensors of the same storage.
inline void copyElement(const Tensor& src, int64_t from, Tensor& dst, int64_t to) {
    const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
    switch (src.storage()) {
    case Storage::real: dst.f[t] = src.f[f]; break;
    case Storage::integer: dst.i[t] = src.i[f]; break;
    case Storage::text: dst.s[t] = src.s[f]; break;
    }
}

// Normalises a possibly negative axis against `rank`; fails when out of range.
int64_t normAxis(const Exec& e, int64_t axis, int64_t rank);
// The sorted, normalised, distinct axes of parameter `name`; every axis when absent.
Dims sortedAxes(const Exec& e, int64_t rank, std::string_view name);
// Row-major strides of `shape` (the last dimension's is 1).
Dims rowMajorStrides(std::span<const int64_t> shape);
// Row-major strides of `shape` right-aligned to `rank` dimensions, 0 along
// the dimensions where it is broadcast (absent, or of size 1).
Dims broadcastStrides(std::span<const int64_t> shape, std::size_t rank);
// NumPy broadcast of two shapes; fails when incompatible.
Dims broadcastShapes(const Exec& e, std::span<const int64_t> a, std::span<const int64_t> b);

// The scatter family's shared rules. An index into a dimension of `n`: before
// ios17 negative indices count from the end, from ios17 they are out of
// range; anything outside fails. A mode names how an update meets the old
// value; integer division by zero fails.
enum class ScatterMode { update, add, sub, mul, div, max, min };
int64_t scatterIndex(const Exec& e, int64_t index, int64_t n);
ScatterMode scatterMode(const Exec& e);
double scatterCombine(const Exec& e, ScatterMode mode, double old, double update, bool integral);

} // namespace brannowick::ml::runtime
