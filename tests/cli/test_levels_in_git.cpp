// lodeforge-map diff and merge as scripts and git use them, the batch forms as a pipeline uses
// them, and both drivers run by a real git over a repository of its own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

#include "RunTool.h"

namespace {

// A small level as a map file: its header lines, its size and the cells that are not empty.
struct TLevelText {
    // The header fields hold whole lines as they stand in the map file, without the line end.
    // Bytes does not check them, so a test can put in a value the editor does not know, such as
    // "terrain 9".
    QByteArray Title = "T";
    QByteArray Terrain = "terrain 1";
    QByteArray Background = "background 1";
    QByteArray Water = "water clear";
    int Width = 20;
    int Height = 20;
    // Positions count from 0. A cell may be listed twice; Bytes fills them in order, so the last
    // entry wins. Nothing here compares a position with Width and Height.
    QList<std::tuple<int, int, char>> Cells;  // column, row, map character
    // Ends each line that Bytes writes, the last map line included. The tests set it to "\n" or
    // "\r" to get the same level with other line ends.
    QByteArray End = "\r\n";

    // Leaves this level as it is and returns a copy with one more cell, so calls can be chained
    // and the const Base can be the start of many levels. The size does not grow with the cell: a
    // test that places one past the width must set Width before it calls Bytes.
    TLevelText With(int column, int row, char c) const {
        TLevelText changed = *this;
        changed.Cells.append({column, row, c});
        return changed;
    }
    QByteArray Bytes() const {
        // Each map line starts as Width spaces, a space being an empty cell, and the listed cells
        // are then written over them. Base with a cell at (1, 2) gives 20 lines of 20 characters,
        // with the third line's second character replaced.
        QList<QByteArray> rows(Height, QByteArray(Width, ' '));
        for (const auto& [column, row, c] : Cells) {
            // Row and column index directly into the lines, so both must lie inside Height and
            // Width by the time Bytes runs. Base.With(24, 0, 'x') can be turned into bytes only
            // after its Width is raised to at least 25.
            rows[row][column] = c;
        }
        QByteArray bytes = Title + End + Terrain + End + Background + End + Water + End;
        for (const QByteArray& row : rows) {
            bytes += row + End;
        }
        return bytes;
    }
};

// Replaces the file if it exists; the folder must be there already. The checks return from this
// helper alone: a failure is recorded for the running test, but its next statement still runs.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The map as the editor's Save writes it, through normalize.
QByteArray Saved(const QTemporaryDir& folder, const QByteArray& bytes) {
    // The two file names are fixed, so a second call in the same folder overwrites the first one's
    // files, and a test must not give its own files these names. Tests on a repository pass a
    // scratch folder instead, which keeps these files out of the working tree.
    WriteBytes(folder.filePath("saved-in.txt"), bytes);
    const TRun run = RunTool({"normalize", "saved-in.txt", "-o", "saved-out.txt"}, folder.path());
    // The exit code does not reach the caller, so the tool's message is printed here to explain
    // the comparison that fails later.
    if (run.ExitCode != 0) {
        qWarning() << run.Err;
    }
    return FileBytes(folder.filePath("saved-out.txt"));
}

// Splits at "\n" and drops the empty piece that a closing newline leaves: "a\nb\n" gives "a" and
// "b". Empty output gives an empty list, which is what lets a merge without conflicts be compared
// with a list of none. A blank line before the end is kept, and so is a "\r".
QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Runs a program (git) in `folder` with `environment`; its exit code and its output.
TRun RunProgram(const QString& program, const QStringList& arguments, const QString& folder,
                const QProcessEnvironment& environment) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits up to two minutes (the time is in milliseconds). The wait also fails when the program
    // could not be started, and a crash is told apart from an exit code of its own, so all three
    // end in the warning.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        qWarning() << program << arguments << "did not finish:" << process.errorString();
        return {};
    }
    // The two channels are read apart, so a test can ask where a message went. Tests that do not
    // care join Out and Err.
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The level most tests start from: empty, and 20 by 20. A level of 10 by 10 compares equal to one
// of this size below, so the tests change the size upwards from here. It is shared by the tests
// and const; With and plain copies give the variants.
const TLevelText Base;

// A repository of its own, with git's configuration kept inside a home folder of its own.
class TGitRepository {
  public:
    // Starts from the environment of the test itself, which keeps PATH and the rest working, and
    // then overrides what could let the user's own git settings change the results.
    TGitRepository() {
        FGit = QStandardPaths::findExecutable(QStringLiteral("git"));
        FEnvironment = QProcessEnvironment::systemEnvironment();
        // git looks for the user's configuration under these folders. Pointing them into an empty
        // temporary folder hides the aliases, hooks path, drivers or signing that the machine's
        // user may have set.
        FEnvironment.insert("HOME", FHome.path());
        FEnvironment.insert("XDG_CONFIG_HOME", FHome.filePath("config"));
        FEnvironment.insert("XDG_STATE_HOME", FHome.filePath("state"));
        // Leaves out the configuration of the whole machine too, so what counts is git's defaults
        // and what a test sets in the repository.
        FEnvironment.insert("GIT_CONFIG_NOSYSTEM", "1");
        // With no user configuration git has no name to commit under and may refuse to commit, so
        // author and committer are given here.
        FEnvironment.insert("GIT_AUTHOR_NAME", "Designer");
        FEnvironment.insert("GIT_AUTHOR_EMAIL", "designer@example.invalid");
        FEnvironment.insert("GIT_COMMITTER_NAME", "Designer");
        FEnvironment.insert("GIT_COMMITTER_EMAIL", "designer@example.invalid");
        // A pager that waits for a key would hang the test until the timeout; cat passes the
        // output on.
        FEnvironment.insert("GIT_PAGER", "cat");
    }
    // The path is empty when git is not found on PATH. Tests ask this before the first Run, which
    // would otherwise start a program without a name.
    bool HasGit() const { return !FGit.isEmpty(); }
    // Without a name it gives the repository's folder, otherwise the full path of a file in it.
    // The file need not exist.
    QString Path(const QString& name = {}) const {
        return name.isEmpty() ? FFolder.path() : FFolder.filePath(name);
    }
    const QProcessEnvironment& Environment() const { return FEnvironment; }
    TRun Run(const QStringList& arguments) const {
        return RunProgram(FGit, arguments, FFolder.path(), FEnvironment);
    }
    // Runs git and tells what it said when it failed.
    bool Ok(const QStringList& arguments) const {
        const TRun result = Run(arguments);
        // Tests call Ok for the steps that must work and Run for those meant to fail or whose
        // output matters, so a conflict a test expects prints no warning.
        if (result.ExitCode != 0) {
            qWarning() << "git" << arguments << result.Out << result.Err;
        }
        return result.ExitCode == 0;
    }
    void Write(const QString& name, const QByteArray& bytes) const {
        // WriteBytes makes no folders, so the parents of a name like "levels/world1/new.txt" are
        // made first. A folder that is there already is no failure.
        QDir(FFolder.path()).mkpath(QFileInfo(FFolder.filePath(name)).path());
        WriteBytes(FFolder.filePath(name), bytes);
    }
    // The lodeforge-map tool run in the repository with its environment.
    TRun Tool(const QStringList& arguments) const {
        // The same environment as git gets in Run, so tool and git agree on the home folder and on
        // which configuration applies.
        return RunTool(arguments, FFolder.path(), FEnvironment);
    }

  private:
    // Two folders, not one: the home lies outside the working tree, so nothing git writes there
    // can show up in "add ." or in the status. Both are deleted with the object. QTemporaryDir
    // cannot be copied, so helpers take the repository by reference.
    QTemporaryDir FHome;
    QTemporaryDir FFolder;
    QString FGit;
    QProcessEnvironment FEnvironment;
};

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row. There is no shared
// set-up: each test makes its own folder or repository, so the tests do not depend on each other's
// order.
class TestLevelsInGit : public QObject {
    Q_OBJECT
  private slots:
    void diffNamesWhatChanged_data();
    void diffNamesWhatChanged();
    void diffReadsAsTheEditorReads_data();
    void diffReadsAsTheEditorReads();
    void diffForGitAndForTools();
    void diffDrawsTheChange();
    void mergeTakesEachSidesChanges_data();
    void mergeTakesEachSidesChanges();
    void mergeTroubleAndUsage_data();
    void mergeTroubleAndUsage();
    void batchFormsAsAPipelineUsesThem();
    void checkInAPipeline();
    void gitDiffAndMergeUseTheDrivers();
    void gitLogTellsRenamesAddsAndRemoves();
    void mergeLosesNothingSilently_data();
    void mergeLosesNothingSilently();
    void mergeListsConflictsInRectanglesAndJson();
    void gitSetupAndMergesThatLoseNothing();
    void gitCrissCrossMergeKeepsItsConflict();
};

