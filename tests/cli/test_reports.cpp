// check's reports as CI reads them: SARIF, JUnit and GitHub annotations validated against their
// published schemas (tests/cli/schemas), the JSON against the schema the package ships, rules'
// severities, and batch output in the order the files were given.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <unistd.h>

#include "RunTool.h"

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QList<QByteArray> TextLines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// A map of `width` x `height` cells holding `cell` everywhere but in the top-left corner, which
// holds `corner`.
QByteArray Map(int width, int height, char cell = ' ', char corner = ' ') {
    QByteArray bytes("Cave\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n");
    for (int row = 0; row < height; ++row) {
        QByteArray line(width, cell);
        if (row == 0) {
            line[0] = corner;
        }
        bytes += line + "\r\n";
    }
    return bytes;
}

// What a program said and how it ended.
TRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Empty when `document` validates against the JSON schema `schema` (python3-jsonschema), else
// what the validator said.
QString JsonProblems(const QString& schema, const QByteArray& document) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("document.json"));
    WriteBytes(path, document);
    const TRun run = RunProgram(QStringLiteral(SYSTEM_PYTHON3),
                                {QStringLiteral(VALIDATE_JSON_SCRIPT), schema, path});
    return run.ExitCode == 0 ? QString() : QString::fromUtf8(run.Out + run.Err) + "\n" + document;
}

// Empty when `document` validates against the XML schema `schema` (xmllint), else what xmllint
// said.
QString XmlProblems(const QString& schema, const QByteArray& document) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("document.xml"));
    WriteBytes(path, document);
    const TRun run =
        RunProgram(QStringLiteral(XMLLINT_PROGRAM), {"--noout", "--schema", schema, path});
    return run.ExitCode == 0 ? QString() : QString::fromUtf8(run.Out + run.Err) + "\n" + document;
}

const QString SarifSchema = QStringLiteral(SCHEMAS_DIR "/sarif-schema-2.1.0.json");
const QString JunitSchema = QStringLiteral(SCHEMAS_DIR "/junit-10.xsd");
const QString CheckSchema = QStringLiteral(CHECK_REPORT_SCHEMA);
const QString NormalizeSchema = QStringLiteral(NORMALIZE_REPORT_SCHEMA);

QJsonObject Configuration(const QHash<QString, QJsonObject>& rules, const QString& id) {
    return rules.value(id)["defaultConfiguration"].toObject();
}

// A folder of maps with every kind of file a report must carry: clean, with warnings, refused,
// with more findings than are kept, with a name that needs escaping in every format, and a
// name of no file.
struct TMapFolder {
    TMapFolder() {
        WriteBytes(Folder.filePath("clean.txt"), Map(20, 20));
        WriteBytes(Folder.filePath("flawed.txt"), FileBytes(MapPath("flawed.txt")));
        WriteBytes(Folder.filePath("short.txt"), "a\nb\n");
        WriteBytes(Folder.filePath("many.txt"), Map(20, 20, 'Q', '1'));
        WriteBytes(Folder.filePath(Odd), Map(20, 20, ' ', '@'));
    }
    QStringList Files() const {
        return {"clean.txt", "flawed.txt", "short.txt", "many.txt", Odd, "missing.txt"};
    }
    QTemporaryDir Folder;
    const QString Odd = QStringLiteral("we\"ird, na:me & <1>%.txt");
};

}  // namespace

class TestReports : public QObject {
    Q_OBJECT

  private slots:
    void reportsHoldToTheirSchemas_data();
    void reportsHoldToTheirSchemas();
    void sarifHasARuleARuleIdAndAResultAFinding();
    void junitHasACaseAFileAndAFailureAFailingFinding();
    void githubAnnotatesEachFindingAtItsPlace();
    void severitiesReachFailOnAndEveryFormat();
    void badSeveritiesAreUsageErrors_data();
    void badSeveritiesAreUsageErrors();
    void theShippedSchemaIsTheOnePrinted();
    void textEndsWithASummaryAndQuietKeepsFindings();
    void batchOutputKeepsTheOrderGiven();
    void aSlowFileHoldsBackFewOthers();
    void normalizeCheckSaysWhatDiffers_data();
    void normalizeCheckSaysWhatDiffers();
    void commitHooksStopStagedLevelsThatFail();
    void diffAndMergeJsonHoldToTheirShippedSchemas();
};

// Every format's report of every kind of file, with and without a limit on the findings, with
// severities changed, validates against its format's schema.
void TestReports::reportsHoldToTheirSchemas_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    const QList<QStringList> options{
        {},
        {"--max-findings", "2"},
        {"--max-findings", "0", "--fail-on", "error"},
        {"--severity", "no-tile-character=info", "--severity", "line-longer=off", "--fail-on",
         "info"},
        {"--quiet"},
    };
    for (const char* format : {"json", "sarif", "junit"}) {
        for (int i = 0; i < options.size(); ++i) {
            QTest::addRow("%s-%d", format, i) << QString::fromLatin1(format) << options[i];
        }
    }
}

