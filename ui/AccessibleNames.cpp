/*
 * Gives the editor window's controls names and structure that assistive tools can read.
 * NameForAssistiveTools is the entry point: it first installs two factories with Qt, then sets
 * names on the controls, so they must already exist. Qt calls the factories later, when a tool
 * asks about a status bar or a menu action, and gets an object that answers from the live widget
 * or action instead of from a copy. The grid's cell names are likewise worked out at the moment
 * they are asked for.
 */
#include "ui/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "document/Palette.h"
#include "ui/Editor.h"
#include "ui/TileNames.h"
#include "widgets/ChooserAccessible.h"
#include "widgets/ImageListBox.h"
#include "widgets/SpinEdit.h"

namespace lodeforge {

namespace {

// A chooser is named by the caption beside it, also as the caption's buddy, so that a tool
// that reads the "labelled by" relation finds it.
void NameByCaption(QComboBox* field, QLabel* caption) {
    caption->setBuddy(field);
    MakeChooserAccessible(*field);
    field->setAccessibleName(caption->text());
    field->view()->setAccessibleName(caption->text());  // its dropped list
}

// The status bar without its size grip: a handle for the mouse, which has no role a tool could
// name (it would read "unknown"); the window manager resizes the window from the keyboard.
class TStatusBarAccessible : public QAccessibleWidget {
  public:
    explicit TStatusBarAccessible(QStatusBar* bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar) {}

