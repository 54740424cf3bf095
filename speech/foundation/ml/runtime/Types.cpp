#include "speech/foundation/ml/runtime/Types.h"

#include <array>
#include <utility>

namespace brannowick::ml::runtime {

namespace {
constexpr std::array<std::pair<DType, std::string_view>, 22> kNames{{
    {DType::fp16, "fp16"},     {DType::fp32, "fp32"},     {DType::fp64, "fp64"},     {DType::bf16, "bf16"},
    {DType::int4, "int4"},     {DType::int8, "int8"},     {DType::int16, "int16"},   {DType::int32, "int32"},
    {DType::int64, "int64"},   {DType::uint1, "uint1"},   {DType::uint2, "uint2"},   {DType::uint3, "uint3"},
    {DType::uint4, "uint4"},   {DType::uint6, "uint6"},   {DType::uint8, "uint8"},   {DType::uint16, "uint16"},
    {DType::uint32, "uint32"}, {DType::uint64, "uint64"}, {DType::boolean, "bool"},  {DType::string, "string"},
    {DType::fp8e4m3, "fp8e4m3fn"}, {DType::fp8e5m2, "fp8e5m2"},
}};
} // namespace

std::string_view dtypeName(DType t) {
    for (const auto& [d, n] : kNames)
        if (d == t) return n;
    return "?";
}

std::optional<DType> dtypeFromName(std::string_view name) {
    for (const auto& [d, n] : kNames)
        if (n == name) return d;
    return std::nullopt;
}

bool isFloat(DType t) {
    switch (t) {
    case DType::fp16: case DType::fp32: case DType::fp64: case DType::bf16: case DType::fp8e4m3: case DType::fp8e5m2:
        return true;
    case DType::int4: case DType::int8: case DType::int16: case DType::int32: case DType::int64: case DType::uint1:
    case DType::uint2: case DType::uint3: case DType::uint4: case DType::uint6: case DType::uint8: case DType::uint16:
    case DType::uint32: case DType::uint64: case DType::boolean: case DType::string:
        return false;
    }
    return false;
}

int dtypeBits(DType t) {
    switch (t) {
    case DType::uint1: return 1;
    case DType::uint2: return 2;
    case DType::uint3: return 3;
    case DType::int4: case DType::uint4: return 4;
    case DType::uint6: return 6;
    case DType::int8: case DType::uint8: case DType::boolean: case DType::fp8e4m3: case DType::fp8e5m2: return 8;
    case DType::fp16: case DType::bf16: case DType::int16: case DType::uint16: return 16;
    case DType::fp32: case DType::int32: case DType::uint32: return 32;
    case DType::fp64: case DType::int64: case DType::uint64: return 64;
    case DType::string: return 0;
    }
    return 0;
}

bool isSigned(DType t) {
    switch (t) {
    case DType::int4: case DType::int8: case DType::int16: case DType::int32: case DType::int64: return true;
    default: return isFloat(t);
    }
}

int64_t TypeSpec::elementCount() const {
    int64_t n = 1;
    for (int64_t d : shape) {
        if (d < 0) return -1;
        if (__builtin_mul_overflow(n, d, &n)) return -1;
    }
    return n;
}

std::string TypeSpec::text() const {
    switch (kind) {
    case Kind::tensor: {
        if (scalarSpelling) return std::string(dtypeName(dtype));
        std::string s = "tensor<" + std::string(dtypeName(dtype)) + ", [";
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (i) s += ", ";
            s += shape[i] < 0 ? "?" : std::to_string(shape[i]);
        }
        return s + "]>";
    }
    case Kind::state: return "state<" + (children.empty() ? std::string() : children[0].text()) + ">";
    case Kind::list: return "list<...>";
    case Kind::tuple: return "tuple<...>";
    case Kind::dict: return "dict<...>";
    }
    return "?";
}

void throwDamaged(const std::string& message) { throw ModelError(ModelError::Kind::loadFailed, message); }
void throwUnsupported(const std::string& message) { throw ModelError(ModelError::Kind::unsupported, message); }

} // namespace brannowick::ml::runtime