void TestReports::reportsHoldToTheirSchemas() {
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    const TMapFolder maps;
    const TRun run = RunTool(QStringList{"check", "--format", format} + options + maps.Files(),
                             maps.Folder.path());
    QCOMPARE(run.ExitCode, 3);  // the missing file
    QVERIFY2(!run.Out.isEmpty(), run.Err.constData());
    const QString problems = format == "json"    ? JsonProblems(CheckSchema, run.Out)
                             : format == "sarif" ? JsonProblems(SarifSchema, run.Out)
                                                 : XmlProblems(JunitSchema, run.Out);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// One run whose tool names every rule with its id, level and help; a result for each finding the
// JSON lists, at its file, line and column; the files not read and the findings not kept told as
// notifications.
void TestReports::sarifHasARuleARuleIdAndAResultAFinding() {
    const TMapFolder maps;
    const QStringList files = maps.Files();
    const QStringList options{"--max-findings",    "3",          "--severity",
                              "line-longer=error", "--severity", "water-unknown=off"};
    const TRun sarif =
        RunTool(QStringList{"check", "--format", "sarif"} + options + files, maps.Folder.path());
    const TRun json =
        RunTool(QStringList{"check", "--format", "json"} + options + files, maps.Folder.path());
    const QJsonObject log = QJsonDocument::fromJson(sarif.Out).object();
    QCOMPARE(log["version"].toString(), QStringLiteral("2.1.0"));
    QCOMPARE(log["runs"].toArray().size(), 1);
    const QJsonObject run = log["runs"][0].toObject();
    QCOMPARE(run["tool"]["driver"]["name"].toString(), QStringLiteral("lodeforge-map"));
    const QJsonArray rules = run["tool"]["driver"]["rules"].toArray();
    QCOMPARE(rules.size(), 15);  // one a rule id, conflict-markers the last
    QHash<QString, QJsonObject> ruleById;
    for (const QJsonValue& rule : rules) {
        ruleById.insert(rule["id"].toString(), rule.toObject());
        QVERIFY2(rule["help"]["text"].toString().size() > 20, qPrintable(rule["id"].toString()));
    }
    QCOMPARE(Configuration(ruleById, "too-few-lines")["level"].toString(), QStringLiteral("error"));
    QCOMPARE(Configuration(ruleById, "line-longer")["level"].toString(), QStringLiteral("error"));
    QCOMPARE(Configuration(ruleById, "line-shorter")["level"].toString(),
             QStringLiteral("warning"));
    QCOMPARE(Configuration(ruleById, "water-unknown")["level"].toString(), QStringLiteral("none"));
    QCOMPARE(Configuration(ruleById, "water-unknown")["enabled"].toBool(), false);

    // The results are the JSON's findings, in order, each where the JSON puts it.
    QList<QJsonObject> findings;
    for (const QJsonValue& file : QJsonDocument::fromJson(json.Out)["files"].toArray()) {
        for (const QJsonValue& finding : file["findings"].toArray()) {
            QJsonObject placed = finding.toObject();
            placed.insert("file", file["file"]);
            findings.append(placed);
        }
    }
    const QJsonArray results = run["results"].toArray();
    QCOMPARE(results.size(), findings.size());
    QVERIFY(results.size() > 5);
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QJsonObject result = results[i].toObject();
        const QJsonObject& finding = findings[i];
        QCOMPARE(result["ruleId"].toString(), finding["rule"].toString());
        QCOMPARE(rules[result["ruleIndex"].toInt()]["id"].toString(), finding["rule"].toString());
        const QString level = finding["severity"].toString();
        QCOMPARE(result["level"].toString(), level == "info" ? QStringLiteral("note") : level);
        QCOMPARE(result["message"]["text"].toString(), finding["message"].toString());
        const QJsonObject physical = result["locations"][0]["physicalLocation"].toObject();
        QCOMPARE(QUrl::fromPercentEncoding(physical["artifactLocation"]["uri"].toString().toUtf8()),
                 finding["file"].toString());
        QCOMPARE(physical["region"]["startLine"].toInt(), finding["line"].toInt());
        QCOMPARE(physical["region"]["startColumn"].toInt(), finding["column"].toInt());
    }
    QVERIFY(!sarif.Out.contains("\"ruleId\": \"water-unknown\""));  // turned off
    QVERIFY(sarif.Out.contains(R"("uri": "we%22ird%2C%20na%3Ame%20%26%20%3C1%3E%25.txt")"));

    const QJsonObject invocation = run["invocations"][0].toObject();
    QCOMPARE(invocation["executionSuccessful"].toBool(), false);
    QStringList notices;
    for (const QJsonValue& notice : invocation["toolExecutionNotifications"].toArray()) {
        notices
            << notice["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].toString() +
                   " " + notice["level"].toString() + " " +
                   notice["message"]["text"].toString().section(':', 0, 0);
    }
    QCOMPARE(notices,
             QStringList({"flawed.txt note ... and 11 more", "many.txt note ... and 396 more",
                          "missing.txt error Cannot open file \"missing.txt\". No such "
                          "file or directory"}));
}

// A test case for each file in the order given, named by the file; each finding at the
// --fail-on level or above a failure, the others in the case's output; a file not read an error.
void TestReports::junitHasACaseAFileAndAFailureAFailingFinding() {
    const TMapFolder maps;
    const TRun run =
        RunTool(QStringList{"check", "--format", "junit", "--fail-on", "error", "--severity",
                            "extra-single-instance=error", "--max-findings", "3"} +
                    maps.Files(),
                maps.Folder.path());
    QCOMPARE(run.ExitCode, 3);
    QXmlStreamReader xml(run.Out);
    struct TCase {
        QString Name;
        QStringList Failures;
        QString Error;
        QString Output;
    };
    QList<TCase> cases;
    QString suiteCounts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"testsuite") {
            suiteCounts = attributes.value("tests").toString() + " " +
                          attributes.value("failures").toString() + " " +
                          attributes.value("errors").toString();
        } else if (xml.name() == u"testcase") {
            cases.append({attributes.value("name").toString(), {}, {}, {}});
        } else if (xml.name() == u"failure") {
            cases.last().Failures << attributes.value("type").toString() + " " +
                                         attributes.value("message").toString();
        } else if (xml.name() == u"error") {
            cases.last().Error = attributes.value("message").toString();
        } else if (xml.name() == u"system-out") {
            cases.last().Output = xml.readElementText();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(cases.size(), 6);
    QStringList names;
    for (const TCase& c : cases) {
        names << c.Name;
    }
    QCOMPARE(names, maps.Files());
    QCOMPARE(suiteCounts, QStringLiteral("6 2 1"));  // flawed and short fail; missing errs
    QVERIFY(cases[0].Failures.isEmpty() && cases[0].Output.isEmpty());
    // flawed.txt: its first three findings are warnings, and so are its others past them but two
    // extra copies, made errors here: one failure counts those not kept.
    QVERIFY(cases[1].Failures.size() == 1 &&
            cases[1].Failures[0].startsWith("more ... and 12 more"));
    QCOMPARE(TextLines(cases[1].Output.toUtf8()).size(), 3);
    QCOMPARE(cases[2].Failures, QStringList({"too-few-lines 2: the file has 2 lines, but a map "
                                             "needs four header lines and at least one map line: "
                                             "the editor refuses it"}));
    QCOMPARE(cases[3].Failures, QStringList());               // 399 warnings, not failing here
    QCOMPARE(TextLines(cases[3].Output.toUtf8()).size(), 4);  // three and the count of the rest
    QCOMPARE(cases[4].Failures, QStringList());
    QVERIFY(cases[4].Output.startsWith(maps.Odd + ":5:1: warning: \"@\""));
    QVERIFY(cases[5].Error.startsWith("Cannot open file \"missing.txt\""));
}

// An annotation line a finding, with the file, line and column GitHub places it by; what would
// end a property or the line is encoded as the runner decodes it.
void TestReports::githubAnnotatesEachFindingAtItsPlace() {
    const TMapFolder maps;
    const TRun run =
        RunTool(QStringList{"check", "--format", "github", "--severity", "no-tile-character=info"} +
                    maps.Files(),
                maps.Folder.path());
    QCOMPARE(run.ExitCode, 3);
    const QList<QByteArray> lines = TextLines(run.Out);
    QCOMPARE(lines.last(), QByteArray("6 files: 1 error, 12 warnings, 403 info in 4 files; 1 could "
                                      "not be read"));
    static const QRegularExpression annotation(
        QStringLiteral("^::(error|warning|notice) "
                       "file=([^,:]+)(,line=(\\d+))?(,col=(\\d+))?(,title=[a-z-]+)?::.+$"));
    QMap<QString, int> byKind;
    for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
        const QRegularExpressionMatch match = annotation.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        ++byKind[match.captured(1)];
    }
    QCOMPARE(byKind["error"], 2);  // short.txt's finding and missing.txt
    QVERIFY(
        lines.contains("::error file=short.txt,line=2,title=too-few-lines::the file has 2 lines, "
                       "but a map needs four header lines and at least one map line: the "
                       "editor refuses it"));
    QVERIFY(
        lines.contains("::notice file=we\"ird%2C na%3Ame & <1>%25.txt,line=5,col=1,"
                       "title=no-tile-character::\"@\" stands for no tile: the editor leaves "
                       "the cell empty"));
    QVERIFY(
        lines.contains("::warning file=flawed.txt,line=7,col=4,title=extra-single-instance::"
                       "another Enemy 1 (the first is at 6:2): a level holds one, and placing "
                       "it in the editor removes the others"));
}

