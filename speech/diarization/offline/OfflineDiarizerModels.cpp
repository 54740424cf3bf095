#include "speech/diarization/offline/OfflineDiarizerModels.h"

#include "speech/diarization/offline/OfflineDiarizationError.h"
#include "speech/foundation/AppLogger.h"
#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/MLModelConfigurationUtils.h"
#include "speech/foundation/ModelHubLoading.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brannowick {

namespace {
const AppLogger& logger() {
    static const AppLogger log("OfflineDiarizerModels");
    return log;
}

std::string unitName(ml::ComputeUnits units) {
    switch (units) {
    case ml::ComputeUnits::cpuOnly: return ".cpuOnly";
    case ml::ComputeUnits::cpuAndGPU: return ".cpuAndGPU";
    case ml::ComputeUnits::all: return ".all";
    case ml::ComputeUnits::cpuAndNeuralEngine: return ".cpuAndNeuralEngine";
    }
    return ".unknown";
}

std::shared_ptr<const ml::Model> pick(const ModelHub::LoadedModels& models, const std::string& file,
                                      const std::string& name) {
    const auto it = models.find(file);
    if (it == models.end() || !it->second) throw OfflineDiarizationError::modelNotLoaded(name);
    return it->second;
}
} // namespace

std::filesystem::path OfflineDiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory();
}

std::optional<std::vector<unsigned char>> OfflineDiarizerModels::decodeBase64(std::string_view text) {
    std::vector<unsigned char> out;
    uint32_t bits = 0;
    int count = 0;
    std::size_t padding = 0, symbols = 0;
    for (char ch : text) {
        int value;
        if (ch >= 'A' && ch <= 'Z') value = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') value = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') value = ch - '0' + 52;
        else if (ch == '+') value = 62;
        else if (ch == '/') value = 63;
        else if (ch == '=') {
            ++padding;
            continue;
        } else {
            continue;  // line breaks, spaces and other characters outside the alphabet
        }
        if (padding > 0) return std::nullopt;  // data after padding
        ++symbols;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
        }
    }
    if (symbols % 4 == 1 || padding > 2) return std::nullopt;
    return out;
}

std::vector<double> OfflineDiarizerModels::loadPldaPsi(const std::filesystem::path& root) {
    std::optional<std::filesystem::path> file;
    for (const char* candidate : {"plda-parameters.json", "speaker-diarization/plda-parameters.json",
                                  "speaker-diarization-coreml/plda-parameters.json",
                                  "speaker-diarization-offline/plda-parameters.json"}) {
        if (std::filesystem::exists(root / candidate)) {
            file = root / candidate;
            break;
        }
    }
    if (!file) throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " + root.string());
    std::ifstream in(*file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("Cannot read PLDA parameters", *file,
                                                     std::make_error_code(std::errc::permission_denied));
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto json = nlohmann::json::parse(bytes);  // a parse error propagates unchanged
    const auto failed = [] { return OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters"); };
    if (!json.is_object()) throw failed();
    const auto tensors = json.find("tensors");
    if (tensors == json.end() || !tensors->is_object()) throw failed();
    const auto psi = tensors->find("psi");
    if (psi == tensors->end() || !psi->is_object()) throw failed();
    const auto data = psi->find("data_base64");
    if (data == psi->end() || !data->is_string()) throw failed();
    const auto decoded = decodeBase64(data->get_ref<const std::string&>());
    if (!decoded) throw failed();
    if (decoded->size() < 4) throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");
    std::vector<double> values(decoded->size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const unsigned char* p = decoded->data() + 4 * i;
        const uint32_t word = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        float f;
        std::memcpy(&f, &word, sizeof f);
        values[i] = f;
    }
    return values;
}

OfflineDiarizerModels OfflineDiarizerModels::load(const std::optional<std::filesystem::path>& from,
                                                  std::optional<ml::ComputeUnits> computeUnits,
                                                  const ProgressHandler& progressHandler, std::stop_token stop) {
    const auto root = from ? *from : defaultModelsDirectory();
    logger().info("Loading offline diarization models from " + root.string());
    const auto start = std::chrono::steady_clock::now();
    const auto units = computeUnits.value_or(ml::ComputeUnits::all);
    const auto main = ModelHub::loadModels(Repo::diarizer, {"Segmentation.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc"},
                                           root, units, std::string("offline"), DownloadConfig::defaults(),
                                           progressHandler, stop);
    OfflineDiarizerModels models;
    models.segmentationModel = pick(main, "Segmentation.mlmodelc", "Segmentation");
    models.embeddingModel = pick(main, "Embedding.mlmodelc", "Embedding");
    models.pldaRhoModel = pick(main, "PldaRho.mlmodelc", "PldaRho");
    const auto fbank = ModelHub::loadModels(Repo::diarizer, {"FBank.mlmodelc"}, root, ml::ComputeUnits::cpuOnly,
                                            std::string("offline"), DownloadConfig::defaults(), progressHandler, stop);
    models.fbankModel = pick(fbank, "FBank.mlmodelc", "FBank");
    models.pldaPsi = loadPldaPsi(root);
    models.compilationDuration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", models.compilationDuration);
    logger().info(std::string("Offline diarization models ready (compile: ") + seconds +
                  "s, computeUnits: segmentation/embedding/plda=" + unitName(units) + ", fbank=.cpuOnly)");
    return models;
}

} // namespace brannowick
