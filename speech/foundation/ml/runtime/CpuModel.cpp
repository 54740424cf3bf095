#include "speech/foundation/ml/runtime/CpuModel.h"

#include "speech/foundation/ml/Float16.h"
#include "speech/foundation/ml/runtime/Program.h"
#include "speech/foundation/ml/runtime/WeightFile.h"
#include "speech/foundation/ml/runtime/internal/HalfConvert.h"
#include "speech/foundation/ml/runtime/internal/Kernel.h"
#include "speech/foundation/ml/runtime/internal/ModelFolder.h"
#include "speech/foundation/ml/runtime/internal/PackedGemm.h"
#include "speech/foundation/ml/runtime/internal/SharedWeights.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace brannowick::ml::runtime {

namespace fs = std::filesystem;

std::string shapeText(std::span<const int64_t> shape) {
    std::string s = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (k) s += ", ";
        s += std::to_string(shape[k]);
    }
    return s + "]";
}

// ---------------------------------------------------------------- Exec

const NodeInput* Exec::find(std::string_view name) const {
    for (const auto& in : node_.inputs)
        if (in.name == name) return &in;
    return nullptr;
}

const Tensor& Exec::in(std::string_view name) const {
    const Tensor* t = opt(name);
    if (!t) fail("missing input '" + std::string(name) + "'");
    return *t;
}

const Tensor* Exec::opt(std::string_view name) const {
    const NodeInput* in = find(name);
    if (!in) return nullptr;
    if (in->isTuple) fail("input '" + std::string(name) + "' is a tuple");
    const Tensor* t = values_[in->value];
    if (!t) fail("input '" + std::string(name) + "' is a state; read it with read_state");
    return t;
}

const Tensor& Exec::realIn(std::string_view name) const {
    const Tensor& t = in(name);
    if (t.storage() != Storage::real) fail("'" + std::string(name) + "' must be floating point, not " + std::string(dtypeName(t.dtype)));
    return t;
}

const Tensor* Exec::realOpt(std::string_view name) const {
    return has(name) ? &realIn(name) : nullptr;
}

InlineVector<const Tensor*, 8> Exec::tuple(std::string_view name) const {
    const NodeInput* in = find(name);
    if (!in) fail("missing input '" + std::string(name) + "'");
    InlineVector<const Tensor*, 8> out;
    if (!in->isTuple) {
        out.push_back(values_[in->value]);
    } else {
        for (int id : in->items) out.push_back(values_[id]);
    }
    for (const Tensor* t : out)
        if (!t) fail("a state inside a tuple");
    return out;
}

Tensor& Exec::out(std::size_t k) const {
    if (k >= node_.outputs.size()) fail("the statement declares " + std::to_string(node_.outputs.size()) + " outputs, the operation gives more");
    return *outputs_[node_.outputs[k]];
}

int64_t Exec::integer(std::string_view name, int64_t fallback) const {
    const Tensor* t = opt(name);
    if (!t) return fallback;
    if (t->count() != 1) fail("'" + std::string(name) + "' must be a single value");
    return static_cast<int64_t>(t->at(0));
}
int64_t Exec::integer(std::string_view name) const {
    if (!has(name)) fail("missing input '" + std::string(name) + "'");
    return integer(name, 0);
}
double Exec::real(std::string_view name, double fallback) const {
    const Tensor* t = opt(name);
    if (!t) return fallback;
    if (t->count() != 1) fail("'" + std::string(name) + "' must be a single value");
    return t->at(0);
}
bool Exec::flag(std::string_view name, bool fallback) const {
    const Tensor* t = opt(name);
    if (!t) return fallback;
    if (t->count() != 1) fail("'" + std::string(name) + "' must be a single value");
    return t->at(0) != 0;
}
std::string Exec::text(std::string_view name, const std::string& fallback) const {
    const Tensor* t = opt(name);
    if (!t) return fallback;
    if (t->storage() != Storage::text || t->s.size() != 1) fail("'" + std::string(name) + "' must be a string");
    return t->s[0];
}
Dims Exec::ints(std::string_view name) const {
    const Tensor& t = in(name);
    Dims v(static_cast<std::size_t>(t.count()));
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<int64_t>(t.at(static_cast<int64_t>(k)));
    return v;
}

MultiArray& Exec::state(std::string_view name) const {
    const NodeInput* in = find(name);
    if (!in || in->isTuple) fail("missing state input '" + std::string(name) + "'");
    const int slot = stateIndex_ ? (*stateIndex_)[static_cast<std::size_t>(in->value)] : -1;
    if (slot < 0 || !states_) fail("'" + std::string(name) + "' is not a state");
    return (*states_)[static_cast<std::size_t>(slot)];
}

int Exec::opsetNumber() const {
    if (node_.opset.rfind("ios", 0) == 0) return std::atoi(node_.opset.c_str() + 3);
    return 18;
}

void Exec::fail(const std::string& message) const {
    const std::string text = *label_ + ": " + node_.op + " at line " + std::to_string(node_.where.line) + ": " + message;
    if (atLoad_) throwDamaged(text);
    throw ModelError(ModelError::Kind::predictionFailed, text);
}
void Exec::unsupported(const std::string& message) const {
    throwUnsupported(*label_ + ": " + node_.op + " at line " + std::to_string(node_.where.line) + ": " + message);
}

int64_t normAxis(const Exec& e, int64_t axis, int64_t rank) {
    const int64_t a = axis < 0 ? axis + rank : axis;
    if (a < 0 || a >= std::max<int64_t>(rank, 1)) e.fail("axis " + std::to_string(axis) + " out of range for rank " + std::to_string(rank));
    return a;
}

