#pragma once

#include <QDockWidget>

class QTreeWidget;

namespace lodeforge {

class TImageList;
class TTileCounts;

// View > Tile Counts: a panel docked beside the grid (or floating) listing how many cells of the
// level hold each tile, and how many are empty. It shows the counts it is given (ShowCounts);
// closing it reports Closed.
class TfrmTileCounts : public QDockWidget {
    Q_OBJECT
  public:
    TfrmTileCounts(QWidget* owner, const TImageList& tiles);

    // Sets the listed numbers; rows whose number is the same are left alone.
    void ShowCounts(const TTileCounts& counts);

    QTreeWidget* lvCounts;

  signals:
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace lodeforge
