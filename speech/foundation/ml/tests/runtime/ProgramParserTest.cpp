#include "speech/foundation/ml/runtime/Program.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brannowick::ml;
using namespace brannowick::ml::runtime;

namespace {

const char* kDialect10 = R"(program(1.0)
[buildInfo = dict<tensor<string, []>, tensor<string, []>>({{"coremlc-component-MIL", "3402.3.2"}, {"coremlc-version", "3402.4.1"}})]
{
    func main<ios16>(tensor<fp16, [1, 10]> x, tensor<fp16, [1, 10]> y) {
            tensor<fp16, [1, 10]> var_3 = mul(x = x, y = y)[name = tensor<string, []>("op_3_cast_fp16")];
            tensor<int32, [2, 2]> m = const()[name = tensor<string, []>("m"), val = tensor<int32, [2, 2]>([[1, -2], [3, 4]])];
            tensor<fp16, [512]> w = const()[name = tensor<string, []>("w"), val = tensor<fp16, [512]>(BLOBFILE(path = tensor<string, []>("@model_path/weights/weight.bin"), offset = tensor<uint64, []>(64)))];
            tensor<fp32, [3]> f = const()[name = tensor<string, []>("f"), val = tensor<fp32, [3]>([0x1p-17, -inf, 2.5e-1])];
            tensor<bool, []> t = const()[name = tensor<string, []>("t"), val = tensor<bool, []>(true)];
        } -> (var_3);
}
)";

const char* kDialect13 = R"(program(1.3)
[buildInfo = dict<string, string>({{"coremltools-version", "8.1"}})]
{
    func main<ios18>(state<tensor<fp16, [1, 4]>> cache, tensor<fp32, [1, ?]> x, tensor<int32, [1]> length) [flexibility = string("x")] {
            tensor<fp16, [1, 4]> c = read_state(input = cache)[name = string("r")];
            write_state(data = c, input = cache)[name = string("w")];
            tensor<fp32, [1, ?]> a, tensor<fp32, [1, ?]> b = split(axis = int32(1), num_splits = int32(2), x = x)[name = string("s")];
            tensor<fp32, [1, ?]> z = concat(axis = int32(-1), interleave = bool(false), values = (a, b))[name = string("c")];
            fp16 h = const()[name = string("h"), val = fp16(0x1.8p+1)];
            tensor<uint4, [8]> q = constexpr_lut_to_dense(indices = tensor<uint4, [8]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(128))), lut = tensor<fp16, [1, 16, 1]>(BLOBFILE(path = string("@model_path/weights/weight.bin"), offset = uint64(192))))[name = string("q")];
        } -> (z, c);
    func second<ios18>(tensor<fp32, [2]> x) {
        } -> (x);
}
)";

TEST(ProgramParser, ReadsTheOlderDialectWithRankZeroScalarsNestedListsAndBlobs) {
    const Program p = parseProgram(kDialect10, "m.mil");
    EXPECT_EQ(p.version, "1.0");
    ASSERT_EQ(p.functions.size(), 1u);
    const Function& f = p.functions[0];
    EXPECT_EQ(f.name, "main");
    EXPECT_EQ(f.opset, "ios16");
    ASSERT_EQ(f.parameters.size(), 2u);
    EXPECT_EQ(f.parameters[1].name, "y");
    EXPECT_EQ(f.parameters[1].type.dtype, DType::fp16);
    EXPECT_EQ(f.parameters[1].type.shape, (std::vector<int64_t>{1, 10}));
    ASSERT_EQ(f.statements.size(), 5u);
    const Statement& mul = f.statements[0];
    EXPECT_EQ(mul.op, "mul");
    EXPECT_EQ(mul.outputs[0].name, "var_3");
    EXPECT_EQ(mul.opName(), "op_3_cast_fp16");
    ASSERT_NE(mul.argument("y"), nullptr);
    EXPECT_EQ(mul.argument("y")->kind, Binding::Kind::variable);
    EXPECT_EQ(mul.argument("y")->name, "y");

    const Literal& m = *f.statements[1].attribute("val")->literal;
    EXPECT_EQ(m.numbers, (std::vector<double>{1, -2, 3, 4}));
    const Literal& w = *f.statements[2].attribute("val")->literal;
    EXPECT_EQ(w.kind, Literal::Kind::blob);
    EXPECT_EQ(w.blobPath, "@model_path/weights/weight.bin");
    EXPECT_EQ(w.blobOffset, 64u);
    const Literal& fl = *f.statements[3].attribute("val")->literal;
    ASSERT_EQ(fl.numbers.size(), 3u);
    EXPECT_EQ(fl.numbers[0], std::ldexp(1.0, -17));
    EXPECT_TRUE(std::isinf(fl.numbers[1]) && fl.numbers[1] < 0);
    EXPECT_EQ(fl.numbers[2], 0.25);
    const Literal& t = *f.statements[4].attribute("val")->literal;
    EXPECT_TRUE(t.type.shape.empty());
    EXPECT_EQ(t.numbers, (std::vector<double>{1}));
    EXPECT_EQ(f.outputs, (std::vector<std::string>{"var_3"}));
}

