#pragma once

// The three versions git keeps of a file it could not merge (the index's stages 1, 2 and 3),
// read through git itself, so that the editor can list a level's conflicts when it opens one
// that git holds unmerged, whatever the merge left in the file.

#include <optional>
#include <string>

namespace lodeforge {

struct TGitStages {
    std::string Base;  // empty for a file added on both sides
    std::string Ours;
    std::string Theirs;
};

// The stages of the file at `path` (the system's bytes) when git lists it as unmerged with
// both sides' versions; no value when it is not in a git work tree, git is missing, or git
// holds no such conflict for it. git runs in the file's folder with the file's name alone.
std::optional<TGitStages> ReadGitStages(const std::string& path);

}  // namespace lodeforge
