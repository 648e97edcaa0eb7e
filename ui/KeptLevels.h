#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace lodeforge {

// A list of levels the editor kept outside the map files, to open one of and, where that is
// allowed, to discard some: File > Recover Unsaved Work and File > Earlier Versions.
class TfrmKeptLevels : public QDialog {
    Q_OBJECT
  public:
    struct TEntry {
        QString Path;     // the kept file
        QString Text;     // as the list shows it, a line or more
        QIcon Icon = {};  // a picture of the level; none: no picture
        QString ToolTip = {};
        bool Openable = true;  // false: it can only be discarded (a damaged copy)
    };

    // `none` is what the dialog says while the list is empty. Without `discard` the dialog has
    // no Discard button; with it, Discard calls it for the chosen entry (an exception shows in
    // the error box) and then `list` again.
    TfrmKeptLevels(QWidget* owner, const QString& caption, const QString& none,
                   std::function<std::vector<TEntry>()> list,
                   std::function<void(const QString& path)> discard = {});

    // The entry chosen with Open; empty when the dialog was closed without one.
    const QString& Chosen() const { return FChosen; }

    void btnOpenClick();
    void btnDiscardClick();

    QLabel* lbNone;
    QListWidget* lbLevels;
    QPushButton* btnOpen;
    QPushButton* btnDiscard = nullptr;
    QPushButton* btnClose;

  private:
    void Reload();
    void ShowChoice();

    std::function<std::vector<TEntry>()> FList;
    std::function<void(const QString&)> FDiscard;
    std::vector<TEntry> FEntries;
    QString FChosen;
};

}  // namespace lodeforge
