// The "modified" rule: the level differs exactly when the bytes Save would write now are not
// the bytes it would have written right after the last Save, Open or New Level.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "document/Palette.h"
#include "editing/LevelDocument.h"
#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

namespace lodeforge {
namespace {

TGridRect Cell(int column, int row) {
    return {column, row, column, row};
}

// A document, marked saved as the window marks it after New Level.
struct TEdited {
    TLevelDocument Document;

    TEdited() {
        Document.NewLevel({0, 0, 0, 0}, {0, 0});
        Document.MarkSaved();
    }
    TLevelProperties Properties() const { return Document.Properties(); }
    bool Modified() const { return Document.Differs(); }
    void SetWidth(int width) { Document.SetWidth(width); }
    void SetHeight(int height) { Document.SetHeight(height); }
};

TEST(SavedLevel, EveryKindOfChangeCountsAndGoingBackIsNone) {
    struct TCase {
        const char* Name;
        void (*Change)(TEdited&);
        void (*Back)(TEdited&);
    };
    const TCase cases[] = {
        {"a cell", [](TEdited& e) { e.Document.PlaceTile(Cell(3, 4), tile::Treasure); },
         [](TEdited& e) { e.Document.Clear(Cell(3, 4)); }},
        {"the last cell", [](TEdited& e) { e.Document.PlaceTile(Cell(39, 39), tile::Terrain); },
         [](TEdited& e) { e.Document.Undo(); }},
        {"the title", [](TEdited& e) { e.Document.SetTitle("Cave"); },
         [](TEdited& e) { e.Document.SetTitle(""); }},
        {"the terrain", [](TEdited& e) { e.Document.SetTerrain(2); },
         [](TEdited& e) { e.Document.SetTerrain(0); }},
        {"no terrain", [](TEdited& e) { e.Document.SetTerrain(-1); },
         [](TEdited& e) { e.Document.SetTerrain(0); }},
        {"the background", [](TEdited& e) { e.Document.SetBackground(-1); },
         [](TEdited& e) { e.Document.SetBackground(0); }},
        {"the water", [](TEdited& e) { e.Document.SetWaterType("Dark"); },
         [](TEdited& e) { e.Document.SetWaterType("Clear"); }},
        {"the width", [](TEdited& e) { e.SetWidth(41); }, [](TEdited& e) { e.SetWidth(40); }},
        {"the height", [](TEdited& e) { e.SetHeight(20); }, [](TEdited& e) { e.SetHeight(40); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEdited edited;
        EXPECT_FALSE(edited.Modified());
        c.Change(edited);
        EXPECT_TRUE(edited.Modified());
        c.Back(edited);
        EXPECT_FALSE(edited.Modified());
    }
}

TEST(SavedLevel, WhatSaveWritesTheSameIsNoChange) {
    TEdited edited;
    // Cells hidden by a narrowing are not written.
    edited.SetWidth(30);
    edited.Document.MarkSaved();
    edited.SetWidth(40);
    edited.Document.PlaceTile(Cell(35, 0), tile::Treasure);
    edited.SetWidth(30);
    EXPECT_FALSE(edited.Modified());
    // A Copy changes nothing Save writes.
    edited.Document.Copy(Cell(0, 0));
    EXPECT_FALSE(edited.Modified());
}

// At the edges of the saved size: the last column and row Save writes count, the first ones it
// hides do not, whether the change is counted as it is made or found by a look at the cells.
TEST(SavedLevel, AnEditJustInsideTheSavedSizeCountsAndJustPastItDoesNot) {
    const struct {
        const char* Name;
        int Column;
        int Row;
        bool Counts;
    } cases[] = {
        {"the last column", 29, 3, true},
        {"the first hidden column", 30, 3, false},
        {"the last row", 3, 24, true},
        {"the first hidden row", 3, 25, false},
        {"the first hidden corner", 30, 25, false},
    };
    for (const auto& c : cases) {
        for (const bool afterAnEdit : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.Name << (afterAnEdit ? ", after an edit" : ""));
            TEdited edited;
            edited.SetWidth(30);
            edited.SetHeight(25);
            edited.Document.MarkSaved();
            if (afterAnEdit) {
                // The saved cells move to the snapshot: changes are counted as they are made.
                edited.Document.PlaceTile(Cell(0, 0), tile::Treasure);
                edited.Document.Clear(Cell(0, 0));
            }
            edited.SetWidth(40);
            edited.SetHeight(40);
            edited.Document.PlaceTile(Cell(c.Column, c.Row), tile::SteelCrate);
            edited.SetWidth(30);
            edited.SetHeight(25);
            EXPECT_EQ(edited.Modified(), c.Counts);
        }
    }
}

TEST(SavedLevel, AMapOpenedWithOtherLineEndsIsNotModified) {
    const std::string lf = "Cave\nterrain 3\nbackground 1\nwater murky\n x+\n";
    TLevelDocument document;
    const TWholeLevelChange loaded =
        document.LoadMap(ReadMapFile(lf, "cave.txt"), TLevelProperties(), {0, 0, 0, 0}, {0, 0});
    const TLevelProperties properties = loaded.Properties;
    document.MarkSaved();
    EXPECT_FALSE(document.Differs());
    EXPECT_NE(WriteMapFile(document.Level(), properties), lf);  // CR LF, 20 x 20
}

TEST(SavedLevel, ForgottenDiffersUntilMarked) {
    TEdited edited;
    edited.Document.MarkUnsaved();
    EXPECT_TRUE(edited.Modified());
    edited.Document.MarkSaved();
    EXPECT_FALSE(edited.Modified());
}

// The rule against its definition: after every step of a long random session, Differs says
// exactly whether Save's bytes now are not those it gave at the last mark (every level differs
// after an Open not marked saved). The session runs every kind of change, small ones and ones
// of thousands of cells, maps opened in its midst, strokes asked about while they are drawn and
// marks made during them.
TEST(SavedLevel, AgreesWithTheBytesThroughARandomSession) {
    std::mt19937 random(19);
    TEdited edited;
    std::optional<std::string> saved = WriteMapFile(edited.Document.Level(), edited.Properties());
    const auto pick = [&](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    const auto tile = [&] { return pick(PaletteSize + 1) - 1; };
    // A map of random cells, as a file would hold it: most often with the level's properties,
    // so that only its cells can tell it apart.
    const auto randomMap = [&] {
        std::string text;
        TLevelProperties properties = edited.Properties();
        if (pick(3) == 0) {
            properties.Title = "Cave";
            properties.Width = 10 + pick(100);
            properties.Height = 10 + pick(100);
        }
        for (const std::string& line : MapHeaderLines(properties)) {
            text += line + "\n";
        }
        const int width = properties.Width;
        const int height = properties.Height;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                text += pick(3) == 0 ? MapCharOfPosition(CellOfPosition(tile())) : ' ';
            }
            text += '\n';
        }
        return ReadMapFile(text, "cave.txt");
    };
    int differing = 0;
    int checks = 0;
    for (int step = 0; step < 6000; ++step) {
        TLevelDocument& document = edited.Document;
        const int width = edited.Document.Width();
        const int height = edited.Document.Height();
        const int column = pick(width);
        const int row = pick(height);
        const auto check = [&] {
            const bool differs =
                !saved || WriteMapFile(document.Level(), edited.Properties()) != *saved;
            differing += differs ? 1 : 0;
            ++checks;
            ASSERT_EQ(edited.Modified(), differs) << "step " << step;
        };
        switch (pick(16)) {
            case 0:
            case 1:
                document.PlaceTile(Cell(column, row), tile());
                break;
            case 2:
                document.Clear({column / 2, row / 2, column, row});
                break;
            case 3:
            case 4:
                document.Undo();
                break;
            case 5:
                document.Redo();
                break;
            case 6:
                edited.SetWidth(20 + pick(pick(8) == 0 ? 120 : 25));
                break;
            case 7:
                edited.SetHeight(20 + pick(pick(8) == 0 ? 120 : 25));
                break;
            case 8:
                edited.Document.SetTerrain(pick(5) - 1);
                break;
            case 9:
                document.Fill({column, row}, tile(), width, height);
                break;
            case 10:
                document.Copy({column / 2, row / 2, column, row});
                document.Paste(Cell(pick(width), pick(height)));
                break;
            case 11:
                document.ReturnTo(pick(document.History().Count()));
                break;
            case 12: {
                // A stroke, asked about after each of its steps and sometimes marked saved in
                // its midst.
                document.BeginBrush({column, row}, tile());
                for (int move = 0; move < 3; ++move) {
                    check();
                    document.ContinueStroke({{pick(width), pick(height)}});
                    if (pick(6) == 0) {
                        document.MarkSaved();
                        saved = WriteMapFile(document.Level(), edited.Properties());
                    }
                }
                check();
                document.EndStroke();
                break;
            }
            case 13:
                if (pick(4) == 0) {
                    if (pick(2) == 0) {  // the saved cells are then the level's own
                        document.MarkSaved();
                        saved = WriteMapFile(document.Level(), edited.Properties());
                    }
                    document.LoadMap(randomMap(), Cell(0, 0), {0, 0});
                    saved.reset();
                    if (pick(3) != 0) {
                        document.MarkSaved();
                        saved = WriteMapFile(document.Level(), edited.Properties());
                    }
                }
                break;
            default:
                if (pick(2) == 0) {
                    document.MarkSaved();
                    saved = WriteMapFile(document.Level(), edited.Properties());
                }
                break;
        }
        check();
        if (HasFatalFailure()) {
            return;
        }
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(differing, checks / 10);
    EXPECT_LT(differing, checks - checks / 10);
}

}  // namespace
}  // namespace lodeforge
