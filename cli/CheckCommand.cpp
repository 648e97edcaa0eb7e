// lodeforge-map check: what the editor would refuse, ignore or change in each file, as text, as
// JSON, or as the reports CI dashboards read (SARIF, JUnit, GitHub workflow annotations).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Commands.h"
#include "ReportSchemas.h"
#include "Tool.h"
#include "common/IntegerText.h"
#include "common/Version.h"
#include "mapformat/MapCheck.h"
#include "mapio/FileMessages.h"
#include "mapio/FileNames.h"

namespace lodeforge {

namespace {

// The text repeats values held elsewhere: 100 is DefaultMaxFindings, "schema (2)" is JsonSchema,
// and the level, format and rule names are those the code below accepts or prints. A change to one
// of them has to be made here too, because the help is a fixed string and nothing ties the two
// together.
const std::string CheckHelp = std::string(R"(Usage: lodeforge-map check [OPTIONS] FILE...

Reads each map file as the editor's Open would and reports one finding a line:
  FILE:LINE:COLUMN: SEVERITY: MESSAGE
COLUMN is left out when the finding concerns a whole line. An error means that the editor
refuses the file; a warning, that it opens the file but shows or saves something other than
what is written. After the first N findings of a file one line
"FILE: ... and K more: WHAT (COUNT), ..." counts the rest by kind, and one line
"FILE: E errors, W warnings" (or "FILE: no findings") ends each file; with more than one
FILE a last line sums them up: "300 files: 1 error, 26 warnings in 12 files". The files are
reported in the order given. FILE "-" reads the standard input.

Options:
  --format FORMAT    "text" (the default); "json": one object with the members schema (2),
                     errors, warnings and infos (over all files) and files, an array with an
                     object for each file: file, count (all its findings), errors, warnings,
                     infos, findings (the first N, each an object with the members line,
                     column (0 for a whole line), severity, rule and message) and more (the
                     rest by kind: rule, what, count); a file that could not be read has the
                     members file and error, the message that says why, instead (--schema
                     prints its JSON schema); "sarif": a SARIF 2.1.0 log of one run, a rule
                     for each rule id; "junit": JUnit XML, a test case for each file with a
                     failure for each finding at the --fail-on level; "github": GitHub
                     Actions workflow commands, an annotation line for each finding
  --max-findings N   report at most N findings a file, 0 or more (default 100); the others
                     are counted, not kept
  --fail-on LEVEL    "warning" (the default): exit 1 for any error or warning; "error": only
                     for errors, files the editor refuses; "info": for any finding
  --severity RULE=LEVEL
                     report RULE's findings as LEVEL: "error", "warning", "info", or "off"
                     to leave them out; may be given for several rules, and wins over
                     --severities
  --severities FILE  the same from a file: a RULE=LEVEL a line; empty lines and lines
                     starting with "#" are skipped
  -q, --quiet        leave out the lines of files without findings (with --format json:
                     the findings, only the counts)
  --jobs N           check N files at once (default: as many as the processors and a
                     quarter of the available memory take)
  --label NAME       the name the file read from the standard input goes by in findings
  --schema           print the JSON schema of --format json and exit
  -h, --help         show this help

Rule ids: too-few-lines, level-too-large, conflict-markers (errors); nul-character,
terrain-unreadable, terrain-unknown, background-unreadable, background-unknown,
water-unknown, width-outside-fields, height-outside-fields, line-shorter, line-longer,
no-tile-character, extra-single-instance (warnings).

)") + std::string(ExitStatusHelp);

// Used when --max-findings is not given. It is well below CheckedAheadFindings, so a default run
// checks its files on the jobs' threads.
constexpr int DefaultMaxFindings = 100;
// Up to this many findings a file are found on the jobs' threads and kept for the report; past
// it a report that prints findings as they come checks each file in its turn instead.
constexpr std::size_t CheckedAheadFindings = 1000;
// The version of check's JSON; 1 was the bare array of files before "schema" was given.
constexpr int JsonSchema = 2;

// What check found in one file, or why it could not be read.
struct TFileResult {
    std::string Name;  // the name findings give it: the file, or its --label
    // Set when the file could not be read. Check then stays as constructed and Shown is 0, so a
    // report has to look at Error before it says anything about findings.
    std::optional<std::string> Error;
    // The counts cover the whole file, with NotKept grouping by kind the findings past the limit.
    // When the check is left to the report's turn, this is assigned after the last finding has
    // been handed over, so a report's Finding must not read it.
    TMapCheck Check;
    // The findings told of the file: those in Check.Findings, or those handed to the report one
    // at a time while the file was checked (then Check.Findings is empty).
    std::int64_t Shown = 0;
    // The file's bytes, when the check is left to the report's turn (a report that prints the
    // findings as they come, asked for many of them).
    std::optional<std::string> Bytes;
};

// The totals of a run.
struct TTotals {
    // Set once from the number of arguments, before any file is read, so it includes the files
    // that turn out unreadable.
    std::int64_t Files = 0;
    std::int64_t Errors = 0;
    std::int64_t Warnings = 0;
    std::int64_t Infos = 0;
    // Files with a finding of any severity; one that has nothing but infos counts too.
    std::int64_t FilesWithFindings = 0;
    // Files whose read failed. They add to this and to Files, and to none of the finding counts.
    std::int64_t Unread = 0;
};

// Gives "1 error" but "0 errors" and "2 errors". The plural is a plain "s", so `what` must be a
// word that takes one; "info" does not, which is why FindingCounts writes that part itself.
std::string Counted(std::int64_t count, const std::string& what) {
    return GroupedDigits(count) + " " + what + (count == 1 ? "" : "s");
}

// "2 errors, 1 warning", "0 errors, 0 warnings, 3 info", "no findings".
std::string FindingCounts(std::int64_t errors, std::int64_t warnings, std::int64_t infos) {
    // Infos count here as well: with no errors, no warnings and 3 infos the text is "0 errors, 0
    // warnings, 3 info", not "no findings".
    if (errors + warnings + infos == 0) {
        return "no findings";
    }
    return Counted(errors, "error") + ", " + Counted(warnings, "warning") +
           (infos > 0 ? ", " + GroupedDigits(infos) + " info" : std::string());
}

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

// "... and 3 more: another Gem Crate (2), map line shorter than the first (1)".
std::string MoreText(const TFileResult& result) {
    const TMapCheck& check = result.Check;
    // Counted from Shown and not from Check.Findings, which is empty when the findings were
    // streamed. With 103 findings and 100 shown, this is 3.
    const std::int64_t more = check.Count() - result.Shown;
    std::string text = "... and " + GroupedDigits(more) + " more:";
    for (std::size_t i = 0; i < check.NotKept.size(); ++i) {
        text += (i == 0 ? " " : ", ") + check.NotKept[i].What + " (" +
                GroupedDigits(check.NotKept[i].Count) + ")";
    }
    return text;
}

// Meaningful once Shown and Check are both final, which RunCheck sees to before it calls Add.
bool HasMore(const TFileResult& result) {
    return result.Shown < result.Check.Count();
}

// A report in one of the formats: told of each file in the order given, then of the totals.
// One that streams is told of a file's findings one at a time, between Begin and Add, and
// prints them as they come: it holds none, however many are asked for.
class TReport {
  public:
    // RunCheck owns the report through a pointer to this base, so the derived report's streams and
    // buffers are destroyed properly only with a virtual destructor.
    virtual ~TReport() = default;
    // False means that Add finds the kept findings in Check.Findings and that RunCheck never calls
    // Finding. A report that returns true must print from Finding, since by the time of Add the
    // list may be empty.
    virtual bool Streams() const { return false; }
    // Called for each file that was read, before its findings, whether the report streams or not.
    // A file that could not be read goes straight to Add.
    virtual void Begin(const TFileResult&) {}
    virtual void Finding(const TFileResult&, const TFinding&) {}
    // Called once for each file, read or not, after its findings. Here a report ends what Begin
    // started.
    virtual void Add(const TFileResult& result) = 0;
    // Called once, after the last Add, with the totals complete.
    virtual void Finish(const TTotals& totals) = 0;
};

// Prints each finding as it is told of it, then in Add the line for the rest and the line of
// counts. TGithubReport borrows its Finish for the summary line.
class TTextReport : public TReport {
  public:
    explicit TTextReport(bool quietly) : FQuietly(quietly) {}

