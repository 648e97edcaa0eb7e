#pragma once

// The commands of lodeforge-map, each given its arguments after the command's name. Each
// returns its exit status or throws TUsageError or TToolError.

#include <string>
#include <string_view>
#include <vector>

namespace lodeforge {

// The arguments are the system's bytes, as the command line gave them.
int RunCheck(const std::vector<std::string>& arguments);
int RunRender(const std::vector<std::string>& arguments);
int RunNormalize(const std::vector<std::string>& arguments);
int RunDiff(const std::vector<std::string>& arguments);
int RunMerge(const std::vector<std::string>& arguments);
int RunGitSetup(const std::vector<std::string>& arguments);

// The exit status paragraph the help of check, render, normalize and merge ends with.
inline constexpr std::string_view ExitStatusHelp =
    R"(Exit status: 0 success; 1 findings at the --fail-on level (check), files not as Save
writes them (normalize --check) or conflicts (merge); 2 a usage error; 3 a file that could
not be opened or read, or that the editor refuses (for check that is an error finding: 1);
4 an output that could not be written. In a batch the highest of these wins.
)";

}  // namespace lodeforge
