// The conflicts git's merge left in a level: found from git's three versions when the level is
// opened, listed in View > Conflicts, outlined in the grid, counted in the status bar, and
// resolved by taking ours or theirs, each a change in the history.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "editing/LevelHeader.h"
#include "editing/LevelMerge.h"
#include "mapformat/MapFile.h"
#include "ui/ConflictsWindow.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"
#include "ui/GitStages.h"

namespace lodeforge {

// Keeps the outcome of a merge in FConflicts, null when there is nothing to list, and the index of
// the conflict last chosen in FConflictChosen, -1 for none. Finding, clearing and taking change
// these two and then call ShowConflicts, which brings the label, the commands, the grid's marks
// and the list window into line with them. CreateConflictCommands has to run before the other
// methods, because ShowConflicts uses the label and the menu actions without a null check.
void TBrineholdEditor::CreateConflictCommands() {
    mnuView->addSeparator();
    const auto addItem = [this](const QString& caption, const QKeySequence& key,
                                void (TBrineholdEditor::*handler)()) {
        QAction* action = mnuView->addAction(caption);
        if (!key.isEmpty()) {
            action->setText(caption + u'\t' + key.toString(QKeySequence::NativeText));
            action->setShortcut(key);
            // With application scope the key also works while another window of the program, such
            // as the list of conflicts, is the active one.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(action, &QAction::triggered, this,
                Guarded([this, handler] { (this->*handler)(); }));
        return action;
    };
    miConflicts = addItem(QStringLiteral("Conflicts"), {}, &TBrineholdEditor::miConflictsClick);
    miConflicts->setCheckable(true);
    miNextConflict = addItem(QStringLiteral("Next Conflict"), QKeySequence(Qt::Key_F8),
                             &TBrineholdEditor::miNextConflictClick);
    miPreviousConflict =
        addItem(QStringLiteral("Previous Conflict"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                &TBrineholdEditor::miPreviousConflictClick);
    stConflicts = new QLabel(sbStatus);
    stConflicts->setObjectName(QStringLiteral("stConflicts"));
    sbStatus->addPermanentWidget(stConflicts, 0);
    ShowConflicts();
}

// Runs at the end of LoadMapPath, when the new level is already in place. The conflicts of the
// level before are cleared first, so each early return leaves none on show.
void TBrineholdEditor::FindConflicts(const std::string& path) {
    ClearConflicts();
    const std::optional<TGitStages> stages = ReadGitStages(path);
    if (!stages) {
        return;
    }
    // If the merge throws, the assignment is not reached and FConflicts stays null, as
    // ClearConflicts left it.
    try {
        FConflicts = std::make_unique<TLevelConflicts>(
            MergeLevels(stages->Base, stages->Ours, stages->Theirs));
    } catch (const TMapFileError&) {
        return;  // a version the editor refuses: nothing to list by cell
    }
    // A merge without conflicts is dropped, so the other methods can take a null pointer to mean
    // there is nothing to do.
    if (FConflicts->Empty()) {
        FConflicts.reset();
    }
    // Must come before the notice, which borrows the text this puts in the label.
    ShowConflicts();
    if (FConflicts) {
        ShowNotice(QStringLiteral("git holds this level unmerged: %1; see View > Conflicts")
                       .arg(stConflicts->text()));
    }
}

void TBrineholdEditor::ClearConflicts() {
    FConflicts.reset();
    FConflictChosen = -1;
    ShowConflicts();
}

void TBrineholdEditor::ShowConflicts() {
    const int open = FConflicts ? FConflicts->Unresolved() : 0;
    stConflicts->setText(open == 0   ? QString()
                         : open == 1 ? QStringLiteral("1 unresolved conflict")
                                     : QStringLiteral("%1 unresolved conflicts").arg(open));
    stConflicts->setVisible(open > 0);
    miNextConflict->setEnabled(open > 0);
    miPreviousConflict->setEnabled(open > 0);
    // An empty list takes away the outlines of conflicts resolved or cleared.
    dgLevel->SetMarkedCells(FConflicts ? FConflicts->UnresolvedCells() : std::vector<TGridRect>{});
    // The list window is null until the command first opens it.
    if (frmConflicts != nullptr) {
        frmConflicts->ShowConflicts(FConflicts ? *FConflicts : TLevelConflicts());
        frmConflicts->Choose(FConflictChosen);
    }
}

// The window is made on first use and then kept, hidden or shown. Qt switches a checkable action
// before it emits triggered, so isChecked below is already the state the user asked for.
void TBrineholdEditor::miConflictsClick() {
    if (frmConflicts == nullptr) {
        frmConflicts = new TfrmConflicts(this);
        // setChecked does not emit triggered, so closing the window does not run this handler
        // again.
        connect(frmConflicts, &TfrmConflicts::Closed, this,
                [this] { miConflicts->setChecked(false); });
        connect(frmConflicts, &TfrmConflicts::ConflictChosen, this,
                [this](int item) { RunCommand([&] { ChooseConflict(item); }); });
        connect(frmConflicts, &TfrmConflicts::Step, this,
                [this](int direction) { RunCommand([&] { StepConflict(direction); }); });
        connect(frmConflicts, &TfrmConflicts::TakeOurs, this,
                [this](int item) { RunCommand([&] { TakeConflictSide(item, false); }); });
        connect(frmConflicts, &TfrmConflicts::TakeTheirs, this,
                [this](int item) { RunCommand([&] { TakeConflictSide(item, true); }); });
        // Earlier calls passed over the window because it did not exist, so it is filled here.
        ShowConflicts();
    }
    if (miConflicts->isChecked()) {
        frmConflicts->show();
        frmConflicts->raise();
    } else {
        frmConflicts->hide();
    }
}

void TBrineholdEditor::miNextConflictClick() {
    StepConflict(1);
}

void TBrineholdEditor::miPreviousConflictClick() {
    StepConflict(-1);
}

void TBrineholdEditor::StepConflict(int direction) {
    if (!FConflicts) {
        return;
    }
    // The search starts from the last choice, which is -1 until one is made.
    if (const std::optional<std::size_t> next = FConflicts->Next(FConflictChosen, direction)) {
        ChooseConflict(static_cast<int>(*next));
        // ChooseConflict does not tell the window, as it also answers the window's own
        // ConflictChosen; a step made by menu or key has to move the choice there itself.
        if (frmConflicts != nullptr) {
            frmConflicts->Choose(FConflictChosen);
        }
    }
}

// A conflict of cells is selected in the grid and brought into view.
void TBrineholdEditor::ChooseConflict(int item) {
    if (!FConflicts || item < 0 || item >= static_cast<int>(FConflicts->Items().size())) {
        return;
    }
    FConflictChosen = item;
    const TConflictItem& chosen = FConflicts->Items()[static_cast<std::size_t>(item)];
    // A header conflict, or a block marked Outside, is recorded as chosen but leaves the grid's
    // selection and view alone.
    if (chosen.Kind == TConflictItem::TKind::Cells && !chosen.Block.Outside) {
        dgLevel->SetSelection(chosen.Block.Cells);
        dgLevel->CentreOn(QPoint(chosen.Block.Cells.Left, chosen.Block.Cells.Top));
        ShowSelectionSize();
    }
}

// A negative item takes the side for all conflicts still open, any other for that one alone: with
// three open, -1 takes 0, 1 and 2, while 1 takes just the second. Choices are collected first,
// then put in the document, then marked as taken.
void TBrineholdEditor::TakeConflictSide(int item, bool theirs) {
    if (!FConflicts) {
        return;
    }
    std::vector<TLevelDocument::TCellFill> fills;
    std::vector<std::size_t> taken;
    // Starts from the document's present values, so header lines not being taken keep what they
    // have now.
    TLevelProperties properties = FDocument.Properties();
    bool header = false;
    const auto& items = FConflicts->Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TConflictItem& conflict = items[i];
        if ((item >= 0 && static_cast<std::size_t>(item) != i) || !conflict.Takeable() ||
            conflict.Taken != TConflictSide::None) {
            continue;
        }
        taken.push_back(i);
        if (conflict.Kind == TConflictItem::TKind::Cells) {
            fills.push_back(
                {conflict.Block.Cells, theirs ? conflict.Block.Theirs : conflict.Block.Ours});
        } else {
            CopyHeaderLine(theirs ? FConflicts->TheirsProperties() : FConflicts->OursProperties(),
                           properties, conflict.HeaderLine);
            header = true;
        }
    }
    // Reached for a conflict already taken or not takeable, and leaves the document untouched.
    if (taken.empty()) {
        return;
    }
    // The size first: the cells taken may lie in columns or rows it brings back.
    if (header) {
        FDocument.SetTitle(properties.Title);
        FDocument.SetTerrain(properties.Terrain);
        FDocument.SetBackground(properties.Background);
        FDocument.SetWaterType(properties.WaterType);
        const TLevelChange sized = FDocument.TakeSize(properties.Width, properties.Height);
        ShowProperties();
        // Gives the grid its new column and row counts before the cells are put in.
        Show(sized);
    }
    if (!fills.empty()) {
        Show(FDocument.PutCells(fills, theirs ? "Take Theirs" : "Take Ours"));
    }
    // Marked last, so an exception from the document leaves these conflicts unresolved and still
    // listed.
    for (const std::size_t i : taken) {
        FConflicts->Take(i, theirs ? TConflictSide::Theirs : TConflictSide::Ours);
    }
    ShowConflicts();
    LevelChanged();
}

}  // namespace lodeforge
