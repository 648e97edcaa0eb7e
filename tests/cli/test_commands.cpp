// lodeforge-map run as a process, the way scripts and CI use it, over the maps in maps/.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "RunTool.h"
#include "TestPictures.h"
#include "common/Version.h"
#include "document/Palette.h"
#include "mapformat/TileCodes.h"

namespace {

// The checks inside return from this helper only: a failed write marks the running test as failed,
// but the caller goes on with its next line. The file is opened without the text flag, so "\r\n"
// reaches the disk as given, and it is closed on return, before a tool is started on it. An
// existing file is replaced.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Splits "a\nb\n" into "a", "b" and an empty piece, and drops that last piece. One piece at most
// is dropped, so a blank line at the end of the output still shows up in a comparison. Empty text
// gives an empty list.
QList<QByteArray> TextLines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Whether a line of check's text is the summary that ends a file's findings, or the one that
// ends the findings of several files.
bool IsSummary(const QByteArray& line) {
    // The name may hold no colon and must be followed by ": ", so "flawed.txt:2:9: warning: ..."
    // does not match, its first colon being followed by a digit. A line such as "flawed.txt: ...
    // and 12 more:" does not match either and counts as a finding line in FindingLines.
    static const QRegularExpression summary(QStringLiteral(
        "^[^:]+: (no findings|\\d+ errors?, \\d+ warnings?)( in \\d+ files?)?(; \\d+ could not be "
        "read)?$"));
    return summary.match(QString::fromUtf8(line)).hasMatch();
}

// Check's text without the summary lines.
QList<QByteArray> FindingLines(const QByteArray& text) {
    QList<QByteArray> lines = TextLines(text);
    // The order of the remaining lines is kept, which lets callers compare them one by one or take
    // the first file's findings from the front.
    lines.removeIf(IsSummary);
    return lines;
}

// The map lines of flawed.txt as the editor holds them: 20 x 20, padded with empty cells,
// characters for no tile empty, "!" as the Gem Crate it stands for, the long line cut at 20.
QList<QByteArray> FlawedRowsAsLoaded() {
    QList<QByteArray> rows{
        "xxxxxxxxxxxxxxx     ", "x1  G        x      ", "x  1 G         x    ",
        "                    ", "xbbbbbbbbbbbbbbbbbbb", "xKKKKKKKKKKKKKKKKx  ",
    };
    // Six rows are spelled out above, so this adds 14 rows of 20 spaces to reach the 20 rows to
    // which the editor clamps a lower level.
    while (rows.size() < 20) {
        rows.append(QByteArray(20, ' '));
    }
    return rows;
}

// A picture read from its PNG file under resources/, not from the copy compiled into the tool.
QImage Picture(const QString& name) {
    const QString file = QStringLiteral(PICTURES_DIR "/%1.png").arg(name);
    QImage picture(file);
    if (picture.isNull()) {
        // The null picture goes back to the caller all the same, and the test then fails only by a
        // wrong pixel; this warning is what names the real cause.
        qWarning() << "missing picture" << file;
    }
    return picture.convertToFormat(QImage::Format_ARGB32);
}

// What the grid view shows of one picture in a cell: black through aqua pixels, white where
// the picture is masked, its own colour elsewhere.
QRgb CellPixel(QRgb picture) {
    // Transparency is tested before the colour, so an aqua pixel with alpha 0 comes out white and
    // not black.
    if (qAlpha(picture) == 0) {
        return qRgb(255, 255, 255);
    }
    // Alpha is forced to full before the comparison, so aqua counts as aqua whatever its alpha. A
    // partly transparent pixel keeps its colour and is not blended with anything.
    const QRgb opaque = picture | 0xFF000000;
    return opaque == qRgb(0, 255, 255) ? qRgb(0, 0, 0) : opaque;
}

// The level drawn from its map lines and the pictures in the resources, pixel by pixel:
// 32 x 32 per cell, empty cells black, the terrain picture in terrain cells.
QImage ExpectedRender(const QList<QByteArray>& rows, int terrain) {
    // The width is fixed at 20 cells, so a row may hold at most 20 characters. Twenty rows give a
    // picture of 640 x 640.
    QImage expected(20 * 32, int(rows.size()) * 32, QImage::Format_RGB32);
    expected.fill(Qt::black);
    const QImage terrainPicture = Picture(QStringLiteral("terrain/terrain%1").arg(terrain));
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].size(); ++column) {
            const lodeforge::TCell cell = lodeforge::PositionOfMapChar(rows[row][column]);
            // The cell keeps the black of the fill above.
            if (lodeforge::IsEmptyCell(cell)) {
                continue;
            }
            // Image index 0 marks a terrain cell, whose picture depends on the chosen terrain.
            // Other indexes name a tile file with at least two digits: index 7 reads
            // "tiles/tile07".
            const int index = lodeforge::Palette[cell].ImageIndex;
            const QImage picture =
                index == 0 ? terrainPicture
                           : Picture(QStringLiteral("tiles/tile%1").arg(index, 2, 10, QChar('0')));
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    // Cell pixel (5, 1) of column 3, row 2 lands at (3 * 32 + 5, 2 * 32 + 1) =
                    // (101, 65).
                    expected.setPixel(column * 32 + x, row * 32 + y,
                                      CellPixel(picture.pixel(x, y)));
                }
            }
        }
    }
    return expected;
}

