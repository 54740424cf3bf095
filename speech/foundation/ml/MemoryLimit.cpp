#include "speech/foundation/ml/MemoryLimit.h"

#include <algorithm>
#include <unistd.h>

namespace brannowick::ml {

std::size_t singleAllocationLimit() {
    static const std::size_t limit = [] {
        constexpr std::size_t ceiling = std::size_t{1} << 33;
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 30;
        const auto physical = static_cast<unsigned __int128>(pages) * static_cast<unsigned long>(pageSize);
        return static_cast<std::size_t>(std::min<unsigned __int128>(physical / 4, ceiling));
    }();
    return limit;
}

bool withinAllocationLimit(int64_t count, std::size_t elementBytes) {
    if (count < 0) return false;
    const auto bytes = static_cast<unsigned __int128>(count) * elementBytes;
    return bytes <= singleAllocationLimit();
}

} // namespace brannowick::ml