    bool Streams() const override { return true; }

    void Finding(const TFileResult& result, const TFinding& finding) override {
        FOut << FindingLine(QuotedFileName(result.Name), finding);
    }

    void Add(const TFileResult& result) override {
        if (result.Error) {
            return;  // said on stderr as the file was read
        }
        const TMapCheck& check = result.Check;
        // Goes by the full count, not by what was shown: with --max-findings 0 a file that has
        // findings still gets its lines under --quiet.
        if (FQuietly && check.Count() == 0) {
            return;
        }
        const std::string name = QuotedFileName(result.Name);
        if (HasMore(result)) {
            FOut << name << ": " << MoreText(result) << "\n";
        }
        FOut << name << ": " << FindingCounts(check.Errors, check.Warnings, check.Infos) << "\n";
    }

    void Finish(const TTotals& totals) override {
        // A quiet run prints the total even for a single file, because that file's own line may
        // have been left out and the output would otherwise be empty.
        if (totals.Files < 2 && !FQuietly) {
            FOut.Flush();
            return;  // the file's own line says it all
        }
        // Three files, one of them unreadable and the others without findings, give "3 files: no
        // findings; 1 could not be read". The "in N files" part appears only when some file had
        // findings.
        std::string text = Counted(totals.Files, "file") + ": " +
                           FindingCounts(totals.Errors, totals.Warnings, totals.Infos);
        if (totals.FilesWithFindings > 0) {
            text += " in " + Counted(totals.FilesWithFindings, "file");
        }
        if (totals.Unread > 0) {
            text += "; " + GroupedDigits(totals.Unread) + " could not be read";
        }
        FOut << text << "\n";
        FOut.Flush();
    }

