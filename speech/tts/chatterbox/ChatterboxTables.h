#pragma once
// Embedding tables and voice conditioning of the Chatterbox engines, read from
// "tables/tables.safetensors" and "tables/voice-default.safetensors", with the
// dimension rules each engine applies after loading.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace brannowick::ChatterboxTables {

// rows × cols floats, row-major.
struct Table {
    int64_t rows = 0;
    int64_t cols = 0;
    std::vector<float> values;
    std::span<const float> row(int64_t r) const {
        return {values.data() + static_cast<std::size_t>(r * cols), static_cast<std::size_t>(cols)};
    }
};

struct Multilingual {
    Table textEmb, speechEmb, textPos, speechPos;
};

struct Nano {
    Table textEmb, speechEmb;
};

struct Voice {
    Table condEmb;
    std::vector<int32_t> promptTokens;
    Table promptFeat;              // 80 columns, two rows per prompt token
    std::vector<float> embedding;  // speaker embedding, 192 values

    static Voice load(const std::filesystem::path& file);
};

Multilingual load(const std::filesystem::path& file);
Nano loadNano(const std::filesystem::path& file);

// Throw ChatterboxError::malformedAsset("tables dimensions mismatch") or
// ("voice dimensions mismatch"); the tables are judged first.
void validateMultilingual(const Multilingual& tables, const Voice& voice);
void validateNano(const Nano& tables, const Voice& voice);

} // namespace brannowick::ChatterboxTables
