#include "ui/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "document/Palette.h"
#include "ui/Editor.h"
#include "ui/TileNames.h"
#include "widgets/ImageListBox.h"
#include "widgets/SpinEdit.h"

namespace lodeforge {

namespace {

// A chooser is named by the caption beside it, also as the caption's buddy, so that a tool
// that reads the "labelled by" relation finds it.
void NameByCaption(QComboBox* field, QLabel* caption) {
    caption->setBuddy(field);
    field->setAccessibleName(caption->text());
    field->view()->setAccessibleName(caption->text());  // its dropped list
}

// The status bar without its size grip: a handle for the mouse, which has no role a tool could
// name (it would read "unknown"); the window manager resizes the window from the keyboard.
class TStatusBarAccessible : public QAccessibleWidget {
  public:
    explicit TStatusBarAccessible(QStatusBar* bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar) {}

    int childCount() const override { return static_cast<int>(Fields().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> fields = Fields();
        return index >= 0 && index < fields.size()
                   ? QAccessible::queryAccessibleInterface(fields[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child == nullptr
                   ? -1
                   : static_cast<int>(Fields().indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    QList<QWidget*> Fields() const {
        QList<QWidget*> fields;
        for (QObject* object : widget()->children()) {
            auto* field = qobject_cast<QWidget*>(object);
            if (field != nullptr && !field->isWindow() &&
                qobject_cast<QSizeGrip*>(field) == nullptr) {
                fields << field;
            }
        }
        return fields;
    }
};

QAccessibleInterface* StatusBarFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QStatusBar") && object != nullptr && object->isWidgetType()) {
        return new TStatusBarAccessible(static_cast<QStatusBar*>(object));
    }
    return nullptr;
}

void NameSizeField(TSpinEdit* field, const QString& name) {
    field->setAccessibleName(name);
    field->LineEdit()->setAccessibleName(name);
}

}  // namespace

void NameForAssistiveTools(TBrineholdEditor& editor) {
    static const bool Installed = [] {
        QAccessible::installFactory(StatusBarFactory);
        return true;
    }();
    (void)Installed;
    editor.dgLevel->setAccessibleName(QStringLiteral("Level"));
    editor.dgLevel->SetOnCellName([&editor](int col, int row) {
        const TLevelGrid& level = editor.Level();
        const TCell cell = level.Contains(col, row) ? level[col][row] : EmptyCell;
        // A name of its own: a capital first, as the tiles' captions have.
        QString name = TileName(cell);
        name[0] = name[0].toUpper();
        return name;
    });
    editor.Panel1->setAccessibleName(QStringLiteral("Palette"));
    editor.lbTiles->setAccessibleName(QStringLiteral("Tiles"));
    editor.Panel2->setAccessibleName(QStringLiteral("Properties"));
    NameByCaption(editor.cbTerrainType, editor.Label1);
    NameByCaption(editor.cbBackground, editor.Label3);
    NameByCaption(editor.cbWaterType, editor.Label2);
    NameSizeField(editor.seWidth, editor.Label4->text());
    NameSizeField(editor.seHeight, editor.Label5->text());
    // The tool bar's buttons show only their icons: each is named by its tool.
    editor.tbTools->setAccessibleName(QStringLiteral("Tools"));
    // The bar's own button that shows the tools a narrow window has no room for is named too.
    for (QToolButton* button : editor.tbTools->findChildren<QToolButton*>()) {
        const QAction* tool = button->defaultAction();
        button->setAccessibleName(tool != nullptr ? tool->text().section(u'\t', 0, 0)
                                                  : QStringLiteral("More tools"));
    }
}

}  // namespace lodeforge