  private:
    bool FQuietly;
    TOutputStream FOut;
};

// The JSON report, written as it goes: each member once it is known, so a file's counts follow
// its findings and the totals follow the files.
class TJsonReport : public TReport {
  public:
    // Opens the top object and its "files" array, which stay open until Finish closes them in
    // reverse order. Since construction already starts the document, RunCheck makes the report
    // after the options have been checked.
    explicit TJsonReport(bool quietly) : FQuietly(quietly) {
        FJson.Open('{');
        FJson.Number("schema", JsonSchema);
        FJson.Open('[', "files");
    }

    bool Streams() const override { return true; }

    void Begin(const TFileResult& result) override {
        if (result.Error) {
            return;
        }
        // This object, and the "findings" array when there is one, are left open for the calls of
        // Finding that follow; Add closes both.
        FJson.Open('{');
        // The UTF-8 bytes are a temporary that lives to the end of this statement, so the view
        // into it holds for the call but must not be stored.
        FJson.String("file", View(ShownFileName(result.Name).toUtf8()));
        // Under --quiet no array is open, and a finding written now would land in the file's
        // object as a member without a name. RunCheck prevents this by asking for 0 findings when
        // a JSON report is quiet.
        if (!FQuietly) {
            FJson.Open('[', "findings");
        }
    }

    void Finding(const TFileResult&, const TFinding& finding) override {
        FJson.Open('{');
        FJson.Number("line", finding.Line);
        // Written even when it is 0, the value for a whole line, so that each finding has the same
        // members.
        FJson.Number("column", finding.Column);
        FJson.String("severity", SeverityName(finding.Severity));
        FJson.String("rule", RuleId(finding.Rule));
        FJson.String("message", finding.Message);
        FJson.Close('}');
    }

    void Add(const TFileResult& result) override {
        if (result.Error) {
            // A script reading the JSON alone learns of the file, and why it was not read.
            FJson.Open('{');
            FJson.String("file", View(ShownFileName(result.Name).toUtf8()));
            FJson.String("error", View(QString::fromStdString(*result.Error).toUtf8()));
            FJson.Close('}');
            return;
        }
        const TMapCheck& check = result.Check;
        // Has to test the same flag as Begin: the "]" closes the array opened there, and without
        // one it would unbalance the document.
        if (!FQuietly) {
            FJson.Close(']');
            FJson.Open('[', "more");
            for (const TFindingGroup& group : check.NotKept) {
                FJson.Open('{');
                FJson.String("rule", RuleId(group.Rule));
                FJson.String("what", group.What);
                FJson.Number("count", group.Count);
                FJson.Close('}');
            }
            FJson.Close(']');
        }
        // Counts the file's findings in full, shown or not. It is therefore the length of
        // "findings" plus the counts in "more", unless --quiet left both out.
        FJson.Number("count", check.Count());
        FJson.Number("errors", check.Errors);
        FJson.Number("warnings", check.Warnings);
        FJson.Number("infos", check.Infos);
        FJson.Close('}');
    }

    void Finish(const TTotals& totals) override {
        // Closes the "files" array opened in the constructor, so the totals become members of the
        // top object, beside "schema".
        FJson.Close(']');
        FJson.Number("errors", totals.Errors);
        FJson.Number("warnings", totals.Warnings);
        FJson.Number("infos", totals.Infos);
        FJson.Close('}');
        FOut.Flush();
    }

  private:
    bool FQuietly;
    TOutputStream FOut;
    // Declared after FOut because it writes to it: members are built in order of declaration and
    // destroyed in reverse, so the stream exists for the writer's whole life.
    TJsonWriter FJson{FOut};
};

// A file name as a relative URI reference: its bytes, with those outside the unreserved
// characters and "/" percent-encoded.
QString UriOfName(const std::string& name) {
    static constexpr std::string_view Hex = "0123456789ABCDEF";
    std::string uri;
    for (const char c : name) {
        // char may be signed, and a byte above 0x7F would then be negative: the range tests would
        // be comparing the wrong value and the shift below would give a negative index into Hex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                           c == '~' || c == '/';
        if (plain) {
            uri += c;
        } else {
            // One "%XX" for each byte, high half first: a space, 0x20, becomes "%20", and a
            // two-byte UTF-8 letter such as C3 A9 becomes "%C3%A9". A ":" is encoded as well, so
            // the start of a name cannot be taken for a URI scheme.
            uri += '%';
            uri += Hex[byte >> 4];
            uri += Hex[byte & 0xF];
        }
    }
    // Nothing but ASCII is left by now, so reading the bytes as Latin-1 changes none of them.
    return QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()));
}

// SARIF's level of a severity ("none" for a rule turned off).
QLatin1String SarifLevel(std::optional<TSeverity> severity) {
    if (!severity) {
        return QLatin1String("none");
    }
    switch (*severity) {
        case TSeverity::Error:
            return QLatin1String("error");
        case TSeverity::Warning:
            return QLatin1String("warning");
        case TSeverity::Info:
            return QLatin1String("note");
    }
    // Reached only by a value outside the enumerators; "warning" is also the level SARIF assumes
    // when none is given.
    return QLatin1String("warning");
}

// A SARIF 2.1.0 log of one run: the tool with a rule for each rule id (its configured level and
// its help), a result for each finding kept, and a notification for each file that could not
// be read or whose findings were not all kept.
class TSarifReport : public TReport {
  public:
    explicit TSarifReport(const TRuleSeverities& severities) : FSeverities(severities) {}

