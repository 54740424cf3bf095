#include "speech/asr/streaming/StreamingChunkSize.h"

namespace brannowick {

const StreamingChunkGeometry& streamingChunkGeometry(StreamingChunkSize size) {
    static const StreamingChunkGeometry ms160{2560, 1280, 160, 17, 2, 16, "160ms"};
    static const StreamingChunkGeometry ms320{10080, 5120, 630, 64, 4, 9, "320ms"};
    static const StreamingChunkGeometry ms1280{20480, 20480, 1280, 129, 16, 16, "1280ms"};
    switch (size) {
    case StreamingChunkSize::ms160: return ms160;
    case StreamingChunkSize::ms320: return ms320;
    case StreamingChunkSize::ms1280: return ms1280;
    }
    return ms160;
}

std::string_view streamingChunkSizeName(StreamingChunkSize size) {
    switch (size) {
    case StreamingChunkSize::ms160: return "ms160";
    case StreamingChunkSize::ms320: return "ms320";
    case StreamingChunkSize::ms1280: return "ms1280";
    }
    return "ms160";
}

std::optional<StreamingChunkSize> streamingChunkSizeFromMs(std::string_view ms) {
    if (ms == "160") return StreamingChunkSize::ms160;
    if (ms == "320") return StreamingChunkSize::ms320;
    if (ms == "1280") return StreamingChunkSize::ms1280;
    return std::nullopt;
}

} // namespace brannowick
