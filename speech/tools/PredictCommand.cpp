// brannowick-tool predict: run a compiled model folder on NumPy inputs.
#include "speech/foundation/ml/ModelLoader.h"
#include "speech/tools/ToolCommand.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace brannowick::tool {

namespace {

namespace fs = std::filesystem;
using namespace brannowick::ml;

// Reads a C-order little-endian .npy array of float16/32/64 or int32/64.
MultiArray readNpy(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("Cannot read " + path.string());
    char magic[8];
    f.read(magic, 8);
    if (!f || std::memcmp(magic, "\x93NUMPY", 6) != 0) throw std::runtime_error(path.string() + " is not a NumPy array file");
    const int major = static_cast<unsigned char>(magic[6]);
    uint32_t headerLength = 0;
    if (major == 1) {
        unsigned char b[2];
        f.read(reinterpret_cast<char*>(b), 2);
        headerLength = b[0] | (b[1] << 8);
    } else {
        unsigned char b[4];
        f.read(reinterpret_cast<char*>(b), 4);
        headerLength = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    if (!f || headerLength > 65536) throw std::runtime_error(path.string() + ": bad header");
    std::string header(headerLength, '\0');
    f.read(header.data(), headerLength);
    auto field = [&](const std::string& key) {
        const auto at = header.find("'" + key + "'");
        if (at == std::string::npos) throw std::runtime_error(path.string() + ": header lacks " + key);
        return header.substr(header.find(':', at) + 1);
    };
    const std::string descrRest = field("descr");
    const auto q1 = descrRest.find('\'');
    const std::string descr = descrRest.substr(q1 + 1, descrRest.find('\'', q1 + 1) - q1 - 1);
    if (field("fortran_order").find("True") < field("fortran_order").find(',')) throw std::runtime_error(path.string() + ": Fortran order is not supported");
    const std::string shapeRest = field("shape");
    const std::string shapeText = shapeRest.substr(shapeRest.find('(') + 1, shapeRest.find(')') - shapeRest.find('(') - 1);
    std::vector<int64_t> shape;
    std::stringstream ss(shapeText);
    std::string part;
    while (std::getline(ss, part, ','))
        if (part.find_first_of("0123456789") != std::string::npos) shape.push_back(std::stoll(part));
    if (shape.empty()) shape.push_back(1);
    struct Kind {
        const char* descr;
        MultiArrayDataType type;
        int size;
    };
    const Kind kinds[] = {{"<f4", MultiArrayDataType::Float32, 4}, {"<f2", MultiArrayDataType::Float16, 2}, {"<f8", MultiArrayDataType::Float64, 8},
                          {"<i4", MultiArrayDataType::Int32, 4}, {"<i8", MultiArrayDataType::Int32, 8}};
    const Kind* kind = nullptr;
    for (const auto& k : kinds)
        if (descr == k.descr) kind = &k;
    if (!kind) throw std::runtime_error(path.string() + ": element type " + descr + " is not supported (use float16/32/64 or int32/64)");
    MultiArray a(shape, kind->type);
    const auto count = static_cast<std::size_t>(a.count());
    if (kind->size == 8 && kind->type == MultiArrayDataType::Int32) {
        std::vector<int64_t> wide(count);
        f.read(reinterpret_cast<char*>(wide.data()), static_cast<std::streamsize>(count * 8));
        for (std::size_t k = 0; k < count; ++k) a.data<int32_t>()[k] = static_cast<int32_t>(wide[k]);
    } else {
        f.read(static_cast<char*>(a.rawData()), static_cast<std::streamsize>(count * static_cast<std::size_t>(kind->size)));
    }
    if (!f) throw std::runtime_error(path.string() + " is truncated");
    return a;
}

void writeNpy(const fs::path& path, const MultiArray& a) {
    const char* descr = a.dataType() == MultiArrayDataType::Float16 ? "<f2" : a.dataType() == MultiArrayDataType::Float64 ? "<f8"
                      : a.dataType() == MultiArrayDataType::Int32 ? "<i4" : "<f4";
    std::string shape; // Python tuple syntax: "(3,)", "(2, 3)"
    for (std::size_t k = 0; k < a.shape().size(); ++k) shape += (k ? ", " : "") + std::to_string(a.shape()[k]);
    if (a.shape().size() == 1) shape += ",";
    std::string dict = std::string("{'descr': '") + descr + "', 'fortran_order': False, 'shape': (" + shape + "), }";
    const std::size_t total = 10 + dict.size() + 1;
    dict.append((total + 63) / 64 * 64 - total, ' ');
    dict += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    header += static_cast<char>(dict.size() & 0xFF);
    header += static_cast<char>(dict.size() >> 8);
    auto temporary = path;
    temporary += ".partial";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f.write(header.data(), static_cast<std::streamsize>(header.size()));
        f.write(dict.data(), static_cast<std::streamsize>(dict.size()));
        const std::size_t esize = elementSize(a.dataType());
        if (a.isContiguous()) {
            f.write(static_cast<const char*>(a.rawData()), static_cast<std::streamsize>(static_cast<std::size_t>(a.count()) * esize));
        } else {
            MultiArray copy(a.shape(), a.dataType());
            for (int64_t k = 0; k < a.count(); ++k) copy.setValue(k, a.value(k));
            f.write(static_cast<const char*>(copy.rawData()), static_cast<std::streamsize>(static_cast<std::size_t>(a.count()) * esize));
        }
        f.flush();
        if (!f) {
            std::error_code ec;
            fs::remove(temporary, ec);
            throw std::runtime_error("Cannot write " + path.string());
        }
    }
    fs::rename(temporary, path);
}

ComputeUnits unitsNamed(const std::string& name) {
    for (auto u : {ComputeUnits::cpuOnly, ComputeUnits::cpuAndGPU, ComputeUnits::all, ComputeUnits::cpuAndNeuralEngine})
        if (computeUnitsName(u) == name) return u;
    throw UsageError{"--compute-units must be one of cpuOnly, cpuAndGPU, all, cpuAndNeuralEngine"};
}

} // namespace