// Skips the four header lines (name, terrain, background, water) and takes the 20 lines after
// them. It serves only maps that are 20 x 20 in the file itself; for flawed.txt, whose rows are
// ragged and too few, use FlawedRowsAsLoaded.
QList<QByteArray> MapRows(const QString& name) {
    const QList<QByteArray> lines = FileBytes(MapPath(name)).replace("\r\n", "\n").split('\n');
    return lines.mid(4, 20);
}

}  // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus "_data", if there is one. The tests share no state: each starts the tool as a new
// process and writes to a temporary folder of its own. Together they pin the exit statuses: 0 for
// success, 1 when check has findings, 2 for a wrong command line, 3 for an input that cannot be
// read or used, 4 for an output that cannot be written.
class TestCommands : public QObject {
    Q_OBJECT
  private slots:
    void commandLine_data();
    void commandLine();
    void checkReportsEachFindingAtItsPlace();
    void checkExitStatus_data();
    void checkExitStatus();
    void checkShowsAtMostMaxFindings_data();
    void checkShowsAtMostMaxFindings();
    void checkJsonCarriesTheSameFindings();
    void renderDrawsTheEditorsPictures_data();
    void renderDrawsTheEditorsPictures();
    void renderScaleRepeatsEveryPixel();
    void renderCellSizeScalesEachCellSmoothly_data();
    void renderCellSizeScalesEachCellSmoothly();
    void renderRefusesWhatItCannotWriteAsPng_data();
    void renderRefusesWhatItCannotWriteAsPng();
    void printsNothingOfQtsOwn_data();
    void printsNothingOfQtsOwn();
    void framePrintsTheFramedText();
    void outputThatCannotBeWrittenFails_data();
    void outputThatCannotBeWrittenFails();
    void normalizeWritesWhatSaveWould();
    void normalizeRefusesToWriteOverItsInput();
    void noCommandWritesOverAnInput_data();
    void noCommandWritesOverAnInput();
    void failuresWriteNothing();
    void aWriteThatFailsKeepsTheOldFile_data();
    void aWriteThatFailsKeepsTheOldFile();
};

// Rows for the command line itself: help, version, and the usage errors that end with status 2.
// The last two rows have a correct command line and fail on the input file with status 3.
void TestCommands::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");  // what stdout starts with
    QTest::addColumn<QByteArray>("err");  // what stderr holds

    // An empty text matches anything in the startsWith and contains checks, so `none` by itself
    // asserts nothing; commandLine checks by the exit code that the quiet stream is really empty.
    const QByteArray none;
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QByteArray("lodeforge-map " LODEFORGE_VERSION "\n") << none;
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QByteArray("Usage: lodeforge-map COMMAND") << none;
    // Each command answers --help with a usage line carrying its own name, though no FILE is
    // given: help wins over the missing argument.
    for (const char* command : {"check", "render", "frame", "normalize", "diff", "merge"}) {
        QTest::newRow(command) << QStringList{command, "--help"} << 0
                               << "Usage: lodeforge-map " + QByteArray(command) << none;
    }
    // Without a command the hint points to the general help, while a mistake after a command
    // points to that command's help, as in the "unknown option" row.
    QTest::newRow("no command") << QStringList{} << 2 << none
                                << QByteArray(
                                       "lodeforge-map: expects a COMMAND\n"
                                       "Try \"lodeforge-map --help\".\n");
    QTest::newRow("unknown command")
        << QStringList{"lint"} << 2 << none << QByteArray("unknown command \"lint\"");
    QTest::newRow("check without file")
        << QStringList{"check"} << 2 << none << QByteArray("lodeforge-map check: expects a FILE");
    QTest::newRow("unknown option") << QStringList{"check", "--fast", "clean.txt"} << 2 << none
                                    << QByteArray("Try \"lodeforge-map check --help\".");
    QTest::newRow("unknown format") << QStringList{"check", "--format", "xml", "clean.txt"} << 2
                                    << none << QByteArray("--format takes");
    QTest::newRow("render without output")
        << QStringList{"render", "clean.txt"} << 2 << none << QByteArray("expects -o OUT.png");
    // The number rows sit just outside the accepted range: 0 for 1 to 64, 5 for 1 to 4, 33 for 1
    // to 32 and -1 for 0 upwards.
    QTest::newRow("scale 0") << QStringList{"render", "clean.txt", "-o", "x.png", "--scale", "0"}
                             << 2 << none << QByteArray("--scale takes a number from 1 to 64");
    QTest::newRow("terrain 5") << QStringList{"render", "clean.txt", "-o",
                                              "x.png",  "--terrain", "5"}
                               << 2 << none
                               << QByteArray("--terrain takes a number from 1 to 4, not \"5\"");
    QTest::newRow("cell size 33")
        << QStringList{"render", "clean.txt", "-o", "x.png", "--cell-size", "33"} << 2 << none
        << QByteArray("--cell-size takes a number from 1 to 32, not \"33\"");
    // "-1" starts with a dash but has to be taken as the value of --max-findings, not as an option
    // of its own; otherwise the message would be a different one.
    QTest::newRow("max findings -1")
        << QStringList{"check", "--max-findings", "-1", "clean.txt"} << 2 << none
        << QByteArray("--max-findings takes a number from 0 to 2147483647, not \"-1\"");
    QTest::newRow("frame two files") << QStringList{"frame", "clean.txt", "flawed.txt"} << 2 << none
                                     << QByteArray("expects one FILE");
    // Exactly one of the three ways to say where the result goes is required. This row gives none
    // and the next one gives two, and both get the same message.
    QTest::newRow("normalize without output")
        << QStringList{"normalize", "clean.txt"} << 2 << none
        << QByteArray("expects one of -o OUT, --in-place and --check");
    QTest::newRow("normalize output and in place")
        << QStringList{"normalize", "clean.txt", "-o", "x.txt", "--in-place"} << 2 << none
        << QByteArray("expects one of -o OUT, --in-place and --check");
    // The message repeats the name as it was given, without a folder, because RunTool starts the
    // tool inside the maps folder.
    QTest::newRow("missing file") << QStringList{"frame", "missing.txt"} << 3 << none
                                  << QByteArray(
                                         "lodeforge-map: Cannot open file "
                                         "\"missing.txt\". No such file or directory\n");
    // short.txt can be opened but holds too few lines for a level. For frame that is a failure
    // with status 3, whereas check reports the same file as a finding and ends with status 1.
    QTest::newRow("map the editor refuses")
        << QStringList{"frame", "short.txt"} << 3 << none
        << QByteArray("lodeforge-map: Cannot use file \"short.txt\". It has 3 lines");
}

