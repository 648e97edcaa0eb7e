// The map-file actions: the file dialogs, the roads of Open and Save, the check after an Open
// and the map as text.

#include "ui/Editor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <new>
#include <stdexcept>

#include "mapformat/FramedMapText.h"
#include "mapformat/MapCheck.h"
#include "mapformat/MapFile.h"
#include "mapio/EarlierVersions.h"
#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/SaveMap.h"
#include "mapio/WriteMapBytes.h"
#include "ui/MapTitleText.h"
#include "ui/TextMap.h"
#include "widgets/LabeledEdit.h"

namespace lodeforge {

// The file dialogs are made on first use, which keeps start-up quick, and then kept for the
// window's life, so each remembers the last file chosen in it. The desktop shows their captions
// with the application's name after them ("Open — Vantrel Lodeforge").
QFileDialog* TBrineholdEditor::NewMapFileDialog(const QString& caption) {
    auto* dialog = new QFileDialog(this, caption);
    dialog->setNameFilter(QStringLiteral("Brinehold Map File (*.txt)"));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    return dialog;
}

QFileDialog& TBrineholdEditor::SaveDialog() {
    if (sdSave == nullptr) {
        sdSave = NewMapFileDialog(QStringLiteral("Save As"));
        sdSave->setAcceptMode(QFileDialog::AcceptSave);
        sdSave->setOption(QFileDialog::DontConfirmOverwrite);
    }
    StartInMapFolder(*sdSave);
    return *sdSave;
}

QFileDialog& TBrineholdEditor::OpenDialog() {
    if (odOpen == nullptr) {
        odOpen = NewMapFileDialog(QStringLiteral("Open"));
        odOpen->setAcceptMode(QFileDialog::AcceptOpen);
        odOpen->setFileMode(QFileDialog::AnyFile);
    }
    StartInMapFolder(*odOpen);
    return *odOpen;
}

// Enter pressed while the name field's completion list shows ends the dialog, but the list
// can stay open, or open again once the folder is read (the completer completes again when a
// folder it found no match in has loaded), and keep the keyboard from the window: the hidden
// dialog's name field would have the focus, and the window none. Nothing of the dialog may
// outlive it: its completers complete without a list until it runs again.
void TBrineholdEditor::EndFileDialog(QFileDialog& dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        completer->setCompletionMode(QCompleter::InlineCompletion);
        if (QAbstractItemView* list = completer->popup(); list != nullptr && list->isVisible()) {
            list->hide();
        }
    }
    TakeKeyboardBack();
}

// A dialog opens in the folder of the current map, or of the last one this run worked on;
// with neither it stays where the user left it.
void TBrineholdEditor::StartInMapFolder(QFileDialog& dialog) const {
    const QString folder =
        FFilePath.empty() ? FLastMapFolder : ShownFileName(FolderOf(AbsolutePath(FFilePath)));
    if (!folder.isEmpty() && QDir(folder) != dialog.directory()) {
        dialog.setDirectory(folder);
    }
}

void TBrineholdEditor::miSaveClick() {
    if (!FFilePath.empty()) {
        SaveMapPath(FFilePath);
        return;
    }
    miSaveAsClick();
}

void TBrineholdEditor::miSaveAsClick() {
    if (const std::optional<QString> chosen = RunFileDialog(SaveDialog())) {
        SaveMap(*chosen);
    }
}

void TBrineholdEditor::miOpenClick() {
    if (const std::optional<QString> chosen = RunFileDialog(OpenDialog())) {
        LoadMap(*chosen);
    }
}

void TBrineholdEditor::SaveMap(const QString& fileName) {
    const std::optional<std::string> path = FileNameOfText(fileName);
    if (!path) {
        throw std::runtime_error(
            CannotCreateMessage(AbsolutePath(fileName.toUtf8().toStdString()), NotUtf8Reason()));
    }
    SaveMapPath(*path);
}

void TBrineholdEditor::SaveMapPath(const std::string& path) {
    SettleSizeFields();
    if (!FUnwritableTitle.isEmpty()) {
        TitleBytesOf(FUnwritableTitle);
    }
    const std::string bytes = WriteMapFile(FDocument.Level(), FDocument.Properties());
    // The save of both programs (SaveMapFile): the map it replaces is kept first; where it
    // cannot be and the save goes on, the status bar says why.
    SaveMapFile(
        path, bytes,
        {BackUpOldFile, [](const std::string& written) { TEarlierVersions().WriteEnded(written); }},
        [this](const std::string& why) { ShowNotice(QString::fromStdString(why)); },
        AbsolutePath(path));
    // Only a file that now holds the level becomes the current one: after a failure the next
    // Save asks again, or tries the name it had.
    FFilePath = path;
    ShowFileName();
    MarkSaved();
}