// Each row must hold two levels that differ, because the test asks for exit code 1. The list is
// compared line for line with the output, the closing count included.
void TestLevelsInGit::diffNamesWhatChanged_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QList<QByteArray>>("expected");  // the whole output

    TLevelText title = Base;
    title.Title = "New title";
    // The title's bytes are Windows-1252, shown as the editor shows them.
    TLevelText typographic = Base;
    // A hex escape runs on as long as hex digits follow. Here an "s" and the end of the string
    // stop it; a letter from a to f straight after \x92 would be taken into the number.
    typographic.Title = "Cave\x92s end \x85";
    TLevelText terrain = Base;
    terrain.Terrain = "terrain 3";
    TLevelText background = Base;
    // A number other than 1, here 7, is told as "background 0" in the output: what the diff shows
    // is the value as read, not the text of the line.
    background.Background = "background 7";
    TLevelText water = Base;
    water.Water = "water dark";
    // Width 25 makes column 24 the last one, so the new cell sits at the very edge of the grown
    // part.
    TLevelText wider = Base.With(24, 0, 'x');
    wider.Width = 25;
    TLevelText taller = Base;
    // One row more than Base. It is used as the old level, so the row disappears from old to new.
    taller.Height = 21;
    QTest::newRow("title") << Base.Bytes() << title.Bytes()
                           << QList<QByteArray>{"Header title: \"T\" -> \"New title\"",
                                                "0 cells changed"};
    QTest::newRow("a title's typographic characters")
        << Base.Bytes() << typographic.Bytes()
        << QList<QByteArray>{"Header title: \"T\" -> \"Cave\u2019s end \u2026\"",
                             "0 cells changed"};
    QTest::newRow("terrain") << Base.Bytes() << terrain.Bytes()
                             << QList<QByteArray>{"Header terrain: terrain 1 -> terrain 3",
                                                  "0 cells changed"};
    QTest::newRow("background") << Base.Bytes() << background.Bytes()
                                << QList<QByteArray>{
                                       "Header background: background 1 -> background 0",
                                       "0 cells changed"};
    QTest::newRow("water") << Base.Bytes() << water.Bytes()
                           << QList<QByteArray>{"Header water: water clear -> water dark",
                                                "0 cells changed"};
    // Columns 20 to 24 do not exist in the old level and count as empty there. Of the 25 times 20
    // cells only the filled one is a change; the empty cells that came with the new width are not
    // listed.
    QTest::newRow("width") << Base.Bytes() << wider.Bytes()
                           << QList<QByteArray>{"Header width: 20 -> 25",
                                                "Column 24, Row 0: empty -> Terrain",
                                                "1 cell changed: Terrain +1"};
    // The row cut off was empty, so the size is the one thing told and the cell count stays 0.
    QTest::newRow("height") << taller.Bytes() << Base.Bytes()
                            << QList<QByteArray>{"Header height: 21 -> 20", "0 cells changed"};
    // Neighbouring cells with the same change are told as one rectangle: four crates removed side
    // by side and two added one above the other. The count is still by cell, 4 + 2 = 6.
    QTest::newRow("cells in rectangles")
        << Base.With(12, 5, 'b').With(13, 5, 'b').With(14, 5, 'b').With(15, 5, 'b').Bytes()
        << Base.With(2, 7, 'K').With(2, 8, 'K').Bytes()
        << QList<QByteArray>{"Column 12-15, Row 5: Wooden Crate -> empty",
                             "Column 2, Row 7-8: empty -> Steel Crate",
                             "6 cells changed: Wooden Crate -4, Steel Crate +2"};
    // One cell changes but two tiles are counted, one lost and one gained. The number of cells is
    // therefore not the sum of the tile counts.
    QTest::newRow("a tile for another")
        << Base.With(0, 0, '1').Bytes() << Base.With(0, 0, '2').Bytes()
        << QList<QByteArray>{"Column 0, Row 0: Enemy 1 -> Enemy 2",
                             "1 cell changed: Enemy 1 -1, Enemy 2 +1"};
}

void TestLevelsInGit::diffNamesWhatChanged() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QList<QByteArray>, expected);
    QTemporaryDir folder;
    WriteBytes(folder.filePath("a.txt"), a);
    WriteBytes(folder.filePath("b.txt"), b);
    const TRun run = RunTool({"diff", "a.txt", "b.txt"}, folder.path());
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    // As with diff(1), 1 means that the levels differ and is no error, so the error channel must
    // be empty as well.
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(Lines(run.Out), expected);
}

void TestLevelsInGit::diffReadsAsTheEditorReads_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");  // what the output starts with

    // One tile near the top and one in the first column of the last row, so a reader that splits
    // the lines wrongly or stops early would show a difference.
    const TLevelText level = Base.With(3, 3, 'D').With(0, 19, '!');
    TLevelText lf = level;
    lf.End = "\n";
    TLevelText cr = level;
    cr.End = "\r";
    // "terrain 9" names no terrain and "terrain 0" stands for none. The row below expects both to
    // be read as the same level, though the files differ.
    TLevelText unknownTerrain = level;
    unknownTerrain.Terrain = "terrain 9";
    TLevelText noTerrain = level;
    noTerrain.Terrain = "terrain 0";
    QByteArray nul = level.Bytes();
    // The pattern matches from column 0 of row 3, the three spaces before the D. One further on is
    // column 1, so the NUL stands before the Door and the Door falls into the part that is not
    // read.
    nul[nul.indexOf("   D") + 1] = '\0';
    TLevelText small = level;
    small.Width = 10;
    small.Height = 10;
    // The list is replaced, not extended: level's cell in row 19 would lie outside ten rows when
    // Bytes fills the lines.
    small.Cells = {{3, 3, 'D'}};

    QTest::newRow("LF line ends") << level.Bytes() << lf.Bytes() << 0
                                  << QByteArray("The same level\n");
    QTest::newRow("CR line ends") << level.Bytes() << cr.Bytes() << 0
                                  << QByteArray("The same level\n");
    QTest::newRow("the same terrain once saved")
        << noTerrain.Bytes() << unknownTerrain.Bytes() << 0 << QByteArray("The same level\n");
    // Ten by ten against twenty by twenty with the same door, and still no header change: the
    // smaller level is read as if filled up with empty cells to 20 by 20.
    QTest::newRow("a level below the fields' size")
        << small.Bytes() << Base.With(3, 3, 'D').Bytes() << 0 << QByteArray("The same level\n");
    // The editor reads nothing after the NUL: the cells from there on are gone.
    QTest::newRow("a NUL") << level.Bytes() << nul << 1
                           << QByteArray("Column 3, Row 3: Door -> empty\n");
    // The file that cannot be used is the second one, so the first can still be normalized and
    // compared at the end of the test. Here 2 means trouble, as against 1 for a difference.
    QTest::newRow("refused") << level.Bytes() << QByteArray("one\ntwo\n") << 2 << QByteArray();
}

void TestLevelsInGit::diffReadsAsTheEditorReads() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QTemporaryDir folder;
    WriteBytes(folder.filePath("a.txt"), a);
    WriteBytes(folder.filePath("b.txt"), b);
    const TRun run = RunTool({"diff", "a.txt", "b.txt"}, folder.path());
    QCOMPARE(run.ExitCode, exitCode);
    // Only the start is compared. In the NUL row the tile in the last row is lost too and adds
    // lines that the row does not list.
    QVERIFY2(run.Out.startsWith(out), run.Out.constData());
    if (exitCode == 2) {
        QVERIFY2(run.Err.startsWith("lodeforge-map: Cannot use file \"b.txt\". It has 2 lines"),
                 run.Err.constData());
    }
    // A file and its normalized copy are the same level.
    WriteBytes(folder.filePath("saved.txt"), Saved(folder, a));
    // Holds for each row, whatever its line ends or header values were: normalize may change
    // bytes, but never what the diff reads from them.
    QCOMPARE(RunTool({"diff", "a.txt", "saved.txt"}, folder.path()).ExitCode, 0);
}

