#include "speech/asr/AsrModelVersion.h"

#include <array>

namespace brannowick {

namespace {
constexpr std::array<AsrModelVersion, 7> kVersions{AsrModelVersion::v2,      AsrModelVersion::v3,         AsrModelVersion::redux,
                                                   AsrModelVersion::ultra,   AsrModelVersion::vavevo2,    AsrModelVersion::tdtCtc110m,
                                                   AsrModelVersion::tdtJa};
}

int blankId(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m: return 1024;
    case AsrModelVersion::v3:
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
    case AsrModelVersion::vavevo2: return 8192;
    case AsrModelVersion::tdtJa: return 3072;
    }
    return 8192;
}

int encoderHiddenSize(AsrModelVersion version) { return version == AsrModelVersion::tdtCtc110m ? 512 : 1024; }
int decoderLayers(AsrModelVersion version) { return version == AsrModelVersion::tdtCtc110m ? 1 : 2; }
bool hasFusedEncoder(AsrModelVersion version) { return version == AsrModelVersion::tdtCtc110m; }

bool isV3Family(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v3:
    case AsrModelVersion::redux:
    case AsrModelVersion::ultra:
    case AsrModelVersion::vavevo2: return true;
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
    case AsrModelVersion::tdtJa: return false;
    }
    return false;
}

std::string_view versionName(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2: return "v2";
    case AsrModelVersion::v3: return "v3";
    case AsrModelVersion::redux: return "redux";
    case AsrModelVersion::ultra: return "ultra";
    case AsrModelVersion::vavevo2: return "vavevo2";
    case AsrModelVersion::tdtCtc110m: return "tdtCtc110m";
    case AsrModelVersion::tdtJa: return "tdtJa";
    }
    return "v3";
}

std::optional<AsrModelVersion> versionFromName(std::string_view name) {
    for (auto v : kVersions)
        if (versionName(v) == name) return v;
    return std::nullopt;
}

} // namespace brannowick
