// The unsaved work: the modified state, the recovery copy with its timers, and the Recover
// Unsaved Work and Earlier Versions commands.

#include "ui/Editor.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "common/IntegerText.h"
#include "document/CellPicture.h"
#include "mapformat/MapFile.h"
#include "mapio/EarlierVersions.h"
#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/RecoveryStore.h"
#include "ui/ErrorHandler.h"
#include "ui/KeptLevels.h"
#include "ui/MapTitleText.h"

namespace lodeforge {

namespace {

// The largest side of the picture a recovery copy keeps of its level.
constexpr int ThumbnailSide = 64;

// A small picture of the level's cells (its width and height), at most ThumbnailSide pixels a
// side, each pixel the colour of the top-left cell it covers as the overview shows it
// (`colours` by picture index + 1): a PNG file's bytes.
std::string Thumbnail(const TLevelGrid& level, int width, int height,
                      const std::vector<QRgb>& colours) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const int longest = std::max(width, height);
    const int cells = (longest + ThumbnailSide - 1) / ThumbnailSide;  // cells a pixel
    QImage picture((width + cells - 1) / cells, (height + cells - 1) / cells, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int picture = CellPictureIndex(level, x * cells, y * cells);
            const std::size_t index = picture < 0 ? 0 : static_cast<std::size_t>(picture) + 1;
            line[x] = index < colours.size() ? colours[index] : qRgb(0, 0, 0);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A name or a title as the list shows it: control characters (a newline in a name) shown as
// escapes, so each entry keeps to its lines and shows what it names.
QString Visible(const QString& text) {
    QString shown;
    for (const QChar c : text) {
        if (c == u'\\') {
            shown += QStringLiteral("\\\\");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            shown += c == u'\n'   ? QStringLiteral("\\n")
                     : c == u'\t' ? QStringLiteral("\\t")
                                  : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

QString Grouped(long long value) {
    return QString::fromStdString(GroupedDigits(value));
}

}  // namespace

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
    // The level's copy goes with the makers; the writer's thread makes the bytes and the
    // picture, from the pictures' colours as the overview shows them.
    auto level = std::make_shared<const TLevelGrid>(FDocument.Level());
    std::vector<QRgb> colours{qRgb(0, 0, 0)};
    for (int picture = 0; picture < ilTiles.Count(); ++picture) {
        colours.push_back(
            *reinterpret_cast<const QRgb*>(const_cast<TCellImages&>(FCellImages)
                                               .Image(picture, TDrawingStyle::Normal, 1)
                                               .constBits()));
    }
    TRecoveryLevel copy{FFilePath.empty() ? std::string() : AbsolutePath(FFilePath),
                        properties.Width, properties.Height,
                        [level, properties] { return WriteStoredLevel(*level, properties); }};
    copy.Thumbnail = [level, properties, colours = std::move(colours)] {
        return Thumbnail(*level, properties.Width, properties.Height, colours);
    };
    copy.Title = properties.Title.substr(0, 256);
    return copy;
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

void TBrineholdEditor::KeepRecoveryCopy(bool offered) {
    FRecoveryTimer->stop();
    const bool kept = FModified;
    if (kept) {
        RecoveryTimerFire();
        FRecovery->Release(offered);
    } else if (FHasCopy) {
        FRecovery->Remove();
    }
    FRecovery->Wait();
    FHasCopy = false;
    FCopyStale = false;
    if (kept && offered) {
        ShowRecoverableCount();
    }
}

bool TBrineholdEditor::LeaveLevel(bool closing) {
    if (FModified) {
        // The copy is brought up to date first: only once it is written is the level kept.
        FRecoveryTimer->stop();
        RecoveryTimerFire();
        FRecovery->Wait();
        const QString failure = FRecovery->LastFailure();
        if (!failure.isEmpty() && !AskToDiscard(failure)) {
            FCopyStale = true;  // tried again with the next change, or the next leave
            return false;
        }
    }
    KeepRecoveryCopy(!closing);
    return true;
}

// Where the level cannot be kept, leaving it would throw it away: Save keeps it in its map
// file, Discard lets it go, Cancel stays with it.
bool TBrineholdEditor::AskToDiscard(const QString& failure) {
    const QString level =
        FFilePath.empty()
            ? QStringLiteral("The new level")
            : QStringLiteral("The level \"%1\"").arg(Visible(ShownFileName(LastPartOf(FFilePath))));
    QMessageBox question(
        QMessageBox::Warning, ApplicationTitle,
        QStringLiteral("%1 cannot be kept as a recovery copy: discard it?").arg(level),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    question.setDefaultButton(QMessageBox::Save);
    question.setEscapeButton(QMessageBox::Cancel);
    question.setInformativeText(failure);
    const QMessageBox::StandardButton answer = RunQuestion(question);
    TakeKeyboardBack();
    switch (answer) {
        case QMessageBox::Save:
            miSaveClick();
            return !FModified;  // a save dialog cancelled keeps the level
        case QMessageBox::Discard:
            // Let go as if saved: no copy is kept of it, and the editor leaves it.
            FRecoveryTimer->stop();
            MarkSaved();
            return true;
        default:
            return false;
    }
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
    // The copies this start offers: from now on they may be pruned, the first written first.
    const TRecoveryStore store;
    const std::vector<TRecoveryCopy> copies = store.Offered();
    store.MarkOffered(copies);
    ShowRecoverableCount(static_cast<int>(copies.size()));
    // A save in place that a kill cut off leaves the file part new, part old: its old map is
    // the earlier version kept just before.
    for (const TEarlierVersions::TCutOffWrite& write : TEarlierVersions().TakeCutOffWrites()) {
        ShowNotice(QStringLiteral("The save of \"%1\" was cut off: the map as it was is kept as "
                                  "\"%2\" (File > Earlier Versions)")
                       .arg(Visible(ShownFileName(LastPartOf(write.Path))),
                            Visible(ShownFileName(LastPartOf(write.Version)))));
        stNotice->setToolTip(
            QStringLiteral("The save of \"%1\" was cut off: the map as it was is "
                           "kept as \"%2\"")
                .arg(Visible(ShownFileName(write.Path)), Visible(ShownFileName(write.Version))));
        return;
    }
    // Counted as the dialog lists them: the damaged too, which it names so they can go.
    const auto damaged =
        static_cast<int>(std::count_if(copies.begin(), copies.end(), [](const TRecoveryCopy& copy) {
            return !copy.Damage.isEmpty();
        }));
    const int count = static_cast<int>(copies.size());
    if (count == 0) {
        return;
    }
    if (damaged == 0) {
        ShowNotice(count == 1 ? QStringLiteral("1 unsaved level can be recovered: File > Recover "
                                               "Unsaved Work")
                              : QStringLiteral("%1 unsaved levels can be recovered: File > Recover "
                                               "Unsaved Work")
                                    .arg(Grouped(count)));
    } else {
        ShowNotice((count == 1 ? QStringLiteral("1 recovery copy is kept")
                               : QStringLiteral("%1 recovery copies are kept").arg(count)) +
                   (damaged == count
                        ? count == 1 ? QStringLiteral(", damaged") : QStringLiteral(", all damaged")
                        : QStringLiteral(", %1 of them damaged").arg(damaged)) +
                   QStringLiteral(": File > Recover Unsaved Work"));
    }
}

// File > Recover Unsaved Work carries the number of copies no running editor holds, while
// there are any; counted afresh whenever the File menu opens (another editor may have ended).
void TBrineholdEditor::ShowRecoverableCount(int count) {
    if (count < 0) {
        count = TRecoveryStore().OfferedCount();
    }
    miRecover->setText(count > 0 ? QStringLiteral("Recover Unsaved Work (%1)...").arg(count)
                                 : QStringLiteral("Recover Unsaved Work..."));
}

void TBrineholdEditor::miRecoverClick() {
    const TRecoveryStore store;
    const auto list = [&store] {
        std::vector<TfrmKeptLevels::TEntry> entries;
        for (const TRecoveryCopy& copy : store.Offered()) {
            TfrmKeptLevels::TEntry entry;
            entry.Path = copy.Path;
            if (!copy.Damage.isEmpty()) {
                // Named so that it can be discarded; it cannot be opened.
                entry.Text = QStringLiteral("damaged copy: %1\n%2")
                                 .arg(copy.Damage, Visible(QFileInfo(copy.Path).fileName()));
                entry.Openable = false;
                entries.push_back(entry);
                continue;
            }
            // The whole path it was recorded with: Save writes there once it is opened.
            const QString name =
                copy.MapFileName.empty()
                    ? QStringLiteral("not saved yet")
                    : QStringLiteral("%1    in %2")
                          .arg(Visible(ShownFileName(LastPartOf(copy.MapFileName))),
                               Visible(ShownFileName(FolderOf(copy.MapFileName))));
            const QString title =
                copy.Title.empty() ? QStringLiteral("no title")
                                   : QStringLiteral("\"%1\"").arg(Visible(TextOfBytes(copy.Title)));
            entry.Text = QStringLiteral("%1\n%2    %3    %4 bytes    %5 x %6")
                             .arg(name, title,
                                  QLocale().toString(copy.Time.toLocalTime(), QLocale::ShortFormat),
                                  Grouped(copy.MapSize))
                             .arg(copy.Width)
                             .arg(copy.Height);
            entry.ToolTip = copy.MapFileName.empty() ? QStringLiteral("not saved yet")
                                                     : Visible(ShownFileName(copy.MapFileName));
            QPixmap picture;
            if (!copy.Thumbnail.empty() &&
                picture.loadFromData(reinterpret_cast<const uchar*>(copy.Thumbnail.data()),
                                     static_cast<uint>(copy.Thumbnail.size()), "PNG")) {
                entry.Icon = QIcon(picture);
            }
            entries.push_back(entry);
        }
        return entries;
    };
    TfrmKeptLevels dialog(this, QStringLiteral("Recover Unsaved Work"),
                          QStringLiteral("No unsaved work is kept."), list,
                          [&store](const QString& path) { store.Discard(path); });
    dialog.exec();
    TakeKeyboardBack();
    ShowRecoverableCount();
    if (dialog.Chosen().isEmpty()) {
        return;
    }
    const TRecoveredLevel recovered = store.Read(dialog.Chosen());
    const TMapFile map = ReadMapFile(recovered.MapBytes, recovered.Copy.Path.toStdString());
    // The level open now is kept as a copy of its own (or, where none can be, the user is
    // asked), so choosing another throws nothing away.
    if (!LeaveLevel()) {
        return;
    }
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
    ShowRecoverableCount();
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
    if (!LeaveLevel()) {
        return;
    }
    // Opened as an unsaved level of the current map: a Save puts it back in place.
    ReplaceLevel([&] { ShowLoadedMap(version); }, false);
}

}  // namespace lodeforge