Dims sortedAxes(const Exec& e, int64_t rank, std::string_view name) {
    Dims axes;
    if (e.has(name)) {
        for (int64_t a : e.ints(name)) axes.push_back(normAxis(e, a, rank));
    } else {
        for (int64_t a = 0; a < rank; ++a) axes.push_back(a);
    }
    std::sort(axes.begin(), axes.end());
    axes.resize(static_cast<std::size_t>(std::unique(axes.begin(), axes.end()) - axes.begin()));
    return axes;
}

Dims rowMajorStrides(std::span<const int64_t> shape) {
    Dims s(shape.size(), 1);
    for (std::size_t k = shape.size(); k-- > 1;) s[k - 1] = s[k] * shape[k];
    return s;
}

Dims broadcastStrides(std::span<const int64_t> shape, std::size_t rank) {
    Dims strides(rank, 0);
    int64_t step = 1;
    for (std::size_t k = rank; k-- > 0;) {
        const int64_t d = k < rank - shape.size() ? 1 : shape[k - (rank - shape.size())];
        strides[k] = d == 1 ? 0 : step;
        step *= d;
    }
    return strides;
}

Dims broadcastShapes(const Exec& e, std::span<const int64_t> a, std::span<const int64_t> b) {
    const std::size_t r = std::max(a.size(), b.size());
    Dims out(r);
    for (std::size_t k = 0; k < r; ++k) {
        const int64_t da = k < r - a.size() ? 1 : a[k - (r - a.size())];
        const int64_t db = k < r - b.size() ? 1 : b[k - (r - b.size())];
        if (da != db && da != 1 && db != 1) e.fail("shapes " + shapeText(a) + " and " + shapeText(b) + " do not broadcast");
        out[k] = da == 1 ? db : da;
    }
    return out;
}

const KernelTable& kernelTable() {
    static const KernelTable table = [] {
        KernelTable t;
        registerElementwiseKernels(t);
        registerShapeKernels(t);
        registerLinalgKernels(t);
        registerConstexprKernels(t);
        registerSpatialKernels(t);
        registerIndexingKernels(t);
        registerResamplingKernels(t);
        registerEinsumKernels(t);
        registerRandomKernels(t);
        registerRearrangeKernels(t);
        registerNormKernels(t);
        return t;
    }();
    return table;
}

namespace {

// ---------------------------------------------------------------- constants

float bf16ToFloat(uint16_t v) {
    const uint32_t bits = static_cast<uint32_t>(v) << 16;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

float fp8e4m3ToFloat(uint8_t v) {
    const int sign = v >> 7, exp = (v >> 3) & 15, man = v & 7;
    if (exp == 15 && man == 7) return std::nanf("");
    const float mag = exp == 0 ? std::ldexp(static_cast<float>(man) / 8.0f, -6) : std::ldexp(1.0f + static_cast<float>(man) / 8.0f, exp - 7);
    return sign ? -mag : mag;
}

// The loaded weight files and decoded blobs of one load, so constants named by
// several statements or functions are decoded once.
using BlobKey = std::tuple<std::string, uint64_t, int, std::vector<int64_t>>;

struct SharedBlobTable {
    std::mutex mutex;
    std::map<BlobKey, std::weak_ptr<const Tensor>> blobs; // guarded by mutex
    std::size_t sweepAt = 64;                              // guarded by mutex
};

SharedBlobTable& sharedBlobs() {
    static SharedBlobTable table;
    return table;
}

struct ConstantCache {
    fs::path folder;
    std::string label;
    std::map<std::string, std::shared_ptr<const WeightFile>> files;
    // The file's identity (device, inode, size, modification time), so a
    // replaced file is never served from another file's decoded blobs.
    std::map<std::string, std::string> identities;
    std::map<std::tuple<std::string, uint64_t, int, std::vector<int64_t>>, std::shared_ptr<const Tensor>> blobs;
    // Where each decoded blob sits in the table shared between loads.
    std::map<const Tensor*, BlobKey> sharedKeys;

    const WeightFile& file(const std::string& path, SourceLocation at) {
        auto it = files.find(path);
        if (it != files.end()) return *it->second;
        std::string rel = path;
        const std::string prefix = "@model_path/";
        if (rel.rfind(prefix, 0) == 0) rel = rel.substr(prefix.size());
        const fs::path p = folder / rel;
        // A weight reference may not leave the model folder.
        if (!liesInsideFolder(folder, p))
            throwDamaged(label + ": line " + std::to_string(at.line) + ": weight path \"" + path + "\" lies outside the model folder");
        auto w = WeightFile::open(p, label);
        files[path] = w;
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0)
            identities[path] = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        return *w;
    }
};

std::shared_ptr<const Tensor> decodeBlob(const Literal& lit, ConstantCache& cache) {
    const auto key = std::make_tuple(lit.blobPath, lit.blobOffset, static_cast<int>(lit.type.dtype), lit.type.shape);
    if (auto it = cache.blobs.find(key); it != cache.blobs.end()) return it->second;
    const WeightFile& wf = cache.file(lit.blobPath, lit.where);
    std::optional<BlobKey> sharedKey;
    if (auto id = cache.identities.find(lit.blobPath); id != cache.identities.end()) {
        sharedKey = BlobKey(id->second, lit.blobOffset, static_cast<int>(lit.type.dtype), lit.type.shape);
        auto& table = sharedBlobs();
        std::lock_guard lock(table.mutex);
        if (auto it = table.blobs.find(*sharedKey); it != table.blobs.end())
            if (auto alive = it->second.lock()) return cache.blobs[key] = alive;
    }
    const BlobView b = wf.blob(lit.blobOffset);
    const std::string where = cache.label + ": line " + std::to_string(lit.where.line) + ": weight blob at offset " + std::to_string(lit.blobOffset);
    const int64_t n = lit.type.elementCount();
    if (n < 0) throwDamaged(where + " has a type without a fixed shape");
    const DType declared = lit.type.dtype;
    if (b.dtype != declared)
        throwDamaged(where + " holds " + std::string(dtypeName(b.dtype)) + " but the program declares " + std::string(dtypeName(declared)));
    const int bits = dtypeBits(declared);
    if (bits == 0) throwUnsupported(where + ": type " + std::string(dtypeName(declared)) + " cannot come from a weight file");
    const unsigned __int128 needBits = static_cast<unsigned __int128>(n) * static_cast<unsigned>(bits);
    if (needBits > static_cast<unsigned __int128>(b.size) * 8)
        throwDamaged(where + " holds " + std::to_string(b.size) + " bytes, too few for " + lit.type.text());
    auto t = std::make_shared<Tensor>();
    t->reset(declared, lit.type.shape);
    const auto* p = reinterpret_cast<const unsigned char*>(b.data);
    const auto count = static_cast<std::size_t>(n);
    switch (declared) {
    case DType::fp16: halvesToFloats(p, t->f.data(), count); break;
    case DType::bf16:
        for (std::size_t k = 0; k < count; ++k) t->f[k] = bf16ToFloat(static_cast<uint16_t>(p[2 * k] | (p[2 * k + 1] << 8)));
        break;
    case DType::fp32: std::memcpy(t->f.data(), p, count * 4); break;
    case DType::fp8e4m3:
        for (std::size_t k = 0; k < count; ++k) t->f[k] = fp8e4m3ToFloat(p[k]);
        break;
    case DType::fp8e5m2:
        for (std::size_t k = 0; k < count; ++k) t->f[k] = halfToFloat(static_cast<uint16_t>(p[k] << 8));
        break;
    case DType::int8:
        for (std::size_t k = 0; k < count; ++k) t->i[k] = static_cast<int8_t>(p[k]);
        break;
    case DType::uint8:
        for (std::size_t k = 0; k < count; ++k) t->i[k] = p[k];
        break;
    case DType::int16:
        for (std::size_t k = 0; k < count; ++k) t->i[k] = static_cast<int16_t>(p[2 * k] | (p[2 * k + 1] << 8));
        break;
    case DType::uint16:
        for (std::size_t k = 0; k < count; ++k) t->i[k] = p[2 * k] | (p[2 * k + 1] << 8);
        break;
    case DType::int32: case DType::uint32: std::memcpy(t->i.data(), p, count * 4); break;
    case DType::int4: case DType::uint1: case DType::uint2: case DType::uint3: case DType::uint4: case DType::uint6: {
        // Packed from the least significant bit, continuously across bytes.
        const std::size_t total = static_cast<std::size_t>(b.size);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t bit = k * static_cast<std::size_t>(bits);
            const std::size_t byte = bit / 8;
            unsigned v = p[byte];
            if (byte + 1 < total) v |= static_cast<unsigned>(p[byte + 1]) << 8;
            v = (v >> (bit % 8)) & ((1u << bits) - 1);
            t->i[k] = declared == DType::int4 && (v & 8u) ? static_cast<int32_t>(v) - 16 : static_cast<int32_t>(v);
        }
        break;
    }
    case DType::fp64: case DType::int64: case DType::uint64: case DType::boolean: case DType::string:
        throwUnsupported(where + ": type " + std::string(dtypeName(declared)) + " cannot come from a weight file");
    }
    if (declared == DType::fp16 && count >= 4096) t->half = std::make_shared<HalfCopy>();
    cache.blobs[key] = t;
    if (sharedKey) cache.sharedKeys[t.get()] = *sharedKey;
    if (sharedKey) {
        auto& table = sharedBlobs();
        std::lock_guard lock(table.mutex);
        table.blobs[*sharedKey] = t;
        if (table.blobs.size() >= table.sweepAt) {
            std::erase_if(table.blobs, [](const auto& entry) { return entry.second.expired(); });
            table.sweepAt = std::max<std::size_t>(64, 2 * table.blobs.size());
        }
    }
    return t;
}

