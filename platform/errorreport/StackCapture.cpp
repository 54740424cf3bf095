#include "platform/errorreport/StackCapture.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zorel::platform {
namespace {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

const std::string& mainExecutablePath() {
    static const std::string path = [] {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }();
    return path;
}

std::string realPath(const char* path) {
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path, nullptr));
    return resolved ? std::string(resolved.get()) : std::string(path);
}

}  // namespace

ErrorReportStacktrace captureCurrentStack(int skip) {
    constexpr int kMaxFrames = 64;
    void* addresses[kMaxFrames];
    const int count = backtrace(addresses, kMaxFrames);
    ErrorReportStacktrace trace;
    for (int i = count - 1; i > skip; --i) {  // index 0 is this function
        ErrorReportFrame frame;
        Dl_info info{};
        if (dladdr(addresses[i], &info) != 0) {
            if (info.dli_sname) {
                int status = 0;
                std::unique_ptr<char, FreeDeleter> demangled(
                    abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status));
                frame.function = status == 0 && demangled ? std::string(demangled.get()) : std::string(info.dli_sname);
            }
            if (info.dli_fname && *info.dli_fname) {
                std::string binary = realPath(info.dli_fname);
                frame.inApp = !mainExecutablePath().empty() && binary == mainExecutablePath();
                frame.fileName = std::move(binary);
            }
        }
        char hex[32];
        std::snprintf(hex, sizeof hex, "%p", addresses[i]);
        frame.instructionAddress = std::string(hex);
        trace.frames.push_back(std::move(frame));
    }
    return trace;
}

}  // namespace zorel::platform
