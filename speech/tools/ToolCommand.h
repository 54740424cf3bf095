#pragma once
// One command of brannowick-tool. A command lives in its own .cpp file that
// defines a factory, and is registered with one line in ToolCommands.inc:
//
//   BRANNOWICK_TOOL_COMMAND(makeListCommand)

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace brannowick::tool {

struct ToolCommand {
  std::string name;     // as typed after the program name
  std::string usage;    // arguments, e.g. "<repo> [variant]"
  std::string summary;  // one line for the help text
  // Returns the process exit status. args excludes the command name.
  std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)> run;
};

// Thrown by commands for a wrong invocation; the tool prints the usage.
struct UsageError {
  std::string message;
};

// Splits "--name value" options from positional arguments.
struct ParsedArguments {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::optional<std::string> option(const std::string& name) const;
};
ParsedArguments parseArguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions);

}  // namespace brannowick::tool
