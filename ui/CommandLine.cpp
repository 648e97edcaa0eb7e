/*
 * Turns the program's arguments into a single request and, for an edit, opens the named map in the
 * editor. Parsing first collects flags and file names over the whole list, then settles on one
 * outcome. Problems come back as text in the result, not printed here.
 */
#include "ui/CommandLine.h"

#include <filesystem>
#include <system_error>

#include "common/Version.h"
#include "mapio/FileNames.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"

namespace lodeforge {

TEditorCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    bool help = false;
    bool version = false;
    bool filesOnly = false;
    std::string unknown;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument or a lone "-" counts as a file name, as does everything after "--":
        // "-- -v" names the file "-v".
        if (filesOnly || argument.size() < 2 || argument.front() != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            filesOnly = true;
        } else if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "-v" || argument == "--version") {
            version = true;
        } else if (unknown.empty()) {
            // Only the first unknown option is kept for the message; the loop goes on, since a
            // later --help still counts.
            unknown = argument;
        }
    }

    TEditorCommandLine line;
    // The order sets the precedence: "--bad --help" gives Help, and an unknown option is reported
    // before a surplus file.
    if (help) {
        line.Request = TEditorCommandLine::TRequest::Help;
    } else if (version) {
        line.Request = TEditorCommandLine::TRequest::Version;
    } else if (!unknown.empty()) {
        line.Request = TEditorCommandLine::TRequest::UsageError;
        line.Problem = QStringLiteral("unknown option \"%1\"").arg(ShownFileName(unknown));
    } else if (files.size() > 1) {
        line.Request = TEditorCommandLine::TRequest::UsageError;
        line.Problem = QStringLiteral("expects at most one FILE");
    } else if (!files.empty()) {
        line.File = AbsolutePath(files.front());
    }
    return line;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "Usage: lodeforge [FILE]\n"
        "       lodeforge --help | --version\n"
        "\n"
        "Vantrel Lodeforge, the level editor for the cave game Brinehold. Opens the map file\n"
        "FILE at start when it is given; when there is no such file yet, starts a new level\n"
        "that Save writes to FILE.\n"
        "\n"
        "Options:\n"
        "  -h, --help      show this help\n"
        "  -v, --version   show the version\n"
        "\n"
        "Qt's own options, such as -platform, are accepted as well.\n");
}

QString VersionLine() {
    return QStringLiteral("lodeforge " LODEFORGE_VERSION);
}

void OpenMapAtStart(TBrineholdEditor& editor, const std::string& file) {
    // A name of no file yet (nor of a link, which may lead nowhere) is a new map, as other
    // editors take it: the first Save makes the file.
    std::error_code error;
    // A status that cannot be read for another reason, such as a folder without access, is not
    // not_found, so it goes on to the load.
    if (std::filesystem::symlink_status(file, error).type() ==
        std::filesystem::file_type::not_found) {
        editor.NewLevelAs(file);
        return;
    }
    // Set only once LoadMapPath has returned; an exception skips it, and so the flag tells failure
    // from success after RunCommand.
    bool loaded = false;
    RunCommand([&] {
        editor.LoadMapPath(file);
        loaded = true;
    });
    if (!loaded) {
        editor.NewLevel();
    }
}

}  // namespace lodeforge
