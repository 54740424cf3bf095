#include "speech/foundation/ml/NpyFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace brannowick::ml;
namespace fs = std::filesystem;

namespace {

class NpyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("npy-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A version 1.0 file with the given header dictionary and data bytes.
    fs::path write(const std::string& name, const std::string& dict, const std::string& data) {
        std::string header = dict;
        while ((10 + header.size() + 1) % 64) header += ' ';
        header += '\n';
        std::string bytes = std::string("\x93NUMPY\x01\x00", 8);
        bytes += static_cast<char>(header.size() & 0xff);
        bytes += static_cast<char>(header.size() >> 8);
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes << header << data;
        return p;
    }
    static std::string int64s(std::initializer_list<int64_t> values) {
        std::string out;
        for (int64_t v : values) out.append(reinterpret_cast<const char*>(&v), 8);
        return out;
    }
    fs::path dir_;
};

TEST_F(NpyFileTest, ReadsWhatItWrites) {
    MultiArray a({2, 3}, MultiArrayDataType::Float32);
    for (int k = 0; k < 6; ++k) a.setValue(k, k * 1.5);
    writeNpy(dir_ / "a.npy", a);
    const MultiArray b = readNpy(dir_ / "a.npy", "a");
    EXPECT_EQ(b.shape(), a.shape());
    for (int k = 0; k < 6; ++k) EXPECT_EQ(b.value(k), k * 1.5);
    const MultiArray ids = readNpy(write("ids.npy", "{'descr': '<i8', 'fortran_order': False, 'shape': (3,), }",
                                        int64s({-2147483648LL, 7, 2147483647LL})),
                                  "ids");
    EXPECT_EQ(ids.dataType(), MultiArrayDataType::Int32);
    EXPECT_EQ(ids.value(0), -2147483648.0);
    EXPECT_EQ(ids.value(2), 2147483647.0);
}

TEST_F(NpyFileTest, RefusesDamagedOrOversizedFilesBeforeAllocating) {
    struct Case {
        const char* name;
        std::string dict;
        std::string data;
        ModelError::Kind kind;
        const char* text;
    };
    const std::string f4 = "{'descr': '<f4', 'fortran_order': False, 'shape': ";
    const Case cases[] = {
        {"header claims 10^10 elements", f4 + "(100000, 100000), }", std::string(16, '\0'), ModelError::Kind::loadFailed, "claims 40000000000 bytes"},
        {"twenty-digit dimension", f4 + "(99999999999999999999,), }", "", ModelError::Kind::loadFailed, "not a NumPy array description"},
        {"product overflows", f4 + "(4294967296, 4294967296), }", "", ModelError::Kind::loadFailed, "too large"},
        {"truncated data", f4 + "(4,), }", std::string(12, '\0'), ModelError::Kind::loadFailed, "claims 16 bytes"},
        {"shape is not a tuple", f4 + "[2], }", std::string(8, '\0'), ModelError::Kind::loadFailed, "not a NumPy array description"},
        {"missing shape", "{'descr': '<f4', 'fortran_order': False, }", "", ModelError::Kind::loadFailed, "not a NumPy array description"},
        {"big-endian", "{'descr': '>f4', 'fortran_order': False, 'shape': (1,), }", std::string(4, '\0'), ModelError::Kind::typeMismatch, "element type >f4 is not supported"},
        {"int64 beyond int32", "{'descr': '<i8', 'fortran_order': False, 'shape': (2,), }", int64s({1, int64_t{1} << 40}),
         ModelError::Kind::typeMismatch, "the value 1099511627776 at index 1 does not fit"},
        {"int64 below int32", "{'descr': '<i8', 'fortran_order': False, 'shape': (1,), }", int64s({-2147483649LL}),
         ModelError::Kind::typeMismatch, "does not fit"},
    };
    for (const auto& c : cases) {
        const fs::path p = write("case.npy", c.dict, c.data);
        try {
            readNpy(p, "tokens");
            ADD_FAILURE() << c.name;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("input \"tokens\""), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST_F(NpyFileTest, RefusesFilesThatAreNotRegularWithoutBlocking) {
    const fs::path fifo = dir_ / "fifo.npy";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        readNpy(fifo, "x");
        ADD_FAILURE();
    } catch (const ModelError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
    EXPECT_THROW(readNpy(dir_ / "missing.npy", "x"), ModelError);
    std::ofstream(dir_ / "short.npy") << "\x93NUMPY";
    EXPECT_THROW(readNpy(dir_ / "short.npy", "x"), ModelError);
}

} // namespace