    // Collects into the two arrays and prints nothing; the log is one JSON document that Finish
    // builds and writes, so memory grows with the findings kept over all files.
    void Add(const TFileResult& result) override {
        // Names the file alone. The notifications use it as it is, and each finding extends a copy
        // with its region.
        const QJsonObject location{{QStringLiteral("artifactLocation"),
                                    QJsonObject{{QStringLiteral("uri"), UriOfName(result.Name)}}}};
        if (result.Error) {
            FNotifications.append(QJsonObject{
                {QStringLiteral("level"), QStringLiteral("error")},
                {QStringLiteral("message"),
                 QJsonObject{{QStringLiteral("text"), QString::fromStdString(*result.Error)}}},
                {QStringLiteral("locations"),
                 QJsonArray{QJsonObject{{QStringLiteral("physicalLocation"), location}}}},
            });
            // One unreadable file marks the whole run as not successful. Findings do not, whatever
            // their level, since the check itself did its work.
            FExecutionSuccessful = false;
            return;
        }
        for (const TFinding& finding : result.Check.Findings) {
            QJsonObject region{{QStringLiteral("startLine"), finding.Line}};
            // SARIF columns start at 1, so the 0 of a whole-line finding cannot be written;
            // leaving the member out makes the region the whole line.
            if (finding.Column > 0) {
                region.insert(QStringLiteral("startColumn"), finding.Column);
            }
            // A copy, so that one finding's region does not carry over into the next finding or
            // into the note about the rest.
            QJsonObject physical = location;
            physical.insert(QStringLiteral("region"), region);
            // ruleIndex is the rule's enumerator value and has to be its position in the "rules"
            // array. That holds because Finish lists the rules by value from 0 without leaving any
            // out.
            FResults.append(QJsonObject{
                {QStringLiteral("ruleId"), QLatin1String(RuleId(finding.Rule))},
                {QStringLiteral("ruleIndex"), static_cast<int>(finding.Rule)},
                {QStringLiteral("level"), SarifLevel(finding.Severity)},
                {QStringLiteral("message"),
                 QJsonObject{{QStringLiteral("text"), QString::fromStdString(finding.Message)}}},
                {QStringLiteral("locations"),
                 QJsonArray{QJsonObject{{QStringLiteral("physicalLocation"), physical}}}},
            });
        }
        // The findings past the limit become a note on the file and not results, because just
        // their kinds and counts are known, not their lines.
        if (HasMore(result)) {
            FNotifications.append(QJsonObject{
                {QStringLiteral("level"), QStringLiteral("note")},
                {QStringLiteral("message"),
                 QJsonObject{{QStringLiteral("text"), QString::fromStdString(MoreText(result))}}},
                {QStringLiteral("locations"),
                 QJsonArray{QJsonObject{{QStringLiteral("physicalLocation"), location}}}},
            });
        }
    }

    void Finish(const TTotals&) override {
        QJsonArray rules;
        // Rules turned off are listed too: skipping one would shift those after it away from the
        // ruleIndex their results carry. The cast needs TRule's values to run from 0 to RuleCount
        // - 1 without gaps.
        for (std::size_t i = 0; i < RuleCount; ++i) {
            const auto rule = static_cast<TRule>(i);
            const QString help = QString::fromUtf8(RuleHelp(rule).data(),
                                                   static_cast<qsizetype>(RuleHelp(rule).size()));
            // Empty for a rule set to "off", which comes out below as level "none" with enabled
            // false.
            const std::optional<TSeverity> severity = FSeverities.Of(rule);
            rules.append(QJsonObject{
                {QStringLiteral("id"), QLatin1String(RuleId(rule))},
                {QStringLiteral("shortDescription"), QJsonObject{{QStringLiteral("text"), help}}},
                {QStringLiteral("help"), QJsonObject{{QStringLiteral("text"), help}}},
                {QStringLiteral("defaultConfiguration"),
                 QJsonObject{{QStringLiteral("level"), SarifLevel(severity)},
                             {QStringLiteral("enabled"), severity.has_value()}}},
            });
        }
        const QJsonObject driver{
            {QStringLiteral("name"),
             QLatin1String(ProgramName.data(), static_cast<qsizetype>(ProgramName.size()))},
            {QStringLiteral("version"), QStringLiteral(LODEFORGE_VERSION)},
            {QStringLiteral("rules"), rules},
        };
        QJsonObject invocation{{QStringLiteral("executionSuccessful"), FExecutionSuccessful}};
        if (!FNotifications.isEmpty()) {
            invocation.insert(QStringLiteral("toolExecutionNotifications"), FNotifications);
        }
        const QJsonObject run{
            {QStringLiteral("tool"), QJsonObject{{QStringLiteral("driver"), driver}}},
            {QStringLiteral("invocations"), QJsonArray{invocation}},
            {QStringLiteral("results"), FResults},
        };
        const QJsonObject log{
            {QStringLiteral("$schema"),
             QStringLiteral("https://json.schemastore.org/sarif-2.1.0.json")},
            {QStringLiteral("version"), QStringLiteral("2.1.0")},
            {QStringLiteral("runs"), QJsonArray{run}},
        };
        Print(stdout, View(QJsonDocument(log).toJson(QJsonDocument::Indented)));
    }