TEST(ProgramParser, ReadsTheNewerDialectWithStatesTuplesSeveralOutputsAndFunctions) {
    const Program p = parseProgram(kDialect13, "m.mil");
    EXPECT_EQ(p.version, "1.3");
    ASSERT_EQ(p.functions.size(), 2u);
    const Function& f = *p.function("main");
    ASSERT_EQ(f.parameters.size(), 3u);
    EXPECT_EQ(f.parameters[0].type.kind, TypeSpec::Kind::state);
    EXPECT_EQ(f.parameters[0].type.children[0].shape, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(f.parameters[1].type.shape, (std::vector<int64_t>{1, -1}));
    const auto& st = f.statements;
    ASSERT_EQ(st.size(), 6u);
    EXPECT_TRUE(st[1].outputs.empty());
    EXPECT_EQ(st[1].op, "write_state");
    ASSERT_EQ(st[2].outputs.size(), 2u);
    EXPECT_EQ(st[2].outputs[1].name, "b");
    EXPECT_EQ(st[2].argument("axis")->literal->numbers, (std::vector<double>{1}));
    EXPECT_TRUE(st[2].argument("axis")->literal->type.scalarSpelling);
    const Binding* values = st[3].argument("values");
    ASSERT_EQ(values->kind, Binding::Kind::tuple);
    ASSERT_EQ(values->items.size(), 2u);
    EXPECT_EQ(values->items[1].name, "b");
    EXPECT_EQ(st[4].outputs[0].type.dtype, DType::fp16);
    EXPECT_EQ(st[4].attribute("val")->literal->numbers, (std::vector<double>{3.0}));
    const Binding* indices = st[5].argument("indices");
    ASSERT_EQ(indices->kind, Binding::Kind::literal);
    EXPECT_EQ(indices->literal->type.dtype, DType::uint4);
    EXPECT_EQ(indices->literal->blobOffset, 128u);
    EXPECT_EQ(f.outputs, (std::vector<std::string>{"z", "c"}));
    EXPECT_EQ(p.function("second")->outputs, (std::vector<std::string>{"x"}));
}

TEST(ProgramParser, AcceptsEveryDataTypeName) {
    for (const char* dt : {"fp16", "fp32", "fp64", "int4", "int8", "int16", "int32", "int64", "uint1", "uint2", "uint3", "uint4",
                           "uint6", "uint8", "uint16", "uint32", "uint64", "bool", "string"}) {
        const std::string text = std::string("program(1.0) { func main<ios17>(tensor<") + dt + ", [2, ?]> x) { } -> (x); }";
        const Program p = parseProgram(text, "t.mil");
        EXPECT_EQ(dtypeName(p.functions[0].parameters[0].type.dtype), dt);
    }
    const Program p = parseProgram("program(1.3) { func main<ios18>(list<tensor<fp32, [2]>, ?> a, tuple<int32, fp16> b, dict<string, fp32> c) { } -> (a); }", "t.mil");
    EXPECT_EQ(p.functions[0].parameters[0].type.kind, TypeSpec::Kind::list);
    EXPECT_EQ(p.functions[0].parameters[1].type.kind, TypeSpec::Kind::tuple);
    EXPECT_EQ(p.functions[0].parameters[2].type.kind, TypeSpec::Kind::dict);
}

TEST(ProgramParser, ErrorsNameTheFileLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;
        const char* what;
    };
    const Case cases[] = {
        {"program(1.0)\n{\n  func main<ios17>(tensor<fp32, [2]> x) {\n    tensor<fp32, [2]> y = relu(x = x)\n  } -> (y);\n}", "t.mil:5:3", "expected ';'"},
        {"program(1.0) {\n func main<ios17>(tensor<fq32, [2]> x) { } -> (x); }", "t.mil:2:", "unknown data type 'fq32'"},
        {"program(1.0) {\n func main<ios17>(tensor<fp32, [2]> x) {\n  tensor<int32, [3]> c = const()[val = tensor<int32, [3]>([1, 2])];\n } -> (x); }", "t.mil:3:", "holds 3"},
        {"program(1.0) {\n func main<ios17>(tensor<fp32, [2]> x) {\n  tensor<string, []> c = const()[val = tensor<string, []>(\"abc)];", "t.mil:3:", "unterminated string"},
        {"program(1.0) { func main<ios17>(tensor<fp32, [2]> x) { } -> (x); } extra", "t.mil:1:", "after the program"},
        {"program(1.0) { }", "t.mil:1:", "no function"},
        {"program(1.0) { func main<ios17>(tensor<fp32, [2]> x) { } -> (x);", "t.mil:1:", "expected"},
        {"program(1.0) { func main<ios17>(tensor<fp32, [2]> x) { tensor<fp32, [2]> y = relu(x = x)[name = $]; } -> (y); }", "t.mil:1:", "unexpected character '$'"},
        {"", "t.mil:1:1", "expected 'program'"},
    };
    for (const auto& c : cases) {
        try {
            (void)parseProgram(c.text, "t.mil");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::loadFailed);
            const std::string msg = e.what();
            EXPECT_NE(msg.find(c.where), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
        }
    }
}

TEST(ProgramParser, DeepNestingIsAnErrorNotACrash) {
    std::string text = "program(1.0) { func main<ios17>(tensor<fp32, [2]> x) { tensor<fp32, [2]> y = identity(x = ";
    text += std::string(10000, '(');
    text += "x";
    EXPECT_THROW((void)parseProgram(text, "t.mil"), ModelError);
}

} // namespace