void TestLevelsInGit::diffForGitAndForTools() {
    QTemporaryDir folder;
    WriteBytes(folder.filePath("old.txt"), Base.Bytes());
    WriteBytes(folder.filePath("new.txt"), Base.With(1, 2, 'b').Bytes());
    // Forty hex digits, the length of git's SHA-1 ids. The calls pass the same id for both
    // versions even where the files differ, so the result has to come from the files' contents.
    const QString hex(40, QLatin1Char('0'));
    // git's seven arguments: changed, added, removed; always 0 unless there is trouble.
    TRun run = RunTool(
        {"diff", "--git", "levels/a.txt", "old.txt", hex, "100644", "new.txt", hex, "100644"},
        folder.path());
    // The levels differ, yet the code is 0. git takes any other code from an external diff command
    // as a failure and stops the whole diff, so the 1 of the plain form must not appear here.
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(Lines(run.Out), (QList<QByteArray>{"lodeforge-map diff a/levels/a.txt b/levels/a.txt",
                                                "Column 1, Row 2: empty -> Wooden Crate",
                                                "1 cell changed: Wooden Crate +1"}));
    // A level added or removed is one line: its size, header and tiles, not every cell.
    run = RunTool({"diff", "--git", "a.txt", "/dev/null", ".", ".", "new.txt", hex, "100644"},
                  folder.path());
    QCOMPARE(run.ExitCode, 0);
    // The 400 cells are 20 times 20. The wording follows the count: one cell "holds a tile", while
    // the removed level below has three that "hold tiles".
    QCOMPARE(Lines(run.Out),
             (QList<QByteArray>{"lodeforge-map diff a/a.txt b/a.txt",
                                "Level added: 20 x 20, title \"T\", terrain 1, background 1, "
                                "water clear; 1 of 400 cells holds a tile: Wooden Crate 1"}));
    // Two tiles of one kind and one of another, so that the summary has to count by kind: Terrain
    // 2, Door 1.
    WriteBytes(folder.filePath("full.txt"),
               Base.With(0, 0, 'x').With(1, 0, 'x').With(5, 5, 'D').Bytes());
    run = RunTool({"diff", "--git", "a.txt", "full.txt", hex, "100644", "/dev/null", ".", "."},
                  folder.path());
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(Lines(run.Out),
             (QList<QByteArray>{"lodeforge-map diff a/a.txt b/a.txt",
                                "Level removed: 20 x 20, title \"T\", terrain 1, background 1, "
                                "water clear; 3 of 400 cells hold tiles: Terrain 2, Door 1"}));
    // Without --git too, as diff(1) takes /dev/null.
    run = RunTool({"diff", "/dev/null", "new.txt"}, folder.path());
    // Without --git the plain codes apply again: a level against nothing is a difference, so 1.
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Out.startsWith("Level added: 20 x 20"), run.Out.constData());
    // git's nine arguments for a renamed level: the rename, then what changed.
    run =
        RunTool({"diff", "--git", "old/a.txt", "old.txt", hex, "100644", "new.txt", hex, "100644",
                 "new/b.txt", "similarity index 96%\nrename from old/a.txt\nrename to new/b.txt\n"},
                folder.path());
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(Lines(run.Out),
             (QList<QByteArray>{
                 "lodeforge-map diff a/old/a.txt b/new/b.txt", "renamed old/a.txt -> new/b.txt",
                 "Column 1, Row 2: empty -> Wooden Crate", "1 cell changed: Wooden Crate +1"}));
    // A copy without a change: both versions are the same file. The copy is still named, and the
    // line after it says that the level is the same, so the output is never just a heading.
    run = RunTool({"diff", "--git", "a.txt", "old.txt", hex, "100644", "old.txt", hex, "100644",
                   "c.txt", "similarity index 100%\ncopy from a.txt\ncopy to c.txt\n"},
                  folder.path());
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(Lines(run.Out), (QList<QByteArray>{"lodeforge-map diff a/a.txt b/c.txt",
                                                "copied a.txt -> c.txt", "The same level"}));
    // A version the editor refuses is told; git goes on.
    WriteBytes(folder.filePath("short.txt"), "a\nb\n");
    // The message goes to the normal output and names the level as "b/a.txt", the new side of the
    // path git gave, not "short.txt", the file that was read. The exit code stays 0 so that git
    // can go on to the next level.
    run = RunTool({"diff", "--git", "a.txt", "old.txt", hex, "100644", "short.txt", hex, "100644"},
                  folder.path());
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(Lines(run.Out),
             (QList<QByteArray>{"lodeforge-map diff a/a.txt b/a.txt",
                                "Cannot use file \"b/a.txt\". It has 2 lines, but a map needs "
                                "four header lines and at least one map line"}));
    // Trouble and usage errors are 2, in both forms.
    for (const QStringList& arguments :
         {QStringList{"diff", "--git", "a.txt", "missing.txt", hex, "100644", "new.txt", hex,
                      "100644"},
          QStringList{"diff", "--git", "a.txt", "old.txt"},
          QStringList{"diff", "--git", "a.txt", "old.txt", hex, "100644", "new.txt", hex, "100644",
                      "b.txt"},
          QStringList{"diff", "old.txt"}, QStringList{"diff", "old.txt", "missing.txt"},
          QStringList{"diff", "--format", "xml", "old.txt", "new.txt"}}) {
        // The calls are, in order: a file that is missing, too few arguments after --git, eight of
        // them where seven or nine are taken, one file alone, a missing second file, and an
        // unknown format. The code must be 2 each time, since 1 would read as "the levels differ".
        run = RunTool(arguments, folder.path());
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.startsWith("lodeforge-map"), run.Err.constData());
    }

    run = RunTool({"diff", "--format", "json", "old.txt", "new.txt"}, folder.path());
    QCOMPARE(run.ExitCode, 1);
    // If the output were no valid JSON the object would be empty and the first comparison, on the
    // schema number, would fail.
    const QJsonObject json = QJsonDocument::fromJson(run.Out).object();
    QCOMPARE(json["schema"].toInt(), 1);
    QCOMPARE(json["same"].toBool(), false);
    QCOMPARE(json["cells_changed"].toInt(), 1);
    // The same change as in the text form, Column 1, Row 2, counted from 0 here too. An empty cell
    // is null in "was", not a tile name.
    const QJsonObject block = json["blocks"].toArray().at(0).toObject();
    QCOMPARE(block["left"].toInt(), 1);
    QCOMPARE(block["top"].toInt(), 2);
    QVERIFY(block["was"].isNull());
    QCOMPARE(block["is"].toString(), QStringLiteral("Wooden Crate"));
    QCOMPARE(json["tiles"].toArray().at(0)["added"].toInt(), 1);
}

// The picture is the new level as render draws it, with the changed cells outlined and the
// removed tile faded; --crop keeps the change and two cells around it.
void TestLevelsInGit::diffDrawsTheChange() {
    QTemporaryDir folder;
    WriteBytes(folder.filePath("a.txt"), Base.With(5, 5, 'b').Bytes());
    WriteBytes(folder.filePath("b.txt"), Base.With(8, 5, 'K').Bytes());
    // Both levels are also drawn by render at the same cell size. These two pictures are the
    // measure for the diff's picture, so the test needs no stored image and does not depend on how
    // a tile looks.
    TRun run = RunTool({"render", "b.txt", "-o", "b.png", "--cell-size", "16"}, folder.path());
    QCOMPARE(run.ExitCode, 0);
    run = RunTool({"render", "a.txt", "-o", "a.png", "--cell-size", "16"}, folder.path());
    QCOMPARE(run.ExitCode, 0);
    run = RunTool({"diff", "a.txt", "b.txt", "--png", "d.png", "--cell-size", "16"}, folder.path());
    QCOMPARE(run.ExitCode, 1);
    const QImage rendered(folder.filePath("b.png"));
    const QImage before(folder.filePath("a.png"));
    const QImage picture(folder.filePath("d.png"));
    QCOMPARE(picture.size(), rendered.size());
    // Reads the pixel at (x, y) inside a cell of 16 by 16 pixels. Cell (8, 5) with offset (0, 8)
    // is pixel (128, 88) of the picture. The factor must match the --cell-size given above.
    const auto cellPixel = [](const QImage& image, int column, int row, int x, int y) {
        return image.pixel(column * 16 + x, row * 16 + y);
    };
    const QRgb outline = qRgb(255, 0, 255);
    // Unchanged cells as render draws them; the added tile inside its outline.
    QCOMPARE(cellPixel(picture, 0, 0, 8, 8), cellPixel(rendered, 0, 0, 8, 8));
    // Offset (8, 8) is near the middle of the cell. It shows that the outline leaves the tile
    // itself as render draws it.
    QCOMPARE(cellPixel(picture, 8, 5, 8, 8), cellPixel(rendered, 8, 5, 8, 8));
    // The two points lie on the left edge and in the bottom right corner, the first and the last
    // pixel column of the cell, so the outline has to go round inside the cell.
    QCOMPARE(cellPixel(picture, 8, 5, 0, 8), outline);
    QCOMPARE(cellPixel(picture, 8, 5, 15, 15), outline);
    // The removed crate faded: darker than it was, but not gone.
    const QRgb was = cellPixel(before, 5, 5, 8, 8);
    const QRgb faded = cellPixel(picture, 5, 5, 8, 8);
    // Only an order of brightness is asked for, so the strength of the fading can change without
    // breaking the test. The next check rules out a cell painted black.
    QVERIFY(qGray(faded) < qGray(was));
    QVERIFY(qGray(faded) > 0);
    QCOMPARE(cellPixel(picture, 5, 5, 0, 0), outline);

    run = RunTool({"diff", "a.txt", "b.txt", "--png", "c.png", "--cell-size", "16", "--crop"},
                  folder.path());
    QCOMPARE(run.ExitCode, 1);
    const QImage cropped(folder.filePath("c.png"));
    // Columns 3 to 10, rows 3 to 7.
    QCOMPARE(cropped.size(), QSize(8 * 16, 5 * 16));
    // The crop starts at column 3 and row 3, so cell (8, 5) of the whole picture is cell (5, 2)
    // here. Equal pixels there show that the right part was cut out.
    QCOMPARE(cropped.pixel(5 * 16 + 8, 2 * 16 + 8), cellPixel(picture, 8, 5, 8, 8));
}