ToolCommand makePredictCommand() {
    return {"predict", "<model.mlmodelc> <output folder> [name=input.npy ...] [--function NAME] [--repeat N] [--compute-units UNITS]",
            "Run a compiled model on NumPy inputs, write each output as <name>.npy and print the load and median prediction times.",
            [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
                const auto parsed = parseArguments(args, {"function", "repeat", "compute-units"});
                if (parsed.positional.size() < 2) throw UsageError{"expected a model folder and an output folder"};
                int repeat = 1;
                if (auto r = parsed.option("repeat")) {
                    try {
                        repeat = std::stoi(*r);
                    } catch (const std::exception&) {
                        throw UsageError{"--repeat needs a whole number"};
                    }
                    if (repeat < 1 || repeat > 100000) throw UsageError{"--repeat must lie between 1 and 100000"};
                }
                ModelConfiguration config;
                if (auto f = parsed.option("function")) config.functionName = *f;
                if (auto u = parsed.option("compute-units")) config.computeUnits = unitsNamed(*u);
                std::map<std::string, FeatureValue> inputs;
                for (std::size_t k = 2; k < parsed.positional.size(); ++k) {
                    const auto& a = parsed.positional[k];
                    const auto eq = a.find('=');
                    if (eq == std::string::npos || eq == 0) throw UsageError{"inputs are given as name=path.npy, not \"" + a + "\""};
                    inputs.emplace(a.substr(0, eq), FeatureValue::fromMultiArray(readNpy(a.substr(eq + 1))));
                }
                const fs::path outputFolder = parsed.positional[1];
                using Clock = std::chrono::steady_clock;
                const auto loadStart = Clock::now();
                auto model = ModelLoader::shared().load(parsed.positional[0], config);
                const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
                const DictionaryFeatureProvider provider(inputs);
                auto state = model->description().states.empty() ? nullptr : model->makeState();
                std::vector<double> times;
                std::unique_ptr<FeatureProvider> result;
                for (int k = 0; k < repeat; ++k) {
                    const auto start = Clock::now();
                    result = state ? model->prediction(provider, *state) : model->prediction(provider);
                    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
                std::sort(times.begin(), times.end());
                fs::create_directories(outputFolder);
                for (const auto& name : result->featureNames()) {
                    const auto array = result->featureValue(name)->multiArrayValue();
                    writeNpy(outputFolder / (name + ".npy"), array);
                    out << name << ": " << array.description() << "\n";
                }
                out.setf(std::ios::fixed);
                out.precision(3);
                out << "load: " << loadMs << " ms\n";
                out << "prediction: median " << times[times.size() / 2] << " ms over " << repeat << (repeat == 1 ? " run\n" : " runs\n");
                return 0;
            }};
}

} // namespace brannowick::tool
