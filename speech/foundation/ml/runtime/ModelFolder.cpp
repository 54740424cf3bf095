#include "speech/foundation/ml/runtime/internal/ModelFolder.h"

#include "speech/foundation/ml/MemoryLimit.h"
#include "speech/foundation/ml/runtime/Types.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brannowick::ml::runtime {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Real files nest four or five levels; the limit only keeps a hostile file
// from driving the recursive parts of the JSON library (copies, comparison)
// off the stack.
constexpr int kMaxMetadataDepth = 64;

struct TooDeep {};

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

json parseBounded(const std::string& text, const std::string& what) {
    try {
        return json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxMetadataDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        throwDamaged(what + " nests deeper than " + std::to_string(kMaxMetadataDepth) + " levels");
    } catch (const json::exception& e) {
        throwDamaged(what + " is not valid JSON: " + e.what());
    }
}

// A size or bound: a whole number that fits in 64 bits.
bool readInteger(const json& j, int64_t& out) {
    if (j.is_number_integer()) {
        out = j.get<int64_t>();
        return !j.is_number_unsigned() || j.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX);
    }
    return false;
}

// Schema values come either as JSON or as JSON written inside a string.
json unwrapText(const json& j, const std::string& what) { return j.is_string() ? parseBounded(j.get<std::string>(), what) : j; }

std::vector<std::vector<int64_t>> enumeratedShapes(const json& value, const std::string& what) {
    const json list = unwrapText(value, what);
    if (!list.is_array()) throwDamaged(what + " is not a list of shapes");
    std::vector<std::vector<int64_t>> shapes;
    for (const auto& entry : list) {
        if (!entry.is_array()) throwDamaged(what + " holds an entry that is not a shape");
        std::vector<int64_t> shape;
        for (const auto& d : entry) {
            int64_t n = 0;
            if (!readInteger(d, n) || n < 0) throwDamaged(what + " holds a dimension that is not a size: " + d.dump());
            shape.push_back(n);
        }
        if (!shapes.empty() && shape.size() != shapes.front().size())
            throwDamaged(what + " mixes shapes of rank " + std::to_string(shapes.front().size()) + " and " + std::to_string(shape.size()));
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

std::vector<std::pair<int64_t, int64_t>> shapeRanges(const json& value, const std::string& what) {
    const json list = unwrapText(value, what);
    if (!list.is_array()) throwDamaged(what + " is not a list of ranges");
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& pair : list) {
        int64_t lo = 0, hi = 0;
        if (!pair.is_array() || pair.size() != 2 || !readInteger(pair[0], lo) || !readInteger(pair[1], hi) || lo < 0 || hi < -1 ||
            (hi >= 0 && hi < lo))
            throwDamaged(what + " holds an entry that is not a [lower, upper] pair: " + pair.dump());
        out.emplace_back(lo, hi);
    }
    return out;
}

} // namespace

bool liesInsideFolder(const fs::path& folder, const fs::path& path) {
    std::error_code ec;
    const auto canonicalFolder = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto canonicalFile = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto [a, b] = std::mismatch(canonicalFolder.begin(), canonicalFolder.end(), canonicalFile.begin(), canonicalFile.end());
    return a == canonicalFolder.end();
}

std::string readModelFile(const fs::path& folder, const std::string& relative, const std::string& label) {
    const fs::path path = folder / relative;
    if (!liesInsideFolder(folder, path)) throwDamaged(label + ": " + relative + " lies outside the model folder");
    Fd fd;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd.fd < 0) throwDamaged(label + ": cannot open " + relative + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) throwDamaged(label + ": " + relative + " is not a regular file");
    if (static_cast<uint64_t>(st.st_size) > singleAllocationLimit())
        throwDamaged(label + ": " + relative + " is too large (" + std::to_string(st.st_size) + " bytes)");
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwDamaged(label + ": cannot read " + relative + ": " + std::strerror(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

ModelMetadata readModelMetadata(const fs::path& folder, const std::string& label) {
    ModelMetadata out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder / "metadata.json", ec))) return out;
    const std::string where = label + ": metadata.json";
    const json parsed = parseBounded(readModelFile(folder, "metadata.json", label), where);
    const json& j = parsed.is_array() && !parsed.empty() ? parsed[0] : parsed;
    if (!j.is_object()) return out;
    if (auto h = j.find("mlProgramOperationTypeHistogram"); h != j.end() && h->is_object())
        for (const auto& [key, count] : h->items()) {
            const auto dot = key.find('.');
            out.operations.push_back(dot == std::string::npos ? key : key.substr(dot + 1));
        }
    if (auto s = j.find("inputSchema"); s != j.end() && s->is_array()) {
        for (const auto& e : *s) {
            if (!e.is_object()) continue;
            const auto nameIt = e.find("name");
            if (nameIt == e.end() || !nameIt->is_string()) continue;
            const std::string name = nameIt->get<std::string>();
            const std::string entry = where + ": the input \"" + name + "\"";
            if (auto en = e.find("enumeratedShapes"); en != e.end() && !en->is_null()) {
                auto shapes = enumeratedShapes(*en, entry + " enumerated shapes");
                if (!shapes.empty()) out.enumerated[name] = std::move(shapes);
            }
            if (auto r = e.find("shapeRange"); r != e.end() && !r->is_null()) {
                auto ranges = shapeRanges(*r, entry + " shape range");
                if (!ranges.empty()) out.ranges[name] = std::move(ranges);
            }
        }
    }
    for (const char* key : {"author", "shortDescription", "version", "license"})
        if (auto v = j.find(key); v != j.end() && v->is_string()) out.descriptions[key] = v->get<std::string>();
    if (auto u = j.find("userDefinedMetadata"); u != j.end() && u->is_object())
        for (const auto& [k, v] : u->items())
            if (v.is_string()) out.descriptions[k] = v.get<std::string>();
    return out;
}

} // namespace brannowick::ml::runtime
