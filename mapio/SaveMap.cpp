#include "mapio/SaveMap.h"

#include <exception>
#include <mutex>

namespace lodeforge {

TMapBackUp EarlierVersionsBackUp(TEarlierVersions store) {
    const auto keep = [store](const TOldFile& old) mutable {
        // One keep at a time in this process: each also lets the oldest versions of every file
        // go, and a batch of the map tool saves from several threads.
        static std::mutex backingUp;
        const std::lock_guard lock(backingUp);
        store.Keep(old);
    };
    return {keep, [store](const std::string& path) { store.WriteEnded(path); }};
}

void SaveMapFile(const std::string& path, std::string_view bytes, const TMapBackUp& backUp,
                 const TNotKept& notKept, const std::string& shownName) {
    bool keptBeforeAWriteInPlace = false;
    const auto keep = [&](const TOldFile& old) {
        if (!backUp.BackUp || old.Bytes == bytes) {
            return;
        }
        try {
            keptBeforeAWriteInPlace = old.InPlace;
            backUp.BackUp(old);
        } catch (const std::exception& error) {
            if (old.InPlace) {
                throw;
            }
            if (notKept) {
                notKept(error.what());
            }
        }
    };
    const auto ended = [&] {
        if (keptBeforeAWriteInPlace && backUp.WriteEnded) {
            backUp.WriteEnded(path);
        }
    };
    try {
        WriteMapBytes(path, bytes, keep, shownName.empty() ? path : shownName);
    } catch (...) {
        ended();
        throw;
    }
    ended();
}

}  // namespace lodeforge
