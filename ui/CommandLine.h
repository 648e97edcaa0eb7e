#pragma once

#include <QString>
#include <string>
#include <vector>

namespace lodeforge {

class TBrineholdEditor;

// What the editor's command line asks for: `lodeforge [FILE]`, `--help` or `--version`.
struct TEditorCommandLine {
    enum class TRequest { Edit, Help, Version, UsageError };
    TRequest Request = TRequest::Edit;
    std::string File;  // Edit: the full path of the map file to open at start (the argument's
                       // own bytes, made absolute), or empty
    QString Problem;   // UsageError: what is wrong, for the message on standard error
};

// Reads the arguments, the program's name first, as the system's bytes: a file name is opened
// exactly as given, whatever its encoding. Options Qt takes for itself (-platform, ...) must
// have been removed already; where they have not, they show up as a usage error, and --help and
// --version are still recognised.
TEditorCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

QString CommandLineHelp();
QString VersionLine();  // "lodeforge 1.0.0"

// Opens the map file named on the command line as File > Open would, with the error box when
// it cannot; the editor then shows a fresh level. A name of no file starts a new level that
// Save writes to that name.
void OpenMapAtStart(TBrineholdEditor& editor, const std::string& file);

}  // namespace lodeforge
