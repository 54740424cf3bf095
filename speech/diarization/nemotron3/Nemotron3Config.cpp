#include "speech/diarization/nemotron3/Nemotron3Config.h"

#include <array>
#include <string_view>

namespace brannowick {

Nemotron3Config::Nemotron3Config(int64_t chunkLen, int64_t chunkLeftContext, int64_t chunkRightContext,
                                 int64_t fifoLen, int64_t spkcacheLen, int64_t spkcacheUpdatePeriod,
                                 std::string modelFileName, bool splitGraph)
    : chunkLen(chunkLen), chunkLeftContext(chunkLeftContext), chunkRightContext(chunkRightContext), fifoLen(fifoLen),
      spkcacheLen(spkcacheLen), spkcacheUpdatePeriod(spkcacheUpdatePeriod), modelFileName(std::move(modelFileName)),
      splitGraph(splitGraph) {}

namespace {

struct Row {
    std::string_view name;
    int64_t chunkLen, rightContext, fifoLen, updatePeriod;
    std::string_view file;
    bool split;
};

// In lookup order.
constexpr std::array<Row, 15> kRows = {{
    {"offline", 340, 40, 40, 300, "Nemotron3Diarizer_offline.mlmodelc", false},
    {"low", 9, 4, 264, 222, "Nemotron3Diarizer_low.mlmodelc", false},
    {"verylow", 6, 2, 264, 222, "Nemotron3Diarizer_verylow.mlmodelc", false},
    {"ultra", 3, 1, 264, 222, "Nemotron3Diarizer_ultra.mlmodelc", false},
    {"fast", 9, 4, 40, 40, "Nemotron3Diarizer_fast.mlmodelc", false},
    {"fast24", 24, 4, 40, 40, "Nemotron3Diarizer_fast24.mlmodelc", false},
    {"fast32", 32, 4, 40, 40, "Nemotron3Diarizer_fast32.mlmodelc", false},
    {"fast128", 128, 4, 40, 40, "Nemotron3Diarizer_fast128.mlmodelc", false},
    {"efficient", 48, 4, 264, 222, "Nemotron3Diarizer_efficient.mlmodelc", false},
    {"fast32-split", 32, 4, 40, 40, "Nemotron3Diarizer_s32_split.mlmodelc", true},
    {"fast32-split-w8a8", 32, 4, 40, 40, "Nemotron3Diarizer_s32_split_w8a8.mlmodelc", true},
    {"c128-split", 128, 4, 40, 40, "Nemotron3Diarizer_c128_split.mlmodelc", true},
    {"c128-split-w8a8", 128, 4, 40, 40, "Nemotron3Diarizer_c128_split_w8a8.mlmodelc", true},
    {"c192-split", 192, 4, 40, 40, "Nemotron3Diarizer_c192_split.mlmodelc", true},
    {"c256-split", 256, 4, 40, 40, "Nemotron3Diarizer_c256_split.mlmodelc", true},
}};

Nemotron3Config fromRow(const Row& r) {
    return Nemotron3Config(r.chunkLen, 0, r.rightContext, r.fifoLen, 264, r.updatePeriod, std::string(r.file), r.split);
}

} // namespace

const Nemotron3Config& Nemotron3Config::offline() { static const auto c = fromRow(kRows[0]); return c; }
const Nemotron3Config& Nemotron3Config::low() { static const auto c = fromRow(kRows[1]); return c; }
const Nemotron3Config& Nemotron3Config::veryLow() { static const auto c = fromRow(kRows[2]); return c; }
const Nemotron3Config& Nemotron3Config::ultraLow() { static const auto c = fromRow(kRows[3]); return c; }
const Nemotron3Config& Nemotron3Config::fast() { static const auto c = fromRow(kRows[4]); return c; }
const Nemotron3Config& Nemotron3Config::fast24() { static const auto c = fromRow(kRows[5]); return c; }
const Nemotron3Config& Nemotron3Config::fast32() { static const auto c = fromRow(kRows[6]); return c; }
const Nemotron3Config& Nemotron3Config::fast128() { static const auto c = fromRow(kRows[7]); return c; }
const Nemotron3Config& Nemotron3Config::efficient() { static const auto c = fromRow(kRows[8]); return c; }

std::optional<Nemotron3Config> Nemotron3Config::preset(const std::string& name) {
    constexpr std::string_view suffix = "-int8";
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        if (auto base = preset(name.substr(0, name.size() - suffix.size()))) {
            std::string& file = base->modelFileName;
            constexpr std::string_view compiled = ".mlmodelc";
            for (auto at = file.find(compiled); at != std::string::npos; at = file.find(compiled, at + 14))
                file.replace(at, compiled.size(), "_int8.mlmodelc");
            return base;
        }
    }
    for (const auto& r : kRows)
        if (r.name == name) return fromRow(r);
    return std::nullopt;
}

} // namespace brannowick
