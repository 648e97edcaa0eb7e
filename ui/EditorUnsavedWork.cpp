// The unsaved work: the modified state, the recovery copy with its timers, and the Recover
// Unsaved Work and Earlier Versions commands.

#include "ui/Editor.h"

#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "mapformat/MapFile.h"
#include "mapio/EarlierVersions.h"
#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/RecoveryStore.h"
#include "ui/KeptLevels.h"

namespace lodeforge {

void TBrineholdEditor::LevelChanged() {
    if (FReplacing > 0) {
        return;
    }
    ShowLevelState(FDocument.Differs());
}

void TBrineholdEditor::ShowLevelState(bool modified) {
    if (modified != FModified) {
        FModified = modified;
        ShowModified();
    }
    if (modified) {
        if (!FCopyStale) {
            FCopyStale = true;
            FStaleSince = FClock.elapsed();
        }
        ScheduleRecoveryCopy();
        return;
    }
    // Back at its saved state (an Undo, a title typed back): no copy is needed.
    FCopyStale = false;
    FRecoveryTimer->stop();
    if (FHasCopy) {
        FRecovery->Remove();
        FHasCopy = false;
    }
}

// Debounced: each change waits a little for the next, but the copy is written within
// RecoveryCopyDelay of the first change it lacks, and never sooner than RecoveryCopyDelay after
// the copy before, so a user who keeps working has a copy at most a second old, written at
// most once a second.
void TBrineholdEditor::ScheduleRecoveryCopy() {
    const qint64 now = FClock.elapsed();
    const qint64 due = std::max(FLastCopyWrite + RecoveryCopyDelay,
                                std::min(now + RecoveryCopyQuiet, FStaleSince + RecoveryCopyDelay));
    FRecoveryTimer->start(static_cast<int>(std::max<qint64>(due - now, 0)));
}

TRecoveryLevel TBrineholdEditor::RecoveryLevel() const {
    // A size still being typed counts as leaving its field would settle it.
    const TLevelProperties properties = FDocument.SettledProperties();
    return {
        FFilePath.empty() ? std::string() : AbsolutePath(FFilePath), properties.Width,
        properties.Height,
        // The level's copy goes with the maker; the writer's thread makes the bytes.
        [level = FDocument.Level(), properties] { return WriteStoredLevel(level, properties); }};
}

void TBrineholdEditor::RecoveryTimerFire() {
    if (!FModified || !FCopyStale) {
        return;
    }
    FRecovery->Write(RecoveryLevel());
    FHasCopy = true;
    FCopyStale = false;
    FLastCopyWrite = FClock.elapsed();
}

void TBrineholdEditor::WriteRecoveryCopyNow() {
    FRecoveryTimer->stop();
    RecoveryTimerFire();
    FRecovery->Wait();
}

// Said once, when the writes begin to fail; a write that succeeds again ends it.
void TBrineholdEditor::RecoveryReported(const QString& failure) {
    if (failure.isEmpty()) {
        FRecoveryFailing = false;
        return;
    }
    if (!FRecoveryFailing) {
        FRecoveryFailing = true;
        ShowNotice(QStringLiteral("Recovery copies cannot be written: %1").arg(failure));
    }
}

void TBrineholdEditor::KeepRecoveryCopy() {
    FRecoveryTimer->stop();
    if (FModified) {
        RecoveryTimerFire();
        FRecovery->Release();
    } else if (FHasCopy) {
        FRecovery->Remove();
    }
    FRecovery->Wait();
    FHasCopy = false;
    FCopyStale = false;
}

void TBrineholdEditor::MarkSaved() {
    FDocument.MarkSaved();
    ShowLevelState(false);  // what Save would write is now the saved state itself
}

void TBrineholdEditor::ReplaceLevel(const std::function<void()>& replace, bool saved) {
    {
        ++FReplacing;
        const auto done = qScopeGuard([this] { --FReplacing; });
        replace();
    }
    if (saved) {
        MarkSaved();
    } else {
        FDocument.MarkUnsaved();
        LevelChanged();
    }
}

void TBrineholdEditor::NoticeRecoverable() {
    // A save in place that a kill cut off leaves the file part new, part old: its old map is
    // the earlier version kept just before.
    for (const TEarlierVersions::TCutOffWrite& write : TEarlierVersions().TakeCutOffWrites()) {
        ShowNotice(QStringLiteral("The save of \"%1\" was cut off: the map as it was is kept as "
                                  "\"%2\" (File > Earlier Versions)")
                       .arg(ShownFileName(write.Path), ShownFileName(write.Version)));
        return;
    }
    const int count = TRecoveryStore().OfferedCount();
    if (count == 1) {
        ShowNotice(QStringLiteral("1 unsaved level can be recovered: File > Recover Unsaved Work"));
    } else if (count > 1) {
        ShowNotice(QStringLiteral("%1 unsaved levels can be recovered: File > Recover Unsaved Work")
                       .arg(count));
    }
}

void TBrineholdEditor::miRecoverClick() {
    const TRecoveryStore store;
    const auto list = [&store] {
        std::vector<TfrmKeptLevels::TEntry> entries;
        for (const TRecoveryCopy& copy : store.Offered()) {
            const QString name = copy.MapFileName.empty()
                                     ? QStringLiteral("not saved yet")
                                     : ShownFileName(LastPartOf(copy.MapFileName));
            entries.push_back({copy.Path, QStringLiteral("%1    %2    %3 x %4")
                                              .arg(name, QLocale().toString(copy.Time.toLocalTime(),
                                                                            QLocale::ShortFormat))
                                              .arg(copy.Width)
                                              .arg(copy.Height)});
        }
        return entries;
    };
    TfrmKeptLevels dialog(this, QStringLiteral("Recover Unsaved Work"),
                          QStringLiteral("No unsaved work is kept."), list,
                          [&store](const QString& path) { store.Discard(path); });
    dialog.exec();
    TakeKeyboardBack();
    if (dialog.Chosen().isEmpty()) {
        return;
    }
    const TRecoveredLevel recovered = store.Read(dialog.Chosen());
    const TMapFile map = ReadMapFile(recovered.MapBytes, recovered.Copy.Path.toStdString());
    KeepRecoveryCopy();
    ReplaceLevel(
        [&] {
            ShowLoadedMap(map);
            // The copy holds every stored cell: the narrowing hides again those it hid. A size
            // out of the fields' range is brought into it, and one the cells cannot take leaves
            // the map's, so the grid, the fields and the document agree.
            Show(FDocument.TakeSize(recovered.Copy.Width, recovered.Copy.Height));
            ShowProperties();
            FFilePath = recovered.Copy.MapFileName;
            ShowFileName();
        },
        false);
    // This editor now works on that level: the copy is its own, and holds the level as shown.
    FRecoveryTimer->stop();
    FRecovery->Adopt(recovered.Copy.Path);
    FRecovery->Wait();  // held from now on: no other editor offers it
    FHasCopy = true;
    FCopyStale = false;
}

void TBrineholdEditor::miEarlierVersionsClick() {
    const std::string map = FFilePath.empty() ? std::string() : AbsolutePath(FFilePath);
    const TEarlierVersions versions;
    const auto list = [&] {
        std::vector<TfrmKeptLevels::TEntry> entries;
        if (map.empty()) {
            return entries;
        }
        // Newest first; each version is a plain file, written when its map was replaced.
        const std::vector<std::string> kept = versions.VersionsOf(map);
        for (auto version = kept.rbegin(); version != kept.rend(); ++version) {
            const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(*version)));
            entries.push_back({file.filePath(), QStringLiteral("%1    %2 bytes")
                                                    .arg(QLocale().toString(file.lastModified(),
                                                                            QLocale::ShortFormat))
                                                    .arg(file.size())});
        }
        return entries;
    };
    const QString none = map.empty() ? QStringLiteral(
                                           "The level is not saved yet: it has no earlier "
                                           "versions.")
                                     : QStringLiteral("No earlier versions of %1 are kept.")
                                           .arg(ShownFileName(LastPartOf(map)));
    TfrmKeptLevels dialog(this, QStringLiteral("Earlier Versions"), none, list);
    dialog.exec();
    TakeKeyboardBack();
    if (dialog.Chosen().isEmpty()) {
        return;
    }
    const std::string chosen = QFile::encodeName(dialog.Chosen()).toStdString();
    const TMapFile version =
        ReadMapFileFrom(ReadMapBytes(chosen, TReadSource::RegularFiles, chosen), chosen);
    KeepRecoveryCopy();
    // Opened as an unsaved level of the current map: a Save puts it back in place.
    ReplaceLevel([&] { ShowLoadedMap(version); }, false);
}

}  // namespace lodeforge
