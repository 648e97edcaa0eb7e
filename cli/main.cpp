// lodeforge-map: the map file tools of Vantrel Lodeforge for scripts and CI. Every command reads
// a map exactly as the editor's Open does: through the level document's load, the rules of which
// live in the core; MapCheck lists what that load would not take as written. This file wires the
// commands, each in a file of its own, to the command line.
#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "Commands.h"
#include "Tool.h"
#include "common/Version.h"
#include "mapformat/FramedMapText.h"
#include "mapformat/MapFile.h"

namespace lodeforge {

namespace {

constexpr std::string_view OverallHelp = R"(Usage: lodeforge-map COMMAND [OPTIONS] ...

Checks, draws, rewrites, compares and merges Brinehold map files exactly as the Vantrel
Lodeforge editor reads them. A FILE of "-" is the standard input, an OUT of "-" the standard
output. A file larger than 32 MiB is refused unread: no map the editor can take is that large.

Commands:
  check FILE...            report what the editor would refuse, ignore or change in each file
  render FILE -o OUT.png   draw the level with the editor's pictures (or FILE... --output-dir)
  frame FILE               print the level as text framed in "x"
  normalize FILE -o OUT    write the map back as the editor's Save would (or --in-place
                           FILE..., or --check FILE... to change nothing)
  diff A B                 compare two levels: header lines, changed cells, tiles added and
                           removed (--git for git's external diff, --png for a picture)
  merge BASE OURS THEIRS   merge two changes of one level by cell and by header line, for
                           git's merge driver
  git-setup [FOLDER]       set the repository up to diff and merge its levels with this tool

Options:
  -h, --help               show this help; "lodeforge-map COMMAND --help" shows a command's
  --version                show the version

Exit status: 0 success; 1 findings at the --fail-on level (check), files not as Save writes
them (normalize --check) or conflicts (merge); 2 a usage error; 3 a file that could not be
opened or read, or that the editor refuses (check reports that as an error finding: 1); 4 an
output that could not be written. In a batch the highest of these wins. diff exits as diff(1)
does: 0 the same level, 1 different, 2 trouble.
)";

constexpr std::string_view FrameHelp = R"(Usage: lodeforge-map frame FILE

Prints the level as the editor's "View Map As Text" shows it: the four header lines as the
editor would save them, then the rows inside a frame of "x". Lines end with LF. The title's
bytes are read as Windows-1252 and printed in UTF-8, the characters the editor shows.

Options:
  -h, --help   show this help

Exit status: 0 printed, 2 a usage error, 3 FILE cannot be opened or read, or the editor would
refuse the map, 4 the text cannot be written.
)";

int RunFrame(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("frame", FrameHelp);
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const TOpenedMap map = LoadMapFile(commandLine.Files(1, 1).front());
    // The lines of FramedMapText, printed as they are made. The title's bytes are Windows-1252
    // text, as the editor's text map dialog reads them; the terminal gets the same characters
    // in UTF-8, a piece at a time: a title may be as large as the file.
    const std::string rows = FramedMapRows(map.Level(), map.Properties);
    TOutputStream out;
    AppendTitleUtf8(out, map.Properties.Title);
    out << '\n';
    const std::vector<std::string> header = MapHeaderLines(TitleLessHeader(map.Properties));
    for (std::size_t line = 1; line < header.size(); ++line) {
        out << header[line] << '\n';
    }
    out << rows << '\n';
    return ExitSuccess;
}

int Run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        throw TUsageError("expects a COMMAND", {});
    }
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "check") {
        return RunCheck(rest);
    }
    if (command == "render") {
        return RunRender(rest);
    }
    if (command == "frame") {
        return RunFrame(rest);
    }
    if (command == "normalize") {
        return RunNormalize(rest);
    }
    if (command == "diff") {
        return RunDiff(rest);
    }
    if (command == "merge") {
        return RunMerge(rest);
    }
    if (command == "git-setup") {
        return RunGitSetup(rest);
    }
    if (command == "-h" || command == "--help") {
        Print(stdout, OverallHelp);
        return 0;
    }
    if (command == "--version") {
        Print(stdout, std::string(ProgramName) + " " LODEFORGE_VERSION "\n");
        return 0;
    }
    throw TUsageError("unknown command \"" + command + "\"", {});
}

}  // namespace

}  // namespace lodeforge

int main(int argc, char** argv) {
    using namespace lodeforge;
    // Everything the tool says is its own: render draws into plain pixel rows and needs no GUI
    // application, and whatever Qt might still report goes unprinted.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Past a file size limit the write fails with EFBIG and is reported like a full disk; the
    // signal's default would end the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader that goes away ("frame big.txt | head -c1") fails the write with EPIPE, which is
    // reported as any other output that could not be written (status 4), as the editor does for
    // a pipe it saves into: the signal's default would end the tool with no status of its own.
    std::signal(SIGPIPE, SIG_IGN);
    // The arguments as the system gave them, before Qt sees them: a file name is its bytes.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    KeepStandardStreamsOpen();
    const QCoreApplication application(argc, argv);
    try {
        const int status = Run(arguments);
        CheckStandardOutput();
        return status;
    } catch (const TUsageError& error) {
        const std::string command =
            std::string(ProgramName) + (error.Command.empty() ? "" : " " + error.Command);
        Print(stderr, command + ": " + error.what() + "\nTry \"" + command + " --help\".\n");
        return ExitUsage;
    } catch (const std::exception& error) {
        return ReportFailure(error);
    }
}