  private:
    // A reference, so the severities must outlive the report. In RunCheck they are a local
    // declared before it and are destroyed after it.
    const TRuleSeverities& FSeverities;
    QJsonArray FResults;
    QJsonArray FNotifications;
    bool FExecutionSuccessful = true;
};

// Text for XML character data or, `inAttribute`, an attribute value: markup characters as
// entities, the characters XML 1.0 cannot hold as U+FFFD, and in an attribute line ends and
// tabs as character references, which keep them.
std::string XmlText(const QString& text, bool inAttribute = true) {
    // Works on UTF-16 units. The two halves of a character beyond U+FFFF match no case and pass
    // through one after the other, so the pair stays whole.
    QString escaped;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        switch (code) {
            case u'&':
                escaped += QStringLiteral("&amp;");
                break;
            case u'<':
                escaped += QStringLiteral("&lt;");
                break;
            case u'>':
                escaped += QStringLiteral("&gt;");
                break;
            // Needed because TJunitReport puts its attribute values between double quotes; in
            // character data the entity does no harm.
            case u'"':
                escaped += QStringLiteral("&quot;");
                break;
            // An XML parser turns a literal tab or line end in an attribute into a space, while a
            // character reference survives. In character data the literal character is kept by the
            // parser as it is, so this one needs no reference there.
            case u'\t':
                escaped += inAttribute ? QStringLiteral("&#9;") : QString(c);
                break;
            case u'\n':
                escaped += inAttribute ? QStringLiteral("&#10;") : QString(c);
                break;
            case u'\r':
                escaped += inAttribute ? QStringLiteral("&#13;") : QString(c);
                break;
            default:
                // Tab, LF and CR have their own cases above, so the test below 0x20 catches just
                // the control characters XML 1.0 forbids. A NUL quoted in a message, for example,
                // becomes U+FFFD and the report can still be parsed.
                escaped += code < 0x20 || code == 0xFFFE || code == 0xFFFF ? QChar(0xFFFD) : c;
        }
    }
    return escaped.toStdString();
}

// Takes the bytes as UTF-8. The result is UTF-8 again, as the XML declaration written by
// TJunitReport says.
std::string XmlText(const std::string& text, bool inAttribute = true) {
    return XmlText(QString::fromStdString(text), inAttribute);
}

// JUnit XML as CI dashboards read it: one test suite, a test case for each file, named by the
// file; each finding at the --fail-on level or above is a failure of its file, the findings
// below it go to the case's output, and a file that could not be read is an error.
class TJunitReport : public TReport {
  public:
    TJunitReport(TSeverity failOn, const TRuleSeverities& severities)
        : FFailOn(failOn), FSeverities(severities) {}

    void Add(const TFileResult& result) override {
        const std::string name = XmlText(ShownFileName(result.Name));
        // Counts unreadable files too, since each of them is also a test case.
        ++FTests;
        FCases += "    <testcase name=\"" + name + "\" classname=\"lodeforge-map.check\">\n";
        if (result.Error) {
            ++FErrors;
            FCases +=
                "      <error type=\"unreadable\" message=\"" + XmlText(*result.Error) + "\"/>\n";
        } else {
            // Records whether any finding failed the file. FFailures counts failed test cases, not
            // failures: a file with five failing findings writes five failure elements and adds 1.
            bool failed = false;
            // Gathered aside while the failures go straight to FCases, so that the case ends with
            // a single system-out holding the lines in their order.
            std::string output;
            for (const TFinding& finding : result.Check.Findings) {
                const std::string line =
                    FindingLine(ShownFileName(result.Name).toStdString(), finding);
                if (!Fails(finding.Severity)) {
                    output += line;
                    continue;
                }
                failed = true;
                std::string place = std::to_string(finding.Line);
                if (finding.Column > 0) {
                    place += ":" + std::to_string(finding.Column);
                }
                FCases += "      <failure type=\"" + std::string(RuleId(finding.Rule)) +
                          "\" message=\"" + XmlText(place + ": " + finding.Message) + "\">" +
                          XmlText(line, false) + "</failure>\n";
            }
            // The failing findings past those kept, counted in one failure more.
            std::int64_t failingMore = 0;
            for (const TFindingGroup& group : result.Check.NotKept) {
                // A group of findings not kept is weighed by its rule's configured level, as no
                // single finding is left to ask.
                const std::optional<TSeverity> severity = FSeverities.Of(group.Rule);
                // The condition is the whole of "severity && Fails(*severity)"; a rule without a
                // level adds 0.
                failingMore += severity && Fails(*severity) ? group.Count : 0;
            }
            if (HasMore(result)) {
                const std::string more = MoreText(result);
                // The line about the rest names all their kinds, so it is written once, as a
                // failure if at least one of them fails. With --fail-on error and 3 findings past
                // the limit, all warnings, it goes to the output; were one an error, it would be a
                // failure. This also fails a file under --max-findings 0, where no finding is
                // kept.
                if (failingMore > 0) {
                    failed = true;
                    FCases += "      <failure type=\"more\" message=\"" + XmlText(more) + "\"/>\n";
                } else {
                    output += more + "\n";
                }
            }
            FFailures += failed ? 1 : 0;
            if (!output.empty()) {
                FCases += "      <system-out>" + XmlText(output, false) + "</system-out>\n";
            }
        }
        FCases += "    </testcase>\n";
    }