    // Count, child and index all go through Fields(), built anew on each call, so they agree with
    // each other as fields come and go.
    int childCount() const override { return static_cast<int>(Fields().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> fields = Fields();
        return index >= 0 && index < fields.size()
                   ? QAccessible::queryAccessibleInterface(fields[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An object that is no widget casts to null, which is not in the list, so it gives -1 as a
        // null child does.
        return child == nullptr
                   ? -1
                   : static_cast<int>(Fields().indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    // Keeps the bar's child order and passes over layouts and other plain objects, windows of
    // their own and the grip. Children of layout, label, grip give a list of one, with the label
    // at index 0. Hidden fields still count.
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

// A menu's item whose text holds its shortcut's caption after a tab ("New Level\tCtrl+N", the
// column the menu shows it in): tools read the name without it and the shortcut as the item's
// key binding. Everything else as a menu item has it.
class TMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    explicit TMenuItemAccessible(QAction* action) : FAction(action) {}

    // An action can sit in a tool bar as well as a menu, so its owners are searched and the first
    // menu found is the one used. Parent, window, place and state all depend on it; with no menu
    // the item counts as invalid.
    QMenu* Menu() const {
        if (!FAction) {
            return nullptr;
        }
        for (QObject* owner : FAction->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(owner)) {
                return menu;
            }
        }
        return nullptr;
    }

    bool isValid() const override { return FAction && Menu() != nullptr; }
    QObject* object() const override { return FAction.data(); }
    QWindow* window() const override {
        QMenu* menu = Menu();
        // Null until the menu has a native window.
        return menu != nullptr ? menu->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        QMenu* menu = Menu();
        return menu != nullptr ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!FAction) {
            return {};
        }
        switch (kind) {
            case QAccessible::Name:
                // "&Open\tCtrl+O" reads as "Open": the part before the first tab, without the
                // mnemonic mark.
                return FAction->text().section(u'\t', 0, 0).remove(u'&');
            case QAccessible::Accelerator:
                return FAction->shortcut().toString(QKeySequence::NativeText);
            case QAccessible::Help:
                return FAction->whatsThis();
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    // actionGeometry is relative to the menu, while tools expect screen coordinates, so the corner
    // is mapped and the size kept. A closed menu has no place on the screen and gives an empty
    // rectangle.
    QRect rect() const override {
        QMenu* menu = Menu();
        if (menu == nullptr || !menu->isVisible()) {
            return {};
        }
        const QRect place = menu->actionGeometry(FAction);
        return QRect(menu->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        QMenu* menu = Menu();
        if (!FAction || menu == nullptr) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.disabled = !FAction->isEnabled();
        state.invisible = !FAction->isVisible() || !menu->isVisible();
        state.checkable = FAction->isCheckable();
        state.checked = FAction->isChecked();
        // The keyboard focus never rests on an item itself, so the open menu's highlighted action
        // stands for it.
        state.focused = menu->isVisible() && menu->activeAction() == FAction;
        state.hotTracked = state.focused;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // A disabled item offers no action. doAction checks again, since the item can be disabled
    // between the tool's question and its request.
    QStringList actionNames() const override {
        return FAction && FAction->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (FAction && FAction->isEnabled() && name == pressAction()) {
            FAction->trigger();
        }
    }
    // shortcut() is the first of an action's shortcuts: Zoom In, which has Ctrl+= and Ctrl++,
    // reports only Ctrl+=. A disabled item still tells its key.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (!FAction || name != pressAction() || FAction->shortcut().isEmpty()) {
            return {};
        }
        return {FAction->shortcut().toString(QKeySequence::NativeText)};
    }

  private:
    // Becomes null when the action is deleted, which can happen while a tool still holds this
    // object; hence the null checks before each use.
    QPointer<QAction> FAction;
};

// Qt asks with the class names of the object's own inheritance chain and takes over the object
// returned. Null passes the question on, so an action without a tab in its text, such as Exit,
// keeps Qt's usual handling.
QAccessibleInterface* MenuItemFactory(const QString& className, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (className == QLatin1String("QAction") && action != nullptr &&
        action->text().contains(u'\t')) {
        return new TMenuItemAccessible(action);
    }
    return nullptr;
}

// The class name comes from the object's own chain, so a match means a QStatusBar or a class
// derived from it, which the static cast relies on.
QAccessibleInterface* StatusBarFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QStatusBar") && object != nullptr && object->isWidgetType()) {
        return new TStatusBarAccessible(static_cast<QStatusBar*>(object));
    }
    return nullptr;
}

// The line edit inside the spin field is a widget of its own that can be asked for its name
// separately, so both get it.
void NameSizeField(TSpinEdit* field, const QString& name) {
    field->setAccessibleName(name);
    field->LineEdit()->setAccessibleName(name);
}

}  // namespace

void NameForAssistiveTools(TBrineholdEditor& editor) {
    // A static's initialiser runs once per process, so a second editor window does not install the
    // factories again.
    static const bool Installed = [] {
        QAccessible::installFactory(StatusBarFactory);
        QAccessible::installFactory(MenuItemFactory);
        return true;
    }();
    (void)Installed;
    editor.dgLevel->setAccessibleName(QStringLiteral("Level"));
    // The grid keeps this function and the reference to the editor in it, so the editor must
    // outlive any call. Reading the cell on each call keeps the name right after edits.
    editor.dgLevel->SetOnCellName([&editor](int col, int row) {
        const TLevelGrid& level = editor.Level();
        // A position outside the level reads as an empty cell instead of indexing past the grid.
        const TCell cell = level.Contains(col, row) ? level[col][row] : EmptyCell;
        // A name of its own: a capital first, as the tiles' captions have.
        QString name = TileName(cell);
        // Needs a name of at least one character.
        name[0] = name[0].toUpper();
        return name;
    });
    editor.Panel1->setAccessibleName(QStringLiteral("Palette"));
    editor.lbTiles->setAccessibleName(QStringLiteral("Tiles"));
    editor.Panel2->setAccessibleName(QStringLiteral("Properties"));
    // The captions' numbers do not follow the fields' order: the background goes with Label3 and
    // the water type with Label2.
    NameByCaption(editor.cbTerrainType, editor.Label1);
    NameByCaption(editor.cbBackground, editor.Label3);
    NameByCaption(editor.cbWaterType, editor.Label2);
    NameSizeField(editor.seWidth, editor.Label4->text());
    NameSizeField(editor.seHeight, editor.Label5->text());
    // The tool bar's buttons show only their icons: each is named by its tool.
    editor.tbTools->setAccessibleName(QStringLiteral("Tools"));
    // The bar's own button that shows the tools a narrow window has no room for is named too.
    for (QToolButton* button : editor.tbTools->findChildren<QToolButton*>()) {
        // A button made for a tool has that tool as its default action; the bar's own button has
        // none, which is how the two are told apart.
        const QAction* tool = button->defaultAction();
        button->setAccessibleName(tool != nullptr ? tool->text().section(u'\t', 0, 0)
                                                  : QStringLiteral("More tools"));
    }
}

}  // namespace lodeforge