void TestCommands::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const TRun run = RunTool(arguments);
    // A run that crashed or timed out comes back from RunTool with ExitCode -1, which no row
    // expects, so it fails here and not in the output checks below.
    QCOMPARE(run.ExitCode, exitCode);
    QVERIFY2(run.Out.startsWith(out), run.Out.constData());
    QVERIFY2(run.Err.contains(err), run.Err.constData());
    // The tool keeps the streams apart: a success says nothing on stderr and a failure prints
    // nothing on stdout, so a script never takes half a result for a whole one.
    if (exitCode == 0) {
        QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    } else {
        QVERIFY2(run.Out.isEmpty(), run.Out.constData());
    }
}

void TestCommands::checkReportsEachFindingAtItsPlace() {
    const TRun run = RunTool({"check", "flawed.txt"});
    // Warnings alone are enough for status 1; the file has no errors.
    QCOMPARE(run.ExitCode, 1);
    // Findings come by line and then by column, one without a column first. For a wrong length the
    // column is the first one missing or the first one extra, against a first row of 15: 14
    // characters give column 15, none give column 1, and 16 give column 16. Only the line of 23
    // characters passes the clamped width of 20, so only its message says what is ignored, from
    // column 21 on.
    const QList<QByteArray> expected{
        "flawed.txt:2:9: warning: terrain 7 names no terrain (1 to 4): the editor chooses none "
        "and saves terrain 0",
        "flawed.txt:3:12: warning: background number \"one\" is unreadable: the editor ignores it",
        "flawed.txt:4: warning: water line \"water salty\" is not \"water clear\", \"water "
        "murky\" or \"water dark\": the editor keeps its water type",
        "flawed.txt:5: warning: the level is 15 cells wide, outside 20 to 1000: the editor "
        "clamps the width to 20",
        "flawed.txt:6:9: warning: \"Q\" stands for no tile: the editor leaves the cell empty",
        "flawed.txt:6:15: warning: map line is 14 characters, shorter than the first (15): the "
        "editor leaves the rest of the row empty",
        "flawed.txt:7:4: warning: another Enemy 1 (the first is at 6:2): a level holds one, and "
        "placing it in the editor removes the others",
        "flawed.txt:7:6: warning: another Gem Crate (the first is at 6:5): a level holds one, "
        "and placing it in the editor removes the others",
        "flawed.txt:7:8: warning: \"@\" stands for no tile: the editor leaves the cell empty",
        "flawed.txt:7:9: warning: \"0\" stands for no tile: the editor leaves the cell empty",
        "flawed.txt:7:16: warning: map line is 16 characters, longer than the first (15)",
        "flawed.txt:8:1: warning: map line is 0 characters, shorter than the first (15): the "
        "editor leaves the rest of the row empty",
        "flawed.txt:9:16: warning: map line is 23 characters, longer than the first (15): the "
        "editor ignores it from column 21 on",
        "flawed.txt:10: warning: the level is 6 rows high, outside 20 to 1000: the editor "
        "clamps the height to 20",
        "flawed.txt:10:16: warning: map line is 18 characters, longer than the first (15)",
        "flawed.txt: 0 errors, 15 warnings",
    };
    QCOMPARE(TextLines(run.Out), expected);
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
}

// `findings` counts the finding lines of all the files of a row together, and `summaries` lists
// the summary lines in the order printed.
void TestCommands::checkExitStatus_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("findings");
    QTest::addColumn<QList<QByteArray>>("summaries");
    QTest::addColumn<QByteArray>("err");

    // A single file gets only its own summary; the line that adds up the files appears from two
    // files on, as the next row shows.
    QTest::newRow("clean") << QStringList{"clean.txt"} << 0 << 0
                           << QList<QByteArray>{"clean.txt: no findings"} << QByteArray();
    QTest::newRow("clean and flawed")
        << QStringList{"clean.txt", "flawed.txt"} << 1 << 15
        << QList<QByteArray>{"clean.txt: no findings", "flawed.txt: 0 errors, 15 warnings",
                             "2 files: 0 errors, 15 warnings in 1 file"}
        << QByteArray();
    // An error gives the same status 1 as a warning: the status says that there are findings, not
    // how grave they are.
    QTest::newRow("too short") << QStringList{"short.txt"} << 1 << 1
                               << QList<QByteArray>{"short.txt: 1 error, 0 warnings"}
                               << QByteArray();
    // A file that cannot be opened wins, and the others are still checked.
    QTest::newRow("flawed and missing")
        << QStringList{"missing.txt", "flawed.txt"} << 3 << 15
        << QList<QByteArray>{"flawed.txt: 0 errors, 15 warnings",
                             "2 files: 0 errors, 15 warnings in 1 file; 1 could not be read"}
        << QByteArray("lodeforge-map: Cannot open file \"missing.txt\".");
    // When the only input cannot be read, stdout stays empty: there is no summary of any kind,
    // just the message on stderr.
    QTest::newRow("a folder") << QStringList{"."} << 3 << 0 << QList<QByteArray>{}
                              << QByteArray("lodeforge-map: Cannot open file \".\".");
}

void TestCommands::checkExitStatus() {
    QFETCH(QStringList, files);
    QFETCH(int, exitCode);
    QFETCH(int, findings);
    QFETCH(QList<QByteArray>, summaries);
    QFETCH(QByteArray, err);
    const TRun run = RunTool(QStringList{"check"} + files);
    QCOMPARE(run.ExitCode, exitCode);
    // The count holds because 15 findings stay below the default limit of 100. Past the limit a
    // line for the rest would be counted as well.
    QCOMPARE(FindingLines(run.Out).size(), findings);
    QList<QByteArray> summaryLines = TextLines(run.Out);
    summaryLines.removeIf([](const QByteArray& line) { return !IsSummary(line); });
    QCOMPARE(summaryLines, summaries);
    // A row without an expected message demands a silent stderr, since startsWith with an empty
    // text would accept anything.
    QVERIFY2(err.isEmpty() ? run.Err.isEmpty() : run.Err.startsWith(err), run.Err.constData());
}

