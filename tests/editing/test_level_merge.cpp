// The merge of whole map files: it loses nothing silently. A side holding what the editor does
// not keep is not merged; every conflict keeps ours; a clean merge reads back, through the
// editor's own reader, as base + ours' changes + theirs' changes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editing/LevelDocument.h"
#include "editing/LevelHeader.h"
#include "editing/LevelMerge.h"
#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {
namespace {

// A small level as a map file's text.
struct TText {
    std::string Title = "T";
    std::string Terrain = "terrain 1";
    std::string Background = "background 1";
    std::string Water = "water clear";
    // Indexed by row first, then column. The editor's grid that the tests read back is indexed the
    // other way round, as Level[column][row].
    std::vector<std::string> Rows = std::vector<std::string>(20, std::string(20, ' '));

    // Takes the column first and checks no bounds, so Rows must already have its final size.
    // Returning the object lets calls be chained.
    TText& Set(int column, int row, char c) {
        Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = c;
        return *this;
    }
    // The four header lines come first, so Rows[r] lands on line r + 5 of the file, counting from
    // 1. A NUL inside a row is carried along, because strings are joined by length.
    std::string Bytes() const {
        std::string bytes =
            Title + "\r\n" + Terrain + "\r\n" + Background + "\r\n" + Water + "\r\n";
        for (const std::string& row : Rows) {
            bytes += row + "\r\n";
        }
        return bytes;
    }
};

// A level as the editor reads it.
struct TRead {
    TLevelGrid Level;
    TLevelProperties Properties;
    // Pairs the grid with the level's size, so that a test can ask At about cells past that size
    // too.
    TShownCells Cells() const { return {Level, Properties.Width, Properties.Height}; }
};

// Goes through the editor's own loading functions, so expectations compare what the editor would
// show and not raw bytes. Lines the file leaves out would start from default properties.
TRead Read(const std::string& bytes) {
    const TMapFile map = ReadMapFile(bytes, "level");
    return {LoadedLevel(map), LoadedProperties(map, TLevelProperties{})};
}

// --- What a merge would lose ---

struct TUnkeptCase {
    const char* Name;
    std::string Bytes;
    // Line and Column count from 1. Column is 0 where the complaint is about a whole header line.
    int Line;
    int Column;
    const char* Message;  // what the first entry's message begins with
};

// Each case spoils a level in exactly one way, because the tests that use it expect exactly one
// entry.
std::vector<TUnkeptCase> UnkeptCases() {
    TText nul;
    nul.Rows[5][3] = '\0';
    TText terrain;
    terrain.Terrain = "terrain 9";
    TText unreadable;
    unreadable.Background = "background one";
    TText water;
    water.Water = "water muddy";
    TText noTile = TText().Set(4, 2, 'Q');
    TText longer;
    // The row now has 23 characters, and the x at index 22 is reported as column 23. The two
    // blanks before it are past the width as well but are not what gets reported.
    longer.Rows[7] += "  x";
    TText wide;
    wide.Rows.assign(20, std::string(1001, ' '));
    wide.Rows[0][1000] = 'b';
    return {
        {"a NUL", nul.Bytes(), 10, 4, "a NUL byte: the editor reads nothing from here on"},
        {"a terrain naming none", terrain.Bytes(), 2, 0, "\"terrain 9\" names no terrain"},
        {"an unreadable background", unreadable.Bytes(), 3, 0,
         "\"background one\": the background number is unreadable"},
        {"a water type naming none", water.Bytes(), 4, 0, "\"water muddy\" names no water type"},
        {"a character standing for no tile", noTile.Bytes(), 7, 5, "\"Q\" stands for no tile"},
        {"a line longer than the level", longer.Bytes(), 12, 23,
         "a character past the level's width of 20"},
        {"a level wider than the fields", wide.Bytes(), 5, 1001,
         "a character past the level's width of 1000"},
    };
}

TEST(UnkeptContent, NamesWhatTheEditorDoesNotKeep) {
    for (const TUnkeptCase& c : UnkeptCases()) {
        SCOPED_TRACE(c.Name);
        const std::vector<TUnkeptContent> unkept = UnkeptContent(c.Bytes);
        // Fatal on purpose, since the lines below index the first entry.
        ASSERT_EQ(unkept.size(), 1U);
        EXPECT_EQ(unkept[0].Line, c.Line);
        EXPECT_EQ(unkept[0].Column, c.Column);
        // Compares the beginning only, so the message may go on with further detail.
        EXPECT_TRUE(unkept[0].Message.starts_with(c.Message)) << unkept[0].Message;
    }
}

TEST(UnkeptContent, KeepsWhatTheEditorReadsAndSavesWhole) {
    TText none;
    none.Terrain = "terrain 0";                  // no terrain chosen, saved so again
    none.Rows.assign(15, std::string(12, ' '));  // padded to the fields' 20 x 20
    none.Rows[3] = "x  b";                       // a shorter line: the rest is empty
    TText trailing;
    trailing.Rows[2] += "   ";                         // spaces past the width hold nothing
    TText lf = TText().Set(1, 1, 'L').Set(2, 2, 'L');  // a second Heart Crate is kept as read
    std::string bytes = lf.Bytes();
    // Leaves bare line feeds as line ends, which must be read as well as the CR LF pairs that
    // Bytes writes.
    std::erase(bytes, '\r');
    for (const std::string& kept : {TText().Bytes(), none.Bytes(), trailing.Bytes(), bytes}) {
        EXPECT_TRUE(UnkeptContent(kept).empty()) << kept;
    }
    // The same kind again is counted, not told again.
    TText many = TText().Set(0, 0, 'Q').Set(1, 0, '@').Set(5, 5, '9');
    const std::vector<TUnkeptContent> unkept = UnkeptContent(many.Bytes());
    ASSERT_EQ(unkept.size(), 1U);
    // Three different characters, all standing for no tile, make one entry: the first is told and
    // the other two are counted in More.
    EXPECT_EQ(unkept[0].More, 2);
}

TEST(MergeLevels, ASideWithWhatTheEditorDoesNotKeepIsNotMerged) {
    const std::string base = TText().Bytes();
    const std::string ours = TText().Set(1, 1, 'b').Bytes();
    for (const TUnkeptCase& c : UnkeptCases()) {
        SCOPED_TRACE(c.Name);
        // The unkept content is tried on both sides, as the merge must refuse in either case and
        // name the right side.
        for (const bool theirsSide : {true, false}) {
            const std::string& o = theirsSide ? ours : c.Bytes;
            const std::string& t = theirsSide ? c.Bytes : ours;
            const TLevelMerge merge = MergeLevels(base, o, t);
            ASSERT_EQ(merge.Unkept.size(), 1U);
            EXPECT_EQ(merge.Unkept[0].Side, theirsSide ? "theirs" : "ours");
            // This holds even when ours is the side with the unkept content: the bytes come back
            // as they were, not rewritten by the editor's writer.
            EXPECT_EQ(merge.Bytes, o);  // ours byte for byte
            EXPECT_FALSE(merge.Clean());
            EXPECT_EQ(merge.ConflictCount(), 1);
        }
    }
}

// Base and ours have 30 rows and theirs has 20. Taking theirs' height would drop the two tiles
// ours put in rows 25 and 26, so the height becomes a conflict and stays 30.
TEST(MergeLevels, OursCellsPastTheirsSizeKeepOursSize) {
    TText tall;
    tall.Rows.assign(30, std::string(20, ' '));
    TText ours = tall;
    ours.Set(3, 25, 'D').Set(4, 26, 'D');
    ours.Set(5, 2, 'b');
    const TText theirs = TText().Set(9, 9, 'K');  // 20 rows: theirs cut ten
    const TLevelMerge merge = MergeLevels(tall.Bytes(), ours.Bytes(), theirs.Bytes());
    ASSERT_EQ(merge.HeaderConflicts.size(), 1U);
    EXPECT_EQ(HeaderNames[merge.HeaderConflicts[0].Line], "height");
    EXPECT_EQ(merge.HeaderConflicts[0].Why, "ours changed 2 cells past theirs' height of 20");
    // The two cells are reported through the height conflict and are not counted a second time as
    // cell conflicts.
    EXPECT_EQ(merge.ConflictCells, 0);
    const TRead result = Read(merge.Bytes);
    EXPECT_EQ(result.Properties.Height, 30);
    EXPECT_EQ(result.Level[3][25], PositionOfMapChar('D'));
    EXPECT_EQ(result.Level[4][26], PositionOfMapChar('D'));
    EXPECT_EQ(result.Level[5][2], tile::WoodenCrate);
    // The height conflict does not hold up the rest: theirs' crate inside the common area is still
    // merged in.
    EXPECT_EQ(result.Level[9][9], tile::SteelCrate);

    // Theirs' tile where ours cut the level off cannot be kept: a conflict, ours kept.
    const TLevelMerge cut =
        MergeLevels(tall.Bytes(), TText().Bytes(), TText(tall).Set(2, 28, 'K').Bytes());
    ASSERT_EQ(cut.CellConflicts.size(), 1U);
    EXPECT_TRUE(cut.CellConflicts[0].Outside);
    // A merged level is written anew, so the expected bytes are ours read and written again rather
    // than the text's own bytes.
    EXPECT_EQ(cut.Bytes,
              WriteMapFile(Read(TText().Bytes()).Level, Read(TText().Bytes()).Properties));
}

TEST(MergeLevels, ALevelAddedOnBothSides) {
    const TLevelMerge same =
        MergeLevels("", TText().Set(1, 1, 'b').Bytes(), TText().Set(1, 1, 'b').Bytes());
    // Both sides hold the same level, so there is nothing to decide even though neither changed an
    // existing one.
    EXPECT_TRUE(same.Clean());
    TText other;
    other.Title = "Other";
    const TLevelMerge differ =
        MergeLevels("", TText().Set(1, 1, 'b').Bytes(), other.Set(1, 1, 'K').Bytes());
    // The two levels differ in the title and in one cell; the remaining header lines and the size
    // agree and must not be reported.
    ASSERT_EQ(differ.HeaderConflicts.size(), 1U);
    // There was no earlier title to show, so the conflict carries none.
    EXPECT_FALSE(differ.HeaderConflicts[0].Base.has_value());
    ASSERT_EQ(differ.CellConflicts.size(), 1U);
    EXPECT_EQ(differ.CellConflicts[0].Ours, tile::WoodenCrate);
}

TEST(MergeLevels, ConflictsComeInRectangles) {
    TText base;
    TText ours;
    TText theirs;
    for (int column = 2; column <= 12; ++column) {
        for (int row = 3; row <= 7; ++row) {
            ours.Set(column, row, 'b');
            theirs.Set(column, row, 'K');
        }
    }
    ours.Set(15, 15, 'x');
    theirs.Set(15, 15, 'b');
    const TLevelMerge merge = MergeLevels(base.Bytes(), ours.Bytes(), theirs.Bytes());
    // The block spans columns 2 to 12 and rows 3 to 7, 11 times 5 or 55 cells, and the single cell
    // at 15, 15 makes 56.
    EXPECT_EQ(merge.ConflictCells, 56);
    ASSERT_EQ(merge.CellConflicts.size(), 2U);
    // A rectangle is given as first column, first row, last column, last row, with both ends
    // included.
    EXPECT_EQ(merge.CellConflicts[0].Cells, (TGridRect{2, 3, 12, 7}));
    EXPECT_EQ(merge.CellConflicts[0].Theirs, tile::SteelCrate);
    EXPECT_EQ(merge.CellConflicts[1].Cells, (TGridRect{15, 15, 15, 15}));
}

// git's recursive merge of a criss-cross history: the merge of the two merge bases conflicted
// at a cell and a header line; the outer merge, whose sides each kept their own, conflicts
// there again instead of taking the inner merge's choice of ours as the base.
TEST(MergeLevels, AMergeOfMergeBasesHandsOnWhatItLeftUndecided) {
    TText base;
    TText one = TText().Set(4, 4, 'b');
    one.Terrain = "terrain 2";
    TText two = TText().Set(4, 4, 'D');
    two.Terrain = "terrain 3";
    const TLevelMerge inner = MergeLevels(base.Bytes(), one.Bytes(), two.Bytes());
    // One for the terrain line and one for the cell at 4, 4.
    ASSERT_EQ(inner.ConflictCount(), 2);
    const std::string virtualBase = MergeBaseBytes(inner);
    // The editor reads it as the merged level, ours at each conflict.
    EXPECT_EQ(Read(virtualBase).Level[4][4], tile::WoodenCrate);
    // Each outer side keeps its own choice at the disputed places and adds a change of its own
    // elsewhere. With ours' crate as a plain base, this side would look unchanged at 4, 4 and the
    // other side's tile would win without a conflict.
    TText a = one;
    a.Set(0, 0, 'x');
    TText b = two;
    b.Set(19, 19, 'x');
    const TLevelMerge outer = MergeLevels(virtualBase, a.Bytes(), b.Bytes());
    ASSERT_EQ(outer.HeaderConflicts.size(), 1U);
    EXPECT_EQ(HeaderNames[outer.HeaderConflicts[0].Line], "terrain");
    ASSERT_EQ(outer.CellConflicts.size(), 1U);
    EXPECT_EQ(outer.CellConflicts[0].Cells, (TGridRect{4, 4, 4, 4}));
    EXPECT_TRUE(outer.CellConflicts[0].BaseUndecided);
    const TRead result = Read(outer.Bytes);
    // The two changes away from the disputed places must both arrive.
    EXPECT_EQ(result.Level[0][0], tile::Terrain);
    EXPECT_EQ(result.Level[19][19], tile::Terrain);
    // Where both sides agree, the undecided base takes it.
    const TLevelMerge agreed =
        MergeLevels(virtualBase, a.Bytes(), TText(a).Set(19, 19, 'x').Bytes());
    EXPECT_TRUE(agreed.Clean());
    // A merge of bases that could not be merged at all leaves every line and cell undecided.
    TText unkept = two;
    unkept.Water = "water muddy";
    const std::string allUndecided =
        MergeBaseBytes(MergeLevels(base.Bytes(), one.Bytes(), unkept.Bytes()));
    const TLevelMerge afterAll =
        MergeLevels(allUndecided, TText().Set(7, 7, 'b').Bytes(), TText().Bytes());
    // Both sides differ at 7, 7 alone. With a plain base that was empty there, ours' crate would
    // simply have been taken; an undecided base cannot tell who changed the cell, so it conflicts.
    EXPECT_EQ(afterAll.ConflictCells, 1);
}

// --- The property: random triples ---

// A random level and random changes of it, drawn from the characters the editor keeps.
class TLevels {
  public:
    // Within one build the same seed gives the same levels, so a failing seed named in the trace
    // can be run again.
    explicit TLevels(unsigned seed) : FRandom(seed) {}

