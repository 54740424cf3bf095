// brannowick-tool mel: log-mel features of an audio file as a NumPy array.
#include "speech/foundation/AudioConverter.h"
#include "speech/foundation/AudioMelSpectrogram.h"
#include "speech/tools/ToolCommand.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace brannowick::tool {

namespace {

// .npy version 1.0: magic, header length, a Python dict padded so the data
// starts on a 64-byte boundary, then float32 little-endian in C order.
std::string npyHeader(int rows, int columns) {
    std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string(rows) + ", " +
                       std::to_string(columns) + "), }";
    const std::size_t prefix = 10;
    std::size_t total = prefix + dict.size() + 1;
    const std::size_t padded = (total + 63) / 64 * 64;
    dict.append(padded - total, ' ');
    dict += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    const auto length = static_cast<uint16_t>(dict.size());
    header += static_cast<char>(length & 0xFF);
    header += static_cast<char>(length >> 8);
    return header + dict;
}

} // namespace

ToolCommand makeMelCommand() {
    return {"mel", "<input audio> <output.npy> [--bands N]",
            "Write the 16 kHz log-mel features of an audio file as a float32 array of shape (bands, frames).",
            [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                const auto parsed = parseArguments(args, {"bands"});
                if (parsed.positional.size() != 2) throw UsageError{"expected an input file and an output file"};
                int bands = 128;
                if (auto b = parsed.option("bands")) {
                    try {
                        bands = std::stoi(*b);
                    } catch (const std::exception&) {
                        throw UsageError{"--bands needs a whole number"};
                    }
                    if (bands < 1 || bands > 512) throw UsageError{"--bands must lie between 1 and 512"};
                }
                const auto samples = AudioConverter().resampleAudioFile(parsed.positional[0]);
                AudioMelSpectrogram mel(16000, bands, 512, 160, 400, 1, AudioMelSpectrogram::LogFloorMode::additive, false,
                                        0.97f, std::ldexp(1.0f, -24));
                const auto features = mel.computeFlatMelMajor(samples, 0.0f);
                const std::filesystem::path destination = parsed.positional[1];
                auto temporary = destination;
                temporary += ".partial";
                {
                    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
                    const auto header = npyHeader(bands, features.frameCount);
                    file.write(header.data(), static_cast<std::streamsize>(header.size()));
                    for (int m = 0; m < bands; ++m)
                        file.write(reinterpret_cast<const char*>(features.values.data() + std::size_t(m) * features.paddedFrameCount),
                                   static_cast<std::streamsize>(sizeof(float) * std::size_t(features.frameCount)));
                    file.flush();
                    if (!file) {
                        std::error_code ec;
                        std::filesystem::remove(temporary, ec);
                        throw std::runtime_error("Cannot write " + destination.string());
                    }
                }
                std::filesystem::rename(temporary, destination);
                out << bands << " x " << features.frameCount << " features written to " << destination.string() << "\n";
                return 0;
            }};
}

} // namespace brannowick::tool
