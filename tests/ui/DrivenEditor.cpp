// The editor, as lodeforge_v1 starts it, driven through its widgets by commands read from the
// standard input, one a line, so that a test can work in it as a user would and then end it
// as a user's session can end: Exit, or a kill. Each command is answered on the standard
// output with one line ("ok", or what was asked), a state with several lines and "end".
//
//   tile COLUMN ROW POSITION   select the cell and double-click the palette entry
//   title TEXT                 type TEXT into the emptied title field
//   width N | height N         set the field
//   new | exit                 File > New Level | File > Exit
//   open PATH | saveas PATH    File > Open | File > Save As with PATH chosen in the dialog
//   drop PATH                  drop the file onto the grid
//   state                      LevelState, then "end"
//   notice                     the status bar's notice
//   offered                    how many recovery copies no running editor holds
//   answer save PATH | answer discard | answer cancel
//                              how the question before leaving a level that no recovery copy
//                              can keep is answered from now on (Save saves as PATH)
//   question                   the last such question and its reason ("" when none was asked
//                              since the last answer command)
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <iostream>
#include <string>

#include "EditorTestSupport.h"
#include "mapio/RecoveryStore.h"
#include "widgets/ElidedLabel.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

QMessageBox::StandardButton TheAnswer = QMessageBox::Cancel;
std::optional<QString> SaveAnswer;
QString Asked;

void Answer(const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

void Drop(TBrineholdEditor& editor, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QWidget* target = editor.dgLevel->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();  // the drop opens the file once it is over
}

void Run(TBrineholdEditor& editor, const QString& line) {
    const QString command = line.section(u' ', 0, 0);
    const QString rest = line.section(u' ', 1);
    const QStringList words = rest.split(u' ');
    std::optional<QString> chosen;
    editor.RunFileDialog = [&chosen](QFileDialog& dialog) {
        return dialog.acceptMode() == QFileDialog::AcceptSave && SaveAnswer ? SaveAnswer : chosen;
    };
    editor.RunQuestion = [](QMessageBox& question) {
        Asked = question.text() + u' ' + question.informativeText();
        return TheAnswer;
    };
    if (command == "tile") {
        const int column = words.value(0).toInt();
        const int row = words.value(1).toInt();
        SelectCells(editor, column, row, column, row);
        DoubleClickTile(editor, words.value(2).toInt());
    } else if (command == "title") {
        editor.leTitle->setFocus();
        editor.leTitle->selectAll();
        Press(editor, Qt::Key_Delete);
        Type(editor, rest);
    } else if (command == "width") {
        editor.seWidth->SetValue(rest.toInt());
    } else if (command == "height") {
        editor.seHeight->SetValue(rest.toInt());
    } else if (command == "new") {
        Press(editor, Qt::Key_N, Qt::ControlModifier);
    } else if (command == "exit") {
        Answer("ok");
        editor.miExit->trigger();
        return;
    } else if (command == "open") {
        chosen = rest;
        Press(editor, Qt::Key_O, Qt::ControlModifier);
    } else if (command == "saveas") {
        chosen = rest;
        Press(editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (command == "drop") {
        Drop(editor, rest);
    } else if (command == "state") {
        Answer(LevelState(editor) + "end");
        return;
    } else if (command == "notice") {
        Answer(editor.stNotice->text());
        return;
    } else if (command == "answer") {
        TheAnswer = words.value(0) == "save"      ? QMessageBox::Save
                    : words.value(0) == "discard" ? QMessageBox::Discard
                                                  : QMessageBox::Cancel;
        SaveAnswer =
            words.value(0) == "save" ? std::optional<QString>(rest.section(u' ', 1)) : std::nullopt;
        Asked.clear();
    } else if (command == "question") {
        Answer(Asked);
        return;
    } else if (command == "offered") {
        Answer(QString::number(TRecoveryStore().OfferedCount()));
        return;
    } else {
        Answer("unknown command: " + line);
        return;
    }
    Answer("ok");
}

}  // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    auto editor = StartEditor();
    // The commands come in on a thread of their own and run on the window's.
    QThread* reader = QThread::create([&editor] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString command = QString::fromStdString(line);
            bool closed = false;
            QMetaObject::invokeMethod(
                editor.get(),
                [&editor, &closed, command] {
                    RunCommand([&] { Run(*editor, command); });
                    closed = !editor->isVisible();
                },
                Qt::BlockingQueuedConnection);
            if (command == "exit" && closed) {
                return;  // an Exit the user did not cancel
            }
        }
    });
    reader->start();
    const int result = application.exec();
    editor.reset();
    reader->wait();
    delete reader;
    return result;
}
