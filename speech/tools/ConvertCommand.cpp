// brannowick-tool convert: an audio file as 16-bit mono WAV at a model's rate.
#include "speech/foundation/AudioConverter.h"
#include "speech/tools/ToolCommand.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace brannowick::tool {

namespace {

// Writes beside the destination first, then renames: a failed write never
// leaves a half-written file under the wanted name.
void writeAtomically(const std::filesystem::path& destination, const std::vector<uint8_t>& bytes) {
    auto temporary = destination;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            throw std::runtime_error("Cannot write " + destination.string());
        }
    }
    std::filesystem::rename(temporary, destination);
}

} // namespace

ToolCommand makeConvertCommand() {
    return {"convert", "<input audio> <output.wav> [--rate Hz]",
            "Convert any audio or video file to mono 16-bit WAV at a model's rate (16000 Hz by default).",
            [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                const auto parsed = parseArguments(args, {"rate"});
                if (parsed.positional.size() != 2) throw UsageError{"expected an input file and an output file"};
                double rate = 16000;
                if (auto r = parsed.option("rate")) {
                    try {
                        rate = std::stod(*r);
                    } catch (const std::exception&) {
                        throw UsageError{"--rate needs a number of Hz"};
                    }
                    if (!(rate >= 1000 && rate <= 384000)) throw UsageError{"--rate must lie between 1000 and 384000 Hz"};
                }
                AudioConverter converter(false, rate);
                const auto samples = converter.resampleAudioFile(parsed.positional[0]);
                writeAtomically(parsed.positional[1], AudioWAV::data(samples, false, rate));
                out << samples.size() << " samples at " << rate << " Hz written to " << parsed.positional[1] << "\n";
                return 0;
            }};
}

} // namespace brannowick::tool
