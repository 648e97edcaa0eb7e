// lodeforge-map git-setup: the repository's attributes and the clone's configuration for the
// diff and merge drivers, written by one command so that no line of them can be forgotten.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "Commands.h"
#include "Tool.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

namespace {

// The keys and values listed here repeat those RunGitSetup writes, so a change to either has to be
// made in both.
const std::string GitSetupHelp = R"(Usage: lodeforge-map git-setup [OPTIONS] [FOLDER]

Sets up the git repository of the current folder to compare and merge levels with this tool:
adds to the .gitattributes file at the repository's top the line
  **/*.txt diff=lodeforge merge=lodeforge
(FOLDER/**/*.txt for the levels of FOLDER and its subfolders only), which is committed, and
writes the clone's configuration, which each clone needs once:
  diff.lodeforge.command       PROGRAM diff --git
  merge.lodeforge.name         Brinehold levels, by cell
  merge.lodeforge.driver       PROGRAM merge --path %P %O %A %B
  merge.lodeforge.recursive    lodeforge-base
  merge.lodeforge-base.name    Brinehold levels, merge of merge bases
  merge.lodeforge-base.driver  PROGRAM merge --merge-base %O %A %B
The last three keep the conflicts of a criss-cross history: git merges the merge bases first,
and what that merge left undecided stays a conflict. Running it again changes nothing.

Options:
  --program PATH   the lodeforge-map the drivers run (default: this one, by its full path)
  -h, --help       show this help

Exit status: 0 set up; 2 a usage error; 3 not in a git work tree, or git could not be run;
4 .gitattributes or the configuration could not be written.
)";

// Runs git with `arguments` in the current folder; its standard output, or throws with git's
// own message.
std::string Git(const QStringList& arguments, TExitStatus failure) {
    QProcess git;
    git.start(QStringLiteral("git"), arguments);
    // False covers a git that could not be started as well as one still running after 60000 ms.
    // Both end with ExitCannotRead, whatever `failure` the caller passed; that status is for a git
    // that ran and refused.
    if (!git.waitForFinished(60000) || git.exitStatus() != QProcess::NormalExit) {
        throw TToolError(ExitCannotRead, "Cannot run git: " + git.errorString().toStdString());
    }
    if (git.exitCode() != 0) {
        throw TToolError(failure, "git " + arguments.join(u' ').toStdString() + ": " +
                                      git.readAllStandardError().trimmed().toStdString());
    }
    return git.readAllStandardOutput().toStdString();
}

// A word for the shell that git runs a driver's command with.
std::string ShellWord(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Within single quotes the shell takes every character as it stands but the quote itself,
        // so a quote closes the word, adds an escaped quote and opens the word again: it's becomes
        // 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

// FOLDER is checked before anything is written. The configuration comes next and .gitattributes
// last, so an exception on the way can leave some keys set; a further run sets them again to the
// same values.
int RunGitSetup(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("git-setup", GitSetupHelp);
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("program"),
                                     QStringLiteral("PATH"));
    commandLine.AddOption(program);
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const std::vector<std::string> folders = commandLine.Files(0, 1);
    // git ends the path with a line break, which has to go before file names are appended to it.
    const std::string top =
        QString::fromStdString(Git({"rev-parse", "--show-toplevel"}, ExitCannotRead))
            .trimmed()
            .toStdString();
    std::string pattern = "**/*.txt";
    if (!folders.empty()) {
        const QString absolute = QFileInfo(QString::fromStdString(folders[0])).absoluteFilePath();
        const QString relative = QDir(QString::fromStdString(top)).relativeFilePath(absolute);
        // An attributes pattern is one word: no spaces, quotes, comments or patterns of its own.
        if (relative.startsWith(QStringLiteral("..")) ||
            relative.contains(QRegularExpression(QStringLiteral("[\\s\"#!*?\\[\\\\]")))) {
            commandLine.Fail(
                "FOLDER must lie inside the repository and hold no spaces, quotes "
                "or pattern characters, not \"" +
                folders[0] + "\"");
        }
        // The top itself comes out as "." and keeps the plain pattern, which covers the whole
        // repository.
        pattern =
            relative == QStringLiteral(".") ? pattern : relative.toStdString() + "/" + pattern;
    }
    const std::string tool = commandLine.IsSet(program)
                                 ? commandLine.Value(program)
                                 : QCoreApplication::applicationFilePath().toStdString();
    const std::string word = ShellWord(tool);
    // The % placeholders are stored as they are: git fills them in when it runs a driver.
    const std::vector<std::pair<std::string, std::string>> config{
        {"diff.lodeforge.command", word + " diff --git"},
        {"merge.lodeforge.name", "Brinehold levels, by cell"},
        {"merge.lodeforge.driver", word + " merge --path %P %O %A %B"},
        {"merge.lodeforge.recursive", "lodeforge-base"},
        {"merge.lodeforge-base.name", "Brinehold levels, merge of merge bases"},
        {"merge.lodeforge-base.driver", word + " merge --merge-base %O %A %B"},
    };
    for (const auto& [key, value] : config) {
        // --local keeps the keys in this repository's configuration and leaves the user's own
        // alone. The values need no shell quoting for this call, as QProcess hands each argument
        // over separately; the quotes in `word` are for the later run by git.
        Git({"config", "--local", QString::fromStdString(key), QString::fromStdString(value)},
            ExitCannotWrite);
    }
    const std::string attributesPath = top + "/.gitattributes";
    const std::string line = pattern + " diff=lodeforge merge=lodeforge";
    // Stays empty when there is no file yet, so the code below then creates one that holds just
    // the new line.
    std::string attributes;
    if (QFileInfo::exists(QString::fromStdString(attributesPath))) {
        attributes = ReadFileBytes(attributesPath, ".gitattributes");
    }
    bool present = false;
    for (std::size_t start = 0; start < attributes.size();) {
        std::size_t end = attributes.find('\n', start);
        end = end == std::string::npos ? attributes.size() : end;
        // A view into `attributes`, which therefore must not change inside this loop; the new line
        // is appended after it.
        std::string_view text(attributes.data() + start, end - start);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        // The whole line has to match. The same pattern with other spacing or a further attribute
        // counts as absent, and the line is added below it.
        present = present || text == line;
        // For a last line without a line break, `end` is the size, so `start` passes it and the
        // loop ends.
        start = end + 1;
    }
    if (!present) {
        // Without this break the new line would run on from an unfinished last line and spoil
        // both. At the end of the file it also overrides earlier lines for the same files, since
        // git lets the later match win.
        if (!attributes.empty() && attributes.back() != '\n') {
            attributes += '\n';
        }
        attributes += line + "\n";
        WriteMapBytes(attributesPath, attributes, {}, ".gitattributes");
    }
    Print(stdout, "The clone's configuration holds the diff and merge drivers (" + tool +
                      ").\n.gitattributes " + (present ? "already holds" : "now holds") + " \"" +
                      line +
                      "\": commit it; every other clone runs lodeforge-map git-setup "
                      "once.\n");
    return ExitSuccess;
}

}  // namespace lodeforge
