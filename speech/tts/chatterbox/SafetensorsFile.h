#pragma once
// Reader of safetensors files (8-byte header length, JSON header, data
// section) as the Chatterbox engines ship their tables and voices. Downloaded
// input: every size and offset is checked against the file before use.
// Failures are ChatterboxError::malformedAsset; JSON reader errors
// (nlohmann::json::exception) and file errors pass through.
//
// Thread-safety: immutable after opening.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brannowick {

namespace ChatterboxTables {
struct Table;
}

class SafetensorsFile {
public:
    struct Entry {
        std::string dtype;           // as the header gives it ("F32", "F16", "I32", ...)
        std::vector<int64_t> shape;  // each >= 0
        uint64_t begin = 0;          // [begin, end) relative to the data section
        uint64_t end = 0;
    };

    static SafetensorsFile open(const std::filesystem::path& file);
    // `name` appears in messages (the file's last path component).
    static SafetensorsFile fromBytes(std::string bytes, const std::string& name);

    const Entry& entry(const std::string& tensor) const;
    std::vector<float> floats(const std::string& tensor) const;
    std::vector<int32_t> int32s(const std::string& tensor) const;
    ChatterboxTables::Table table(const std::string& tensor) const;

    const std::map<std::string, Entry>& entries() const { return entries_; }
    uint64_t dataStart() const { return dataStart_; }

private:
    std::string data_;
    std::map<std::string, Entry> entries_;
    uint64_t dataStart_ = 0;
};

} // namespace brannowick