// --severity and --severities set each rule's level, for the exit status, the text and JSON
// counts and every format; the command line wins over the file.
void TestReports::severitiesReachFailOnAndEveryFormat() {
    QTemporaryDir folder;
    WriteBytes(folder.filePath("warned.txt"), Map(20, 20, ' ', 'Q'));
    WriteBytes(folder.filePath("studio.severities"),
               "# our studio's rules\n\n  no-tile-character = error\nline-shorter=off\r\n");
    struct TCase {
        QStringList Options;
        int ExitCode;
        QByteArray Summary;
    };
    for (const TCase& c : {
             TCase{{}, 1, "warned.txt: 0 errors, 1 warning"},
             TCase{{"--fail-on", "error"}, 0, "warned.txt: 0 errors, 1 warning"},
             TCase{{"--fail-on", "error", "--severity", "no-tile-character=error"},
                   1,
                   "warned.txt: 1 error, 0 warnings"},
             TCase{{"--severity", "no-tile-character=info"},
                   0,
                   "warned.txt: 0 errors, 0 warnings, 1 info"},
             TCase{{"--severity", "no-tile-character=info", "--fail-on", "info"},
                   1,
                   "warned.txt: 0 errors, 0 warnings, 1 info"},
             TCase{{"--severity", "no-tile-character=off"}, 0, "warned.txt: no findings"},
             TCase{{"--severities", "studio.severities", "--fail-on", "error"},
                   1,
                   "warned.txt: 1 error, 0 warnings"},
             TCase{{"--severities", "studio.severities", "--severity", "no-tile-character=warning",
                    "--fail-on", "error"},
                   0,
                   "warned.txt: 0 errors, 1 warning"},
         }) {
        const TRun run =
            RunTool(QStringList{"check"} + c.Options + QStringList{"warned.txt"}, folder.path());
        QCOMPARE(run.ExitCode, c.ExitCode);
        QCOMPARE(TextLines(run.Out).last(), c.Summary);
    }
    const QStringList errorOptions{"--severities", "studio.severities", "warned.txt"};
    const TRun text = RunTool(QStringList{"check"} + errorOptions, folder.path());
    QVERIFY2(text.Out.startsWith("warned.txt:5:1: error: \"Q\""), text.Out.constData());
    const QJsonDocument json = QJsonDocument::fromJson(
        RunTool(QStringList{"check", "--format", "json"} + errorOptions, folder.path()).Out);
    QCOMPARE(json["errors"].toInt(), 1);
    QCOMPARE(json["files"][0]["findings"][0]["severity"].toString(), QStringLiteral("error"));
    const QJsonDocument sarif = QJsonDocument::fromJson(
        RunTool(QStringList{"check", "--format", "sarif"} + errorOptions, folder.path()).Out);
    QCOMPARE(sarif["runs"][0]["results"][0]["level"].toString(), QStringLiteral("error"));
    const TRun github =
        RunTool(QStringList{"check", "--format", "github"} + errorOptions, folder.path());
    QVERIFY(github.Out.startsWith("::error file=warned.txt,line=5,col=1,"));
    const TRun junit =
        RunTool(QStringList{"check", "--format", "junit", "--fail-on", "error"} + errorOptions,
                folder.path());
    QVERIFY(junit.Out.contains("<failure type=\"no-tile-character\""));
    // A rule turned off is neither kept nor counted, and leaves room for the others.
    WriteBytes(folder.filePath("both.txt"), Map(20, 20, 'Q', '1').left(200));
    const TRun off = RunTool({"check", "--format", "json", "--max-findings", "1", "--severity",
                              "no-tile-character=off", "both.txt"},
                             folder.path());
    const QJsonObject file = QJsonDocument::fromJson(off.Out)["files"][0].toObject();
    QCOMPARE(file["findings"].toArray().size(), 1);  // the first of the others
    QVERIFY(file["count"].toInt() > 1);
    QCOMPARE(file["count"].toInt(), file["warnings"].toInt());
    QVERIFY(!off.Out.contains("no-tile-character"));
}

