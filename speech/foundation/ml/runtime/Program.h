#pragma once
// The parsed form of a model program text (`model.mil`): functions, their
// typed parameters, statements and literal values, as written. Nothing here is
// resolved or computed; the planner does that.
//
//   Program p = parseProgram(text, "Encoder.mlmodelc/model.mil");
//   const Function* f = p.function("main");
//
// Thread-safety: plain value types; parseProgram is a pure function.

#include "speech/foundation/ml/runtime/Types.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick::ml::runtime {

// Where a construct starts in the text (1-based).
struct SourceLocation {
    int line = 0;
    int column = 0;
};

// A literal value: numbers (flattened row-major), strings, a reference into
// the weight file, or a dictionary (kept only for skipping).
struct Literal {
    enum class Kind { numbers, strings, blob, dict };
    TypeSpec type;
    Kind kind = Kind::numbers;
    std::vector<double> numbers;
    std::vector<std::string> strings;
    std::string blobPath;     // "@model_path/weights/weight.bin"
    uint64_t blobOffset = 0;  // of the blob's metadata record
    SourceLocation where;
};

// What an argument or attribute is bound to.
struct Binding {
    enum class Kind { variable, literal, tuple };
    Kind kind = Kind::variable;
    std::string name;                       // variable
    std::shared_ptr<const Literal> literal; // literal
    std::vector<Binding> items;             // tuple
    SourceLocation where;
};

struct NamedType {
    TypeSpec type;
    std::string name;
};

struct Statement {
    std::string op;
    std::vector<NamedType> outputs;
    std::vector<std::pair<std::string, Binding>> arguments;
    std::vector<std::pair<std::string, Binding>> attributes;
    SourceLocation where;

    const Binding* argument(std::string_view name) const;
    const Binding* attribute(std::string_view name) const;
    std::string opName() const; // the `name` attribute, or empty
};

struct Function {
    std::string name;
    std::string opset; // "ios16"
    std::vector<NamedType> parameters;
    std::vector<Statement> statements;
    std::vector<std::string> outputs;
    SourceLocation where;
};

struct Program {
    std::string version; // "1.0", "1.3"
    std::vector<Function> functions;

    const Function* function(std::string_view name) const;
};

// Parses a program text. `fileName` names the file in errors. Throws
// ModelError(loadFailed) "<file>:<line>:<column>: <what>" for malformed text.
Program parseProgram(std::string_view text, const std::string& fileName);

} // namespace brannowick::ml::runtime
