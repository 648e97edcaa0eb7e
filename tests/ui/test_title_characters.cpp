// The title's characters are Windows-1252's: bytes 0x80-0x9F of a map show as the typographic
// characters they stand for in the title field and in the text map dialog, those characters
// can be typed, and every byte of a title comes back from a save exactly as it was read.
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "EditorTestSupport.h"
#include "ui/TextMap.h"
#include "widgets/LabeledEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// Bytes 0x80 to 0x9F as the WHATWG Encoding Standard's windows-1252 has them; the five it
// leaves unassigned are the C1 controls of the same code.
const QString High = QStringLiteral(
    "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D"
    "\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D"
    "\u017E\u0178");

QByteArray HighBytes() {
    QByteArray bytes;
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

const QByteArray Rest = "\r\nterrain 1\r\nbackground 1\r\nwater clear\r\nb\r\n";

}  // namespace

class TitleCharactersTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        editor = StartEditor();
        folder = std::make_unique<QTemporaryDir>();
        editor->RunFileDialog = [this](QFileDialog&) -> std::optional<QString> { return chosen; };
    }
    void cleanup() {
        editor.reset();
        folder.reset();
    }

    // Typed as a keyboard layout gives them: a key with the character as its text. The five C1
    // controls are no key's text (an edit takes no control character from the keyboard).
    void theTypographicCharactersCanBeTyped_data() {
        QTest::addColumn<int>("first");
        QTest::newRow("0x80 to 0x8F") << 0x80;
        QTest::newRow("0x90 to 0x9F") << 0x90;
    }
    void theTypographicCharactersCanBeTyped() {
        QFETCH(int, first);
        QString typed;
        QByteArray bytes;
        for (int byte = first; byte < first + 16; ++byte) {
            if (const QChar c = High.at(byte - 0x80); c.category() != QChar::Other_Control) {
                typed += c;
                bytes += static_cast<char>(byte);
            }
        }
        QCOMPARE(typed.size(), first == 0x80 ? 13 : 14);
        QTest::mouseClick(editor->leTitle, Qt::LeftButton, {}, QPoint(4, 5));
        for (const QChar c : typed) {
            QTest::sendKeyEvent(QTest::Click, editor->windowHandle(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        QCOMPARE(editor->leTitle->text(), typed);
        chosen = Path("typed.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(FirstLine(*chosen), bytes);
    }

    // ’ and € are the characters most often typed; the C1 controls whose bytes are taken by
    // others, and letters beyond Windows-1252, are refused as any other character it lacks.
    void whatWindows1252LacksIsRefusedWhenTyped() {
        QTest::mouseClick(editor->leTitle, Qt::LeftButton, {}, QPoint(4, 5));
        for (const QChar c : QStringLiteral("Ren\u2019s \u20AC\u0080\u0092\u03A9")) {
            QTest::sendKeyEvent(QTest::Click, editor->windowHandle(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Ren\u2019s \u20AC"));
    }

    void everyTitleByteShowsAsItsCharacterAndComesBackExactly() {
        QByteArray title = HighBytes();
        for (int byte = 0xA0; byte <= 0xFF; byte += 0x11) {
            title += static_cast<char>(byte);
        }
        title += "\x01\x7F";
        WriteAll(Path("read.txt"), title + Rest);
        chosen = Path("read.txt");
        ExpectNoError([&] { Press(*editor, Qt::Key_O, Qt::ControlModifier); });
        QString expected = High;
        for (int byte = 0xA0; byte <= 0xFF; byte += 0x11) {
            expected += QChar(byte);
        }
        expected += QStringLiteral("\x01\x7F");
        QCOMPARE(editor->leTitle->text(), expected);
        QCOMPARE(TextMapFirstLine(), expected);
        ExpectNoError([&] { editor->SaveMap(Path("written.txt")); });
        QCOMPARE(FirstLine(Path("written.txt")), title);
        QVERIFY(ReadAll(Path("written.txt")).startsWith(title + "\r\nterrain 1\r\n"));
    }

  private:
    QString Path(const QString& name) const { return folder->path() + u'/' + name; }

    // The first line the text map dialog shows.
    QString TextMapFirstLine() {
        QString line = QStringLiteral("<no dialog>");
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<TfrmTextMap*>(QApplication::activeModalWidget())) {
                // Raw: the plain text would show a no-break space as a space.
                line =
                    dialog->reMap->document()->toRawText().section(QChar::ParagraphSeparator, 0, 0);
                dialog->reject();
            }
        });
        editor->ViewMapAsText1->trigger();
        return line;
    }

    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
    std::optional<QString> chosen;
};

LODEFORGE_WINDOW_TEST_MAIN(TitleCharactersTest)
#include "test_title_characters.moc"
