#include "speech/diarization/lseend/LSEENDMetadata.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace brannowick {

int64_t LSEENDMetadata::nFFT() const {
    if (winLength < 1) return 0;
    int64_t n = 1;
    while (n < winLength) n <<= 1;
    return n;
}

std::string camelCaseKey(const std::string& key) {
    const auto first = key.find_first_not_of('_');
    if (first == std::string::npos) return key;
    const auto last = key.find_last_not_of('_');
    std::string out = key.substr(0, first);
    bool capitalize = false;
    bool wordStart = true;
    for (std::size_t i = first; i <= last; ++i) {
        const char c = key[i];
        if (c == '_') {
            capitalize = true;
            wordStart = true;
            continue;
        }
        if (capitalize && wordStart)
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (capitalize)
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else
            out += c;
        wordStart = false;
    }
    return out + key.substr(last + 1);
}

void to_json(nlohmann::json& j, const LSEENDMetadata& m) {
    j = nlohmann::json{{"chunkSize", m.chunkSize},     {"frameDurationSeconds", m.frameDurationSeconds},
                       {"maxSpeakers", m.maxSpeakers}, {"sampleRate", m.sampleRate},
                       {"maxNspks", m.maxNspks},       {"hopLength", m.hopLength},
                       {"winLength", m.winLength},     {"nMels", m.nMels},
                       {"contextSize", m.contextSize}, {"subsampling", m.subsampling},
                       {"convDelay", m.convDelay},     {"nUnits", m.nUnits},
                       {"nHeads", m.nHeads},           {"encNLayers", m.encNLayers},
                       {"decNLayers", m.decNLayers},   {"convKernelSize", m.convKernelSize}};
}

void from_json(const nlohmann::json& j, LSEENDMetadata& m) {
    // Snake-case keys are matched by their camel-case form.
    nlohmann::json keyed = nlohmann::json::object();
    for (const auto& [key, value] : j.items()) keyed[camelCaseKey(key)] = value;
    keyed.at("chunkSize").get_to(m.chunkSize);
    keyed.at("frameDurationSeconds").get_to(m.frameDurationSeconds);
    keyed.at("maxSpeakers").get_to(m.maxSpeakers);
    keyed.at("sampleRate").get_to(m.sampleRate);
    keyed.at("maxNspks").get_to(m.maxNspks);
    keyed.at("hopLength").get_to(m.hopLength);
    keyed.at("winLength").get_to(m.winLength);
    keyed.at("nMels").get_to(m.nMels);
    keyed.at("contextSize").get_to(m.contextSize);
    keyed.at("subsampling").get_to(m.subsampling);
    keyed.at("convDelay").get_to(m.convDelay);
    keyed.at("nUnits").get_to(m.nUnits);
    keyed.at("nHeads").get_to(m.nHeads);
    keyed.at("encNLayers").get_to(m.encNLayers);
    keyed.at("decNLayers").get_to(m.decNLayers);
    keyed.at("convKernelSize").get_to(m.convKernelSize);
}

LSEENDMetadata LSEENDMetadata::fromJson(const std::string& text) { return nlohmann::json::parse(text).get<LSEENDMetadata>(); }

} // namespace brannowick