std::shared_ptr<const Tensor> decodeLiteral(const Literal& lit, ConstantCache& cache) {
    if (lit.type.kind != TypeSpec::Kind::tensor)
        throwUnsupported(cache.label + ": line " + std::to_string(lit.where.line) + ": values of type " + lit.type.text() + " are not supported");
    if (lit.kind == Literal::Kind::blob) return decodeBlob(lit, cache);
    auto t = std::make_shared<Tensor>();
    std::vector<int64_t> shape = lit.type.shape;
    const std::size_t have = lit.kind == Literal::Kind::strings ? lit.strings.size() : lit.numbers.size();
    if (lit.type.elementCount() < 0) shape = {static_cast<int64_t>(have)};
    t->reset(lit.type.dtype, shape);
    switch (t->storage()) {
    case Storage::real:
        for (std::size_t k = 0; k < have; ++k) t->f[k] = static_cast<float>(lit.numbers[k]);
        break;
    case Storage::integer:
        for (std::size_t k = 0; k < have; ++k) {
            const double v = lit.numbers[k];
            if (!(v >= -2147483648.0 && v <= 4294967295.0))
                throwUnsupported(cache.label + ": line " + std::to_string(lit.where.line) + ": integer " + std::to_string(v) + " is out of range");
            t->i[k] = static_cast<int32_t>(static_cast<int64_t>(v));
        }
        break;
    case Storage::text: t->s = lit.strings; break;
    }
    return t;
}

// ---------------------------------------------------------------- plan

MultiArrayDataType arrayTypeOf(DType t) {
    switch (t) {
    case DType::fp16: return MultiArrayDataType::Float16;
    case DType::fp64: return MultiArrayDataType::Float64;
    case DType::int4: case DType::int8: case DType::int16: case DType::int32: case DType::int64: case DType::uint1:
    case DType::uint2: case DType::uint3: case DType::uint4: case DType::uint6: case DType::uint8: case DType::uint16:
    case DType::uint32: case DType::uint64: case DType::boolean:
        return MultiArrayDataType::Int32;
    case DType::fp32: case DType::bf16: case DType::string: case DType::fp8e4m3: case DType::fp8e5m2:
        return MultiArrayDataType::Float32;
    }
    return MultiArrayDataType::Float32;
}