void TestCommands::checkShowsAtMostMaxFindings_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("shown");

    QTest::newRow("default 100") << QStringList{} << 15;
    // A limit equal to the number of findings must not produce a line saying that 0 more were left
    // out.
    QTest::newRow("exactly all") << QStringList{"--max-findings", "15"} << 15;
    QTest::newRow("three") << QStringList{"--max-findings", "3"} << 3;
    // This row also covers the "--option=value" spelling. Zero means that no finding is shown, not
    // that there is no limit.
    QTest::newRow("none") << QStringList{"--max-findings=0"} << 0;
}

// flawed.txt has 15 findings; the first `shown` of each file are printed, then a line for the
// rest, and the JSON form carries the same ones with the whole count.
void TestCommands::checkShowsAtMostMaxFindings() {
    QFETCH(QStringList, options);
    QFETCH(int, shown);
    // The same file is named twice to show that the limit applies to each file and not to the
    // whole run: with a limit of 3, six findings are printed.
    const QStringList files{"flawed.txt", "flawed.txt"};
    const TRun all = RunTool(QStringList{"check"} + files);
    // The output holds 30 finding lines, 15 for each mention of the file, and the first 15 belong
    // to the first mention.
    const QList<QByteArray> allFindings = FindingLines(all.Out).mid(0, 15);
    QCOMPARE(allFindings.size(), 15);

    const TRun run = RunTool(QStringList{"check"} + options + files);
    QCOMPARE(run.ExitCode, 1);
    QList<QByteArray> expected = allFindings.mid(0, shown);
    // With 3 shown, the line for the rest reads "flawed.txt: ... and 12 more:". The summary below
    // still gives the full 15, because hidden findings count too.
    if (shown < 15) {
        expected.append("flawed.txt: ... and " + QByteArray::number(15 - shown) + " more:");
    }
    expected.append("flawed.txt: 0 errors, 15 warnings");
    QList<QByteArray> lines = TextLines(run.Out);
    // The line for the rest counts them by kind: its start is compared.
    for (QByteArray& line : lines) {
        if (line.startsWith("flawed.txt: ... and ")) {
            // The search starts at position 12 to pass the colon after "flawed.txt", which is at
            // position 10, and finds the one after "more". The text is cut just behind it.
            line.truncate(line.indexOf(':', 12) + 1);
        }
    }
    // Both mentions of the file print the same block, and the total counts the file twice: 2 files
    // and 30 warnings.
    QCOMPARE(lines,
             expected + expected + QList<QByteArray>{"2 files: 0 errors, 30 warnings in 2 files"});

    const TRun json = RunTool(QStringList{"check", "--format", "json"} + options + files);
    QCOMPARE(json.ExitCode, 1);
    const QJsonArray jsonFiles = QJsonDocument::fromJson(json.Out).object()["files"].toArray();
    // Output that is not valid JSON parses to an empty document, so it fails here with a size of
    // 0.
    QCOMPARE(jsonFiles.size(), 2);
    for (const QJsonValue& file : jsonFiles) {
        QCOMPARE(file["count"].toInt(), 15);
        QCOMPARE(file["findings"].toArray().size(), shown);
        // What is left out is listed in groups, each with a count, and the groups have to add up
        // to the rest: 15 - 3 = 12. When everything is shown the sum is 0.
        int more = 0;
        for (const QJsonValue& group : file["more"].toArray()) {
            more += group["count"].toInt();
        }
        QCOMPARE(more, 15 - shown);
    }
}

// Builds the text form again from the JSON and compares it with what the text form really prints,
// so neither can gain, lose or reorder a finding without the other.
void TestCommands::checkJsonCarriesTheSameFindings() {
    const QStringList files{"flawed.txt", "short.txt", "clean.txt"};
    const TRun text = RunTool(QStringList{"check"} + files);
    const TRun json = RunTool(QStringList{"check", "--format", "json"} + files);
    QCOMPARE(json.ExitCode, text.ExitCode);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.Out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(document.isObject());
    // keys() returns the names sorted, so the expected lists are alphabetical. They are compared
    // whole: adding a key to the output fails the test until the list here is changed with it.
    QCOMPARE(document.object().keys(),
             (QStringList{"errors", "files", "infos", "schema", "warnings"}));
    QCOMPARE(document["schema"].toInt(), 2);
    // The totals cover all three files: the 1 error comes from short.txt, the 15 warnings from
    // flawed.txt, and clean.txt adds nothing.
    QCOMPARE(document["errors"].toInt(), 1);
    QCOMPARE(document["warnings"].toInt(), 15);

    QList<QByteArray> fromJson;
    QStringList jsonFiles;
    for (const QJsonValue& fileValue : document["files"].toArray()) {
        const QJsonObject file = fileValue.toObject();
        QCOMPARE(file.keys(),
                 (QStringList{"count", "errors", "file", "findings", "infos", "more", "warnings"}));
        // Infos are not part of this sum, so the line also says that these maps have none.
        QCOMPARE(file["errors"].toInt() + file["warnings"].toInt(), file["count"].toInt());
        jsonFiles.append(file["file"].toString());
        const QJsonArray findings = file["findings"].toArray();
        // The limit of 100 is not reached here, so every finding counted is also listed.
        QCOMPARE(file["count"].toInt(), findings.size());
        for (const QJsonValue& value : findings) {
            const QJsonObject finding = value.toObject();
            QCOMPARE(finding.keys(),
                     (QStringList{"column", "line", "message", "rule", "severity"}));
            QVERIFY(!finding["rule"].toString().isEmpty());
            QString line = file["file"].toString() + ':' + QString::number(finding["line"].toInt());
            // toInt gives 0 for a value that is not a number, so a finding about a whole line gets
            // "file:line: " with no column, as in the text form.
            if (const int column = finding["column"].toInt(); column > 0) {
                line += ':' + QString::number(column);
            }
            line += ": " + finding["severity"].toString() + ": " + finding["message"].toString();
            fromJson.append(line.toUtf8());
        }
    }
    // A clean file still has its entry, with an empty list of findings, and the files keep the
    // order of the command line.
    QCOMPARE(jsonFiles, files);
    QCOMPARE(fromJson, FindingLines(text.Out));
    // clean.txt adds no lines, so the last one belongs to short.txt. Its first 23 characters are
    // compared: "short.txt:3: " is 13, "error: " 7 and "the" 3.
    QCOMPARE(fromJson.constLast().left(23), QByteArray("short.txt:3: error: the"));
}

