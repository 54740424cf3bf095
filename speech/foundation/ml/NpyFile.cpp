#include "speech/foundation/ml/NpyFile.h"

#include "speech/foundation/ml/MemoryLimit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brannowick::ml {

namespace fs = std::filesystem;

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct Header {
    std::string descr;
    bool fortranOrder = false;
    std::vector<int64_t> shape;
};

// The header is a Python dict literal: {'descr': '<f4', 'fortran_order': False, 'shape': (2, 3), }
class HeaderReader {
public:
    explicit HeaderReader(std::string_view text) : text_(text) {}

    std::optional<Header> read() {
        Header h;
        bool haveDescr = false, haveOrder = false, haveShape = false;
        if (!take('{')) return std::nullopt;
        while (!take('}')) {
            std::string key;
            if (!quoted(key) || !take(':')) return std::nullopt;
            if (key == "descr") {
                if (!quoted(h.descr)) return std::nullopt;
                haveDescr = true;
            } else if (key == "fortran_order") {
                if (word("True")) h.fortranOrder = true;
                else if (!word("False")) return std::nullopt;
                haveOrder = true;
            } else if (key == "shape") {
                if (!tuple(h.shape)) return std::nullopt;
                haveShape = true;
            } else {
                return std::nullopt;
            }
            if (!take(',')) {
                if (!take('}')) return std::nullopt;
                break;
            }
        }
        skipBlanks();
        if (at_ != text_.size() || !haveDescr || !haveOrder || !haveShape) return std::nullopt;
        return h;
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
    }
    bool take(char c) {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w) {
        skipBlanks();
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool quoted(std::string& out) {
        skipBlanks();
        if (at_ >= text_.size() || (text_[at_] != '\'' && text_[at_] != '"')) return false;
        const char quote = text_[at_++];
        const auto end = text_.find(quote, at_);
        if (end == std::string_view::npos) return false;
        out.assign(text_.substr(at_, end - at_));
        at_ = end + 1;
        return true;
    }
    bool tuple(std::vector<int64_t>& out) {
        if (!take('(')) return false;
        while (!take(')')) {
            skipBlanks();
            int64_t value = 0;
            bool digits = false;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text_[at_] - '0', &value)) return false;
                digits = true;
                ++at_;
            }
            // numpy writes Python integers, which may carry an L suffix in old files.
            if (at_ < text_.size() && text_[at_] == 'L') ++at_;
            if (!digits) return false;
            out.push_back(value);
            if (!take(',')) {
                if (!take(')')) return false;
                break;
            }
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

struct ElementKind {
    const char* descr;
    MultiArrayDataType type;
    std::size_t fileSize; // bytes per element in the file
};

constexpr ElementKind kKinds[] = {
    {"<f4", MultiArrayDataType::Float32, 4}, {"<f2", MultiArrayDataType::Float16, 2}, {"<f8", MultiArrayDataType::Float64, 8},
    {"<i4", MultiArrayDataType::Int32, 4},   {"<i8", MultiArrayDataType::Int32, 8},
};

} // namespace