struct Port {
    std::string name;
    TypeSpec type;
    int value = -1;
};

struct Plan {
    std::string label;
    std::vector<std::shared_ptr<const Tensor>> constants; // by value id (null for run-time values)
    std::vector<std::string> valueNames;
    std::vector<int> stateIndex; // by value id
    std::vector<Node> nodes;
    std::vector<Port> inputs, outputs, states;
    // Shapes the description allows beyond `?`: enumerated shapes per input.
    std::map<std::string, std::vector<std::vector<int64_t>>> enumerated;
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> ranges;
    // Run-time values share buffers: a value whose last reader has run hands
    // its buffer to a later value. Keeps a prediction's working set small
    // enough to stay in cache instead of one buffer per statement.
    std::vector<int> slotOf; // by value id; -1 for constants and states
    std::size_t slotCount = 0;
};

bool isConstexpr(const std::string& op) { return op.rfind("constexpr_", 0) == 0; }

// Gives every run-time value a buffer. A node's outputs never share a buffer
// with its own inputs (kernels read their inputs while writing); a value
// frees its buffer after its last reader, and the most recently freed buffer
// is reused first, as it is the one most likely still in cache. Function
// outputs keep theirs to the end.
void assignSlots(Plan& plan) {
    const std::size_t n = plan.constants.size();
    constexpr std::size_t kForever = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> lastUse(n, 0);
    auto runtimeValue = [&](int v) { return !plan.constants[static_cast<std::size_t>(v)] && plan.stateIndex[static_cast<std::size_t>(v)] < 0; };
    for (std::size_t k = 0; k < plan.nodes.size(); ++k) {
        for (const auto& in : plan.nodes[k].inputs) {
            if (in.isTuple) {
                for (int v : in.items) lastUse[static_cast<std::size_t>(v)] = k;
            } else {
                lastUse[static_cast<std::size_t>(in.value)] = k;
            }
        }
        for (int v : plan.nodes[k].outputs) lastUse[static_cast<std::size_t>(v)] = std::max(lastUse[static_cast<std::size_t>(v)], k);
    }
    for (const auto& o : plan.outputs) lastUse[static_cast<std::size_t>(o.value)] = kForever;
    plan.slotOf.assign(n, -1);
    std::vector<int> free;
    int next = 0;
    auto take = [&](int v) {
        if (!runtimeValue(v) || plan.slotOf[static_cast<std::size_t>(v)] >= 0) return;
        if (free.empty()) {
            plan.slotOf[static_cast<std::size_t>(v)] = next++;
        } else {
            plan.slotOf[static_cast<std::size_t>(v)] = free.back();
            free.pop_back();
        }
    };
    auto release = [&](int v, std::size_t k) {
        if (runtimeValue(v) && lastUse[static_cast<std::size_t>(v)] == k && plan.slotOf[static_cast<std::size_t>(v)] >= 0) {
            free.push_back(plan.slotOf[static_cast<std::size_t>(v)]);
            lastUse[static_cast<std::size_t>(v)] = kForever; // released once, even when read twice by this node
        }
    };
    for (const auto& p : plan.inputs) take(p.value);
    for (std::size_t k = 0; k < plan.nodes.size(); ++k) {
        const Node& node = plan.nodes[k];
        for (int v : node.outputs) take(v);
        for (const auto& in : node.inputs) {
            if (in.isTuple) {
                for (int v : in.items) release(v, k);
            } else {
                release(in.value, k);
            }
        }
        for (int v : node.outputs) release(v, k);
    }
    plan.slotCount = static_cast<std::size_t>(next);
}

// A constant read only as the weight of linear layers or ungrouped
// convolutions is laid out for the matrix kernel now; the plain copy is dropped with the load's cache, so the
// weight is held once. A weight that came as fp16 stays fp16.
// A convolution whose `groups` is the constant 1 (or absent).
bool ungrouped(const Plan& plan, const Node& node) {
    for (const auto& in : node.inputs) {
        if (in.name != "groups") continue;
        const auto& c = in.isTuple ? nullptr : plan.constants[static_cast<std::size_t>(in.value)];
        return c && c->storage() == Storage::integer && c->count() == 1 && c->i[0] == 1;
    }
    return true;
}

void packLinearWeights(Plan& plan, ConstantCache& cache) {
    if (!packedProductsAvailable()) return;
    const std::size_t n = plan.constants.size();
    std::vector<int> uses(n, 0), weightUses(n, 0);
    for (const auto& node : plan.nodes)
        for (const auto& in : node.inputs) {
            if (in.isTuple) {
                for (int v : in.items) ++uses[static_cast<std::size_t>(v)];
                continue;
            }
            ++uses[static_cast<std::size_t>(in.value)];
            if (in.name == "weight" && (node.op == "linear" || (node.op == "conv" && ungrouped(plan, node))))
                ++weightUses[static_cast<std::size_t>(in.value)];
        }
    for (const auto& o : plan.outputs) ++uses[static_cast<std::size_t>(o.value)];
    std::map<const Tensor*, std::shared_ptr<const Tensor>> done; // one packed copy per decoded weight
    for (std::size_t v = 0; v < n; ++v) {
        const auto& t = plan.constants[v];
        if (!t || weightUses[v] == 0 || weightUses[v] != uses[v] || t->storage() != Storage::real || t->rank() < 2 || t->count() == 0) continue;
        auto& packed = done[t.get()];
        if (!packed) {
            // Another function of the same file may have packed this blob already.
            std::optional<BlobKey> key;
            if (auto it = cache.sharedKeys.find(t.get()); it != cache.sharedKeys.end()) {
                key = it->second;
                std::get<2>(*key) += 1000; // the packed layout of the same blob
                auto& table = sharedBlobs();
                std::lock_guard lock(table.mutex);
                if (auto found = table.blobs.find(*key); found != table.blobs.end()) packed = found->second.lock();
            }
            if (!packed) {
                // A convolution's [Cout, Cin, k...] weight is a [Cout, Cin × k...] matrix.
                const int64_t rows = t->shape[0], depth = t->count() / rows;
                // Panels pad the outputs to a whole panel: a weight with very few
                // outputs would grow many times over, and stays plain.
                const int64_t padded = (rows + PackedMatrix::kPanel - 1) / PackedMatrix::kPanel * PackedMatrix::kPanel * depth;
                if (padded > 2 * t->count() && padded > (int64_t{1} << 16)) {
                    done.erase(t.get());
                    continue;
                }
                auto p = std::make_shared<Tensor>();
                p->dtype = t->dtype;
                p->shape = t->shape;
                try {
                    p->packed = packWeights(t->f.data(), rows, depth, t->dtype == DType::fp16);
                } catch (const std::bad_alloc&) {
                    done.erase(t.get()); // not enough memory for a second layout: the plain one serves
                    continue;
                }
                packed = std::move(p);
                if (key) {
                    auto& table = sharedBlobs();
                    std::lock_guard lock(table.mutex);
                    table.blobs[*key] = packed;
                }
            }
        }
        plan.constants[v] = packed;
    }
}

