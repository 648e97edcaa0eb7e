#include "ui/GitStages.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "mapio/FileMessages.h"

namespace lodeforge {

namespace {

constexpr int GitWait = 10000;  // milliseconds

// git's standard output for `arguments` run in `folder`; no value when it failed.
std::optional<QByteArray> RunGit(const QString& folder, const QStringList& arguments) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.setStandardInputFile(QProcess::nullDevice());
    git.start(QStringLiteral("git"), arguments);
    if (!git.waitForFinished(GitWait) || git.exitStatus() != QProcess::NormalExit ||
        git.exitCode() != 0) {
        git.kill();
        git.waitForFinished(GitWait);
        return std::nullopt;
    }
    return git.readAllStandardOutput();
}

// Whether `folder` or a folder above it holds git's ".git": no git is run for the others.
bool InGitWorkTree(QDir folder) {
    do {
        if (QFileInfo::exists(folder.filePath(QStringLiteral(".git")))) {
            return true;
        }
    } while (folder.cdUp());
    return false;
}

}  // namespace

std::optional<TGitStages> ReadGitStages(const std::string& path) {
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(path)));
    const QString folder = file.absolutePath();
    if (!InGitWorkTree(QDir(folder))) {
        return std::nullopt;
    }
    // "--" ends the options: a file named like one is a file.
    const std::optional<QByteArray> listed =
        RunGit(folder, {QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("-z"),
                        QStringLiteral("--"), file.fileName()});
    if (!listed || listed->isEmpty()) {
        return std::nullopt;
    }
    // "MODE HASH STAGE\tPATH\0" for each stage git holds.
    std::optional<QByteArray> hashes[4];
    for (const QByteArray& entry : listed->split('\0')) {
        const qsizetype tab = entry.indexOf('\t');
        const QList<QByteArray> fields = entry.left(tab).split(' ');
        if (tab < 0 || fields.size() != 3) {
            continue;
        }
        const int stage = fields[2].toInt();
        if (stage >= 1 && stage <= 3) {
            hashes[stage] = fields[1];
        }
    }
    if (!hashes[2] || !hashes[3]) {
        return std::nullopt;  // removed on one side: no versions to merge by cell
    }
    const auto blob = [&folder](const QByteArray& hash) {
        return RunGit(folder, {QStringLiteral("cat-file"), QStringLiteral("blob"),
                               QString::fromLatin1(hash)});
    };
    TGitStages stages;
    for (int stage = 1; stage <= 3; ++stage) {
        if (!hashes[stage]) {
            continue;
        }
        const std::optional<QByteArray> bytes = blob(*hashes[stage]);
        // Bounded as a map file is: no level of the editor's is larger.
        if (!bytes || bytes->size() > MaxMapFileBytes) {
            return std::nullopt;
        }
        (stage == 1   ? stages.Base
         : stage == 2 ? stages.Ours
                      : stages.Theirs) = bytes->toStdString();
    }
    return stages;
}

}  // namespace lodeforge
