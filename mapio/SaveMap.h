#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mapio/EarlierVersions.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

// How a save backs up the map it replaces: `BackUp` is given the old file and returns once the
// copy is safe, or throws a std::exception saying why it cannot be kept (empty: nothing is kept);
// `WriteEnded` is told, once, that the write of a map ended however it ended, so that the mark
// of a write in place goes (empty: nothing marks one).
struct TMapBackUp {
    TBackUpOldFile BackUp;
    std::function<void(const std::string& path)> WriteEnded;
};

// Backing up into a store of earlier versions (the user's own by default), for saves from any
// number of threads at once.
TMapBackUp EarlierVersionsBackUp(TEarlierVersions store = TEarlierVersions());

// Told why the old map was not kept, where the save goes on without its copy.
using TNotKept = std::function<void(const std::string& why)>;

// The save of both programs: writes `bytes` as the map file `path` by TMapFileWriter's rules,
// backing up the map it replaces first.
// - Old bytes the same as the new ones are not kept: nothing of them is replaced.
// - A file replaced in one step (a temporary file renamed over it) stays old or new whole: a
//   copy that cannot be kept does not stop the save, and `notKept` is told why.
// - A file written in place (the folder takes no new files) is, until the write ends, whole
//   only in the kept copy: a copy that cannot be kept stops the save before the file is
//   touched, with TCannotWriteFile "Cannot create file "NAME". The old map could not be kept:
//   WHY".
// - However the write ends, `backUp.WriteEnded` is told, once.
// `shownName` names the file in messages (empty: `path`). Throws TCannotWriteFile.
void SaveMapFile(const std::string& path, std::string_view bytes, const TMapBackUp& backUp,
                 const TNotKept& notKept = {}, const std::string& shownName = {});

}  // namespace lodeforge