void TestCommands::renderDrawsTheEditorsPictures_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("terrain");

    // The number in the last column is the terrain picture expected: clean.txt names terrain 2
    // itself, and in the next row --terrain overrides it.
    QTest::newRow("the file's terrain") << "clean.txt" << QStringList{} << 2;
    QTest::newRow("terrain chosen") << "clean.txt" << QStringList{"--terrain", "4"} << 4;
    // Terrain 7 names none: terrain cells keep showing the first terrain. The level is drawn at
    // the fields' 20 x 20, with the long line's cells up to column 20.
    QTest::newRow("a flawed map") << "flawed.txt" << QStringList{} << 1;
}

// Compares the tool's picture with one drawn here from the resource files, so the expected side
// does not depend on the tool's own drawing code.
void TestCommands::renderDrawsTheEditorsPictures() {
    QFETCH(QString, map);
    QFETCH(QStringList, options);
    QFETCH(int, terrain);
    QTemporaryDir folder;
    const QString out = folder.filePath("level.png");
    const TRun run = RunTool(QStringList{"render", map, "-o", out} + options);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Out.isEmpty(), run.Out.constData());

    // Both pictures are compared in a format without alpha, so the way the PNG stores its pixels
    // makes no difference.
    const QImage rendered = QImage(out).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(rendered.size(), QSize(640, 640));
    // The expected rows must be those the editor holds after loading. For clean.txt they equal the
    // lines of the file; for flawed.txt they do not.
    const QList<QByteArray> rows =
        map == QLatin1String("flawed.txt") ? FlawedRowsAsLoaded() : MapRows(map);
    const QString difference = FirstDifference(rendered, ExpectedRender(rows, terrain));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Takes the unscaled render as the reference, its own pixels being covered by
// renderDrawsTheEditorsPictures. The second call also uses the long option --output in place of
// -o.
void TestCommands::renderScaleRepeatsEveryPixel() {
    QTemporaryDir folder;
    const QString plain = folder.filePath("plain.png");
    const QString scaled = folder.filePath("scaled.png");
    QCOMPARE(RunTool({"render", "clean.txt", "-o", plain}).ExitCode, 0);
    QCOMPARE(RunTool({"render", "clean.txt", "--scale", "3", "--output", scaled}).ExitCode, 0);
    const QImage one = QImage(plain).convertToFormat(QImage::Format_RGB32);
    const QImage three = QImage(scaled).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(three.size(), QSize(1920, 1920));
    QImage expected(three.size(), QImage::Format_RGB32);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // Integer division picks the source pixel: target columns 0, 1 and 2 read source
            // column 0, and column 3 reads source column 1. Smooth scaling would fail here.
            expected.setPixel(x, y, one.pixel(x / 3, y / 3));
        }
    }
    const QString difference = FirstDifference(three, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCommands::renderCellSizeScalesEachCellSmoothly_data() {
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<int>("scale");

    QTest::newRow("1 pixel") << 1 << 1;
    QTest::newRow("8 pixels") << 8 << 1;
    // A size that does not divide 32, together with a scale, shows the order of the two steps: the
    // cell is first shrunk to 31 pixels and then each pixel is doubled, which gives 62 pixels a
    // cell.
    QTest::newRow("31 pixels at scale 2") << 31 << 2;
    // At the full size of 32 the option must leave the picture as it is without it.
    QTest::newRow("32 pixels") << 32 << 1;
}

// Every cell is the full-size cell scaled smoothly on its own, then repeated pixel by pixel.
void TestCommands::renderCellSizeScalesEachCellSmoothly() {
    QFETCH(int, cellSize);
    QFETCH(int, scale);
    QTemporaryDir folder;
    const QString plain = folder.filePath("plain.png");
    const QString small = folder.filePath("small.png");
    QCOMPARE(RunTool({"render", "clean.txt", "-o", plain}).ExitCode, 0);
    const TRun run = RunTool({"render", "clean.txt", "-o", small, "--cell-size",
                              QString::number(cellSize), "--scale", QString::number(scale)});
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    const QImage full = QImage(plain).convertToFormat(QImage::Format_RGB32);
    const QImage rendered = QImage(small).convertToFormat(QImage::Format_RGB32);
    const int cellPixels = cellSize * scale;
    QImage expected(20 * cellPixels, 20 * cellPixels, QImage::Format_RGB32);
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            // The cell is cut out before it is scaled. Scaling the whole picture at once would mix
            // colours of neighbouring cells along the edges and give different pixels.
            const QImage cell =
                full.copy(column * 32, row * 32, 32, 32)
                    .scaled(cellSize, cellSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < cellPixels; ++y) {
                for (int x = 0; x < cellPixels; ++x) {
                    expected.setPixel(column * cellPixels + x, row * cellPixels + y,
                                      cell.pixel(x / scale, y / scale));
                }
            }
        }
    }
    const QString difference = FirstDifference(rendered, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A map of `rows` lines of `columns` tiles, in `folder`.
QString WriteWideMap(const QTemporaryDir& folder, const QString& name, int columns, int rows) {
    // The header is 44 bytes and each row adds its tiles and two more for the line end, so a 1000
    // x 1000 map takes 1,002,044 bytes. That is also what makes it large enough for the test that
    // runs into a file size limit.
    QByteArray map = "Wide\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    for (int row = 0; row < rows; ++row) {
        map += QByteArray(columns, 'b') + "\r\n";
    }
    const QString path = folder.filePath(name);
    WriteBytes(path, map);
    return path;
}

