// brannowick-tool files: the files a repository's cache folder must hold.
#include "speech/foundation/ModelNames.h"
#include "speech/tools/ToolCommand.h"
#include "speech/tools/ToolRepoArgument.h"

#include <ostream>

namespace brannowick::tool {

ToolCommand makeFilesCommand() {
  return {"files", "<repo> [variant]", "Show the required files of a repository (and variant), one per line.",
          [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
            if (args.empty() || args.size() > 2) throw UsageError{"expected a repository and an optional variant"};
            const Repo repo = repoArgument(args[0]);
            const std::optional<std::string> variant = args.size() == 2 ? std::optional(args[1]) : std::nullopt;
            for (const auto& name : ModelNames::getRequiredModelNames(repo, variant)) out << name << "\n";
            return 0;
          }};
}

}  // namespace brannowick::tool