void TestLevelsInGit::mergeTakesEachSidesChanges_data() {
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("merged");  // before it is saved
    QTest::addColumn<QList<QByteArray>>("conflicts");

    const QList<QByteArray> none;
    // Each header line changed alone on each side, and differently on both.
    const QList<std::pair<const char*, QByteArray TLevelText::*>> lines{
        {"title", &TLevelText::Title},
        {"terrain", &TLevelText::Terrain},
        {"background", &TLevelText::Background},
        {"water", &TLevelText::Water}};
    // Matched to the header lines above by position: the first value is for ours, the second for
    // theirs. The background's two are equal on purpose, as that line gets no row with different
    // sides.
    const QList<std::pair<QByteArray, QByteArray>> values{{"A", "B"},
                                                          {"terrain 2", "terrain 3"},
                                                          {"background 0", "background 0"},
                                                          {"water murky", "water dark"}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TLevelText one = Base;
        // The pointer to member picks the header line to change, so one loop covers the four of
        // them. The index and .second bind more tightly than .*, so no brackets are needed.
        one.*lines[i].second = values[i].first;
        TLevelText other = Base;
        other.*lines[i].second = values[i].second;
        const QByteArray name(lines[i].first);
        QTest::newRow(name + " ours")
            << Base.Bytes() << one.Bytes() << Base.Bytes() << one.Bytes() << none;
        QTest::newRow(name + " theirs")
            << Base.Bytes() << Base.Bytes() << one.Bytes() << one.Bytes() << none;
        QTest::newRow(name + " both the same")
            << Base.Bytes() << one.Bytes() << one.Bytes() << one.Bytes() << none;
        // The background chooser has one entry: a number names it or none, two values only.
        if (name != "background") {
            // A conflict does not leave the line open: the merged level holds ours, and the
            // conflict is told. Only the start of the message is given, because the values after
            // it differ from line to line.
            QTest::newRow(name + " both different")
                << Base.Bytes() << one.Bytes() << other.Bytes() << one.Bytes()
                << QList<QByteArray>{"Conflict in header " + name};
        }
    }
    TLevelText wide = Base;
    wide.Width = 30;
    TLevelText tall = Base;
    tall.Height = 25;
    TLevelText wideAndTall = wide;
    wideAndTall.Height = 25;
    // Width and height are merged each on its own: 30 from theirs and 25 from ours give a level
    // that neither side had.
    QTest::newRow("width theirs, height ours")
        << Base.Bytes() << tall.Bytes() << wide.Bytes() << wideAndTall.Bytes() << none;
    TLevelText wider = Base;
    wider.Width = 40;
    // Both sides moved away from 20. Ours, 30, goes into the merged level, and the message has to
    // give the three values.
    QTest::newRow("width both different")
        << Base.Bytes() << wide.Bytes() << wider.Bytes() << wide.Bytes()
        << QList<QByteArray>{"Conflict in header width: base 20, ours 30, theirs 40"};
    // Theirs grows the level and fills a new cell: outside ours it counts as empty there.
    QTest::newRow("a cell in the grown part")
        << Base.Bytes() << Base.With(0, 0, 'b').Bytes() << wide.With(25, 3, 'K').Bytes()
        << wide.With(0, 0, 'b').With(25, 3, 'K').Bytes() << none;
    // Ours narrows the level, theirs puts a crate into a column ours cut off: it cannot be kept.
    QTest::newRow("a cell the other side cut off")
        << wide.Bytes() << Base.Bytes() << wide.With(25, 3, 'K').Bytes() << Base.Bytes()
        << QList<QByteArray>{
               "Conflict at Column 25, Row 3: outside the merged level of 20 x 20; "
               "base empty, ours empty, theirs Steel Crate"};
    // Cells (1, 1) and (9, 9) each changed on one side only, so both changes are taken. This is
    // the case a merge by text lines also manages; the rows after it go by cell.
    QTest::newRow("cells on one side each")
        << Base.Bytes() << Base.With(1, 1, 'b').Bytes() << Base.With(9, 9, 'K').Bytes()
        << Base.With(1, 1, 'b').With(9, 9, 'K').Bytes() << none;
    QTest::newRow("a cell both the same")
        << Base.Bytes() << Base.With(1, 1, 'b').Bytes() << Base.With(1, 1, 'b').Bytes()
        << Base.With(1, 1, 'b').Bytes() << none;
    // The base holds a third tile, so both sides really changed the cell. The merged level takes
    // ours and the message names what each of the three versions held.
    QTest::newRow("a cell both different")
        << Base.With(4, 4, 'x').Bytes() << Base.With(4, 4, 'b').Bytes()
        << Base.With(4, 4, 'K').Bytes() << Base.With(4, 4, 'b').Bytes()
        << QList<QByteArray>{
               "Conflict at Column 4, Row 4: base Terrain, ours Wooden Crate, theirs Steel Crate"};
    // Removing is a change like any other: ours emptied the cell, theirs left it as in the base,
    // so the merged cell is empty and the tile does not come back.
    QTest::newRow("a cell removed on one side")
        << Base.With(4, 4, 'x').Bytes() << Base.Bytes() << Base.With(4, 4, 'x').Bytes()
        << Base.Bytes() << none;
    // Cell by cell there is nothing to object to: (0, 0) is emptied on both sides, and (5, 5) and
    // (9, 9) each changed on one side. The result would hold two Heart Crates, though. So both
    // places become conflicts, and ours, at (5, 5), is the one that stays.
    QTest::newRow("a heart crate moved on both sides")
        << Base.With(0, 0, 'L').Bytes() << Base.With(5, 5, 'L').Bytes()
        << Base.With(9, 9, 'L').Bytes() << Base.With(5, 5, 'L').Bytes()
        << QList<QByteArray>{
               "Conflict at Column 5, Row 5: a level holds one Heart Crate; base "
               "empty, ours Heart Crate, theirs empty",
               "Conflict at Column 9, Row 9: a level holds one Heart Crate; base "
               "empty, ours empty, theirs Heart Crate"};
    // Counterpart to the row above: a move on one side and a new marker on the other. Enemy 1 and
    // Enemy 2 are different tiles, each there once after the merge, so no conflict may be told.
    QTest::newRow("an enemy moved on one side, another added on the other")
        << Base.With(0, 0, '1').Bytes() << Base.With(3, 0, '1').Bytes()
        << Base.With(0, 0, '1').With(7, 7, '2').Bytes()
        << Base.With(3, 0, '1').With(7, 7, '2').Bytes() << none;
    // The line ends of a side do not matter: the levels are compared as the editor reads them.
    TLevelText lf = Base.With(9, 9, 'K');
    lf.End = "\n";
    QTest::newRow("LF on one side") << Base.Bytes() << Base.With(1, 1, 'b').Bytes() << lf.Bytes()
                                    << Base.With(1, 1, 'b').With(9, 9, 'K').Bytes() << none;
}

void TestLevelsInGit::mergeTakesEachSidesChanges() {
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, merged);
    QFETCH(QList<QByteArray>, conflicts);
    QTemporaryDir folder;
    WriteBytes(folder.filePath("base.txt"), base);
    WriteBytes(folder.filePath("ours.txt"), ours);
    WriteBytes(folder.filePath("theirs.txt"), theirs);
    // Into OURS, as git's driver; and with -o, leaving OURS as it was.
    TRun run =
        RunTool({"merge", "base.txt", "ours.txt", "theirs.txt", "-o", "out.txt"}, folder.path());
    // The merge's codes are 0 for a clean result and 1 for conflicts. In both cases a map has been
    // written.
    QCOMPARE(run.ExitCode, conflicts.isEmpty() ? 0 : 1);
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    QCOMPARE(FileBytes(folder.filePath("ours.txt")), ours);
    // The rows give the merged level as plain bytes. It goes through normalize first, since the
    // merge must write a map exactly as the editor saves it.
    const QByteArray expected = Saved(folder, merged);
    QCOMPARE(FileBytes(folder.filePath("out.txt")), expected);
    QList<QByteArray> listed = Lines(run.Out);
    // With conflicts the output ends in a summary line that the rows do not list. It is checked
    // for the name of the written file and taken off, so that the rest can be counted. A clean
    // merge prints nothing, which the size check below then asks for.
    if (!conflicts.isEmpty()) {
        QVERIFY2(listed.constLast().endsWith("\"out.txt\" holds ours at each"),
                 listed.constLast().constData());
        listed.removeLast();
    }
    QCOMPARE(listed.size(), conflicts.size());
    for (qsizetype i = 0; i < conflicts.size(); ++i) {
        // Compared by start, since some rows leave out the values that follow. The order of the
        // conflicts counts.
        QVERIFY2(listed[i].startsWith(conflicts[i]), listed[i].constData());
    }
    // This run writes into ours.txt and so must come second: after it the input of the first run
    // is gone. Both ways have to give the same bytes.
    run = RunTool({"merge", "base.txt", "ours.txt", "theirs.txt"}, folder.path());
    QCOMPARE(run.ExitCode, conflicts.isEmpty() ? 0 : 1);
    QCOMPARE(FileBytes(folder.filePath("ours.txt")), expected);
    // The merged map opens in the editor.
    QCOMPARE(RunTool({"check", "--fail-on", "error", "ours.txt"}, folder.path()).ExitCode, 0);
}

void TestLevelsInGit::mergeTroubleAndUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    // The codes of merge: 2 for a wrong call, 3 for a file that cannot be read or used, 4 for one
    // that cannot be written. Each lies above the 1 of a conflict, so a script can tell a failed
    // merge from one that needs a decision.
    QTest::newRow("two files") << QStringList{"merge", "base.txt", "ours.txt"} << 2
                               << QByteArray("lodeforge-map merge: expects 3 files");
    QTest::newRow("an unknown tile")
        << QStringList{"merge", "--conflicts-as", "Dragon", "base.txt", "ours.txt", "theirs.txt"}
        << 2 << QByteArray("--conflicts-as takes a tile's map character or name, not \"Dragon\"");
    QTest::newRow("a missing base")
        << QStringList{"merge", "missing.txt", "ours.txt", "theirs.txt"} << 3
        << QByteArray("lodeforge-map: Cannot open file \"missing.txt\".");
    QTest::newRow("a side the editor refuses")
        << QStringList{"merge", "base.txt", "ours.txt", "short.txt"} << 3
        << QByteArray("lodeforge-map: Cannot use file \"short.txt\". It has 2 lines");
    // There can be many conflicting cells, so marking them with a tile that a level holds once
    // would give a level that breaks that rule. The option is refused before anything is written.
    QTest::newRow("a single-instance marker tile")
        << QStringList{"merge", "--conflicts-as", "L", "base.txt", "ours.txt", "theirs.txt"} << 2
        << QByteArray("--conflicts-as takes a tile a level may hold many of, not Heart Crate");
    // Names are taken without regard to case: "enemy 2" is understood as Enemy 2 and then refused
    // for the same reason as the letter above.
    QTest::newRow("a single-instance marker tile by name")
        << QStringList{"merge", "--conflicts-as", "enemy 2", "base.txt", "ours.txt", "theirs.txt"}
        << 2 << QByteArray("not Enemy 2, which a level holds once");
    QTest::newRow("an unknown format")
        << QStringList{"merge", "--format", "xml", "base.txt", "ours.txt", "theirs.txt"} << 2
        << QByteArray("--format takes \"text\" or \"json\"");
    // Unlike render with --output-dir, merge does not make missing folders.
    QTest::newRow("an output that cannot be written")
        << QStringList{"merge", "base.txt", "ours.txt", "theirs.txt", "-o", "no/such/out.txt"} << 4
        << QByteArray("lodeforge-map: Cannot create file \"no/such/out.txt\".");
}