void TestReports::badSeveritiesAreUsageErrors_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("no rule") << QStringList{"--severity", "no-tiles=error"}
                             << "--severity names no rule: \"no-tiles\"";
    QTest::newRow("no level") << QStringList{"--severity", "line-shorter"}
                              << "--severity gives \"line-shorter\" the level \"\"";
    QTest::newRow("bad level") << QStringList{"--severity", "line-shorter=fatal"}
                               << "--severity gives \"line-shorter\" the level \"fatal\"";
    QTest::newRow("in the file") << QStringList{"--severities", "bad.severities"}
                                 << "--severities bad.severities:2 names no rule: \"nul\"";
    QTest::newRow("fail-on") << QStringList{"--fail-on", "off"}
                             << "--fail-on takes \"error\", \"warning\" or \"info\"";
    QTest::newRow("format") << QStringList{"--format", "xml"} << "--format takes \"text\"";
}

void TestReports::badSeveritiesAreUsageErrors() {
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir folder;
    WriteBytes(folder.filePath("clean.txt"), Map(20, 20));
    WriteBytes(folder.filePath("bad.severities"), "line-shorter=info\nnul=off\n");
    const TRun run =
        RunTool(QStringList{"check"} + options + QStringList{"clean.txt"}, folder.path());
    QCOMPARE(run.ExitCode, 2);
    QVERIFY2(run.Err.contains(message.toUtf8()), run.Err.constData());
    QVERIFY(run.Out.isEmpty());
    // A severities file that cannot be read is a file not read.
    QCOMPARE(RunTool({"check", "--severities", "missing", "clean.txt"}, folder.path()).ExitCode, 3);
}