std::shared_ptr<Plan> buildPlan(const Function& fn, ConstantCache& cache) {
    auto plan = std::make_shared<Plan>();
    plan->label = cache.label;
    std::map<std::string, int> names;
    auto newValue = [&](const std::string& name, std::shared_ptr<const Tensor> constant, SourceLocation at) {
        const int id = static_cast<int>(plan->constants.size());
        plan->constants.push_back(std::move(constant));
        plan->valueNames.push_back(name);
        plan->stateIndex.push_back(-1);
        if (!name.empty()) {
            if (names.count(name)) throwDamaged(cache.label + ": line " + std::to_string(at.line) + ": \"" + name + "\" is defined twice");
            names[name] = id;
        }
        return id;
    };
    for (const auto& p : fn.parameters) {
        const int id = newValue(p.name, nullptr, fn.where);
        if (p.type.kind == TypeSpec::Kind::state) {
            if (p.type.shape.empty() || p.type.elementCount() < 0)
                throwUnsupported(cache.label + ": state \"" + p.name + "\" needs a fixed shape");
            plan->stateIndex[static_cast<std::size_t>(id)] = static_cast<int>(plan->states.size());
            plan->states.push_back({p.name, p.type, id});
        } else if (p.type.kind == TypeSpec::Kind::tensor) {
            plan->inputs.push_back({p.name, p.type, id});
        } else {
            throwUnsupported(cache.label + ": input \"" + p.name + "\" has the unsupported type " + p.type.text());
        }
    }
    const auto& table = kernelTable();
    std::vector<Tensor*> scratch;
    for (const auto& st : fn.statements) {
        const std::string at = cache.label + ": line " + std::to_string(st.where.line) + ": ";
        if (st.op == "const") {
            const Binding* val = st.attribute("val");
            if (!val || val->kind != Binding::Kind::literal) throwDamaged(at + "const without a value");
            if (st.outputs.size() != 1) throwDamaged(at + "const must have one output");
            newValue(st.outputs[0].name, decodeLiteral(*val->literal, cache), st.where);
            continue;
        }
        auto kernel = table.find(st.op);
        if (kernel == table.end()) throwUnsupported(cache.label + ": the operation \"" + st.op + "\" (line " + std::to_string(st.where.line) + ") is not supported by this runtime");
        Node node;
        node.op = st.op;
        node.opset = fn.opset;
        node.where = st.where;
        node.kernel = kernel->second;
        // Constant-producing ops of the older opsets carry their inputs as attributes.
        const bool inAttributes = isConstexpr(st.op) && st.arguments.empty();
        const auto& bindings = inAttributes ? st.attributes : st.arguments;
        auto bind = [&](const Binding& b) -> int {
            switch (b.kind) {
            case Binding::Kind::variable: {
                auto it = names.find(b.name);
                if (it == names.end()) throwDamaged(cache.label + ": line " + std::to_string(b.where.line) + ":" + std::to_string(b.where.column) + ": unknown variable \"" + b.name + "\"");
                return it->second;
            }
            case Binding::Kind::literal: return newValue({}, decodeLiteral(*b.literal, cache), b.where);
            case Binding::Kind::tuple: break;
            }
            throwDamaged(at + "nested tuple");
        };
        for (const auto& [key, b] : bindings) {
            if (inAttributes && key == "name") continue;
            NodeInput in;
            in.name = key;
            if (b.kind == Binding::Kind::tuple) {
                in.isTuple = true;
                for (const auto& item : b.items) in.items.push_back(bind(item));
            } else {
                in.value = bind(b);
            }
            node.inputs.push_back(std::move(in));
        }
        bool allConst = true;
        for (const auto& in : node.inputs) {
            if (in.isTuple) {
                for (int id : in.items) allConst = allConst && plan->constants[static_cast<std::size_t>(id)];
            } else {
                allConst = allConst && plan->constants[static_cast<std::size_t>(in.value)];
            }
        }
        if (isConstexpr(st.op)) {
            if (!allConst) throwDamaged(at + st.op + " needs constant inputs");
            // Decompress once, now.
            std::vector<Tensor> results(st.outputs.size());
            node.outputs.clear();
            std::vector<const Tensor*> values;
            for (const auto& c : plan->constants) values.push_back(c.get());
            std::vector<Tensor*> outs(plan->constants.size() + results.size(), nullptr);
            for (std::size_t k = 0; k < results.size(); ++k) {
                node.outputs.push_back(static_cast<int>(plan->constants.size() + k));
                outs[plan->constants.size() + k] = &results[k];
            }
            Exec e(node, values.data(), outs.data(), nullptr, &plan->stateIndex, &plan->label, true);
            try {
                node.kernel(e);
            } catch (const ModelError& error) {
                if (error.kind() != ModelError::Kind::predictionFailed) throw;
                throwDamaged(at + error.what());
            } catch (const std::bad_alloc&) {
                throw ModelError(ModelError::Kind::allocationFailed, at + "not enough memory to expand " + st.op);
            }
            for (std::size_t k = 0; k < results.size(); ++k)
                newValue(st.outputs[k].name, std::make_shared<const Tensor>(std::move(results[k])), st.where);
            continue;
        }
        for (const auto& o : st.outputs) {
            node.outputs.push_back(newValue(o.name, nullptr, st.where));
            node.outputTypes.push_back(o.type);
        }
        plan->nodes.push_back(std::move(node));
    }
    for (const auto& o : fn.outputs) {
        auto it = names.find(o);
        if (it == names.end()) throwDamaged(cache.label + ": output \"" + o + "\" of function " + fn.name + " is never defined");
        TypeSpec type;
        for (const auto& p : fn.parameters)
            if (p.name == o) type = p.type;
        for (const auto& st : fn.statements)
            for (const auto& out : st.outputs)
                if (out.name == o) type = out.type;
        plan->outputs.push_back({o, type, it->second});
    }
    packLinearWeights(*plan, cache);
    assignSlots(*plan);
    return plan;
}