// Nothing is written when the merge cannot be made; --conflicts-as marks each conflicting cell.
void TestLevelsInGit::mergeTroubleAndUsage() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QTemporaryDir folder;
    WriteBytes(folder.filePath("base.txt"), Base.Bytes());
    // Kept in a variable so that the file can be compared after the failed call. The content
    // differs from theirs at (2, 2), so a merge made by mistake would have a conflict there.
    const QByteArray ours = Base.With(2, 2, 'b').Bytes();
    WriteBytes(folder.filePath("ours.txt"), ours);
    WriteBytes(folder.filePath("theirs.txt"), Base.With(2, 2, 'K').Bytes());
    WriteBytes(folder.filePath("short.txt"), "a\nb\n");
    const TRun run = RunTool(arguments, folder.path());
    QCOMPARE(run.ExitCode, exitCode);
    QVERIFY2(run.Err.contains(err), run.Err.constData());
    QCOMPARE(FileBytes(folder.filePath("ours.txt")), ours);

    // From here on the calls do not depend on the row and run the same for each. They use the
    // level files above, which the failed call must have left in place.
    const TRun marked = RunTool(
        {"merge", "--conflicts-as", "D", "base.txt", "ours.txt", "theirs.txt", "-o", "marked.txt"},
        folder.path());
    QCOMPARE(marked.ExitCode, 1);
    // The conflict is Wooden Crate against Steel Crate at (2, 2). With the option the cell holds
    // neither of them but the Door, which is easy to find in the editor. The exit code stays 1:
    // marking a conflict does not settle it.
    QCOMPARE(FileBytes(folder.filePath("marked.txt")), Saved(folder, Base.With(2, 2, 'D').Bytes()));
    const TRun named = RunTool({"merge", "--conflicts-as", "rock spikes", "base.txt", "ours.txt",
                                "theirs.txt", "-o", "named.txt"},
                               folder.path());
    QCOMPARE(named.ExitCode, 2);  // no tile of that name
    const TRun door = RunTool(
        {"merge", "--conflicts-as", "door", "base.txt", "ours.txt", "theirs.txt", "-o", "door.txt"},
        folder.path());
    QCOMPARE(door.ExitCode, 1);
    // The name "door" and the map character "D" mean the same tile, so the two files must be equal
    // byte for byte.
    QCOMPARE(FileBytes(folder.filePath("door.txt")), FileBytes(folder.filePath("marked.txt")));
}

// The batch forms as a pipeline script uses them: many files at once, each cause its status,
// the highest winning.
void TestLevelsInGit::batchFormsAsAPipelineUsesThem() {
    QTemporaryDir folder;
    // Already in the form normalize writes, so it is the file that must pass --check. The level in
    // lf.txt has the same cells with other line ends; after --in-place it has to equal these
    // bytes.
    const QByteArray saved = Saved(folder, Base.With(1, 1, 'b').Bytes());
    TLevelText lf = Base.With(1, 1, 'b');
    lf.End = "\n";
    WriteBytes(folder.filePath("saved.txt"), saved);
    WriteBytes(folder.filePath("lf.txt"), lf.Bytes());
    WriteBytes(folder.filePath("small.txt"), Base.With(3, 3, 'K').Bytes());
    WriteBytes(folder.filePath("short.txt"), "a\nb\n");

    // --check changes nothing and names what normalize would change.
    TRun run =
        RunTool({"normalize", "--check", "saved.txt", "lf.txt", "--jobs", "2"}, folder.path());
    // One file of the two would change, and that gives 1. saved.txt is not named: the output lists
    // only what needs work.
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Out, QByteArray("lf.txt: not as the editor saves it\n"));
    QCOMPARE(FileBytes(folder.filePath("lf.txt")), lf.Bytes());
    QCOMPARE(RunTool({"normalize", "--check", "saved.txt"}, folder.path()).ExitCode, 0);
    run = RunTool({"normalize", "--check", "saved.txt", "missing.txt", "short.txt", "lf.txt"},
                  folder.path());
    // Three causes in one call: lf.txt alone would give 1, while the missing file and the two-line
    // file give 3. The higher code wins, and lf.txt is still named in the output.
    QCOMPARE(run.ExitCode, 3);
    QVERIFY2(run.Err.contains("Cannot open file \"missing.txt\""), run.Err.constData());
    QVERIFY2(run.Err.contains("Cannot use file \"short.txt\""), run.Err.constData());
    QCOMPARE(run.Out, QByteArray("lf.txt: not as the editor saves it\n"));

    // --in-place rewrites each, and the files that could be read are rewritten.
    run = RunTool({"normalize", "--in-place", "lf.txt", "short.txt", "saved.txt"}, folder.path());
    // short.txt stands between two good files. It gives the 3 and is left as it was, but does not
    // keep the files around it from being handled.
    QCOMPARE(run.ExitCode, 3);
    QCOMPARE(FileBytes(folder.filePath("lf.txt")), saved);
    QCOMPARE(FileBytes(folder.filePath("short.txt")), QByteArray("a\nb\n"));
    QCOMPARE(RunTool({"normalize", "--check", "lf.txt", "saved.txt"}, folder.path()).ExitCode, 0);
    // "-" is the standard input, which has no place to be written back to, so the call itself is
    // wrong.
    QCOMPARE(RunTool({"normalize", "--in-place", "-"}, folder.path()).ExitCode, 2);

    // render into a folder made when missing, thumbnails at the largest cell size that fits.
    run = RunTool({"render", "saved.txt", "small.txt", "--output-dir", "pictures/thumbs",
                   "--max-size", "100", "--jobs", "3"},
                  folder.path());
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
    QCOMPARE(run.ExitCode, 0);
    for (const char* name : {"saved.png", "small.png"}) {
        const QImage thumbnail(folder.filePath("pictures/thumbs/") + name);
        QCOMPARE(thumbnail.size(), QSize(100, 100));  // 20 cells of 5 pixels
    }
    // A missing input does not stop the batch: the code tells of it, and the picture of the other
    // level is there.
    run =
        RunTool({"render", "saved.txt", "missing.txt", "--output-dir", "pictures"}, folder.path());
    QCOMPARE(run.ExitCode, 3);
    QVERIFY(QFile::exists(folder.filePath("pictures/saved.png")));
    // No size was asked for, so this pins the default: 640 pixels over 20 cells are 32 pixels a
    // cell.
    QCOMPARE(QImage(folder.filePath("pictures/saved.png")).size(), QSize(640, 640));
    // A level larger than --max-size at one pixel a cell still gets its picture: 2 cells a
    // pixel.
    run = RunTool({"render", "saved.txt", "--output-dir", "pictures", "--max-size", "19"},
                  folder.path());
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    // Twenty cells at one pixel each are 20 pixels, one more than 19 allows. Two cells to a pixel
    // give 10.
    QCOMPARE(QImage(folder.filePath("pictures/saved.png")).size(), QSize(10, 10));
    // An ordinary file stands where the output folder should be, so the folder cannot be made.
    // That is trouble with writing, 4, not with the call.
    WriteBytes(folder.filePath("afile"), "x");
    run = RunTool({"render", "saved.txt", "--output-dir", "afile"}, folder.path());
    QCOMPARE(run.ExitCode, 4);
    // Calls that contradict themselves: two levels for one -o, a folder and a file at once, no
    // jobs at all, a largest size together with a cell size or a scale, and last two inputs that
    // would both be drawn to the same picture name, where one would overwrite the other.
    for (const QStringList& usage :
         {QStringList{"render", "saved.txt", "small.txt", "-o", "x.png"},
          QStringList{"render", "saved.txt", "--output-dir", "p", "-o", "x.png"},
          QStringList{"render", "saved.txt", "--output-dir", "p", "--jobs", "0"},
          QStringList{"render", "saved.txt", "--output-dir", "p", "--max-size", "50", "--cell-size",
                      "4"},
          QStringList{"render", "saved.txt", "--output-dir", "p", "--max-size", "3", "--scale",
                      "4"},
          QStringList{"render", "saved.txt", "pictures/../saved.txt", "--output-dir", "p"}}) {
        run = RunTool(usage, folder.path());
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.contains("Try \"lodeforge-map render --help\"."), run.Err.constData());
    }
}

// check as a hook or a CI job uses it: the level that fails, the summary alone, the name of a
// map piped in, and the JSON a job reads.
void TestLevelsInGit::checkInAPipeline() {
    QTemporaryDir folder;
    WriteBytes(folder.filePath("clean.txt"), Base.Bytes());
    // "Q" stands for no tile. That is a warning and not an error, which makes this the file whose
    // result depends on --fail-on.
    WriteBytes(folder.filePath("warned.txt"), Base.With(0, 0, 'Q').Bytes());
    WriteBytes(folder.filePath("short.txt"), "a\nb\n");
    struct TCase {
        QStringList Arguments;
        int ExitCode;
    };
    // Without the option a warning already fails, as the first two cases show. With "error" the
    // warned level passes but the two-line file does not, a file that cannot be opened gives 3
    // whatever else is found, and the misspelt "errors" is a wrong call.
    for (const TCase& c :
         {TCase{{"warned.txt"}, 1}, TCase{{"--fail-on", "warning", "warned.txt"}, 1},
          TCase{{"--fail-on", "error", "warned.txt", "clean.txt"}, 0},
          TCase{{"--fail-on", "error", "warned.txt", "short.txt"}, 1},
          TCase{{"--fail-on", "error", "missing.txt", "short.txt"}, 3},
          TCase{{"--fail-on", "errors", "clean.txt"}, 2}}) {
        QCOMPARE(RunTool(QStringList{"check"} + c.Arguments, folder.path()).ExitCode, c.ExitCode);
    }
    TRun run = RunTool({"check", "--quiet", "clean.txt", "warned.txt", "short.txt", "missing.txt"},
                       folder.path());
    QCOMPARE(run.ExitCode, 3);
    // Quiet leaves out the clean file, keeps the findings, and ends with the summary.
    const QList<QByteArray> quietLines = Lines(run.Out);
    // Two lines each for warned.txt and short.txt, a finding and a count, and one for the whole
    // run.
    QCOMPARE(quietLines.size(), 5);
    QVERIFY2(quietLines[0].startsWith("warned.txt:5:1: warning: \"Q\""), run.Out.constData());
    QCOMPARE(quietLines[1], QByteArray("warned.txt: 0 errors, 1 warning"));
    QVERIFY2(quietLines[2].startsWith("short.txt:2: error: "), run.Out.constData());
    QCOMPARE(quietLines[3], QByteArray("short.txt: 1 error, 0 warnings"));
    // clean.txt has no line of its own but is counted in the 4. The file that could not be read is
    // told apart from the 2 with findings.
    QCOMPARE(quietLines[4],
             QByteArray("4 files: 1 error, 1 warning in 2 files; 1 could not be read"));

    // Started directly because the level has to arrive on the standard input, taken here from a
    // file. --label gives the name that the messages use in place of "-".
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.setStandardInputFile(folder.filePath("warned.txt"));
    process.start(QStringLiteral(LODEFORGE_MAP_PROGRAM),
                  {"check", "--label", "levels/cave.txt", "-"});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 1);
    const QList<QByteArray> lines = Lines(process.readAllStandardOutput());
    // The finding and the level's count. For a single level no summary of the run follows.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("levels/cave.txt:5:1: warning: \"Q\""), lines[0].constData());
    QCOMPARE(lines[1], QByteArray("levels/cave.txt: 0 errors, 1 warning"));

    run = RunTool({"check", "--format", "json", "warned.txt", "missing.txt"}, folder.path());
    QCOMPARE(run.ExitCode, 3);
    const QJsonArray files = QJsonDocument::fromJson(run.Out)["files"].toArray();
    // A file that could not be opened still has its entry, in the order of the arguments, with the
    // reason under "error". A job can thus match results to the files it named.
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0]["findings"][0]["rule"].toString(), QStringLiteral("no-tile-character"));
    QCOMPARE(files[0]["warnings"].toInt(), 1);
    QCOMPARE(files[1]["file"].toString(), QStringLiteral("missing.txt"));
    QVERIFY(files[1]["error"].toString().startsWith("Cannot open file \"missing.txt\"."));
}

