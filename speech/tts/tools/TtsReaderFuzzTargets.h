#pragma once
// The readers the fuzz target drives, each with a valid seed file.

#include <functional>
#include <string>
#include <vector>

namespace brannowick::fuzz {

struct ReaderTarget {
    std::string name;
    std::string seed;
    // Reads the bytes; the reader's own errors are swallowed, anything else escapes.
    std::function<void(const std::string&)> run;
    // Whether the bytes read without error.
    std::function<bool(const std::string&)> accepts;
};

const std::vector<ReaderTarget>& readerTargets();

} // namespace brannowick::fuzz