// ---------------------------------------------------------------- state and context

class CpuState final : public ModelState {
public:
    std::vector<std::string> names;
    std::vector<MultiArray> arrays; // 16-bit float, as the program declares

    std::vector<std::string> stateNames() const override { return names; }
    MultiArray stateValue(const std::string& name) const override {
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return arrays[k];
        return ModelState::stateValue(name);
    }
};

struct Context {
    std::vector<Tensor> slots;               // by value id (unused for constants)
    std::vector<const Tensor*> values;       // by value id
    std::vector<Tensor*> mutableValues;      // by value id
    explicit Context(const Plan& plan) : slots(plan.slotCount), values(plan.constants.size()), mutableValues(plan.constants.size()) {
        for (std::size_t k = 0; k < plan.constants.size(); ++k) {
            if (plan.constants[k]) {
                values[k] = plan.constants[k].get();
            } else if (plan.stateIndex[k] < 0) {
                Tensor* slot = &slots[static_cast<std::size_t>(plan.slotOf[k])];
                values[k] = slot;
                mutableValues[k] = slot;
            }
        }
    }
};

void copyInput(const MultiArray& a, Tensor& t, DType declared) {
    std::vector<int64_t> shape = a.shape();
    // A scalar parameter arrives as a one-element array.
    t.reset(storageOf(declared) == Storage::real ? DType::fp32 : DType::int32, shape);
    const int64_t n = a.count();
    if (n == 0) return;
    const bool contiguous = a.isContiguous();
    if (t.storage() == Storage::real) {
        if (contiguous && a.dataType() == MultiArrayDataType::Float32) {
            std::memcpy(t.f.data(), a.rawData(), static_cast<std::size_t>(n) * 4);
        } else if (contiguous && a.dataType() == MultiArrayDataType::Float16) {
            halvesToFloats(a.rawData(), t.f.data(), static_cast<std::size_t>(n));
        } else {
            for (int64_t k = 0; k < n; ++k) t.f[static_cast<std::size_t>(k)] = static_cast<float>(a.value(k));
        }
    } else {
        if (contiguous && a.dataType() == MultiArrayDataType::Int32) std::memcpy(t.i.data(), a.rawData(), static_cast<std::size_t>(n) * 4);
        else
            for (int64_t k = 0; k < n; ++k) t.i[static_cast<std::size_t>(k)] = static_cast<int32_t>(a.value(k));
    }
}

void writeOutput(const Tensor& t, const MultiArray& a) {
    const int64_t n = t.count();
    if (n == 0) return;
    if (a.isContiguous() && a.dataType() == MultiArrayDataType::Float32 && t.storage() == Storage::real) {
        std::memcpy(a.rawData(), t.f.data(), static_cast<std::size_t>(n) * 4);
        return;
    }
    if (a.isContiguous() && a.dataType() == MultiArrayDataType::Float16 && t.storage() == Storage::real) {
        auto* h = static_cast<uint16_t*>(a.rawData());
        for (int64_t k = 0; k < n; ++k) h[k] = floatToHalf(t.f[static_cast<std::size_t>(k)]);
        return;
    }
    for (int64_t k = 0; k < n; ++k) a.setValue(k, t.at(k));
}

// ---------------------------------------------------------------- model

FeatureDescription describe(const Port& p) {
    FeatureDescription d;
    d.name = p.name;
    d.type = FeatureType::MultiArray;
    MultiArrayConstraint c;
    c.shape = p.type.shape.empty() ? std::vector<int64_t>{1} : p.type.shape;
    c.dataType = arrayTypeOf(p.type.dtype);
    d.multiArrayConstraint = c;
    return d;
}

class CpuModel final : public Model {
public:
    CpuModel(std::shared_ptr<const Plan> plan, ModelDescription description, ModelConfiguration configuration)
        : plan_(std::move(plan)), description_(std::move(description)), configuration_(std::move(configuration)) {}

    const ModelDescription& description() const override { return description_; }
    const ModelConfiguration& configuration() const override { return configuration_; }

    std::unique_ptr<ModelState> makeState() const override {
        if (plan_->states.empty()) return Model::makeState();
        auto s = std::make_unique<CpuState>();
        for (const auto& p : plan_->states) {
            s->names.push_back(p.name);
            s->arrays.emplace_back(p.type.shape, MultiArrayDataType::Float16);
        }
        return s;
    }