    void Finish(const TTotals&) override {
        // The counts stand in the opening tags, ahead of the cases, and are known only now; that
        // is why Add collects the cases in FCases. With one suite, the outer and the inner element
        // carry the same numbers.
        const std::string counts = " tests=\"" + std::to_string(FTests) + "\" failures=\"" +
                                   std::to_string(FFailures) + "\" errors=\"" +
                                   std::to_string(FErrors) + "\"";
        Print(stdout,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"lodeforge-map check\"" +
                  counts + ">\n  <testsuite name=\"lodeforge-map check\"" + counts +
                  " skipped=\"0\">\n" + FCases + "  </testsuite>\n</testsuites>\n");
    }

  private:
    // Relies on TSeverity being ordered from Error through Warning to Info. With --fail-on
    // warning, errors and warnings fail and infos do not. RunCheck applies the same rule to the
    // counts for the exit status, so the two must change together.
    bool Fails(TSeverity severity) const {
        return static_cast<int>(severity) <= static_cast<int>(FFailOn);
    }

    TSeverity FFailOn;
    const TRuleSeverities& FSeverities;
    std::string FCases;
    std::int64_t FTests = 0;
    std::int64_t FFailures = 0;
    std::int64_t FErrors = 0;
};

// A workflow command's message: "%", CR and LF encoded as GitHub's runner decodes them.
std::string GithubData(std::string_view text) {
    // Encodes in a single pass over the original, so the "%" of an escape just added is not
    // encoded again: "50%" and a line end become "50%25%0A". A raw line end would end the command
    // and cut the message short.
    std::string encoded;
    for (const char c : text) {
        encoded += c == '%' ? "%25" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
    }
    return encoded;
}

// A workflow command's property value: ":" and "," encoded too.
std::string GithubProperty(std::string_view text) {
    // Runs over text that GithubData has already encoded. The escapes it adds contain neither ":"
    // nor ",", so this pass leaves them whole: "a,b:c" becomes "a%2Cb%3Ac". Left raw, those
    // characters would end the property or its list.
    std::string encoded;
    for (const char c : GithubData(text)) {
        encoded += c == ':' ? "%3A" : c == ',' ? "%2C" : std::string(1, c);
    }
    return encoded;
}

// GitHub Actions workflow commands: "::error file=F,line=L,col=C,title=RULE::MESSAGE" for each
// finding ("::warning", "::notice" for info), then the summary line as text does.
class TGithubReport : public TReport {
  public:
    // Does not stream: it builds the lines of a file from the kept findings and prints them
    // together.
    void Add(const TFileResult& result) override {
        const std::string file =
            "file=" + GithubProperty(ShownFileName(result.Name).toUtf8().toStdString());
        if (result.Error) {
            Print(stdout, "::error " + file + "::" + GithubData(*result.Error) + "\n");
            return;
        }
        std::string text;
        for (const TFinding& finding : result.Check.Findings) {
            const std::string command = finding.Severity == TSeverity::Error     ? "error"
                                        : finding.Severity == TSeverity::Warning ? "warning"
                                                                                 : "notice";
            text.append("::").append(command).append(" ").append(file).append(",line=");
            text += std::to_string(finding.Line);
            if (finding.Column > 0) {
                text += ",col=" + std::to_string(finding.Column);
            }
            text += ",title=" + GithubProperty(RuleId(finding.Rule)) +
                    "::" + GithubData(finding.Message) + "\n";
        }
        // Carries no line number, so the notice belongs to the file as a whole.
        if (HasMore(result)) {
            text += "::notice " + file + "::" + GithubData(MoreText(result)) + "\n";
        }
        Print(stdout, text);
    }

    void Finish(const TTotals& totals) override { FText.Finish(totals); }

  private:
    // Made quiet because TTextReport::Finish leaves out the total of a single file when it is not,
    // trusting the file's own line to give it. No such line is printed here, so the total must
    // always appear.
    TTextReport FText{true};
};

// Reads RULE=LEVEL into `severities`; `where` names the setting in messages.
void SetSeverity(TRuleSeverities& severities, std::string_view setting, const std::string& where,
                 const TCommandLine& commandLine) {
    const auto trimmed = [](std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t");
        const std::size_t last = text.find_last_not_of(" \t");
        // Text of nothing but blanks gives an empty view. Without this test substr would be called
        // with npos as its start and throw.
        return first == std::string_view::npos ? std::string_view()
                                               : text.substr(first, last - first + 1);
    };
    // Splits at the first "=": " line-longer = off" gives the rule "line-longer" and the level
    // "off". Without a "=" the whole setting is taken as the rule and the level is empty.
    const std::size_t equals = setting.find('=');
    const std::string_view id = trimmed(setting.substr(0, equals));
    const std::string_view level =
        equals == std::string_view::npos ? std::string_view() : trimmed(setting.substr(equals + 1));
    const std::optional<TRule> rule = RuleOfId(id);
    // Fail must not return, since the rule is dereferenced below without another test; the level
    // further down depends on it in the same way. `where` ends in a space, so the message can
    // follow it directly.
    if (!rule) {
        commandLine.Fail(where + "names no rule: \"" + std::string(id) +
                         "\" (the rule ids are in --help)");
    }
    if (level == "off") {
        // "off" is kept as an empty level, which is what the reports test for when they ask for a
        // rule's severity.
        severities.Set(*rule, std::nullopt);
        return;
    }
    const std::optional<TSeverity> severity = SeverityOfName(level);
    if (!severity) {
        commandLine.Fail(where + "gives \"" + std::string(id) + "\" the level \"" +
                         std::string(level) +
                         "\": expects RULE=error, RULE=warning, RULE=info or RULE=off");
    }
    severities.Set(*rule, severity);
}

