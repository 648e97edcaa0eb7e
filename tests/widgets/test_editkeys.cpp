// Which keys belong to a window rather than to its focused field: its actions' shortcuts.
#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "widgets/EditKeys.h"

using lodeforge::WindowShortcutFor;

class TestEditKeys : public QObject {
    Q_OBJECT
  private slots:
    void theWindowsActionsAndItsMenusKeysBelongToIt();
};

void TestEditKeys::theWindowsActionsAndItsMenusKeysBelongToIt() {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* copy = new QAction(QStringLiteral("Copy"), &window);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    window.addAction(copy);
    // A menu is a window of its own, a popup; its actions are still the window's.
    auto* menu = new QMenu(&window);
    QAction* undo = menu->addAction(QStringLiteral("Undo"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::Key_F4)});
    undo->setEnabled(false);  // its key still reaches no field
    // A dialog the window owns has actions of its own.
    auto* dialog = new QDialog(&window);
    auto* dialogs = new QAction(QStringLiteral("Rename"), dialog);
    dialogs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    dialog->addAction(dialogs);

    const auto key = [](Qt::Key code, Qt::KeyboardModifiers modifiers) {
        return QKeyEvent(QEvent::ShortcutOverride, code, modifiers);
    };
    QCOMPARE(WindowShortcutFor(field, key(Qt::Key_C, Qt::ControlModifier)), copy);
    QCOMPARE(WindowShortcutFor(field, key(Qt::Key_Z, Qt::ControlModifier)), undo);
    QCOMPARE(WindowShortcutFor(field, key(Qt::Key_F4, Qt::NoModifier)), undo);
    QCOMPARE(WindowShortcutFor(field, key(Qt::Key_A, Qt::ControlModifier)), nullptr);
    QCOMPARE(WindowShortcutFor(field, key(Qt::Key_C, Qt::NoModifier)), nullptr);
    QCOMPARE(WindowShortcutFor(field, key(Qt::Key_R, Qt::ControlModifier)), nullptr);
    // In the dialog, its own action is the one.
    auto* dialogField = new QLineEdit(dialog);
    QCOMPARE(WindowShortcutFor(dialogField, key(Qt::Key_R, Qt::ControlModifier)), dialogs);
    QCOMPARE(WindowShortcutFor(dialogField, key(Qt::Key_C, Qt::ControlModifier)), nullptr);
}

QTEST_MAIN(TestEditKeys)
#include "test_editkeys.moc"