    std::unique_ptr<FeatureProvider> prediction(const FeatureProvider& input, const PredictionOptions& options) const override {
        if (!plan_->states.empty()) {
            auto fresh = makeState();
            return run(input, static_cast<CpuState&>(*fresh), options);
        }
        CpuState none;
        return run(input, none, options);
    }

    std::unique_ptr<FeatureProvider> prediction(const FeatureProvider& input, ModelState& state, const PredictionOptions& options) const override {
        if (plan_->states.empty()) return Model::prediction(input, state, options);
        auto* s = dynamic_cast<CpuState*>(&state);
        if (!s || s->names.size() != plan_->states.size())
            throw ModelError(ModelError::Kind::typeMismatch, plan_->label + ": the state was not made by this model");
        return run(input, *s, options);
    }

private:
    void checkInput(const Port& port, const MultiArray& a) const {
        const auto& want = port.type.shape;
        const auto& have = a.shape();
        const bool scalar = want.empty();
        bool ok = scalar ? a.count() == 1 : have.size() == want.size();
        for (std::size_t k = 0; ok && !scalar && k < want.size(); ++k) ok = want[k] < 0 || want[k] == have[k];
        if (ok) {
            if (auto it = plan_->enumerated.find(port.name); it != plan_->enumerated.end() && !it->second.empty()) {
                ok = false;
                for (const auto& shape : it->second) ok = ok || shape == have;
            }
            if (auto it = plan_->ranges.find(port.name); it != plan_->ranges.end() && it->second.size() == have.size()) {
                for (std::size_t k = 0; k < have.size(); ++k) {
                    const auto [lo, hi] = it->second[k];
                    ok = ok && have[k] >= lo && (hi < 0 || have[k] <= hi);
                }
            }
        }
        if (!ok)
            throw ModelError(ModelError::Kind::invalidShape, plan_->label + ": input \"" + port.name + "\" has shape " + shapeText(have) +
                                                                 ", which the model does not accept (" + port.type.text() + ")");
        // Float parameters take any numeric array (converted); integer ones only integers.
        const bool wantReal = storageOf(port.type.dtype) == Storage::real;
        const bool haveReal = a.dataType() != MultiArrayDataType::Int32;
        if (!wantReal && haveReal)
            throw ModelError(ModelError::Kind::typeMismatch, plan_->label + ": input \"" + port.name + "\" is " +
                                                                 std::string(dataTypeName(a.dataType())) + ", expected " +
                                                                 std::string(dtypeName(port.type.dtype)));
    }

    std::unique_ptr<Context> takeContext() const {
        std::lock_guard lock(poolMutex_);
        if (pool_.empty()) return std::make_unique<Context>(*plan_);
        auto c = std::move(pool_.back());
        pool_.pop_back();
        return c;
    }
    void giveContext(std::unique_ptr<Context> c) const {
        std::lock_guard lock(poolMutex_);
        pool_.push_back(std::move(c));
    }

    std::unique_ptr<FeatureProvider> run(const FeatureProvider& input, CpuState& state, const PredictionOptions& options) const {
        const Plan& plan = *plan_;
        auto ctx = takeContext();
        struct Return {
            const CpuModel* m;
            std::unique_ptr<Context>& c;
            ~Return() { m->giveContext(std::move(c)); }
        } giveBack{this, ctx};
        for (const auto& port : plan.inputs) {
            auto value = input.featureValue(port.name);
            if (!value) throw ModelError(ModelError::Kind::featureMissing, plan.label + ": missing input \"" + port.name + "\"");
            if (value->type() != FeatureType::MultiArray)
                throw ModelError(ModelError::Kind::typeMismatch, plan.label + ": input \"" + port.name + "\" must be a multi-array");
            const MultiArray a = value->multiArrayValue();
            checkInput(port, a);
            copyInput(a, *ctx->mutableValues[static_cast<std::size_t>(port.value)], port.type.dtype);
        }
        for (const auto& node : plan.nodes) {
            Exec e(node, ctx->values.data(), ctx->mutableValues.data(), &state.arrays, &plan.stateIndex, &plan.label, false);
            try {
                node.kernel(e);
            } catch (const std::bad_alloc&) {
                throw ModelError(ModelError::Kind::allocationFailed, plan.label + ": " + node.op + " at line " + std::to_string(node.where.line) +
                                                                        ": not enough memory for its result");
            }
            for (std::size_t k = 0; k < node.outputs.size(); ++k) {
                const Tensor& t = *ctx->values[static_cast<std::size_t>(node.outputs[k])];
                const TypeSpec& declared = node.outputTypes[k];
                bool ok = declared.kind != TypeSpec::Kind::tensor || declared.shape.size() == t.shape.size();
                for (std::size_t d = 0; ok && d < declared.shape.size(); ++d) ok = declared.shape[d] < 0 || declared.shape[d] == t.shape[d];
                if (!ok)
                    e.fail("computed shape " + shapeText(t.shape) + " for \"" + plan.valueNames[static_cast<std::size_t>(node.outputs[k])] +
                           "\" differs from its declared type " + declared.text());
            }
        }
        std::map<std::string, FeatureValue> out;
        for (const auto& port : plan.outputs) {
            const Tensor* t = ctx->values[static_cast<std::size_t>(port.value)];
            if (!t) throw ModelError(ModelError::Kind::predictionFailed, plan.label + ": output \"" + port.name + "\" is a state");
            std::vector<int64_t> shape = t->shape.empty() ? std::vector<int64_t>{1} : t->shape;
            MultiArray array;
            if (auto it = options.outputBackings.find(port.name); it != options.outputBackings.end()) {
                array = it->second;
                if (array.shape() != shape)
                    throw ModelError(ModelError::Kind::invalidShape, plan.label + ": the backing for output \"" + port.name + "\" has shape " +
                                                                         shapeText(array.shape()) + ", the output has " + shapeText(shape));
            } else {
                array = MultiArray(shape, arrayTypeOf(port.type.dtype));
            }
            writeOutput(*t, array);
            out.emplace(port.name, FeatureValue::fromMultiArray(array));
        }
        return std::make_unique<DictionaryFeatureProvider>(std::move(out));
    }

