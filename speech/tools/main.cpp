// brannowick-tool: the speech package from the command line.
#include "speech/tools/ToolCommand.h"

#include <exception>
#include <iostream>

namespace brannowick::tool {

#define BRANNOWICK_TOOL_COMMAND(factory) ToolCommand factory();
#include "speech/tools/ToolCommands.inc"
#undef BRANNOWICK_TOOL_COMMAND

namespace {

std::vector<ToolCommand> commands() {
  return {
#define BRANNOWICK_TOOL_COMMAND(factory) factory(),
#include "speech/tools/ToolCommands.inc"
#undef BRANNOWICK_TOOL_COMMAND
  };
}

void printHelp(std::ostream& out, const std::vector<ToolCommand>& all) {
  out << "usage: brannowick-tool <command> [arguments]\n\ncommands:\n";
  for (const auto& c : all) out << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
  out << "\nThe hub address comes from REGISTRY_URL (else MODEL_REGISTRY_URL, else the public hub).\n";
}

}  // namespace

std::optional<std::string> ParsedArguments::option(const std::string& name) const {
  for (const auto& [key, value] : options)
    if (key == name) return value;
  return std::nullopt;
}

ParsedArguments parseArguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions) {
  ParsedArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) == 0 && a.size() > 2) {
      const std::string name = a.substr(2);
      bool takesValue = false;
      for (const auto& v : valueOptions) takesValue = takesValue || v == name;
      if (!takesValue) throw UsageError{"unknown option " + a};
      if (i + 1 >= args.size()) throw UsageError{"option " + a + " needs a value"};
      parsed.options.emplace_back(name, args[++i]);
    } else {
      parsed.positional.push_back(a);
    }
  }
  return parsed;
}

int runTool(int argc, char** argv) {
  const auto all = commands();
  if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help") {
    printHelp(argc < 2 ? std::cerr : std::cout, all);
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  for (const auto& c : all) {
    if (c.name != name) continue;
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
      return c.run(args, std::cout, std::cerr);
    } catch (const UsageError& e) {
      std::cerr << "brannowick-tool " << name << ": " << e.message << "\nusage: brannowick-tool " << c.name << " "
                << c.usage << "\n";
      return 2;
    } catch (const std::exception& e) {
      std::cerr << "brannowick-tool " << name << ": " << e.what() << "\n";
      return 1;
    }
  }
  std::cerr << "brannowick-tool: unknown command '" << name << "'\n";
  printHelp(std::cerr, all);
  return 2;
}

}  // namespace brannowick::tool

int main(int argc, char** argv) { return brannowick::tool::runTool(argc, argv); }
