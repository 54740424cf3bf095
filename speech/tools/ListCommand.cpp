// brannowick-tool list: the catalogue of model repositories.
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/Repo.h"
#include "speech/tools/ToolCommand.h"

#include <ostream>

namespace brannowick::tool {

ToolCommand makeListCommand() {
  return {"list", "", "List every model repository: case, identifier, hub repository, sub-folder, cache folder, revision.",
          [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
            if (!args.empty()) throw UsageError{"list takes no arguments"};
            for (Repo repo : allRepos()) {
              out << repoCaseName(repo) << "\t" << repoRawValue(repo) << "\t" << repoRemotePath(repo) << "\t"
                  << repoSubPath(repo).value_or("-") << "\t" << repoFolderName(repo) << "\t"
                  << ModelHub::revision(repo) << "\n";
            }
            return 0;
          }};
}

}  // namespace brannowick::tool