    std::shared_ptr<const Plan> plan_;
    ModelDescription description_;
    ModelConfiguration configuration_;
    mutable std::mutex poolMutex_;
    mutable std::vector<std::unique_ptr<Context>> pool_; // guarded by poolMutex_
};

void applyMetadata(const fs::path& folder, const std::string& label, Plan& plan, ModelDescription& d) {
    ModelMetadata metadata = readModelMetadata(folder, label);
    const auto& table = kernelTable();
    for (const auto& op : metadata.operations)
        if (op != "const" && !table.count(op)) throwUnsupported(label + ": the operation \"" + op + "\" is not supported by this runtime");
    // Shapes and ranges must fit the rank the program declares for the input.
    auto checkRank = [&](const std::string& name, std::size_t rank, const char* what) {
        for (const auto& port : plan.inputs)
            if (port.name == name && !port.type.shape.empty() && port.type.shape.size() != rank)
                throwDamaged(label + ": metadata.json gives the input \"" + name + "\" " + what + " of rank " + std::to_string(rank) +
                             ", the program declares " + port.type.text());
    };
    for (const auto& [name, shapes] : metadata.enumerated) checkRank(name, shapes.front().size(), "enumerated shapes");
    for (const auto& [name, ranges] : metadata.ranges) checkRank(name, ranges.size(), "a shape range");
    plan.enumerated = std::move(metadata.enumerated);
    plan.ranges = std::move(metadata.ranges);
    for (auto& [k, v] : metadata.descriptions) d.metadata[k] = std::move(v);
}

// OpenBLAS starts one thread per core, and its threads wait for each other by
// yielding in a loop: on a busy machine a product then takes as long as its
// most descheduled thread. On a 15-core machine under a load of about 30 the
// encoder took 1.5 s with 2 or 4 threads, 3.8 s with 6, 5.8 s with 7 and
// 13 s with 15. Where the packed kernels carry the heavy products, BLAS
// keeps to the calling thread and the remaining products split over our own
// worker pool (whose threads spin only briefly); its yielding threads would
// otherwise take cores from the pool for a long while after each product.
// Set once, before the first model runs, unless the user chose a count
// through the environment.
void capBlasThreads() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
            if (const char* v = std::getenv(name); v && *v) return;
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        openblas_set_num_threads(packedProductsAvailable() ? 1 : std::clamp(cores / 2, 1, 4));
    });
}

} // namespace

std::size_t sharedWeightBlobCount() {
    auto& table = sharedBlobs();
    std::lock_guard lock(table.mutex);
    std::size_t alive = 0;
    for (const auto& [key, blob] : table.blobs) alive += blob.expired() ? 0 : 1;
    return alive;
}

bool CpuBackend::accepts(const fs::path& folder) const {
    std::error_code ec;
    return folder.extension() == ".mlpackage" || fs::is_regular_file(folder / "model.mil", ec);
}

std::shared_ptr<Model> CpuBackend::load(const fs::path& folder, const ModelConfiguration& configuration) const {
    return loadCpuModel(folder, configuration);
}

std::shared_ptr<Model> loadCpuModel(const fs::path& folder, const ModelConfiguration& configuration) {
    const std::string label = folder.filename().empty() ? folder.parent_path().filename().string() : folder.filename().string();
    capBlasThreads();
    if (folder.extension() == ".mlpackage")
        throwUnsupported(label + ": model packages must be compiled first; this runtime loads compiled model folders (.mlmodelc)");
    std::error_code ec;
    const fs::path milPath = folder / "model.mil";
    if (!fs::is_regular_file(milPath, ec)) {
        if (fs::exists(folder / "model.espresso.net", ec) || fs::exists(folder / "model.espresso.shape", ec))
            throwUnsupported(label + ": neural-network models (not programs) are not supported by this runtime");
        throwDamaged(label + ": model.mil is missing");
    }
    const Program program = parseProgram(readModelFile(folder, "model.mil", label), label + "/model.mil");
    const Function* fn = nullptr;
    if (configuration.functionName) {
        fn = program.function(*configuration.functionName);
        if (!fn) throw ModelError(ModelError::Kind::unsupported, label + ": the model has no function \"" + *configuration.functionName + "\"");
    } else {
        fn = program.function("main");
        if (!fn) fn = &program.functions.front();
    }
    ModelDescription description;
    for (const auto& f : program.functions) description.functionNames.push_back(f.name);
    ConstantCache cache;
    cache.folder = folder;
    cache.label = label;
    auto plan = buildPlan(*fn, cache);
    applyMetadata(folder, label, *plan, description);
    for (const auto& p : plan->inputs) description.inputs.push_back(describe(p));
    for (const auto& p : plan->outputs) description.outputs.push_back(describe(p));
    for (const auto& p : plan->states) {
        auto d = describe(p);
        d.type = FeatureType::State;
        description.states.push_back(d);
    }
    for (auto& d : description.inputs)
        if (auto it = plan->enumerated.find(d.name); it != plan->enumerated.end() && d.multiArrayConstraint)
            for (std::size_t k = 0; k < d.multiArrayConstraint->shape.size(); ++k)
                for (const auto& s : it->second)
                    if (k < s.size() && s[k] != it->second[0][k]) d.multiArrayConstraint->shape[k] = -1;
    description.metadata["com.zorel.runtime"] = "cpu";
    description.metadata["programVersion"] = program.version;
    description.metadata["function"] = fn->name;
    description.metadata["opset"] = fn->opset;
    return std::make_shared<CpuModel>(std::move(plan), std::move(description), configuration);
}

void registerCpuBackend(ModelLoader& loader) { loader.registerBackend(std::make_shared<CpuBackend>()).release(); }

} // namespace brannowick::ml::runtime
