// Open, Save and Save As through the real file dialogs, driven with keys as a user types into
// them: their settings, one dialog of each kind for the window's life, and the keyboard back
// with the window once a dialog has closed.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "EditorTestSupport.h"
#include "widgets/LabeledEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// The popups shown anywhere: a completion list left open would be one.
QWidgetList ShownPopups() {
    QWidgetList shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Popup) {
            shown << window;
        }
    }
    return shown;
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        editor = StartEditor();
        folder = std::make_unique<QTemporaryDir>();
        seen.clear();
    }
    void cleanup() {
        editor.reset();
        folder.reset();
    }

    void theDialogsAreSetForMapFilesAndKeptForTheWindowsLife() {
        // Save: a typed name without an extension gets ".txt"; the dialog then stays the same
        // object, and saving over an existing file asks nothing.
        WithDialog([&](QFileDialog& dialog) { TypeNameAndEnter(dialog, Path("cave")); });
        editor->miSave->trigger();
        QCOMPARE(editor->FileName(), Path("cave.txt"));
        QVERIFY(QFile::exists(Path("cave.txt")));
        WriteAll(Path("old.txt"), "old\r\n");
        WithDialog([&](QFileDialog& dialog) { TypeNameAndEnter(dialog, Path("old.txt")); });
        editor->leTitle->setText(QStringLiteral("Over"));
        editor->miSaveAs->trigger();
        QCOMPARE(FirstLine(Path("old.txt")), QByteArray("Over"));

        // Open: any typed name is taken, also one that names no file; the load reports it.
        WithDialog([&](QFileDialog& dialog) { TypeNameAndEnter(dialog, Path("missing.txt")); });
        const QString error = ErrorShownBy([&] { editor->miOpen->trigger(); });
        QVERIFY2(error.contains(QStringLiteral("missing.txt")), qPrintable(error));
        WithDialog([&](QFileDialog& dialog) { TypeNameAndEnter(dialog, Path("cave.txt")); });
        editor->miOpen->trigger();
        QCOMPARE(editor->FileName(), Path("cave.txt"));

        QCOMPARE(seen.size(), 4u);
        QFileDialog* save = seen[0];
        QFileDialog* open = seen[2];
        QVERIFY(save != open);
        QCOMPARE(seen[1], save);
        QCOMPARE(seen[3], open);
        for (QFileDialog* dialog : {save, open}) {
            QCOMPARE(dialog->parent(), editor.get());
            QCOMPARE(dialog->nameFilters(),
                     QStringList{QStringLiteral("Brinehold Map File (*.txt)")});
            QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
            QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        }
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(save->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
    }

    // A full path typed into the name field and Enter pressed while the completion list shows:
    // the command runs, no list stays on screen, and the window has the keyboard again.
    void noCompletionListOutlivesTheDialog_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("open") << "open";
        QTest::newRow("save as") << "save as";
    }
    void noCompletionListOutlivesTheDialog() {
        QFETCH(QString, command);
        editor->leTitle->setText(QStringLiteral("Grotto"));
        WithDialog([&](QFileDialog& dialog) { TypeNameAndEnter(dialog, Path("grotto.txt")); });
        editor->miSaveAs->trigger();
        WriteAll(Path("grotto-copy.txt"), ReadAll(Path("grotto.txt")));
        editor->leTitle->setText(QString());

        bool listShown = false;
        WithDialog([&](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            QVERIFY(name->completer() != nullptr);
            name->setFocus();
            QTest::keyClicks(name, Path("grotto.txt"));
            QTRY_VERIFY(name->completer()->popup()->isVisible());
            listShown = true;
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        });
        if (command == "open") {
            Press(*editor, Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(editor->leTitle->text(), QStringLiteral("Grotto"));
        } else {
            editor->leTitle->setText(QStringLiteral("Saved"));
            Press(*editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(FirstLine(Path("grotto.txt")), QByteArray("Saved"));
        }
        QVERIFY(listShown);
        QCOMPARE(editor->FileName(), Path("grotto.txt"));

        QTRY_COMPARE(ShownPopups(), QWidgetList());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), editor.get());
        // The next key is the window's: Ctrl+S writes the map without asking.
        editor->leTitle->setText(QStringLiteral("Next"));
        const std::size_t dialogs = seen.size();
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(seen.size(), dialogs);
        QCOMPARE(FirstLine(Path("grotto.txt")), QByteArray("Next"));
    }

    // A first save into a folder that does not exist: the error shows, and then the window has
    // the keyboard again, so the next Ctrl+S asks for a name at once.
    void afterAFailedSaveTheNextCtrlSAsksAgain() {
        WithDialog([&](QFileDialog& dialog) { TypeNameAndEnter(dialog, Path("gone/cave.txt")); });
        const QString error = ErrorShownBy([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file")), qPrintable(error));
        QVERIFY(editor->FileName().isEmpty());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(editor.get()));
        WithDialog([&](QFileDialog& dialog) { TypeNameAndEnter(dialog, Path("cave.txt")); });
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(seen.size(), 2u);
        QCOMPARE(editor->FileName(), Path("cave.txt"));
        QCOMPARE(SavedDifference(*editor, Path("cave.txt")), QString());
    }

  private:
    // Runs `use` on the next file dialog the window shows, while it is shown.
    void WithDialog(const std::function<void(QFileDialog&)>& use) {
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [this, poll, use] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            seen.push_back(dialog);
            dialog->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
            use(*dialog);
            if (dialog->isVisible()) {
                dialog->reject();
                QFAIL("the dialog did not take the typed name");
            }
        });
        poll->start();
    }

    static void TypeNameAndEnter(QFileDialog& dialog, const QString& name) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        // Enter ends the dialog from the name field or, when it shows, from the completion list.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    }

    QString Path(const QString& name) const { return folder->path() + u'/' + name; }

    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
    std::vector<QFileDialog*> seen;
};

LODEFORGE_WINDOW_TEST_MAIN(FileDialogsTest)
#include "test_file_dialogs.moc"