void TBrineholdEditor::LoadMap(const QString& fileName) {
    const std::optional<std::string> path = FileNameOfText(fileName);
    if (!path) {
        throw std::runtime_error(
            CannotOpenMessage(AbsolutePath(fileName.toUtf8().toStdString()), NotUtf8Reason()));
    }
    LoadMapPath(*path);
}

void TBrineholdEditor::LoadMapPath(const std::string& fileName) {
    const std::string path = AbsolutePath(fileName);
    // Everything is read and checked, and the new level built, before anything in the editor
    // changes: a file that cannot be taken leaves the editor as it was, its recovery copy too.
    const auto noMemory = [&path] {
        return std::runtime_error(CannotOpenMessage(path, "There is not enough memory to load it"));
    };
    TMapFile map;
    try {
        map = ReadMapFileFrom(ReadMapBytes(fileName, TReadSource::RegularFiles, path), path);
    } catch (const std::bad_alloc&) {
        throw noMemory();
    }
    KeepRecoveryCopy();
    ReplaceLevel(
        [&] {
            try {
                ShowLoadedMap(map);
            } catch (const std::bad_alloc&) {
                throw noMemory();
            }
            FFilePath = fileName;
            ShowFileName();
        },
        true);
    NoticeMapFindings(fileName, std::move(map.MapLines).TakeBuffer());
    FindConflicts(fileName);
}

// The level is built whole by the document before anything is shown: when memory runs out
// there, nothing has changed.
void TBrineholdEditor::ShowLoadedMap(const TMapFile& map) {
    const TWholeLevelChange loaded =
        FDocument.LoadMap(map, dgLevel->Selection(), {dgLevel->Col(), dgLevel->Row()});
    ShowProperties();
    Show(loaded.Change);
}

// The check looks at the bytes the Open read, as lodeforge-map check would at the file, on a
// thread of the pool a moment after the Open: the Open takes no longer, and of Opens in quick
// succession only the last file is checked. Its answer is dropped when another Open came
// meanwhile.
void TBrineholdEditor::NoticeMapFindings(const std::string& path, std::string bytes) {
    ++FOpenCount;
    FOpenedMap = path;
    FOpenedBytes = std::make_shared<const std::string>(std::move(bytes));
    FCheckTimer->start(MapCheckDelay);
}

void TBrineholdEditor::CheckOpenedMap() {
    const int open = FOpenCount;
    const QString name = ShownFileName(LastPartOf(FOpenedMap));
    QPointer<TBrineholdEditor> window(this);
    // The bytes go with the check, and are let go once it has looked at them.
    QThreadPool::globalInstance()->start([window, open, name, bytes = std::move(FOpenedBytes)] {
        if (!bytes) {
            return;
        }
        // Counted, not kept: the check's memory does not grow with what it finds.
        const std::string summary = FindingsSummary(CheckMapFile(*bytes, 0));
        if (summary.empty()) {
            return;
        }
        const QString text = QStringLiteral("%1: %2; see lodeforge-map check")
                                 .arg(name, QString::fromStdString(summary));
        // The window is looked at on its own thread only, where it may be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [window, open, text] {
                if (!window.isNull() && window->FOpenCount == open) {
                    window->ShowNotice(text);
                }
            },
            Qt::QueuedConnection);
    });
}

void TBrineholdEditor::WriteMapText(TTextLines& lines) {
    const TLevelProperties properties = FDocument.Properties();
    const std::string rows = FramedMapRows(FDocument.Level(), properties);
    // The header lines are bytes read as Windows-1252 (the title may hold any); the rest is
    // ASCII, the same characters as Latin-1, taken as one piece.
    QString text;
    for (const std::string& line : MapHeaderLines(properties)) {
        text += TextOfBytes(line);
        text += u'\n';
    }
    text.reserve(text.size() + static_cast<qsizetype>(rows.size()));
    text += QLatin1String(rows.data(), static_cast<qsizetype>(rows.size()));
    lines.SetText(text);
}

void TBrineholdEditor::ViewMapAsText1Click() {
    SettleSizeFields();
    auto dialog = std::make_unique<TfrmTextMap>(this);
    frmTextMap = dialog.get();
    const auto clearGlobal = qScopeGuard([] { frmTextMap = nullptr; });
    WriteMapText(frmTextMap->Lines());
    frmTextMap->exec();
    TakeKeyboardBack();
}

}  // namespace lodeforge