void TestCommands::renderRefusesWhatItCannotWriteAsPng_data() {
    QTest::addColumn<QString>("map");  // a test map, or "wide" (1000 x 20) or "large" (1000 x 1000)
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    // A wrong output name is a mistake on the command line, hence status 2, while a picture too
    // large for the format is an output that cannot be written, hence status 4.
    const QByteArray notPng = "writes PNG files only, and \"";
    QTest::newRow("a .txt name") << "clean.txt" << QStringList{} << "level.txt" << 2 << notPng;
    QTest::newRow("no suffix") << "clean.txt" << QStringList{} << "level" << 2 << notPng;
    // Only the end of the name counts; ".png" further inside does not make it a PNG name.
    QTest::newRow(".png inside") << "clean.txt" << QStringList{} << "level.png.bak" << 2 << notPng;
    // 1000 cells of 32 pixels at scale 32 are 1,024,000 pixels, past the limit for a side; 20 rows
    // give the 20,480.
    QTest::newRow("a side too wide")
        << "wide" << QStringList{"--scale", "32"} << "wide.png" << 4
        << QByteArray(
               "lodeforge-map: A picture of 1024000 x 20480 pixels is too large for PNG: "
               "PNG readers take at most 1000000 pixels a side and 4294967295 pixels in "
               "all; draw it smaller with --cell-size, --max-size or --scale\n");
    // Here both sides pass, at 1000 * 32 * 3 = 96,000 pixels, but their product of 9,216,000,000
    // is above the 4,294,967,295 allowed in all.
    QTest::newRow("too many pixels")
        << "large" << QStringList{"--scale", "3"} << "large.png" << 4
        << QByteArray("lodeforge-map: A picture of 96000 x 96000 pixels is too large for PNG");
}

// Nothing is written: no file of the name given, and no other.
void TestCommands::renderRefusesWhatItCannotWriteAsPng() {
    QFETCH(QString, map);
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QTemporaryDir folder;
    if (map == QLatin1String("wide")) {
        map = WriteWideMap(folder, "wide.txt", 1000, 20);
    } else if (map == QLatin1String("large")) {
        map = WriteWideMap(folder, "large.txt", 1000, 1000);
    } else {
        // The tool runs in the temporary folder, so a test map has to be named by its path and not
        // by its bare name.
        map = MapPath(map);
    }
    // Taken after the map is written, so that the map itself does not count as something new.
    const QStringList before =
        QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    const TRun run = RunTool(QStringList{"render", map, "-o", output} + options, folder.path());
    QCOMPARE(run.ExitCode, exitCode);
    QVERIFY2(run.Err.contains(err), run.Err.constData());
    // Hidden entries are listed too, so a temporary file left behind under a name with a leading
    // dot also fails the test.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             before);
}

void TestCommands::printsNothingOfQtsOwn_data() {
    QTest::addColumn<QStringList>("arguments");

    // The suffix in capitals is on purpose: ".PNG" is accepted as a PNG name as well.
    QTest::newRow("render") << QStringList{"render", "clean.txt", "-o", "OUT.PNG"};
    QTest::newRow("check") << QStringList{"check", "clean.txt"};
    QTest::newRow("frame") << QStringList{"frame", "clean.txt"};
    QTest::newRow("normalize") << QStringList{"normalize", "clean.txt", "-o", "OUT.txt"};
}

// Without a runtime folder, a display or a chosen Qt platform, as in a bare CI job, every
// command still says nothing on stderr.
void TestCommands::printsNothingOfQtsOwn() {
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    for (QString& argument : arguments) {
        // Arguments that start with OUT are moved into the temporary folder; without this the tool
        // would write among the test maps, since it runs in their folder.
        if (argument.startsWith(QLatin1String("OUT"))) {
            argument = folder.filePath(argument);
        }
    }
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // Removed from a copy of the environment that only the tool receives; the test's own process
    // keeps its variables.
    for (const char* name : {"XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        bare.remove(QLatin1String(name));
    }
    const TRun run = RunTool(arguments, QStringLiteral(CLI_MAPS_DIR), bare);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
}

void TestCommands::framePrintsTheFramedText() {
    const TRun run = RunTool({"frame", "flawed.txt"});
    QCOMPARE(run.ExitCode, 0);
    // The header shows what was loaded, not what the file says: terrain 7 has become 0, and the
    // unreadable background and water lines have left 1 and "water clear". The wall is 22
    // characters, 20 cells and a border on either side.
    QList<QByteArray> expected{"Flawed", "terrain 0", "background 1", "water clear",
                               QByteArray(22, 'x')};
    for (const QByteArray& row : FlawedRowsAsLoaded()) {
        expected.append('x' + row + 'x');
    }
    expected.append(QByteArray(22, 'x'));
    // The printed text uses plain "\n", unlike the map files, whose lines end in "\r\n".
    QVERIFY(!run.Out.contains('\r'));
    // Checked separately because TextLines gives the same list with or without the final line end.
    QVERIFY(run.Out.endsWith("x\n"));
    QCOMPARE(TextLines(run.Out), expected);
}

void TestCommands::outputThatCannotBeWrittenFails_data() {
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("frame") << QStringList{"frame", "clean.txt"};
    // flawed.txt would end with status 1, but 4 is expected: a report that could not be written
    // outranks what it found.
    QTest::newRow("check") << QStringList{"check", "flawed.txt"};
    QTest::newRow("check as JSON") << QStringList{"check", "--format", "json", "clean.txt"};
    QTest::newRow("help") << QStringList{"--help"};
}

// Printed onto a full disk, the text is lost: the command says so and fails.
void TestCommands::outputThatCannotBeWrittenFails() {
    QFETCH(QStringList, arguments);
    // /dev/full is a Linux device on which every write fails for lack of space. The test fails
    // where it does not exist, and is not skipped.
    QVERIFY2(QFile::exists(QStringLiteral("/dev/full")), "the test needs /dev/full");
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(CLI_MAPS_DIR));
    // RunTool collects stdout through a pipe, so the process is set up by hand here to send it to
    // the device.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(LODEFORGE_MAP_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 4);
    const QByteArray err = process.readAllStandardError();
    // Only the end of stderr is compared, which leaves room for messages printed before the write
    // failed.
    QVERIFY2(err.endsWith("lodeforge-map: Cannot write the output. No space left on device\n"),
             err.constData());
}