// The severities of --severities FILE, then of each --severity.
TRuleSeverities SeveritiesOf(const TCommandLine& commandLine, const QCommandLineOption& file,
                             const QCommandLineOption& each) {
    TRuleSeverities severities;
    if (commandLine.IsSet(file)) {
        const std::string path = commandLine.Value(file);
        // Read before any map and outside the catch in RunCheck, so a failure here ends the
        // command instead of being reported as one of the maps.
        const std::string bytes = ReadFileBytes(path);
        int number = 0;
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            // The last line may lack a line end. For "a=b" and "c=d" joined by one, 7 bytes, the
            // first pass ends at 3 and goes on from 4, the second ends at 7 and sets start to 8,
            // which stops the loop. A final line end adds no empty line, as start then equals the
            // size.
            end = end == std::string::npos ? bytes.size() : end;
            // A view into `bytes`, which stays unchanged until the loop is done.
            std::string_view line(bytes.data() + start, end - start);
            start = end + 1;
            // Counted before empty lines and comments are skipped, so that the number in a message
            // is the line an editor shows.
            ++number;
            // The "\r" is dropped too, so a file with CRLF line ends reads the same as one with
            // LF.
            while (!line.empty() &&
                   (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
                line.remove_suffix(1);
            }
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                line.remove_prefix(1);
            }
            if (line.empty() || line.front() == '#') {
                continue;
            }
            SetSeverity(severities, line,
                        "--severities " + path + ":" + std::to_string(number) + " ", commandLine);
        }
    }
    // Comes after the file because a later setting of a rule replaces an earlier one: this order
    // lets --severity win over --severities, and the last of several for the same rule count.
    for (const std::string& setting : commandLine.Values(each)) {
        SetSeverity(severities, setting, "--severity ", commandLine);
    }
    return severities;
}

}  // namespace

