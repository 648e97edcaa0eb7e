#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapio/WriteMapBytes.h"

namespace lodeforge {

// The earlier versions of map files, kept before a program replaces one: plain map files, the
// old bytes byte for byte, the newest VersionsPerFile of each file and at most MaxTotalBytes
// in all (the oldest go first). They live in
//   $XDG_STATE_HOME/vantrel-lodeforge/earlier-versions/ (~/.local/state/... when it is unset)
// one folder a map file, named by a hash of its full path and found by that name alone,
// holding the file "path" (that path, the system's bytes) and the versions.
//
// Old and new are the order the store kept them in, never a clock's: a version's name begins
// with the store's sequence number, the time it was kept after it for the reader
// ("0000000000000042-20261224-101500.123456789.txt", in UTC). A name of no number, or of one
// the store has not given yet (a version put there by hand, a store restored over a newer
// one), counts as older than every version the store kept. Beside the folders, ".order/index"
// holds the last number given and the bytes kept in all, and ".order/log" a line for each
// version kept, oldest first, from which the oldest go past MaxTotalBytes; ".order/lock" keeps
// two programs' changes apart. So keeping a version costs the same with 5 or 5000 maps in the
// store.
class TEarlierVersions {
  public:
    static constexpr int DefaultVersionsPerFile = 10;
    static constexpr std::int64_t DefaultMaxTotalBytes = std::int64_t{200} * 1024 * 1024;

    explicit TEarlierVersions(std::string folder = DefaultFolder(),
                              int versionsPerFile = DefaultVersionsPerFile,
                              std::int64_t maxTotalBytes = DefaultMaxTotalBytes);

    // The store's folder for this user, from $XDG_STATE_HOME or $HOME.
    static std::string DefaultFolder();

    // Keeps `old` as the newest earlier version of its file, written and synced before it
    // returns, then lets the oldest go past the limits. Throws std::runtime_error when it
    // cannot be kept.
    void Keep(const TOldFile& old);

    // A write in place that began after Keep and was never ended: its map file and the version
    // that holds the map as it was before.
    struct TCutOffWrite {
        std::string Path;
        std::string Version;
    };
    // Says that this process's write of `path` has ended (done, or its old bytes put back):
    // Keep marks every write in place it keeps a copy for, until then.
    void WriteEnded(const std::string& path) const;
    // The writes in place whose writer no longer runs and never said they ended (a kill or a
    // power cut in the middle), each named once: their marks are taken away.
    std::vector<TCutOffWrite> TakeCutOffWrites() const;

    // The kept versions of the file at `path` (its full path), oldest first, as paths.
    std::vector<std::string> VersionsOf(const std::string& path) const;

    const std::string& Folder() const { return FFolder; }

    struct TIndex;

  private:
    std::string FileFolder(const std::string& path) const;
    TIndex LoadIndex() const;
    TIndex Rebuilt() const;
    void SaveIndex(const TIndex& index) const;
    void Prune(TIndex& index, const std::string& folder, const std::string& kept) const;

    std::string FFolder;
    int FVersionsPerFile;
    std::int64_t FMaxTotalBytes;
};

}  // namespace lodeforge
