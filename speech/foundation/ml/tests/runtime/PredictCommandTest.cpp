// brannowick-tool predict, end to end: NumPy files in, NumPy files out.
#include "RuntimeTestSupport.h"

#include <array>
#include <cstdio>

using namespace rt_test;

namespace {

#ifdef BRANNOWICK_TOOL_PATH

// Writes a .npy file by hand (version 1.0, '<f4', C order).
void writeNpy(const fs::path& p, const std::vector<int64_t>& shape, const std::vector<float>& data) {
    std::string dims;
    for (std::size_t k = 0; k < shape.size(); ++k) dims += (k ? ", " : "") + std::to_string(shape[k]);
    if (shape.size() == 1) dims += ",";
    std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + dims + "), }";
    while ((10 + dict.size() + 1) % 64) dict += ' ';
    dict += '\n';
    std::string bytes = std::string("\x93NUMPY\x01\x00", 8);
    bytes += static_cast<char>(dict.size() & 0xff);
    bytes += static_cast<char>(dict.size() >> 8);
    bytes += dict;
    bytes.append(reinterpret_cast<const char*>(data.data()), data.size() * 4);
    writeFile(p, bytes);
}

// Reads back a '<f4' or '<f2' .npy file: shape text and values.
std::pair<std::string, std::vector<float>> readNpy(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.substr(0, 6), "\x93NUMPY");
    const std::size_t headerLength = static_cast<unsigned char>(all[8]) | (static_cast<unsigned char>(all[9]) << 8);
    const std::string header = all.substr(10, headerLength);
    EXPECT_EQ((10 + headerLength) % 64, 0u);
    const auto s = header.find("'shape': (");
    const std::string shape = header.substr(s + 10, header.find(')', s) - s - 10);
    std::vector<float> values;
    if (header.find("<f2") != std::string::npos) {
        for (std::size_t k = 10 + headerLength; k + 1 < all.size(); k += 2)
            values.push_back(brannowick::ml::halfToFloat(static_cast<uint16_t>(static_cast<unsigned char>(all[k]) | (static_cast<unsigned char>(all[k + 1]) << 8))));
    } else {
        values.resize((all.size() - 10 - headerLength) / 4);
        std::memcpy(values.data(), all.data() + 10 + headerLength, values.size() * 4);
    }
    return {shape, values};
}

std::pair<int, std::string> runTool(const std::string& args) {
    const std::string command = std::string(BRANNOWICK_TOOL_PATH) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 256> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
    const int status = pipe ? ::pclose(pipe) : -1;
    return {WEXITSTATUS(status), output};
}

TEST(PredictCommand, RunsAModelOnNumPyInputsAndWritesNumPyOutputs) {
    TempDir dir;
    const std::string mil = "program(1.3)\n{\n    func main<ios18>(tensor<fp32, [2, 3]> a, tensor<fp32, [3]> b) {\n"
                            "        tensor<fp32, [2, 3]> s = add(x = a, y = b)[name = string(\"s\")];\n"
                            "        tensor<fp16, [2]> m = reduce_max(axes = tensor<int32, [1]>([1]), keep_dims = bool(false), x = s)[name = string(\"m\")];\n"
                            "    } -> (s, m);\n}\n";
    const auto model = writeModel(dir.path(), mil);
    writeNpy(dir.path() / "a.npy", {2, 3}, {1, 2, 3, 4, 5, 6});
    writeNpy(dir.path() / "b.npy", {3}, {10, 20, 30});
    const auto out = dir.path() / "out";
    const auto [status, text] = runTool("predict " + model.string() + " " + out.string() + " a=" + (dir.path() / "a.npy").string() + " b=" +
                                        (dir.path() / "b.npy").string() + " --repeat 3");
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("load: "), std::string::npos) << text;
    EXPECT_NE(text.find("prediction: median "), std::string::npos) << text;
    EXPECT_NE(text.find("over 3 runs"), std::string::npos) << text;
    const auto s = readNpy(out / "s.npy");
    EXPECT_EQ(s.first, "2, 3");
    EXPECT_EQ(s.second, (std::vector<float>{11, 22, 33, 14, 25, 36}));
    const auto m = readNpy(out / "m.npy");
    EXPECT_EQ(m.first, "2,");
    EXPECT_EQ(m.second, (std::vector<float>{33, 36}));
}

TEST(PredictCommand, ReportsAMissingInputAndABadArgument) {
    TempDir dir;
    const auto model = writeModel(dir.path(), program({{"x", {2}, {}}}, "        tensor<fp32, [2]> y = relu(x = x)[name = string(\"r\")];", {"y"}));
    auto [status, text] = runTool("predict " + model.string() + " " + (dir.path() / "out").string());
    EXPECT_NE(status, 0);
    EXPECT_NE(text.find("missing input \"x\""), std::string::npos) << text;
    std::tie(status, text) = runTool("predict " + model.string() + " " + (dir.path() / "out").string() + " x");
    EXPECT_NE(status, 0);
    EXPECT_NE(text.find("name=path.npy"), std::string::npos) << text;
    // An int64 value a 32-bit input cannot hold is refused, never cut.
    std::string dict = "{'descr': '<i8', 'fortran_order': False, 'shape': (2,), }";
    while ((10 + dict.size() + 1) % 64) dict += ' ';
    dict += '\n';
    std::string bytes = std::string("\x93NUMPY\x01\x00", 8) + static_cast<char>(dict.size()) + '\0' + dict;
    for (int64_t v : {int64_t{1}, int64_t{1} << 40}) bytes.append(reinterpret_cast<const char*>(&v), 8);
    writeFile(dir.path() / "wide.npy", bytes);
    std::tie(status, text) = runTool("predict " + model.string() + " " + (dir.path() / "out").string() + " x=" + (dir.path() / "wide.npy").string());
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("input \"x\""), std::string::npos) << text;
    EXPECT_NE(text.find("1099511627776"), std::string::npos) << text;
}

#endif

} // namespace