// Settles the options first, then lets the jobs read and check the files while the report is told
// of them in order, and returns the worst status met. Usage mistakes are found before the report
// exists, so they leave no half-written output.
int RunCheck(const std::vector<std::string>& arguments) {
    TCommandLine commandLine("check", CheckHelp);
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("output format"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption maxFindings(QStringLiteral("max-findings"),
                                         QStringLiteral("findings a file"), QStringLiteral("N"));
    const QCommandLineOption failOn(QStringLiteral("fail-on"), QStringLiteral("severity"),
                                    QStringLiteral("SEVERITY"), QStringLiteral("warning"));
    const QCommandLineOption severity(QStringLiteral("severity"), QStringLiteral("a rule's level"),
                                      QStringLiteral("RULE=LEVEL"));
    const QCommandLineOption severities(QStringLiteral("severities"),
                                        QStringLiteral("rules' levels"), QStringLiteral("FILE"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("only the files with findings"));
    const QCommandLineOption schema(QStringLiteral("schema"), QStringLiteral("the JSON schema"));
    const QCommandLineOption jobs = JobsOption();
    const QCommandLineOption label = LabelOption();
    for (const QCommandLineOption& option :
         {format, maxFindings, failOn, severity, severities, quiet, schema, jobs, label}) {
        commandLine.AddOption(option);
    }
    if (!commandLine.Parse(arguments)) {
        return ExitSuccess;
    }
    // Answered before the files are asked for, so --schema works without a FILE.
    if (commandLine.IsSet(schema)) {
        Print(stdout, CheckReportSchema);
        return ExitSuccess;
    }
    // 0 is allowed and means that findings are counted and grouped but none is shown.
    const int shownFindings = commandLine.Number(maxFindings, 0, std::numeric_limits<int>::max())
                                  .value_or(DefaultMaxFindings);
    const std::string formatName = commandLine.Value(format);
    const std::vector<std::string> formats{"text", "json", "sarif", "junit", "github"};
    if (std::find(formats.begin(), formats.end(), formatName) == formats.end()) {
        commandLine.Fail(
            "--format takes \"text\", \"json\", \"sarif\", \"junit\" or \"github\", not \"" +
            formatName + "\"");
    }
    const std::string failOnName = commandLine.Value(failOn);
    // Takes the same names as a rule's level, except "off", which is no severity and is refused
    // here.
    const std::optional<TSeverity> failLevel = SeverityOfName(failOnName);
    if (!failLevel) {
        commandLine.Fail("--fail-on takes \"error\", \"warning\" or \"info\", not \"" + failOnName +
                         "\"");
    }
    const bool quietly = commandLine.IsSet(quiet);
    const std::vector<std::string> files =
        commandLine.Files(1, std::numeric_limits<std::size_t>::max());
    // The label can stand for exactly one input: with no "-" among the files it would name
    // nothing, and with two it would name both.
    if (commandLine.IsSet(label) &&
        std::count(files.begin(), files.end(), StandardStreamName) != 1) {
        commandLine.Fail("--label names the map read from the standard input, \"-\"");
    }
    // Must live as long as the report and the jobs, which use it by reference.
    const TRuleSeverities levels = SeveritiesOf(commandLine, severities, severity);
    const int jobCount = JobCount(commandLine, jobs, files, CheckJobMemory);

    std::unique_ptr<TReport> report;
    if (formatName == "json") {
        report = std::make_unique<TJsonReport>(quietly);
    } else if (formatName == "sarif") {
        report = std::make_unique<TSarifReport>(levels);
    } else if (formatName == "junit") {
        report = std::make_unique<TJunitReport>(*failLevel, levels);
    } else if (formatName == "github") {
        report = std::make_unique<TGithubReport>();
    } else {
        report = std::make_unique<TTextReport>(quietly);
    }
    // JSON's --quiet has the counts alone; every other form shows the findings it has.
    const std::size_t kept =
        quietly && formatName == "json" ? 0 : static_cast<std::size_t>(shownFindings);

    int status = ExitSuccess;
    TTotals totals;
    // Taken from the arguments here; the other totals grow as the files take their turns.
    totals.Files = static_cast<std::int64_t>(files.size());
    // A report that prints findings as they come checks a file asked for many of them in its
    // turn, handing each on as it is found: none is held, whatever --max-findings. Fewer are
    // found on the jobs' threads and kept until then.
    const bool checkInTurn = report->Streams() && kept > CheckedAheadFindings;
    // The first function runs on the jobs' threads and writes to nothing but its own result. The
    // second changes status, totals and the report without a lock, so it depends on being called
    // for one file at a time, in the order given.
    RunJobsInOrder<TFileResult>(
        jobCount, files.size(),
        [&](std::size_t i) {
            TFileResult result;
            // Set before the read, so that a result with an error still has the name the reports
            // print.
            result.Name = NameOf(files[i], commandLine, label);
            try {
                // The read happens on the job's thread even when the check waits for the file's
                // turn.
                std::string bytes = ReadFileBytes(files[i], result.Name);
                if (checkInTurn) {
                    result.Bytes = std::move(bytes);
                } else {
                    result.Check = CheckMapFile(bytes, kept, levels);
                    result.Shown = static_cast<std::int64_t>(result.Check.Findings.size());
                }
            } catch (const TCannotReadFile& error) {
                // Kept as text and reported in the file's turn, which keeps the messages in order
                // and lets the other files go on. Other exceptions are not caught here.
                result.Error = error.what();
            }
            return result;
        },
        [&](TFileResult& result) {
            if (result.Error) {
                // Goes out for each format, also for those that put the error in the report
                // itself.
                PrintError(*result.Error);
                // Taking the larger code means that a later file cannot lower the status, and that
                // the result does not depend on the order of the files.
                status = std::max<int>(status, ExitCannotRead);
                ++totals.Unread;
                report->Add(result);
                return;
            }
            report->Begin(result);
            if (result.Bytes) {
                // The findings arrive through the callback while the check is still running, so
                // result.Check is not yet filled in when the report gets them. The limit `kept`
                // applies here as well.
                result.Check = CheckMapFile(
                    *result.Bytes, kept,
                    [&](const TFinding& finding) {
                        // Counted by hand because Check.Findings stays empty on this path; HasMore
                        // and MoreText work from this number.
                        ++result.Shown;
                        report->Finding(result, finding);
                    },
                    levels);
                result.Bytes.reset();
            } else if (report->Streams()) {
                // The findings were kept on a job's thread; replaying them gives a streaming
                // report the same calls as when the check runs in its turn.
                for (const TFinding& finding : result.Check.Findings) {
                    report->Finding(result, finding);
                }
            }
            const TMapCheck& check = result.Check;
            totals.Errors += check.Errors;
            totals.Warnings += check.Warnings;
            totals.Infos += check.Infos;
            totals.FilesWithFindings += check.Count() > 0 ? 1 : 0;
            // Uses the full counts, so a finding past --max-findings fails the run as well. With
            // --fail-on error, a file with no errors and 3 warnings does not; with the default
            // level it does.
            const bool fails = check.Errors > 0 ||
                               (*failLevel != TSeverity::Error && check.Warnings > 0) ||
                               (*failLevel == TSeverity::Info && check.Infos > 0);
            if (fails) {
                status = std::max<int>(status, ExitFindings);
            }
            // Has to come after the findings: Shown is final by now, and a report closes here what
            // Begin opened.
            report->Add(result);
        });
    // Runs even when files could not be read, as the formats that are one document are completed,
    // or first printed, here.
    report->Finish(totals);
    return status;
}

}  // namespace lodeforge