MultiArray readNpy(const fs::path& path, const std::string& name) {
    const std::string where = "input \"" + name + "\" (" + path.string() + ")";
    auto damaged = [&](const std::string& what) { return ModelError(ModelError::Kind::loadFailed, where + ": " + what); };
    Fd fd;
    fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd.fd < 0) throw damaged(std::string("cannot open the file: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) throw damaged("not a regular file");
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    uint64_t position = 0;
    auto readExactly = [&](void* into, std::size_t bytes) {
        auto* p = static_cast<char*>(into);
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::read(fd.fd, p + done, bytes - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw damaged(std::string("cannot read the file: ") + std::strerror(errno));
            if (n == 0) throw damaged("the file is truncated");
            done += static_cast<std::size_t>(n);
        }
        position += bytes;
    };

    unsigned char lead[8];
    if (fileSize < sizeof lead) throw damaged("not a NumPy array file");
    readExactly(lead, sizeof lead);
    if (std::memcmp(lead, "\x93NUMPY", 6) != 0 || lead[6] < 1 || lead[6] > 3) throw damaged("not a NumPy array file");
    const std::size_t lengthBytes = lead[6] == 1 ? 2 : 4;
    unsigned char lengthField[4] = {};
    if (fileSize < position + lengthBytes) throw damaged("the header is truncated");
    readExactly(lengthField, lengthBytes);
    uint32_t headerLength = 0;
    for (std::size_t k = lengthBytes; k-- > 0;) headerLength = (headerLength << 8) | lengthField[k];
    if (headerLength > 65536 || fileSize - position < headerLength) throw damaged("the header is truncated or too long");
    std::string headerText(headerLength, '\0');
    readExactly(headerText.data(), headerLength);
    const auto header = HeaderReader(headerText).read();
    if (!header) throw damaged("the header is not a NumPy array description");
    if (header->fortranOrder) throw damaged("Fortran order is not supported");

    const ElementKind* kind = nullptr;
    for (const auto& k : kKinds)
        if (header->descr == k.descr) kind = &k;
    if (!kind)
        throw ModelError(ModelError::Kind::typeMismatch,
                         where + ": element type " + header->descr + " is not supported (use little-endian float16/32/64 or int32/64)");
    std::vector<int64_t> shape = header->shape.empty() ? std::vector<int64_t>{1} : header->shape;
    int64_t count = 1;
    for (int64_t d : shape)
        if (__builtin_mul_overflow(count, d, &count)) throw damaged("the shape is too large");
    const auto dataBytes = static_cast<unsigned __int128>(count) * kind->fileSize;
    if (dataBytes > fileSize - position)
        throw damaged("the header claims " + std::to_string(static_cast<uint64_t>(std::min<unsigned __int128>(dataBytes, UINT64_MAX))) +
                      " bytes of data, the file holds " + std::to_string(fileSize - position));

    MultiArray a(shape, kind->type);
    const auto n = static_cast<std::size_t>(count);
    if (kind->fileSize == 8 && kind->type == MultiArrayDataType::Int32) {
        // Read in slices so the wide values never need a second full-size buffer.
        std::vector<int64_t> wide(std::min<std::size_t>(n, 65536));
        auto* out = a.data<int32_t>();
        for (std::size_t start = 0; start < n; start += wide.size()) {
            const std::size_t m = std::min(wide.size(), n - start);
            readExactly(wide.data(), m * sizeof(int64_t));
            for (std::size_t k = 0; k < m; ++k) {
                const int64_t v = wide[k];
                if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                    throw ModelError(ModelError::Kind::typeMismatch, where + ": the value " + std::to_string(v) + " at index " +
                                                                         std::to_string(start + k) + " does not fit in a 32-bit integer");
                out[start + k] = static_cast<int32_t>(v);
            }
        }
    } else {
        readExactly(a.rawData(), n * kind->fileSize);
    }
    return a;
}

void writeNpy(const fs::path& path, const MultiArray& a) {
    const char* descr = a.dataType() == MultiArrayDataType::Float16   ? "<f2"
                        : a.dataType() == MultiArrayDataType::Float64 ? "<f8"
                        : a.dataType() == MultiArrayDataType::Int32   ? "<i4"
                                                                      : "<f4";
    std::string shape; // Python tuple syntax: "(3,)", "(2, 3)"
    for (std::size_t k = 0; k < a.shape().size(); ++k) shape += (k ? ", " : "") + std::to_string(a.shape()[k]);
    if (a.shape().size() == 1) shape += ",";
    std::string dict = std::string("{'descr': '") + descr + "', 'fortran_order': False, 'shape': (" + shape + "), }";
    const std::size_t total = 10 + dict.size() + 1;
    dict.append((total + 63) / 64 * 64 - total, ' ');
    dict += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    header += static_cast<char>(dict.size() & 0xFF);
    header += static_cast<char>(dict.size() >> 8);
    auto temporary = path;
    temporary += ".partial";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f.write(header.data(), static_cast<std::streamsize>(header.size()));
        f.write(dict.data(), static_cast<std::streamsize>(dict.size()));
        const std::size_t esize = elementSize(a.dataType());
        if (a.isContiguous()) {
            f.write(static_cast<const char*>(a.rawData()), static_cast<std::streamsize>(static_cast<std::size_t>(a.count()) * esize));
        } else {
            MultiArray copy(a.shape(), a.dataType());
            for (int64_t k = 0; k < a.count(); ++k) copy.setValue(k, a.value(k));
            f.write(static_cast<const char*>(copy.rawData()), static_cast<std::streamsize>(static_cast<std::size_t>(a.count()) * esize));
        }
        f.flush();
        if (!f) {
            std::error_code ec;
            fs::remove(temporary, ec);
            throw std::runtime_error("Cannot write " + path.string());
        }
    }
    fs::rename(temporary, path);
}

} // namespace brannowick::ml