// "check --schema" prints the schema the package installs, and every JSON form check writes
// holds to it: findings, the counts alone, files not read, findings not kept, the standard
// input, severities changed.
void TestReports::theShippedSchemaIsTheOnePrinted() {
    const TRun printed = RunTool({"check", "--schema"});
    QCOMPARE(printed.ExitCode, 0);
    QCOMPARE(printed.Out, FileBytes(CheckSchema));
    const TMapFolder maps;
    for (const QStringList& options :
         {QStringList{}, QStringList{"--quiet"}, QStringList{"--max-findings", "1"},
          QStringList{"--severity", "no-tile-character=info", "--severity", "line-longer=off"}}) {
        const TRun run = RunTool(QStringList{"check", "--format", "json"} + options + maps.Files(),
                                 maps.Folder.path());
        const QString problems = JsonProblems(CheckSchema, run.Out);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    QProcess process;
    process.setWorkingDirectory(maps.Folder.path());
    process.setStandardInputFile(maps.Folder.filePath("flawed.txt"));
    process.start(QStringLiteral(LODEFORGE_MAP_PROGRAM),
                  {"check", "--format", "json", "--label", "levels/cave.txt", "-"});
    QVERIFY(process.waitForFinished(120000));
    const QString problems = JsonProblems(CheckSchema, process.readAllStandardOutput());
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// The text of several files ends with one line summing them up; --quiet leaves out the files
// without findings but keeps every finding.
void TestReports::textEndsWithASummaryAndQuietKeepsFindings() {
    const TMapFolder maps;
    const TRun all =
        RunTool(QStringList{"check", "--max-findings", "2"} + maps.Files(), maps.Folder.path());
    QCOMPARE(all.ExitCode, 3);
    const QList<QByteArray> lines = TextLines(all.Out);
    QCOMPARE(lines.first(), QByteArray("clean.txt: no findings"));
    QCOMPARE(lines.last(), QByteArray("6 files: 1 error, 415 warnings in 4 files; 1 could not be "
                                      "read"));
    const TRun quiet = RunTool(
        QStringList{"check", "--max-findings", "2", "--quiet"} + maps.Files(), maps.Folder.path());
    QCOMPARE(quiet.ExitCode, 3);
    QList<QByteArray> expected = lines;
    expected.removeAll("clean.txt: no findings");
    QCOMPARE(TextLines(quiet.Out), expected);
    // One file: its own line says it all, unless quiet, where the summary is all a clean file
    // leaves.
    QCOMPARE(RunTool({"check", "clean.txt"}, maps.Folder.path()).Out,
             QByteArray("clean.txt: no findings\n"));
    QCOMPARE(RunTool({"check", "-q", "clean.txt"}, maps.Folder.path()).Out,
             QByteArray("1 file: no findings\n"));
}

// check, normalize --check and render print each file's lines in the order the files were
// given, whatever the jobs and however long each file takes: the same text run after run.
void TestReports::batchOutputKeepsTheOrderGiven() {
    QTemporaryDir folder;
    QStringList files;
    for (int i = 0; i < 24; ++i) {
        // Large and small files in turn, so that later files finish first.
        const QString name = QStringLiteral("level-%1.txt").arg(i, 2, 10, QChar('0'));
        const int side = i % 3 == 0 ? 1000 : 20;
        QByteArray bytes = Map(side, side, ' ', i % 2 == 0 ? 'Q' : ' ');
        if (i % 4 == 1) {
            bytes.replace("\r\n", "\n");  // not as Save writes it
        }
        WriteBytes(folder.filePath(name), bytes);
        files << name;
        if (i % 5 == 2) {
            files << QStringLiteral("missing-%1.txt").arg(i);
        }
    }
    struct TCase {
        QStringList Command;
        bool OnStdout;
    };
    for (const TCase& c :
         {TCase{{"check"}, true}, TCase{{"check", "--format", "github"}, true},
          TCase{{"normalize", "--check"}, true}, TCase{{"normalize", "--check"}, false},
          TCase{{"render", "--output-dir", "pictures", "--cell-size", "1"}, false}}) {
        QByteArray first;
        for (const char* jobs : {"1", "8", "8", "8"}) {
            const TRun run =
                RunTool(c.Command + QStringList{"--jobs", jobs} + files, folder.path());
            QVERIFY2(run.ExitCode > 0, run.Err.constData());
            const QByteArray text = c.OnStdout ? run.Out : run.Err;
            QVERIFY(!text.isEmpty());
            if (first.isEmpty()) {
                first = text;
                // The files' names come in the order given.
                static const QRegularExpression name(QStringLiteral("(level|missing)-\\d+\\.txt"));
                QStringList named;
                for (const QRegularExpressionMatch& match :
                     name.globalMatch(QString::fromUtf8(text))) {
                    if (named.isEmpty() || named.last() != match.captured()) {
                        named << match.captured();
                    }
                }
                QStringList given = files;
                given.removeIf([&](const QString& file) { return !named.contains(file); });
                QCOMPARE(named, given);
            } else {
                QCOMPARE(text, first);
            }
        }
    }
}

// While the first file's million findings are printed in its turn, the jobs read only a few
// files ahead of it: a batch of a hundred files behind it peaks as one of a few files does, not
// a hundred megabytes higher.
void TestReports::aSlowFileHoldsBackFewOthers() {
    QTemporaryDir folder;
    QByteArray slow("T\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n");
    for (int row = 0; row < 1000; ++row) {
        slow += QByteArray(1000, 'Q') + "\r\n";
    }
    WriteBytes(folder.filePath("slow.txt"), slow);
    WriteBytes(folder.filePath("level.txt"), Map(1000, 1000));
    // The same megabyte under many names: each is read as a file of its own.
    for (int i = 0; i < 100; ++i) {
        const QString name = folder.filePath(QStringLiteral("level-%1.txt").arg(i));
        QVERIFY(::link(qPrintable(folder.filePath("level.txt")), qPrintable(name)) == 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Under the address sanitizer memory freed is held back for a while: not here, where the
    // memory held is what is measured.
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "quarantine_size_mb=0");
    const auto peakOf = [&](int files) -> qint64 {
        QStringList arguments{"check", "--max-findings",           "2000000", "--jobs",
                              "4",     folder.filePath("slow.txt")};
        for (int i = 0; i < files; ++i) {
            arguments << folder.filePath(QStringLiteral("level-%1.txt").arg(i));
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(
            QStringLiteral(PEAK_MEMORY_PROGRAM),
            QStringList{QStringLiteral("/dev/null"), QStringLiteral(LODEFORGE_MAP_PROGRAM)} +
                arguments);
        process.waitForFinished(120000);
        const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
        return words.size() == 2 && words[1] == "1" ? words[0].toLongLong() * 1024 : -1;
    };
    const qint64 mib = 1024 * 1024;
    const qint64 few = peakOf(8);
    const qint64 many = peakOf(100);
    qInfo("peak %lld MiB behind 8 files, %lld MiB behind 100", few / mib, many / mib);
    QVERIFY(few > 0 && many > 0);
    QVERIFY2(many <= few + 16 * mib, qPrintable(QStringLiteral("%1 MiB").arg(many / mib)));
}

void TestReports::normalizeCheckSaysWhatDiffers_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("said");  // the lines after "FILE: not as ..."
    const QByteArray header("Cave\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n");
    QByteArray lf = Map(20, 20);
    lf.replace("\r\n", "\n");
    QTest::newRow("LF line ends") << lf
                                  << QList<QByteArray>{
                                         "a.txt:1: line-ends: 24 lines end in LF: "
                                         "the editor writes CR LF after every line"};
    QByteArray endless = Map(20, 20);
    endless.chop(2);
    QTest::newRow("no last line end")
        << endless
        << QList<QByteArray>{
               "a.txt:24: line-ends: the last line has no end: the editor writes "
               "CR LF after every line"};
    QByteArray headerValues = Map(20, 20);
    headerValues.replace("terrain 1", "terrain  3").replace("water clear", "water Dark");
    QTest::newRow("header values")
        << headerValues
        << QList<QByteArray>{"a.txt:2: header: \"terrain  3\" is saved as \"terrain 3\"",
                             "a.txt:4: header: \"water Dark\" is saved as \"water dark\""};
    QByteArray lengths = header;
    for (int row = 0; row < 20; ++row) {
        lengths += QByteArray(row % 2 == 0 ? 20 : 18 + row % 4, '!') + "\r\n";
    }
    QTest::newRow("lengths and cells")
        << lengths
        << QList<QByteArray>{
               "a.txt:6: length: 10 map lines are not 20 characters long (the first "
               "has 19 characters): the editor pads them with spaces or cuts them to "
               "the width",
               "a.txt:5:1: cells: 395 characters are saved as others (the first, "
               "\"!\" as \"G\")"};
    QTest::newRow("rows") << Map(30, 12)
                          << QList<QByteArray>{
                                 "a.txt: rows: 8 empty rows are added, to the height "
                                 "of 20 rows"};
    QTest::newRow("trailing bytes")
        << Map(20, 20) + QByteArray("\0garbage\r\n", 11)
        << QList<QByteArray>{
               "a.txt:25:1: trailing: 11 bytes from a NUL on are not read by the "
               "editor, so not saved"};
}

// normalize --check --diff says what Save would write otherwise, a line a kind at its first
// place; its JSON carries the same and holds to the schema the package ships.
void TestReports::normalizeCheckSaysWhatDiffers() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, said);
    QTemporaryDir folder;
    WriteBytes(folder.filePath("a.txt"), bytes);
    WriteBytes(folder.filePath("saved.txt"), Map(20, 20));
    const TRun plain = RunTool({"normalize", "--check", "a.txt", "saved.txt"}, folder.path());
    QCOMPARE(plain.ExitCode, 1);
    QCOMPARE(plain.Out, QByteArray("a.txt: not as the editor saves it\n"));
    const TRun diff =
        RunTool({"normalize", "--check", "--diff", "a.txt", "saved.txt"}, folder.path());
    QCOMPARE(diff.ExitCode, 1);
    QCOMPARE(TextLines(diff.Out), QList<QByteArray>{"a.txt: not as the editor saves it"} + said);
    QCOMPARE(FileBytes(folder.filePath("a.txt")), bytes);  // --check changes nothing

    const TRun json =
        RunTool({"normalize", "--check", "--format", "json", "a.txt", "saved.txt", "missing.txt"},
                folder.path());
    QCOMPARE(json.ExitCode, 3);
    const QString problems = JsonProblems(NormalizeSchema, json.Out);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const QJsonArray files = QJsonDocument::fromJson(json.Out)["files"].toArray();
    QCOMPARE(files.size(), 3);
    QCOMPARE(files[0]["as_saved"].toBool(), false);
    QCOMPARE(files[0]["differences"].toArray().size(), said.size());
    QCOMPARE(files[1]["as_saved"].toBool(), true);
    QCOMPARE(files[1]["differences"].toArray().size(), 0);
    QVERIFY(files[2]["error"].toString().startsWith("Cannot open file \"missing.txt\""));
    for (qsizetype i = 0; i < said.size(); ++i) {
        QVERIFY(said[i].endsWith(": " + files[0]["differences"][i]["message"].toString().toUtf8()));
    }
    QCOMPARE(RunTool({"normalize", "--schema"}).Out, FileBytes(NormalizeSchema));
    QCOMPARE(RunTool({"normalize", "--diff", "a.txt", "-o", "b.txt"}, folder.path()).ExitCode, 2);
}

// The hooks a levels' repository commits through: the plain git hook the README gives, and the
// pre-commit framework's hooks of .pre-commit-hooks.yaml, each run by the real program (git,
// Debian's pre-commit). A level that fails stops the commit, naming it and saying why; a level
// fixed in the working tree but staged as it was still fails: the index is what is committed.
void TestReports::commitHooksStopStagedLevelsThatFail() {
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    const QString preCommit = QStandardPaths::findExecutable(QStringLiteral("pre-commit"));
    QVERIFY2(!git.isEmpty() && !preCommit.isEmpty(),
             "the test needs git and pre-commit (./dev installs them)");
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("PRE_COMMIT_HOME", home.filePath("pre-commit"));
    environment.insert("GIT_CONFIG_NOSYSTEM", "1");
    for (const char* who : {"AUTHOR", "COMMITTER"}) {
        environment.insert(QStringLiteral("GIT_%1_NAME").arg(who), "Designer");
        environment.insert(QStringLiteral("GIT_%1_EMAIL").arg(who), "designer@example.invalid");
    }
    // The installed tool's name, as the hooks call it.
    const QString tools = QFileInfo(QStringLiteral(LODEFORGE_MAP_PROGRAM)).absolutePath();
    environment.insert("PATH", tools + ":" + environment.value("PATH"));
    const auto run = [&](const QString& folder, const QString& program,
                         const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(120000);
        return TRun{process.exitCode(), process.readAllStandardOutput(),
                    process.readAllStandardError()};
    };
    const auto ok = [&](const QString& folder, const QStringList& arguments) {
        const TRun result = run(folder, git, arguments);
        if (result.ExitCode != 0) {
            qWarning() << "git" << arguments << result.Out << result.Err;
        }
        return result.ExitCode == 0;
    };
    QByteArray lf = Map(20, 20);
    lf.replace("\r\n", "\n");

    // The plain hook, as the README has it.
    const QByteArray readme = FileBytes(QStringLiteral(SOURCE_DIR "/README.md"));
    const qsizetype section = readme.indexOf("## Checking levels before each commit");
    const qsizetype start = readme.indexOf("```bash\n", section);
    QVERIFY(section >= 0 && start > section);
    const QByteArray hook = readme.mid(start + 8, readme.indexOf("```", start + 8) - start - 8);
    QVERIFY2(hook.startsWith("#!/usr/bin/env bash\n"), hook.constData());
    for (const bool framework : {false, true}) {
        QTemporaryDir repository;
        const QString path = repository.path();
        QVERIFY(QDir(path).mkpath("levels/caves"));
        QVERIFY(ok(path, {"init", "-q", "-b", "main"}));
        if (framework) {
            // A repository of the hooks, as a studio keeps this one, and the levels' own
            // configuration naming it.
            QTemporaryDir hooks;
            QVERIFY(ok(hooks.path(), {"init", "-q", "-b", "main"}));
            QVERIFY(QFile::copy(QStringLiteral(SOURCE_DIR "/.pre-commit-hooks.yaml"),
                                hooks.filePath(".pre-commit-hooks.yaml")));
            QVERIFY(ok(hooks.path(), {"add", "."}));
            QVERIFY(ok(hooks.path(), {"commit", "-q", "-m", "hooks"}));
            const QByteArray revision = run(hooks.path(), git, {"rev-parse", "HEAD"}).Out.trimmed();
            WriteBytes(repository.filePath(".pre-commit-config.yaml"),
                       "repos:\n  - repo: " + hooks.path().toUtf8() + "\n    rev: " + revision +
                           "\n    hooks:\n      - id: lodeforge-map-check\n"
                           "      - id: lodeforge-map-normalize\n");
            QVERIFY(ok(path, {"add", ".pre-commit-config.yaml"}));
            const TRun installed = run(path, preCommit, {"install"});
            QVERIFY2(installed.ExitCode == 0, installed.Out + installed.Err);
            // Its first run clones the hooks' repository: done here, while it still exists.
            const TRun first = run(path, preCommit, {"run", "--all-files"});
            QVERIFY2(first.ExitCode == 0, first.Out + first.Err);
        } else {
            WriteBytes(repository.filePath(".git/hooks/pre-commit"), hook);
            QVERIFY(QFile::setPermissions(repository.filePath(".git/hooks/pre-commit"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        WriteBytes(repository.filePath("levels/caves/good.txt"), Map(20, 20, ' ', 'b'));
        WriteBytes(repository.filePath("notes.txt"), "not a level\n");
        QVERIFY(ok(path, {"add", "."}));
        QVERIFY(ok(path, {"commit", "-q", "-m", "A good level"}));

        struct TCase {
            QByteArray Staged;
            QByteArray Said;  // in what the commit printed
        };
        for (const TCase& c :
             {TCase{Map(20, 20, ' ', 'Q'), "levels/caves/bad.txt:5:1: warning: \"Q\""},
              TCase{lf, "levels/caves/bad.txt:1: line-ends: 24 lines end in LF"},
              TCase{"a\nb\n", "levels/caves/bad.txt:2: error:"}}) {
            WriteBytes(repository.filePath("levels/caves/bad.txt"), c.Staged);
            QVERIFY(ok(path, {"add", "levels/caves/bad.txt"}));
            // Fixed in the working tree only: the staged level is what fails.
            if (!framework) {
                WriteBytes(repository.filePath("levels/caves/bad.txt"), Map(20, 20));
            }
            const TRun commit = run(path, git, {"commit", "-q", "-m", "A bad level"});
            QVERIFY2(commit.ExitCode != 0, commit.Out + commit.Err);
            QVERIFY2((commit.Out + commit.Err).contains(c.Said), commit.Out + commit.Err);
            QVERIFY(ok(path, {"reset", "-q", "levels/caves/bad.txt"}));
        }
        WriteBytes(repository.filePath("levels/caves/bad.txt"), Map(20, 20));
        QVERIFY(ok(path, {"add", "levels/caves/bad.txt"}));
        QVERIFY(ok(path, {"commit", "-q", "-m", "Fixed"}));
    }
}

// The JSON of diff and merge holds to the schemas the package ships beside check's: levels the
// same, changed, of other sizes; merges clean, with conflicts of every kind, and with a side
// holding what the editor would not keep.
void TestReports::diffAndMergeJsonHoldToTheirShippedSchemas() {
    QTemporaryDir folder;
    const auto write = [&](const char* name, QByteArray bytes, int column, int row, char c) {
        const qsizetype at = bytes.indexOf("water clear\r\n") + 13 + row * 22 + column;
        bytes[at] = c;
        WriteBytes(folder.filePath(name), bytes);
    };
    write("base.txt", Map(20, 20), 0, 0, ' ');
    write("ours.txt", Map(20, 20).replace("terrain 1", "terrain 2"), 2, 2, 'b');
    write("theirs.txt", Map(20, 20).replace("terrain 1", "terrain 3"), 2, 2, 'D');
    write("crate.txt", Map(20, 20), 9, 9, 'L');
    write("gem.txt", Map(20, 20), 4, 4, 'L');
    write("wide.txt", Map(30, 25), 29, 24, 'x');
    WriteBytes(folder.filePath("nul.txt"), Map(20, 20) + QByteArray("\0rest", 5));
    const QString diffSchema = QStringLiteral(SOURCE_DIR "/cli/schemas/diff-report.schema.json");
    const QString mergeSchema = QStringLiteral(SOURCE_DIR "/cli/schemas/merge-report.schema.json");
    for (const QStringList& sides :
         {QStringList{"base.txt", "base.txt"}, QStringList{"base.txt", "ours.txt"},
          QStringList{"ours.txt", "wide.txt"}}) {
        const TRun run = RunTool(QStringList{"diff", "--format", "json"} + sides, folder.path());
        QVERIFY2(run.ExitCode == 0 || run.ExitCode == 1, run.Err.constData());
        const QString problems = JsonProblems(diffSchema, run.Out);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    for (const QStringList& sides : {QStringList{"base.txt", "ours.txt", "base.txt"},
                                     QStringList{"base.txt", "ours.txt", "theirs.txt"},
                                     QStringList{"base.txt", "crate.txt", "gem.txt"},
                                     QStringList{"base.txt", "ours.txt", "wide.txt"},
                                     QStringList{"base.txt", "nul.txt", "theirs.txt"}}) {
        const TRun run = RunTool(
            QStringList{"merge", "--format", "json", "-o", "merged.txt"} + sides, folder.path());
        QVERIFY2(run.ExitCode == 0 || run.ExitCode == 1, run.Err.constData());
        const QString problems = JsonProblems(mergeSchema, run.Out);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
}

QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