void TestCommands::normalizeWritesWhatSaveWould() {
    QTemporaryDir folder;
    const QString out = folder.filePath("flawed.txt");
    QCOMPARE(RunTool({"normalize", "flawed.txt", "-o", out}).ExitCode, 0);
    // The same rows as in the framed text, but with "\r\n" line ends and without the border. The
    // comparison is of whole files, so a missing last line end would show.
    QByteArray expected = "Flawed\r\nterrain 0\r\nbackground 1\r\nwater clear\r\n";
    for (const QByteArray& row : FlawedRowsAsLoaded()) {
        expected += row + "\r\n";
    }
    QCOMPARE(FileBytes(out), expected);

    // A map as the editor saves it comes back byte for byte, and so does the result.
    const QString again = folder.filePath("again.txt");
    QCOMPARE(RunTool({"normalize", "clean.txt", "-o", again}).ExitCode, 0);
    QCOMPARE(FileBytes(again), FileBytes(MapPath("clean.txt")));
    // Normalizing a normalized file changes nothing, here with --in-place, which reads and
    // replaces the same file.
    QCOMPARE(RunTool({"normalize", out, "--in-place"}).ExitCode, 0);
    QCOMPARE(FileBytes(out), expected);
}

// Three ways to name the input as the output: the same name, another spelling of the path, and a
// symbolic link. Comparing the names as text would catch only the first.
void TestCommands::normalizeRefusesToWriteOverItsInput() {
    QTemporaryDir folder;
    const QString input = folder.filePath("in.txt");
    const QByteArray original = FileBytes(MapPath("flawed.txt"));
    WriteBytes(input, original);
    QVERIFY(QFile::link(input, folder.filePath("link.txt")));
    for (const QString& out :
         {QStringLiteral("in.txt"), QStringLiteral("./in.txt"), QStringLiteral("link.txt")}) {
        const TRun run = RunTool({"normalize", "in.txt", "-o", out}, folder.path());
        QCOMPARE(run.ExitCode, 2);
        // The message names the input as given on the command line, whichever way the output was
        // spelled.
        QVERIFY2(run.Err.contains("will not write over its input \"in.txt\" without --in-place"),
                 run.Err.constData());
        // Checked after every run, so a refusal that comes only after the file was changed is
        // caught for the spelling that caused it.
        QCOMPARE(FileBytes(input), original);
    }
    // Shows that the refusals above are about the missing option and not about the file: with
    // --in-place the same input is accepted and rewritten.
    const TRun inPlace = RunTool({"normalize", "in.txt", "--in-place"}, folder.path());
    QCOMPARE(inPlace.ExitCode, 0);
    QVERIFY(FileBytes(input).startsWith("Flawed\r\nterrain 0\r\n"));
}

void TestCommands::noCommandWritesOverAnInput_data() {
    QTest::addColumn<QStringList>("arguments");  // in a folder holding the map "m.png"
    QTest::newRow("render -o the input") << QStringList{"render", "m.png", "-o", "m.png"};
    QTest::newRow("render -o a link to it") << QStringList{"render", "m.png", "-o", "link.png"};
    // With --output-dir the name of the picture is not given, so the clash can be seen only once
    // the tool has derived it from the input's name.
    QTest::newRow("render --output-dir of the input")
        << QStringList{"render", "m.png", "--output-dir", "."};
    // The temporary folder gets its name at run time, so FOLDER stands for it here and the test
    // puts the real name in.
    QTest::newRow("render --output-dir of the input, named another way")
        << QStringList{"render", "./m.png", "--output-dir", "../" + QStringLiteral("FOLDER")};
    // A diff reads two files, and its picture may replace neither; the next row reaches the second
    // one through the link.
    QTest::newRow("diff --png over A") << QStringList{"diff", "m.png", "m.txt", "--png", "m.png"};
    QTest::newRow("diff --png over B")
        << QStringList{"diff", "m.txt", "m.png", "--png", "./link.png"};
}

// A map may have any name, one ending in ".png" too: no command writes its output over a file it
// reads (as normalize never did), whichever way the output is named.
void TestCommands::noCommandWritesOverAnInput() {
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    const QByteArray map = FileBytes(MapPath("flawed.txt"));
    // A map, despite its name: the tool goes by the contents when it reads, so the file is a valid
    // input for render and diff.
    WriteBytes(folder.filePath("m.png"), map);
    WriteBytes(folder.filePath("m.txt"), FileBytes(MapPath("clean.txt")));
    QVERIFY(QFile::link(folder.filePath("m.png"), folder.filePath("link.png")));
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("FOLDER"), QFileInfo(folder.path()).fileName());
    }
    const TRun run = RunTool(arguments, folder.path());
    QCOMPARE(run.ExitCode, 2);
    // The rows name the input "m.png" or "./m.png", so the start of the message and the end of the
    // quoted name are checked apart.
    QVERIFY2(run.Err.contains("will not write over its input \"") && run.Err.contains("m.png\""),
             run.Err.constData());
    QCOMPARE(FileBytes(folder.filePath("m.png")), map);
    // The exact list shows that nothing was added, hidden files included, and that the link is
    // still there.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             (QStringList{"link.png", "m.png", "m.txt"}));
}

