#include "speech/foundation/MLMultiArrayUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace brannowick::MLMultiArrayUtils {

using ml::MultiArray;
using ml::MultiArrayDataType;

namespace {
// Whether the array's storage holds exactly its elements and nothing between them.
bool isDense(const MultiArray& a) {
    const std::size_t bytes = a.byteLength();
    return static_cast<std::size_t>(a.count()) * ml::elementSize(a.dataType()) == bytes &&
           bytes <= a.storage().size - a.storageOffset();
}
} // namespace

void fill(const MultiArray& array, double value) {
    if (array.isNull()) return;
    if (isDense(array)) {
        const auto n = static_cast<std::size_t>(array.count());
        if (value == 0) {
            std::memset(array.rawData(), 0, array.byteLength());
            return;
        }
        switch (array.dataType()) {
        case MultiArrayDataType::Int32: {
            // Through the element setter's saturating conversion.
            array.setValue(0, value);
            const int32_t v = array.data<int32_t>()[0];
            std::fill_n(array.data<int32_t>(), n, v);
            return;
        }
        case MultiArrayDataType::Float64: std::fill_n(array.data<double>(), n, value); return;
        case MultiArrayDataType::Float32: std::fill_n(array.data<float>(), n, static_cast<float>(value)); return;
        case MultiArrayDataType::Float16: break;
        }
    }
    for (int64_t i = 0; i < array.count(); ++i) array.setValue(i, value);
}

void copyValues(const MultiArray& destination, const MultiArray& source) {
    if (destination.isNull()) return;
    if (destination.dataType() == source.dataType() && destination.shape() == source.shape() &&
        destination.strides() == source.strides() && isDense(destination) && isDense(source)) {
        std::memmove(destination.rawData(), source.rawData(), destination.byteLength());
        return;
    }
    const int64_t n = destination.count();
    if (source.count() < n)
        throw ml::ModelError(ml::ModelError::Kind::invalidShape, "Source array has " + std::to_string(source.count()) +
                                                                     " elements, destination needs " + std::to_string(n));
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int64_t i = 0; i < n; ++i) values[i] = source.value(i);
    for (int64_t i = 0; i < n; ++i) destination.setValue(i, values[i]);
}

} // namespace brannowick::MLMultiArrayUtils