    TText Level() {
        TText text;
        text.Title = Pick<std::string>({"T", "Cave", "Deep \x92s"});
        text.Terrain = "terrain " + std::to_string(Number(0, 4));
        text.Background = "background " + std::to_string(Number(0, 1));
        text.Water = Pick<std::string>({"water clear", "water murky", "water dark"});
        // Sizes below 20 are drawn as well, so that levels the editor pads to its smallest size
        // take part.
        text.Rows.assign(static_cast<std::size_t>(Number(18, 24)),
                         std::string(static_cast<std::size_t>(Number(17, 24)), ' '));
        for (int i = Number(0, 30); i > 0; --i) {
            SetRandomCell(text);
        }
        return text;
    }
    // Works on a copy, so ours and theirs can both be drawn from the same base. A draw may hit the
    // old value again, so a line changes less often than the odds given here.
    TText Changed(TText text) {
        if (Chance(5)) {
            text.Title = Pick<std::string>({"T", "Cave", "Other"});
        }
        if (Chance(5)) {
            text.Terrain = "terrain " + std::to_string(Number(0, 4));
        }
        if (Chance(8)) {
            text.Background = "background " + std::to_string(Number(0, 1));
        }
        if (Chance(5)) {
            text.Water = Pick<std::string>({"water clear", "water murky", "water dark"});
        }
        if (Chance(6)) {
            const std::size_t width = static_cast<std::size_t>(Number(17, 26));
            // All rows get the same width, cut or padded with blanks. The row count below and
            // SetRandomCell rely on this when they take the width from the first row.
            for (std::string& row : text.Rows) {
                row.resize(width, ' ');
            }
        }
        if (Chance(6)) {
            text.Rows.resize(static_cast<std::size_t>(Number(17, 26)),
                             std::string(text.Rows[0].size(), ' '));
        }
        for (int i = Number(0, 6); i > 0; --i) {
            SetRandomCell(text);
        }
        return text;
    }
    // Something the editor does not keep, put into the bytes.
    std::string Spoiled(const TText& text) {
        TText spoiled = text;
        switch (Number(0, 4)) {
            case 0:
                spoiled.Terrain = "terrain 9";
                break;
            case 1:
                spoiled.Water = "water muddy";
                break;
            case 2:
                spoiled.Rows[0][0] = 'Q';
                break;
            case 3:
                // Thirty more characters reach past the level's width whatever size was drawn.
                spoiled.Rows[1] += std::string(30, 'x');
                break;
            default:
                spoiled.Rows[spoiled.Rows.size() / 2][0] = '\0';
                break;
        }
        return spoiled.Bytes();
    }
    bool Chance(int in) { return Number(1, in) == 1; }

