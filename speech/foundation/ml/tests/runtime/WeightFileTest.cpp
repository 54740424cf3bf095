#include "speech/foundation/ml/runtime/WeightFile.h"

#include "RuntimeTestSupport.h"

using namespace rt_test;
using brannowick::ml::ModelError;
using brannowick::ml::runtime::BlobView;
using brannowick::ml::runtime::DType;
using brannowick::ml::runtime::WeightFile;

namespace {

std::shared_ptr<const WeightFile> over(const std::vector<uint8_t>& bytes) {
    return WeightFile::fromBytes(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size(), "Model");
}

TEST(WeightFile, ReadsBlobRecordsAtTheirOffsets) {
    WeightWriter w;
    const auto a = w.addFp32({1.0f, 2.0f, 3.0f});
    const auto b = w.add(11, WeightWriter::pack({1, 15, 7}, 4), 4);
    EXPECT_EQ(a, 64u);
    const auto file = over(w.bytes());
    EXPECT_EQ(file->blobCount(), 2u);
    const BlobView va = file->blob(a);
    EXPECT_EQ(va.dtype, DType::fp32);
    EXPECT_EQ(va.size, 12u);
    EXPECT_EQ(va.data, reinterpret_cast<const std::byte*>(w.bytes().data()) + 128);
    float second;
    std::memcpy(&second, va.data + 4, 4);
    EXPECT_EQ(second, 2.0f);
    const BlobView vb = file->blob(b);
    EXPECT_EQ(vb.dtype, DType::uint4);
    EXPECT_EQ(vb.paddingBits, 4u);
}

TEST(WeightFile, DamagedFilesAreRefusedWithTheBlobNamed) {
    WeightWriter good;
    const auto off = good.addFp32(std::vector<float>(16, 1.0f));
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint64_t offset;
        ModelError::Kind kind;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"sentinel", [](auto& b) { b[64] = 0; }, off, ModelError::Kind::loadFailed, "no valid metadata record"},
        {"data past the end", [](auto& b) { b[64 + 8] = 0xff; b[64 + 9] = 0xff; }, off, ModelError::Kind::loadFailed, "lies outside"},
        {"huge data offset", [](auto& b) { std::memset(b.data() + 64 + 16, 0xff, 8); }, off, ModelError::Kind::loadFailed, "lies outside"},
        {"record past the end", [](auto&) {}, 1u << 20, ModelError::Kind::loadFailed, "outside the"},
        {"record inside the header", [](auto&) {}, 8, ModelError::Kind::loadFailed, "outside the"},
        {"unknown type code", [](auto& b) { b[64 + 4] = 99; }, off, ModelError::Kind::unsupported, "unknown data type code 99"},
        {"padding on a whole-byte type", [](auto& b) { b[64 + 24] = 3; }, off, ModelError::Kind::loadFailed, "padding"},
        {"truncated data", [](auto& b) { b.resize(128 + 8); }, off, ModelError::Kind::loadFailed, "lies outside"},
    };
    for (const auto& c : cases) {
        auto bytes = good.bytes();
        c.damage(bytes);
        try {
            (void)over(bytes)->blob(c.offset);
            ADD_FAILURE() << c.name;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
            const std::string msg = e.what();
            EXPECT_NE(msg.find("Model: weight blob at offset " + std::to_string(c.offset)), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.text), std::string::npos) << c.name << ": " << msg;
        }
    }
}

TEST(WeightFile, HeaderChecks) {
    std::vector<uint8_t> small(10, 0);
    EXPECT_THROW(over(small), ModelError);
    WeightWriter w;
    w.addFp32({1.0f});
    auto bytes = w.bytes();
    bytes[4] = 3;
    try {
        over(bytes);
        ADD_FAILURE();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::loadFailed);
    }
    bytes[4] = 1;
    try {
        over(bytes);
        ADD_FAILURE();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::unsupported);
    }
}

TEST(WeightFile, OpensAMappedFileAndReportsAMissingOne) {
    TempDir dir;
    WeightWriter w;
    const auto off = w.addFp16({0.5f, -2.0f});
    writeFile(dir.path() / "weight.bin", std::string(w.bytes().begin(), w.bytes().end()));
    auto file = WeightFile::open(dir.path() / "weight.bin", "Model");
    EXPECT_EQ(file->blob(off).size, 4u);
    EXPECT_THROW(WeightFile::open(dir.path() / "missing.bin", "Model"), ModelError);
}

} // namespace