// A repository with one level: two branches change different cells and merge cleanly into a
// level holding both; a third changes a cell one of them changed, and the merge stops with the
// conflict listed and a level that opens. git diff shows the level's changes through the tool.
void TestLevelsInGit::gitDiffAndMergeUseTheDrivers() {
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    QVERIFY2(!git.isEmpty(), "the test needs git (./dev installs it)");
    QTemporaryDir home;
    QTemporaryDir repository;
    // The machine's and the user's git settings are shut out here too, and a name to commit under
    // is given, so the result depends on the settings made below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("GIT_CONFIG_NOSYSTEM", "1");
    environment.insert("GIT_AUTHOR_NAME", "Designer");
    environment.insert("GIT_AUTHOR_EMAIL", "designer@example.invalid");
    environment.insert("GIT_COMMITTER_NAME", "Designer");
    environment.insert("GIT_COMMITTER_EMAIL", "designer@example.invalid");
    environment.insert("GIT_PAGER", "cat");
    const auto run = [&](const QStringList& arguments) {
        return RunProgram(git, arguments, repository.path(), environment);
    };
    const auto ok = [&](const QStringList& arguments) {
        const TRun result = run(arguments);
        if (result.ExitCode != 0) {
            qWarning() << "git" << arguments << result.Out << result.Err;
        }
        return result.ExitCode == 0;
    };
    const QString tool = QStringLiteral(LODEFORGE_MAP_PROGRAM);
    const QString level = repository.filePath("levels/cave.txt");
    // WriteBytes makes no folders, so the level's folder has to be there before the first write.
    QVERIFY(QDir(repository.path()).mkdir("levels"));
    // The lines the README gives, with the tool's path.
    QVERIFY(ok({"init", "-q", "-b", "main"}));
    // git adds its seven arguments after this command, which is why it ends in --git.
    QVERIFY(ok({"config", "diff.lodeforge.command", tool + " diff --git"}));
    QVERIFY(ok({"config", "merge.lodeforge.name", "Brinehold levels, by cell"}));
    // git replaces %O, %A and %B with files holding the base, ours and theirs, and reads the
    // result from the %A file. That is the form of merge without -o, which writes into its second
    // file. A code of 1 tells git that there are conflicts.
    QVERIFY(ok({"config", "merge.lodeforge.driver", tool + " merge %O %A %B"}));
    // The attributes tie the names configured above to paths. Without this line git would treat
    // the levels as plain text.
    WriteBytes(repository.filePath(".gitattributes"),
               "levels/*.txt diff=lodeforge merge=lodeforge\n");
    WriteBytes(level, Base.With(0, 19, 'x').Bytes());
    QVERIFY(ok({"add", "."}));
    QVERIFY(ok({"commit", "-q", "-m", "A cave"}));

    QVERIFY(ok({"checkout", "-q", "-b", "crates"}));
    WriteBytes(level, Base.With(0, 19, 'x').With(2, 2, 'b').Bytes());
    QVERIFY(ok({"commit", "-q", "-am", "A crate"}));
    const TRun diff = run({"diff", "main", "crates"});
    // git's own code stays 0 when there are differences, as long as --exit-code is not given. The
    // driver's code must be 0 too, or git would stop.
    QCOMPARE(diff.ExitCode, 0);
    QVERIFY2(diff.Out.contains("lodeforge-map diff a/levels/cave.txt b/levels/cave.txt\n"
                               "Column 2, Row 2: empty -> Wooden Crate\n"
                               "1 cell changed: Wooden Crate +1\n"),
             diff.Out.constData());

    // Branched from main and not from crates, as is the door branch below, so the first commit is
    // the common base of the three.
    QVERIFY(ok({"checkout", "-q", "-b", "enemy", "main"}));
    TLevelText enemy = Base.With(0, 19, 'x').With(10, 10, '1');
    enemy.End = "\n";  // another editor's line ends: the same level to the driver
    WriteBytes(level, enemy.Bytes());
    QVERIFY(ok({"commit", "-q", "-am", "An enemy"}));
    QVERIFY(ok({"checkout", "-q", "-b", "door", "main"}));
    WriteBytes(level, Base.With(0, 19, 'x').With(2, 2, 'D').Bytes());
    QVERIFY(ok({"commit", "-q", "-am", "A door where the crate went"}));

    // The branch that is checked out is ours in a merge, so the crate is ours both times below.
    QVERIFY(ok({"checkout", "-q", "crates"}));
    // Both branches have a commit of their own, so this is a real merge that runs the driver and
    // not a fast-forward. --no-edit keeps git from opening an editor for the message.
    const TRun clean = run({"merge", "--no-edit", "enemy"});
    QVERIFY2(clean.ExitCode == 0, clean.Out + clean.Err);
    const QByteArray both = FileBytes(level);
    // Saved writes its two files here and not into the repository, where they would be untracked
    // files.
    QTemporaryDir scratch;
    QCOMPARE(both, Saved(scratch, Base.With(0, 19, 'x').With(2, 2, 'b').With(10, 10, '1').Bytes()));

    const TRun conflict = run({"merge", "--no-edit", "door"});
    QVERIFY(conflict.ExitCode != 0);
    // The driver's text and git's own may come on either channel, so they are searched together.
    const QByteArray said = conflict.Out + conflict.Err;
    QVERIFY2(said.contains("Conflict at Column 2, Row 2: base empty, ours Wooden Crate, theirs "
                           "Door"),
             said.constData());
    // The word in capitals is git's. The comparison minds the case, so the tool's own "Conflict"
    // cannot satisfy it.
    QVERIFY2(said.contains("CONFLICT"), said.constData());
    // The level opens, holding ours at the conflict and everything else merged.
    QCOMPARE(FileBytes(level), both);
    // The path is absolute, so the tool needs no folder to run in.
    QCOMPARE(RunTool({"check", "--fail-on", "error", level}).ExitCode, 0);
    const TRun status = run({"status", "--porcelain"});
    // UU is git's mark for a file changed on both sides and not yet resolved: the driver's exit
    // code has reached git as a conflict.
    QVERIFY2(status.Out.contains("UU levels/cave.txt"), status.Out.constData());
}

// A level renamed (and changed), one added in a subfolder and one removed: git log -p through the
// driver names the rename and tells the added and removed levels in a line each.
void TestLevelsInGit::gitLogTellsRenamesAddsAndRemoves() {
    const TGitRepository repository;
    QVERIFY2(repository.HasGit(), "the test needs git (./dev installs it)");
    QVERIFY(repository.Ok({"init", "-q", "-b", "main"}));
    QVERIFY(repository.Ok({"config", "diff.lodeforge.command",
                           QStringLiteral(LODEFORGE_MAP_PROGRAM) + " diff --git"}));
    // A pattern without a slash applies in each folder below, so it also reaches
    // levels/world1/new.txt.
    repository.Write(".gitattributes", "*.txt diff=lodeforge\n");
    repository.Write("levels/cave.txt", Base.With(0, 19, 'x').With(3, 3, 'D').Bytes());
    repository.Write("levels/gone.txt", Base.With(1, 1, 'b').Bytes());
    QVERIFY(repository.Ok({"add", "."}));
    QVERIFY(repository.Ok({"commit", "-q", "-m", "Two caves"}));
    QVERIFY(repository.Ok({"mv", "levels/cave.txt", "levels/deep.txt"}));
    // One cell more than before. The file stays similar enough for git to see a rename with a
    // change, which is the call with nine arguments.
    repository.Write("levels/deep.txt",
                     Base.With(0, 19, 'x').With(3, 3, 'D').With(4, 4, 'K').Bytes());
    QVERIFY(repository.Ok({"rm", "-q", "levels/gone.txt"}));
    // Another title and above all another width: its map lines differ from those of gone.txt, so
    // git has little to pair and tells one level removed and one added, not a second rename.
    TLevelText other = Base.With(2, 2, 'L');
    other.Title = "World one";
    other.Width = 35;
    other.Height = 24;
    repository.Write("levels/world1/new.txt", other.Bytes());
    QVERIFY(repository.Ok({"add", "-A"}));
    QVERIFY(repository.Ok({"commit", "-q", "-m", "Renamed, removed, added"}));
    // log and show run an external diff command only when given --ext-diff; diff runs it without
    // being asked. The three must print the same.
    for (const QStringList& command :
         {QStringList{"log", "-p", "--ext-diff", "-1"}, QStringList{"diff", "HEAD~1", "HEAD"},
          QStringList{"show", "--ext-diff", "HEAD"}}) {
        const TRun log = repository.Run(command);
        QVERIFY2(log.ExitCode == 0, log.Out + log.Err);
        QVERIFY2(log.Out.contains("lodeforge-map diff a/levels/cave.txt b/levels/deep.txt\n"
                                  "renamed levels/cave.txt -> levels/deep.txt\n"
                                  "Column 4, Row 4: empty -> Steel Crate\n"
                                  "1 cell changed: Steel Crate +1\n"),
                 log.Out.constData());
        QVERIFY2(log.Out.contains("lodeforge-map diff a/levels/gone.txt b/levels/gone.txt\n"
                                  "Level removed: 20 x 20, title \"T\", terrain 1, background 1, "
                                  "water clear; 1 of 400 cells holds a tile: Wooden Crate 1\n"),
                 log.Out.constData());
        QVERIFY2(
            log.Out.contains("lodeforge-map diff a/levels/world1/new.txt "
                             "b/levels/world1/new.txt\nLevel added: 35 x 24, title \"World one\""),
            log.Out.constData());
    }
}