  private:
    // Both ends are included, which is why callers pass the size less one for an index.
    int Number(int low, int high) { return std::uniform_int_distribution(low, high)(FRandom); }
    template <typename T>
    T Pick(std::initializer_list<T> values) {
        return *(values.begin() + Number(0, static_cast<int>(values.size()) - 1));
    }
    void SetRandomCell(TText& text) {
        // Repeated characters weigh the draw: x comes up 4 times in 16 and a blank 2 times in 16,
        // so a change can also clear a cell.
        static constexpr std::string_view Tiles = "xxxxbbK=[]\"DL1  ";
        const int row = Number(0, static_cast<int>(text.Rows.size()) - 1);
        const int column = Number(0, static_cast<int>(text.Rows[0].size()) - 1);
        text.Set(column, row, Tiles[static_cast<std::size_t>(Number(0, Tiles.size() - 1))]);
    }

    // Every draw advances this one generator, so adding or moving a draw changes everything that a
    // seed yields after it.
    std::mt19937 FRandom;
};

// Blocks marked Outside are passed over here; the property test looks for them separately, past
// the result's size.
bool InConflict(const TLevelMerge& merge, int column, int row) {
    for (const TConflictBlock& block : merge.CellConflicts) {
        if (!block.Outside && block.Cells.Contains(column, row)) {
            return true;
        }
    }
    return false;
}

TEST(MergeLevels, ReadsBackAsBaseAndBothSidesChanges) {
    int clean = 0;
    int notMerged = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TLevels levels(seed);
        const TText baseText = levels.Level();
        const TText oursText = levels.Changed(baseText);
        const TText theirsText = levels.Changed(baseText);
        std::string oursBytes = oursText.Bytes();
        std::string theirsBytes = theirsText.Bytes();
        const bool spoiled = levels.Chance(6);
        // The right side is evaluated first, and the two coin flips are independent: ours may be
        // replaced by a spoiled copy of theirs. That does no harm, as such a seed is only checked
        // for being refused.
        if (spoiled) {
            (levels.Chance(2) ? oursBytes : theirsBytes) =
                levels.Spoiled(levels.Chance(2) ? oursText : theirsText);
        }
        const TLevelMerge merge = MergeLevels(baseText.Bytes(), oursBytes, theirsBytes);
        if (spoiled) {
            ASSERT_FALSE(merge.Unkept.empty());
            ASSERT_EQ(merge.Bytes, oursBytes);
            ++notMerged;
            continue;
        }
        ASSERT_TRUE(merge.Unkept.empty());
        const TRead base = Read(baseText.Bytes());
        const TRead ours = Read(oursBytes);
        const TRead theirs = Read(theirsBytes);
        const TRead result = Read(merge.Bytes);
        // Header line for header line: the side that changed it, ours at a conflict.
        bool cutStrip = false;
        for (std::size_t line = 0; line < HeaderNames.size(); ++line) {
            const std::string b = HeaderText(base.Properties, line);
            const std::string o = HeaderText(ours.Properties, line);
            const std::string t = HeaderText(theirs.Properties, line);
            const std::string r = HeaderText(result.Properties, line);
            const auto conflict =
                std::find_if(merge.HeaderConflicts.begin(), merge.HeaderConflicts.end(),
                             [line](const THeaderConflict& c) { return c.Line == line; });
            if (conflict != merge.HeaderConflicts.end()) {
                EXPECT_EQ(r, o) << HeaderNames[line];
                // A reason in Why marks a size conflict, where ours changed cells past theirs'
                // width or height and its size was kept. The cell check below then treats that
                // strip separately.
                cutStrip = cutStrip || !conflict->Why.empty();
                continue;
            }
            ASSERT_TRUE(o == b || t == b || o == t) << HeaderNames[line];
            // With base and ours at "terrain 1" and theirs at "terrain 3", the result must be
            // "terrain 3". If neither side changed the line, theirs equals the base.
            EXPECT_EQ(r, o != b ? o : t) << HeaderNames[line];
        }
        // Cell for cell: the side that changed it, ours at a conflict.
        const TShownCells b = base.Cells();
        const TShownCells o = ours.Cells();
        const TShownCells t = theirs.Cells();
        for (int column = 0; column < result.Properties.Width; ++column) {
            for (int row = 0; row < result.Properties.Height; ++row) {
                const TCell got = result.Level[column][static_cast<std::size_t>(row)];
                // Theirs has no such column or row, so in the kept strip the result is held
                // against ours alone.
                const bool cut = cutStrip && (column >= theirs.Properties.Width ||
                                              row >= theirs.Properties.Height);
                if (InConflict(merge, column, row) || cut) {
                    ASSERT_EQ(got, o.At(column, row)) << column << "," << row;
                    continue;
                }
                const std::optional<TCell> value =
                    MergeValue(b.At(column, row), o.At(column, row), t.At(column, row));
                // No value means that the sides cannot be reconciled, and such a cell should have
                // been found among the conflicts above.
                ASSERT_TRUE(value.has_value()) << column << "," << row;
                ASSERT_EQ(got, *value) << column << "," << row;
            }
        }
        // Nothing ours changed is left out of the result; theirs' changes left out are listed.
        for (int column = 0; column < 30; ++column) {
            for (int row = 0; row < 30; ++row) {
                if (column < result.Properties.Width && row < result.Properties.Height) {
                    continue;
                }
                const TCell was = b.At(column, row);
                // A cell that ours emptied may fall outside the result, since no tile is lost with
                // it.
                EXPECT_FALSE(o.At(column, row) != was && !IsEmptyCell(o.At(column, row)))
                    << column << "," << row;
                // If ours cut 24 rows down to 20 while theirs placed a tile in row 22, that tile
                // must appear in an Outside block.
                if (t.At(column, row) != was && !IsEmptyCell(t.At(column, row))) {
                    bool listed = false;
                    for (const TConflictBlock& block : merge.CellConflicts) {
                        listed = listed || (block.Outside && block.Cells.Contains(column, row));
                    }
                    EXPECT_TRUE(listed) << column << "," << row;
                }
            }
        }
        clean += merge.Clean() ? 1 : 0;
    }
    // The draw makes every kind common.
    EXPECT_GT(clean, 100);
    EXPECT_GT(notMerged, 30);
}

}  // namespace
}  // namespace lodeforge