void TestCommands::failuresWriteNothing() {
    QTemporaryDir folder;
    const QString kept = folder.filePath("kept.txt");
    WriteBytes(kept, "old contents");
    // Reads the folder anew on each call, so the lists taken before and after a run can be
    // compared.
    const auto entries = [&] {
        return QDir(folder.path())
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    };
    const QStringList before = entries();

    // A map the editor refuses replaces nothing and creates nothing.
    TRun run = RunTool({"normalize", "short.txt", "-o", kept});
    // The input is at fault here, so the status is 3 although an output was named; in the second
    // half of the test the output is at fault and the status is 4.
    QCOMPARE(run.ExitCode, 3);
    QVERIFY2(run.Err.contains("short.txt"), run.Err.constData());
    QCOMPARE(FileBytes(kept), QByteArray("old contents"));
    QCOMPARE(RunTool({"render", "short.txt", "-o", folder.filePath("short.png")}).ExitCode, 3);
    QCOMPARE(RunTool({"normalize", "missing.txt", "-o", folder.filePath("m.txt")}).ExitCode, 3);
    QCOMPARE(entries(), before);

    // A target that cannot be created is reported with its name and the system's reason: in a
    // missing folder, below a file, or a folder itself.
    QVERIFY(QDir(folder.path()).mkdir("folder.png"));
    // The new folder is called "folder.png" so that its name passes the check for a PNG suffix and
    // the run gets as far as writing. The list is taken again because the folder itself is a new
    // entry.
    const QStringList withFolder = entries();
    // The output path must stay the last argument of each entry: the loop takes it from there to
    // build the expected message.
    const QList<QPair<QStringList, QByteArray>> targets{
        {{"normalize", "clean.txt", "-o", folder.filePath("no/such/folder/out.txt")},
         "No such file or directory"},
        {{"render", "clean.txt", "-o", folder.filePath("kept.txt/out.png")},
         "A part of its path is a file, not a folder"},
        {{"normalize", "clean.txt", "-o", folder.filePath("kept.txt/out.txt")},
         "A part of its path is a file, not a folder"},
        {{"render", "clean.txt", "-o", folder.filePath("folder.png")}, "It is a folder"},
    };
    for (const auto& [arguments, reason] : targets) {
        run = RunTool(arguments);
        QCOMPARE(run.ExitCode, 4);
        QVERIFY2(run.Err.startsWith("lodeforge-map: Cannot create file \"" +
                                    arguments.constLast().toUtf8() + "\"."),
                 run.Err.constData());
        QVERIFY2(run.Err.contains(reason), run.Err.constData());
    }
    QCOMPARE(FileBytes(kept), QByteArray("old contents"));
    QCOMPARE(entries(), withFolder);
    // The comparison above does not look inside the folder, so this checks that nothing was
    // written into it.
    QVERIFY(QDir(folder.filePath("folder.png")).isEmpty());
}

void TestCommands::aWriteThatFailsKeepsTheOldFile_data() {
    QTest::addColumn<QStringList>("arguments");  // OUT stands for the file written
    QTest::addColumn<QString>("map");            // "large" for a 1000 x 1000 map

    // The scale makes the picture 5120 x 5120, and its PNG has to come out larger than the limit:
    // if it fitted, the write would succeed and the test would fail.
    QTest::newRow("render") << QStringList{"render", "MAP", "-o", "OUT", "--scale", "8"}
                            << "clean.txt";
    // The normalized map is about 1 MB, far past the limit.
    QTest::newRow("normalize") << QStringList{"normalize", "MAP", "-o", "OUT"} << "large";
}

// The file system refuses the bytes past the first 64 KiB (a file size limit, which binds root
// too, its signal left at the default that ends a program): the command fails with the
// system's reason, and the old file and the folder stay as they were.
void TestCommands::aWriteThatFailsKeepsTheOldFile() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, map);
    QTemporaryDir folder;
    // render accepts only a name ending in .png, so the suffix follows the command.
    const QString out = folder.filePath(arguments.constFirst() == "render" ? "out.png" : "out.txt");
    WriteBytes(out, "old contents");
    const QString mapPath = map == QLatin1String("large")
                                ? WriteWideMap(folder, "large.txt", 1000, 1000)
                                : MapPath(map);
    // Taken once the old output and any large map are in place, and with hidden entries, so a
    // partly written temporary file left behind is noticed.
    const QStringList before =
        QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    for (QString& argument : arguments) {
        // Only an argument that is exactly OUT or MAP is replaced; the command and its options
        // pass through.
        argument = argument == "OUT" ? out : argument == "MAP" ? mapPath : argument;
    }
    QProcess process;
    // The first word after the script becomes $0, the tool, and the others become "$@", so no
    // argument needs quoting. The limit set by ulimit stays in force across exec, and since exec
    // replaces the shell, the exit code read below is the tool's own.
    process.start(QStringLiteral("/bin/sh"), QStringList{"-c", "ulimit -f 64; exec \"$0\" \"$@\"",
                                                         QStringLiteral(LODEFORGE_MAP_PROGRAM)} +
                                                 arguments);
    QVERIFY(process.waitForFinished(120000));
    const QByteArray err = process.readAllStandardError();
    // A process ended by the signal for the size limit would have no exit code of 4, so this also
    // shows that the tool survives the signal and reports the failure itself.
    QCOMPARE(process.exitCode(), 4);
    // The message names the output that was asked for, whatever file the bytes were going to.
    QVERIFY2(err.startsWith("lodeforge-map: Cannot create file \"" + out.toUtf8() +
                            "\". File too large"),
             err.constData());
    QCOMPARE(FileBytes(out), QByteArray("old contents"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             before);
}

// Supplies main and runs the slots. The generated moc file is included below because a class with
// Q_OBJECT declared in a .cpp file needs its moc code in the same source file.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
