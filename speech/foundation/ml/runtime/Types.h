#pragma once
// Data types and value types of the model program text, and the errors the
// runtime raises. Two error kinds matter to callers: ModelError(loadFailed)
// means the model files are damaged or truncated (downloading them again may
// help), ModelError(unsupported) means the files are sound but name an
// operation, type or feature this runtime lacks (downloading again never helps).
//
// Thread-safety: plain value types and pure functions.

#include "speech/foundation/ml/ModelError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick::ml::runtime {

enum class DType : uint8_t {
    fp16, fp32, fp64, bf16, int4, int8, int16, int32, int64,
    uint1, uint2, uint3, uint4, uint6, uint8, uint16, uint32, uint64,
    boolean, string, fp8e4m3, fp8e5m2,
};

std::string_view dtypeName(DType t);
// Parses a type name of the program text ("fp16", "int32", "bool", ...).
std::optional<DType> dtypeFromName(std::string_view name);
bool isFloat(DType t);
// Bits per element for the types stored in weight files (0 for string).
int dtypeBits(DType t);
bool isSigned(DType t);

// A type of the program text. Dimensions are sizes or -1 for `?`.
struct TypeSpec {
    enum class Kind { tensor, state, list, tuple, dict };
    Kind kind = Kind::tensor;
    DType dtype = DType::fp32;
    std::vector<int64_t> shape;       // tensor: empty for a scalar
    bool scalarSpelling = false;       // written as a bare type (`int32`)
    std::vector<TypeSpec> children;    // state: the wrapped tensor; list/tuple/dict: element types

    int64_t elementCount() const;      // -1 when a dimension is unknown
    std::string text() const;
};

[[noreturn]] void throwDamaged(const std::string& message);
[[noreturn]] void throwUnsupported(const std::string& message);

} // namespace brannowick::ml::runtime