void TestLevelsInGit::mergeLosesNothingSilently_data() {
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("why");  // what the message says

    QByteArray nul = Base.With(9, 9, 'K').Bytes();
    nul[nul.indexOf("K")] = '\0';
    TLevelText terrain = Base.With(9, 9, 'K');
    terrain.Terrain = "terrain 9";
    TLevelText water = Base.With(9, 9, 'K');
    water.Water = "water muddy";
    QTest::newRow("a NUL") << nul << QByteArray("line 14, column 10: a NUL byte");
    QTest::newRow("a terrain naming none")
        << terrain.Bytes() << QByteArray("line 2: \"terrain 9\" names no terrain");
    QTest::newRow("a water type naming none")
        << water.Bytes() << QByteArray("line 4: \"water muddy\" names no water type");
    QTest::newRow("a character standing for no tile")
        << Base.With(9, 9, 'Q').Bytes()
        << QByteArray("line 14, column 10: \"Q\" stands for no tile");
    QByteArray longer = Base.With(9, 9, 'K').Bytes();
    // Finds the end of the line that holds the K and puts four spaces and "xx" before it. The line
    // has 20 characters, the spaces are columns 21 to 24, and the first x is column 25. The
    // message names that one: spaces past the width lose nothing.
    longer.replace(longer.indexOf("\r\n", longer.indexOf("K")), 2, "    xx\r\n");
    QTest::newRow("an over-long line")
        << longer << QByteArray("line 14, column 25: a character past the level's width of 20");
}

// A side holding what the editor does not keep is not merged: a conflict, ours byte for byte,
// and the message says why.
void TestLevelsInGit::mergeLosesNothingSilently() {
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, why);
    QTemporaryDir folder;
    TLevelText lf = Base.With(1, 1, 'b');
    lf.End = "\n";  // ours as another editor wrote it: kept as it is, not normalized
    const QByteArray ours = lf.Bytes();
    WriteBytes(folder.filePath("base.txt"), Base.Bytes());
    WriteBytes(folder.filePath("ours.txt"), ours);
    WriteBytes(folder.filePath("theirs.txt"), theirs);
    // --path gives the name that the messages use. git hands a driver temporary files, whose names
    // would tell a reader nothing.
    TRun run = RunTool({"merge", "--path", "levels/cave.txt", "base.txt", "ours.txt", "theirs.txt"},
                       folder.path());
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(FileBytes(folder.filePath("ours.txt")), ours);
    const QList<QByteArray> lines = Lines(run.Out);
    QCOMPARE(lines.size(), 2);
    // "theirs" is the side that cannot be kept whole, and the row's text must follow straight
    // after, with the place in the file.
    QVERIFY2(lines[0].startsWith("levels/cave.txt: Conflict: theirs holds what the editor does "
                                 "not keep, so the level is not merged: " +
                                 why),
             lines[0].constData());
    QCOMPARE(lines[1], QByteArray("levels/cave.txt: 1 conflict; \"levels/cave.txt\" keeps ours as "
                                  "it stands, byte for byte"));
    // The same with the sides the other way round, into another file: ours' bytes there.
    run = RunTool({"merge", "base.txt", "theirs.txt", "ours.txt", "-o", "out.txt"}, folder.path());
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Out.startsWith("Conflict: ours holds what the editor does not keep"),
             run.Out.constData());
    // Here theirs.txt was passed as ours. Its bytes go into the output as they are, NUL or
    // over-long line included: when no merge is made, nothing is normalized either.
    QCOMPARE(FileBytes(folder.filePath("out.txt")), theirs);
    run =
        RunTool({"merge", "--format", "json", "base.txt", "ours.txt", "theirs.txt", "-o", "j.txt"},
                folder.path());
    QCOMPARE(run.ExitCode, 1);
    const QJsonObject json = QJsonDocument::fromJson(run.Out).object();
    // Tells a level that was not merged at all from one merged with conflicts, which the exit code
    // 1 alone does not.
    QCOMPARE(json["merged"].toBool(), false);
    QCOMPARE(json["unkept"][0]["side"].toString(), QStringLiteral("theirs"));
}

// Neighbouring cells of one conflict are one rectangle, in text and in JSON, with base, ours and
// theirs each; the header's conflicts beside them.
void TestLevelsInGit::mergeListsConflictsInRectanglesAndJson() {
    QTemporaryDir folder;
    TLevelText ours = Base;
    TLevelText theirs = Base;
    theirs.Title = "Theirs";
    ours.Title = "Ours";
    // Ten columns by five rows, 50 cells where ours and theirs put different crates into an empty
    // base.
    for (int column = 2; column <= 11; ++column) {
        for (int row = 3; row <= 7; ++row) {
            ours = ours.With(column, row, 'b');
            theirs = theirs.With(column, row, 'K');
        }
    }
    WriteBytes(folder.filePath("base.txt"), Base.Bytes());
    // One more conflict apart from the block and with other tiles, so it must be listed on its
    // own.
    WriteBytes(folder.filePath("ours.txt"), ours.With(15, 15, 'x').Bytes());
    WriteBytes(folder.filePath("theirs.txt"), theirs.With(15, 15, 'D').Bytes());
    TRun run =
        RunTool({"merge", "base.txt", "ours.txt", "theirs.txt", "-o", "out.txt"}, folder.path());
    QCOMPARE(run.ExitCode, 1);
    // The sum counts the title and the cells: 1 + 50 + 1 = 52 conflicts, of which 51 are cells, in
    // 2 rectangles.
    QCOMPARE(Lines(run.Out),
             (QList<QByteArray>{
                 "Conflict in header title: base \"T\", ours \"Ours\", theirs \"Theirs\"",
                 "Conflict at Column 2-11, Row 3-7 (50 cells): base empty, ours Wooden Crate, "
                 "theirs Steel Crate",
                 "Conflict at Column 15, Row 15: base empty, ours Terrain, theirs Door",
                 "52 conflicts (51 cells in 2 rectangles); \"out.txt\" holds ours at each"}));
    run = RunTool({"merge", "--format", "json", "--path", "levels/a.txt", "base.txt", "ours.txt",
                   "theirs.txt", "-o", "out.txt"},
                  folder.path());
    QCOMPARE(run.ExitCode, 1);
    const QJsonObject json = QJsonDocument::fromJson(run.Out).object();
    QCOMPARE(json["schema"].toInt(), 1);
    QCOMPARE(json["level"].toString(), QStringLiteral("levels/a.txt"));
    QCOMPARE(json["clean"].toBool(), false);
    QCOMPARE(json["conflicts"].toInt(), 52);
    const QJsonObject header = json["header"][0].toObject();
    QCOMPARE(header["line"].toString(), QStringLiteral("title"));
    QCOMPARE(header["ours"].toString(), QStringLiteral("Ours"));
    const QJsonArray cells = json["cells"].toArray();
    QCOMPARE(cells.size(), 2);
    // The edges are the ones of the text form, Column 2-11, Row 3-7: counted from 0, with the last
    // row belonging to the rectangle.
    QCOMPARE(cells[0]["left"].toInt(), 2);
    QCOMPARE(cells[0]["bottom"].toInt(), 7);
    QCOMPARE(cells[0]["cells"].toInt(), 50);
    QCOMPARE(cells[0]["kind"].toString(), QStringLiteral("changed"));
    // Null stands for an empty cell, as in the JSON of diff.
    QVERIFY(cells[0]["base"].isNull());
    QCOMPARE(cells[0]["ours"].toString(), QStringLiteral("Wooden Crate"));
    QCOMPARE(cells[0]["theirs"].toString(), QStringLiteral("Steel Crate"));
    // Marked with a tile the level may hold many of: every conflicting cell holds it.
    run = RunTool(
        {"merge", "--conflicts-as", "D", "base.txt", "ours.txt", "theirs.txt", "-o", "marked.txt"},
        folder.path());
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Out.contains("holds Door at each conflicting cell"), run.Out.constData());
}

namespace {

// A repository set up by lodeforge-map git-setup, with one level committed on main.
bool SetUp(const TGitRepository& repository, const QString& level, const QByteArray& bytes) {
    // The order matters: git-setup needs the repository to be there, and it writes .gitattributes,
    // which "add ." then commits together with the level. Each branch made later carries the
    // attributes with it.
    if (!repository.Ok({"init", "-q", "-b", "main"})) {
        return false;
    }
    const TRun setup = repository.Tool({"git-setup"});
    if (setup.ExitCode != 0) {
        qWarning() << setup.Out << setup.Err;
        return false;
    }
    repository.Write(level, bytes);
    return repository.Ok({"add", "."}) && repository.Ok({"commit", "-q", "-m", "A cave"});
}

// Commits `bytes` as `level` on a new branch `branch` made from `from`.
bool Branch(const TGitRepository& repository, const QString& branch, const QString& from,
            const QString& level, const QByteArray& bytes) {
    // The new branch stays checked out. In a merge that follows directly it is ours, and a test
    // that wants another side as ours has to check that one out first.
    if (!repository.Ok({"checkout", "-q", "-b", branch, from})) {
        return false;
    }
    repository.Write(level, bytes);
    // -A also takes in a file that is new on this branch, as in the test where two branches add
    // the same level. With nothing changed the commit fails and so does this helper.
    return repository.Ok({"add", "-A"}) && repository.Ok({"commit", "-q", "-m", branch});
}

}  // namespace

