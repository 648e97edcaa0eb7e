#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapio/WriteMapBytes.h"

namespace lodeforge {

// The earlier versions of map files, kept before a save replaces one: plain map files, the old
// bytes byte for byte, the newest VersionsPerFile of each file and at most MaxTotalBytes in all
// (the oldest go first). They live in
//   $XDG_STATE_HOME/vantrel-lodeforge/earlier-versions/ (~/.local/state/... when it is unset)
// one folder a map file, named after its file name and a digest of its full path, holding a
// note of that path ("map-path") and the versions, each named after the map and the time it
// was replaced, with the map's own suffix ("cave 2026-12-25 10.20.30.123.txt"), so that a file
// manager opens one as it opens the map and their names sort oldest first.
class TEarlierVersions {
  public:
    static constexpr int DefaultVersionsPerFile = 10;
    static constexpr std::int64_t DefaultMaxTotalBytes = std::int64_t{200} * 1024 * 1024;

    explicit TEarlierVersions(std::string folder = DefaultFolder(),
                              int versionsPerFile = DefaultVersionsPerFile,
                              std::int64_t maxTotalBytes = DefaultMaxTotalBytes);

    // The store's folder for this user, in the state folder.
    static std::string DefaultFolder();

    // Keeps `old` as the newest earlier version of its file, written and synced before it
    // returns, unless the newest kept one holds the same bytes; then lets the oldest go past the
    // limits. Throws std::runtime_error with the reason when it cannot be kept.
    void Keep(const TOldFile& old) const;

    // The hook for the writers. Before a write in place, a copy that cannot be kept stops the
    // write; before a file is replaced in one step (which leaves it old or new whole) it does
    // not.
    TKeepOldBytes Hook() const;

    // The kept versions of the file at `path` (its full path), oldest first, as paths.
    std::vector<std::string> VersionsOf(const std::string& path) const;

    const std::string& Folder() const { return FFolder; }

  private:
    std::string FileFolder(const std::string& path) const;
    void KeepWithinTotal() const;

    std::string FFolder;
    int FVersionsPerFile;
    std::int64_t FMaxTotalBytes;
};

}  // namespace lodeforge
