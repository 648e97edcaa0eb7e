// lodeforge-map check: what the editor would refuse, ignore or change in each file.
#include <algorithm>
#include <limits>
#include <vector>

#include "Commands.h"
#include "Tool.h"
#include "common/IntegerText.h"
#include "mapformat/MapCheck.h"
#include "mapio/FileMessages.h"
#include "mapio/FileNames.h"

namespace lodeforge {

namespace {

const std::string CheckHelp = std::string(R"(Usage: lodeforge-map check [OPTIONS] FILE...

Reads each map file as the editor's Open would and reports one finding a line:
  FILE:LINE:COLUMN: SEVERITY: MESSAGE
COLUMN is left out when the finding concerns a whole line. An error means that the editor
refuses the file; a warning, that it opens the file but shows or saves something other than
what is written. After the first N findings of a file one line
"FILE: ... and K more: WHAT (COUNT), ..." counts the rest by kind, and one line
"FILE: E errors, W warnings" (or "FILE: no findings") ends each file. FILE "-" reads the
standard input.

Options:
  --format FORMAT    "text" (the default) or "json": one object with the members schema (2),
                     errors and warnings (over all files) and files, an array with an object
                     for each file: file, count (all its findings), errors, warnings,
                     findings (the first N, each an object with the members line, column (0
                     for a whole line), severity, rule and message) and more (the rest by
                     kind: rule, what, count); a file that could not be read has the members
                     file and error, the message that says why, instead
  --max-findings N   report at most N findings a file, 0 or more (default 100); the others
                     are counted, not kept
  --fail-on LEVEL    "warning" (the default): exit 1 for any finding; "error": only for
                     errors, files the editor refuses
  -q, --quiet        print only one summary line (with --format json: no findings, only the
                     counts)
  --label NAME       the name the file read from the standard input goes by in findings
  -h, --help         show this help

Rule ids: too-few-lines, level-too-large (errors); nul-character, terrain-unreadable,
terrain-unknown, background-unreadable, background-unknown, water-unknown,
width-outside-fields, height-outside-fields, line-shorter, line-longer, no-tile-character,
extra-single-instance (warnings).

)") + std::string(ExitStatusHelp);

constexpr int DefaultMaxFindings = 100;
// The version of check's JSON; 1 was the bare array of files before "schema" was given.
constexpr int JsonSchema = 2;

std::string FindingLine(const std::string& file, const TFinding& finding) {
    std::string text = file;
    text += ':';
    text += std::to_string(finding.Line);
    if (finding.Column > 0) {
        text += ':';
        text += std::to_string(finding.Column);
    }
    text += ": ";
    text += SeverityName(finding.Severity);
    text += ": ";
    text += finding.Message;
    text += '\n';
    return text;
}

std::string Counted(std::int64_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "2 errors, 1 warning", "no findings".
std::string FindingCounts(std::int64_t errors, std::int64_t warnings) {
    if (errors + warnings == 0) {
        return "no findings";
    }
    return Counted(errors, "error") + ", " + Counted(warnings, "warning");
}

// "FILE: ... and 3 more: another Gem Crate (2), map line shorter than the first (1)".
std::string MoreLine(const std::string& file, const TMapCheck& check, std::int64_t more) {
    std::string text = file + ": ... and " + GroupedDigits(more) + " more:";
    for (std::size_t i = 0; i < check.NotKept.size(); ++i) {
        text += (i == 0 ? " " : ", ") + check.NotKept[i].What + " (" +
                GroupedDigits(check.NotKept[i].Count) + ")";
    }
    return text + "\n";
}

}  // namespace

int RunCheck(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("check", CheckHelp);
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("output format"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption maxFindings(QStringLiteral("max-findings"),
                                         QStringLiteral("findings a file"), QStringLiteral("N"));
    const QCommandLineOption failOn(QStringLiteral("fail-on"), QStringLiteral("severity"),
                                    QStringLiteral("SEVERITY"), QStringLiteral("warning"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("only the summary"));
    const QCommandLineOption label = LabelOption();
    for (const QCommandLineOption& option : {format, maxFindings, failOn, quiet, label}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    const int shownFindings = commandLine.Number(maxFindings, 0, std::numeric_limits<int>::max())
                                  .value_or(DefaultMaxFindings);
    const std::string formatName = commandLine.Value(format);
    if (formatName != "text" && formatName != "json") {
        commandLine.Fail("--format takes \"text\" or \"json\", not \"" + formatName + "\"");
    }
    const std::string failOnName = commandLine.Value(failOn);
    if (failOnName != "error" && failOnName != "warning") {
        commandLine.Fail("--fail-on takes \"error\" or \"warning\", not \"" + failOnName + "\"");
    }
    const bool failOnWarnings = failOnName == "warning";
    const bool jsonFormat = formatName == "json";
    const bool quietly = commandLine.IsSet(quiet);
    const std::vector<std::string> files =
        commandLine.Files(1, std::numeric_limits<std::size_t>::max());
    if (commandLine.IsSet(label) &&
        std::count(files.begin(), files.end(), StandardStreamName) != 1) {
        commandLine.Fail("--label names the map read from the standard input, \"-\"");
    }

    // Every finding is printed as the check comes to it, and none is kept: the memory does not
    // grow with --max-findings. The JSON is written as it goes too, each member once known.
    TOutputStream out;
    TJsonWriter json(out);
    if (jsonFormat) {
        json.Open('{');
        json.Number("schema", JsonSchema);
        json.Open('[', "files");
    }
    int status = ExitSuccess;
    std::int64_t errors = 0;
    std::int64_t warnings = 0;
    int filesWithFindings = 0;
    int unread = 0;
    for (const std::string& file : files) {
        const std::string localName = NameOf(file, commandLine, label);
        // In JSON the name is its bytes read as UTF-8; in text, quoted where it needs to be.
        const QByteArray jsonName = ShownFileName(localName).toUtf8();
        const std::string shownName = QuotedFileName(localName);
        std::string bytes;
        try {
            bytes = ReadFileBytes(file, localName);
        } catch (const TCannotReadFile& error) {
            out.Flush();
            PrintError(error.what());
            status = std::max<int>(status, ExitCannotRead);
            ++unread;
            if (jsonFormat) {
                // A script reading the JSON alone learns of the file, and why it was not read.
                json.Open('{');
                json.String("file", View(jsonName));
                json.String("error", View(QString::fromStdString(error.what()).toUtf8()));
                json.Close('}');
            }
            continue;
        }
        if (jsonFormat) {
            json.Open('{');
            json.String("file", View(jsonName));
            if (!quietly) {
                json.Open('[', "findings");
            }
        }
        const auto printFinding = [&](const TFinding& finding) {
            if (!jsonFormat) {
                out << FindingLine(shownName, finding);
                return;
            }
            json.Open('{');
            json.Number("line", finding.Line);
            json.Number("column", finding.Column);
            json.String("severity", SeverityName(finding.Severity));
            json.String("rule", RuleId(finding.Rule));
            json.String("message", finding.Message);
            json.Close('}');
        };
        const TMapCheck check = CheckMapFile(
            bytes, quietly ? 0 : static_cast<std::size_t>(shownFindings), printFinding);
        bytes = std::string();
        errors += check.Errors;
        warnings += check.Warnings;
        filesWithFindings += check.Count() > 0 ? 1 : 0;
        if (check.Errors > 0 || (failOnWarnings && check.Warnings > 0)) {
            status = std::max<int>(status, ExitFindings);
        }
        const std::int64_t shown =
            quietly ? 0 : std::min<std::int64_t>(check.Count(), shownFindings);
        if (jsonFormat) {
            if (!quietly) {
                json.Close(']');
                json.Open('[', "more");
                for (const TFindingGroup& group : check.NotKept) {
                    json.Open('{');
                    json.String("rule", RuleId(group.Rule));
                    json.String("what", group.What);
                    json.Number("count", group.Count);
                    json.Close('}');
                }
                json.Close(']');
            }
            json.Number("count", check.Count());
            json.Number("errors", check.Errors);
            json.Number("warnings", check.Warnings);
            json.Close('}');
            continue;
        }
        if (quietly) {
            continue;
        }
        if (shown < check.Count()) {
            out << MoreLine(shownName, check, check.Count() - shown);
        }
        out << shownName << ": " << FindingCounts(check.Errors, check.Warnings) << "\n";
    }
    if (jsonFormat) {
        json.Close(']');
        json.Number("errors", errors);
        json.Number("warnings", warnings);
        json.Close('}');
    } else if (quietly) {
        std::string text = Counted(static_cast<std::int64_t>(files.size()), "file") +
                           " checked: " + FindingCounts(errors, warnings);
        if (errors + warnings > 0) {
            text += " in " + Counted(filesWithFindings, "file");
        }
        if (unread > 0) {
            text += "; " + std::to_string(unread) + " could not be read";
        }
        out << text << "\n";
    }
    return status;
}

}  // namespace lodeforge
