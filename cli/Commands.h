#pragma once

// The commands of lodeforge-map, each given its arguments after the command's name. Each
// returns its exit status or throws TUsageError or TToolError.

#include <QStringList>
#include <string_view>

namespace lodeforge {

int RunCheck(const QStringList& arguments);
int RunRender(const QStringList& arguments);
int RunNormalize(const QStringList& arguments);
int RunDiff(const QStringList& arguments);
int RunMerge(const QStringList& arguments);

// The exit status paragraph the help of check, render, normalize and merge ends with.
inline constexpr std::string_view ExitStatusHelp =
    R"(Exit status: 0 success; 1 findings at the --fail-on level (check), files not as Save
writes them (normalize --check) or conflicts (merge); 2 a usage error; 3 a file that could
not be opened or read, or that the editor refuses (for check that is an error finding: 1);
4 an output that could not be written. In a batch the highest of these wins.
)";

}  // namespace lodeforge