// git-setup's attributes reach levels in subfolders; merges through git that could lose
// something stop with the level's path and ours as it was; a level added on both sides merges;
// a clone without the drivers leaves git's markers, which check refuses.
void TestLevelsInGit::gitSetupAndMergesThatLoseNothing() {
    const TGitRepository repository;
    QVERIFY2(repository.HasGit(), "the test needs git (./dev installs it)");
    const QString level = QStringLiteral("levels/world1/cave.txt");
    QVERIFY(SetUp(repository, level, Base.Bytes()));
    QCOMPARE(FileBytes(repository.Path(".gitattributes")),
             QByteArray("**/*.txt diff=lodeforge merge=lodeforge\n"));
    // A second run must change nothing: a line added again would pile up in a file that is under
    // version control.
    const TRun again = repository.Tool({"git-setup"});
    QCOMPARE(again.ExitCode, 0);
    QVERIFY2(again.Out.contains("already holds"), again.Out.constData());
    QCOMPARE(FileBytes(repository.Path(".gitattributes")),
             QByteArray("**/*.txt diff=lodeforge merge=lodeforge\n"));
    const TRun recursive = repository.Run({"config", "merge.lodeforge.recursive"});
    // The name of a second driver, which git uses when it has to merge several merge bases with
    // each other before the merge proper.
    QCOMPARE(recursive.Out, QByteArray("lodeforge-base\n"));

    // A NUL on their side: not merged, ours kept byte for byte, the path named.
    QByteArray nul = Base.With(5, 5, 'K').Bytes();
    nul[nul.indexOf('K')] = '\0';
    QVERIFY(Branch(repository, "nul", "main", level, nul));
    const QByteArray ours = Base.With(1, 1, 'b').Bytes();
    // Made after the other branch, so it is the one checked out and its level is ours.
    QVERIFY(Branch(repository, "crate", "main", level, ours));
    TRun merge = repository.Run({"merge", "--no-edit", "nul"});
    QVERIFY(merge.ExitCode != 0);
    QVERIFY2(merge.Out.contains("levels/world1/cave.txt: Conflict: theirs holds what the editor "
                                "does not keep, so the level is not merged: line 10, column 6: "
                                "a NUL byte"),
             merge.Out.constData());
    // git gives the driver temporary files with names like this. The message must carry the path
    // of the level instead.
    QVERIFY2(!merge.Out.contains(".merge_file"), merge.Out.constData());
    QCOMPARE(FileBytes(repository.Path(level)), ours);
    // Ends the stopped merge and restores the branch; until then git would refuse the next
    // checkout and merge.
    QVERIFY(repository.Ok({"merge", "--abort"}));

    // Header values the editor does not know.
    TLevelText unknown = Base.With(7, 7, 'x');
    unknown.Terrain = "terrain 9";
    unknown.Water = "water muddy";
    QVERIFY(Branch(repository, "unknown", "main", level, unknown.Bytes()));
    // Branch has left "unknown" checked out, and the crate has to be ours again.
    QVERIFY(repository.Ok({"checkout", "-q", "crate"}));
    merge = repository.Run({"merge", "--no-edit", "unknown"});
    QVERIFY(merge.ExitCode != 0);
    // Both header lines are at fault, and both reasons have to be told, not just the first one
    // found.
    QVERIFY2(merge.Out.contains("line 2: \"terrain 9\" names no terrain") &&
                 merge.Out.contains("line 4: \"water muddy\" names no water type"),
             merge.Out.constData());
    QCOMPARE(FileBytes(repository.Path(level)), ours);
    QVERIFY(repository.Ok({"merge", "--abort"}));

    // The same new level added on two branches, different cells: merged by cell.
    const QString added = QStringLiteral("levels/new.txt");
    QVERIFY(Branch(repository, "add-one", "main", added, Base.With(2, 2, 'b').Bytes()));
    QVERIFY(Branch(repository, "add-two", "main", added, Base.With(3, 3, 'D').Bytes()));
    // add-two was made last and is ours. The level is missing from the common commit, so the
    // driver has no base level to compare with; since the two crates and doors lie in different
    // cells, the merge must still be clean.
    merge = repository.Run({"merge", "--no-edit", "add-one"});
    QVERIFY2(merge.ExitCode == 0, merge.Out + merge.Err);
    QTemporaryDir scratch;
    QCOMPARE(FileBytes(repository.Path(added)),
             Saved(scratch, Base.With(2, 2, 'b').With(3, 3, 'D').Bytes()));

    // A clone without the drivers: git merges as text and leaves its markers; check refuses it.
    QVERIFY(repository.Ok({"config", "--remove-section", "merge.lodeforge"}));
    // The attributes in the repository still name the driver, but its definition is gone, and git
    // then falls back to its text merge. Both branches changed the same map line, (1, 1) in each,
    // so that merge must conflict.
    QVERIFY(Branch(repository, "door", "main", level, Base.With(1, 1, 'D').Bytes()));
    QVERIFY(repository.Ok({"checkout", "-q", "crate"}));
    merge = repository.Run({"merge", "--no-edit", "door"});
    QVERIFY(merge.ExitCode != 0);
    QVERIFY2(FileBytes(repository.Path(level)).contains("<<<<<<<"), merge.Out + merge.Err);
    // The markers stand among the map lines as if they were cells. check has to report them as an
    // error under a rule of their own, so that a hook stops a level committed in this state.
    const TRun check = repository.Tool({"check", "--fail-on", "error", "--format", "json", level});
    QCOMPARE(check.ExitCode, 1);
    const QJsonObject finding =
        QJsonDocument::fromJson(check.Out)["files"][0]["findings"][0].toObject();
    QCOMPARE(finding["rule"].toString(), QStringLiteral("conflict-markers"));
}

// A criss-cross history: both sides set one cell differently, each merges the other keeping its
// own, then both edit elsewhere. git merges the two merge bases first (through the recursive
// driver git-setup names); the conflict they left stays a conflict in the outer merge.
void TestLevelsInGit::gitCrissCrossMergeKeepsItsConflict() {
    const TGitRepository repository;
    QVERIFY2(repository.HasGit(), "the test needs git (./dev installs it)");
    const QString level = QStringLiteral("levels/cave.txt");
    QVERIFY(SetUp(repository, level, Base.Bytes()));
    // These two commits, crate and door, become the two merge bases once each has been merged into
    // the other line.
    QVERIFY(Branch(repository, "crate", "main", level, Base.With(4, 4, 'b').Bytes()));
    QVERIFY(Branch(repository, "door", "main", level, Base.With(4, 4, 'D').Bytes()));
    // Each merges the other, keeping its own cell.
    QVERIFY(repository.Ok({"checkout", "-q", "-b", "a", "crate"}));
    // A conflict is what should happen here, so this goes through Run. The driver leaves ours, the
    // crate, in the file, and the commit below records just that as the settled merge.
    QVERIFY(repository.Run({"merge", "--no-edit", "door"}).ExitCode != 0);
    QTemporaryDir scratch;
    QCOMPARE(FileBytes(repository.Path(level)), Saved(scratch, Base.With(4, 4, 'b').Bytes()));
    QVERIFY(repository.Ok({"commit", "-q", "-am", "a keeps the crate"}));
    // Starts from door and not from branch a, so the two lines cross: a holds crate merged with
    // door, b holds door merged with crate.
    QVERIFY(repository.Ok({"checkout", "-q", "-b", "b", "door"}));
    QVERIFY(repository.Run({"merge", "--no-edit", "crate"}).ExitCode != 0);
    QVERIFY(repository.Ok({"commit", "-q", "-am", "b keeps the door"}));
    // Then both edit elsewhere.
    QVERIFY(repository.Ok({"checkout", "-q", "a"}));
    // The whole level is written anew, so the cell each side decided on is repeated and only one
    // cell elsewhere is added.
    repository.Write(level, Base.With(4, 4, 'b').With(0, 0, 'x').Bytes());
    QVERIFY(repository.Ok({"commit", "-q", "-am", "a goes on"}));
    QVERIFY(repository.Ok({"checkout", "-q", "b"}));
    repository.Write(level, Base.With(4, 4, 'D').With(19, 19, 'x').Bytes());
    QVERIFY(repository.Ok({"commit", "-q", "-am", "b goes on"}));
    QVERIFY(repository.Ok({"checkout", "-q", "a"}));
    const TRun merge = repository.Run({"merge", "--no-edit", "-s", "recursive", "b"});
    QVERIFY2(merge.ExitCode != 0, merge.Out + merge.Err);
    // The bases disagree about (4, 4). If their merge simply settled on the crate, ours would look
    // unchanged against it and theirs' door would win without a word. So the cell is kept as
    // undecided and has to come up as a conflict again.
    QVERIFY2(merge.Out.contains("levels/cave.txt: Conflict at Column 4, Row 4: undecided in the "
                                "merge of the merge bases; ours Wooden Crate, theirs Door"),
             merge.Out.constData());
    // The undecided cell keeps ours, and the edits both sides made afterwards, at (0, 0) and (19,
    // 19), are both in the level.
    QCOMPARE(FileBytes(repository.Path(level)),
             Saved(scratch, Base.With(4, 4, 'b').With(0, 0, 'x').With(19, 19, 'x').Bytes()));
    const TRun status = repository.Run({"status", "--porcelain"});
    QVERIFY2(status.Out.contains("UU levels/cave.txt"), status.Out.constData());
    // git's default strategy (ort) does the same.
    QVERIFY(repository.Ok({"merge", "--abort"}));
    // The same merge from the same state, which the abort has restored, this time with the
    // strategy git picks by itself.
    const TRun ort = repository.Run({"merge", "--no-edit", "b"});
    QVERIFY2(ort.ExitCode != 0 && ort.Out.contains("Conflict at Column 4, Row 4"),
             ort.Out + ort.Err);
}

QTEST_MAIN(TestLevelsInGit)
#include "test_levels_in_git.moc"
