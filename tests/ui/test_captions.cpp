// Every caption of the window and of the text map dialog shows whole at its widget's designed
// size: the text the style lays out for each button, label, group box and chooser entry is
// measured against the room the style gives it. The widgets are found by walking the window,
// so captions added later are measured too.
#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "ui/TextMap.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

QString WithoutMnemonic(QString text) {
    // "&&" shows one ampersand, a lone "&" marks the access key and shows nothing.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The pairs must be set aside before this line removes the lone ones: "Save && &Load" becomes
    // "Save \x01 Load" here and "Save & Load" after the next step.
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString Describe(const QWidget* widget, const QString& caption, const QSize& needed,
                 const QSize& room) {
    // The font asked for and the family really used are both given, because a substituted font has
    // other widths and can by itself cause a cut-off.
    return QStringLiteral("%1 %2 \"%3\" needs %4x%5 but has %6x%7 (font %8, shown as %9)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), caption)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height())
        .arg(widget->font().toString(), QFontInfo(widget->font()).family());
}

// The room a push button's style paints its label in, and the label's size.
std::optional<QString> PushButtonCutOff(const QPushButton* button) {
    // QPushButton fills its style option in a protected method, so the parts used for the
    // measurement are copied by hand.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // A style may set aside extra room for the frame of a default button, which leaves less for
    // the label.
    if (button->isDefault()) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    if (button->autoDefault()) {
        option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!button->icon().isNull()) {
        // The icon stands beside the text with 4 pixels between: a 16 pixel icon and a 50 pixel
        // text need 70.
        needed.rwidth() += button->iconSize().width() + 4;
    }
    if (needed.width() > room.width() || needed.height() > room.height()) {
        return Describe(button, button->text(), needed, room.size());
    }
    return std::nullopt;
}

std::optional<QString> LabelCutOff(const QLabel* label) {
    if (label->text().isEmpty()) {
        return std::nullopt;
    }
    // The label's margin is taken off on all four sides, as text is not drawn there.
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    QSize needed;
    // This is the choice QLabel makes itself: automatic text counts as rich only when it looks
    // like markup.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A document has a margin of its own by default, which would be added to the needed size.
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap()) {
            // The width must be set before the size is read, so that the height is that of the
            // wrapped lines.
            document.setTextWidth(room.width());
        }
        needed = document.size().toSize();
    } else if (label->wordWrap()) {
        // The rectangle is over a million pixels high, so only its width limits the layout and the
        // true height comes out. A word wider than the room is not broken, and then the width
        // check below finds it.
        needed = label->fontMetrics()
                     .boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                   Qt::TextWordWrap | Qt::TextShowMnemonic, label->text())
                     .size();
    } else {
        needed = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
    }
    if (needed.width() > room.width() || needed.height() > room.height()) {
        return Describe(label, label->text(), needed, room.size());
    }
    return std::nullopt;
}

std::optional<QString> GroupBoxCutOff(const QGroupBox* box) {
    if (box->title().isEmpty()) {
        return std::nullopt;
    }
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QSize needed = box->fontMetrics().size(Qt::TextShowMnemonic, box->title());
    // The style decides where the title goes, so that place must lie inside the box, and the text
    // must also fit its width.
    if (!box->rect().contains(label) || needed.width() > label.width()) {
        return Describe(box, box->title(), needed, label.size());
    }
    return std::nullopt;
}

// Each entry's caption as the closed chooser shows it, beside the entry's picture.
std::optional<QString> ComboBoxCutOff(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.iconSize = combo->iconSize();
    option.subControls = QStyle::SC_All;
    // The field is the same for all entries; only the picture beside the text changes the room, so
    // that is taken off inside the loop.
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i) {
        // The style draws the text 1 pixel in, after the picture and 4 pixels, clipped to the
        // field.
        QRect room = field.adjusted(1, 0, 0, 0);
        if (!combo->itemIcon(i).isNull()) {
            // In a field 100 pixels wide, an entry with a 32 pixel picture has 100 - 1 - 32 - 4 =
            // 63 pixels left for its text.
            room.setLeft(room.left() + combo->iconSize().width() + 4);
        }
        // No mnemonic flag here: an ampersand in an entry is shown as it stands and takes up
        // width.
        const QSize needed = combo->fontMetrics().size(0, combo->itemText(i));
        if (needed.width() > room.width() || needed.height() > room.height()) {
            // The first entry that does not fit ends the search, so later ones are not reported
            // until it is put right.
            return Describe(combo, combo->itemText(i), needed, room.size());
        }
    }
    return std::nullopt;
}

// Other buttons with a caption (tool buttons, check boxes) need their size hint's width.
std::optional<QString> OtherButtonCutOff(const QAbstractButton* button) {
    if (button->text().isEmpty()) {
        return std::nullopt;
    }
    // A tool button that shows only its icon never draws its text, so nothing can be cut off.
    if (const auto* tool = qobject_cast<const QToolButton*>(button);
        tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        return std::nullopt;
    }
    // The hint covers what the style adds around the text, such as a check box's indicator, so it
    // is compared with the whole button.
    const QSize needed = button->sizeHint();
    if (needed.width() > button->width() || needed.height() > button->height()) {
        return Describe(button, WithoutMnemonic(button->text()), needed, button->size());
    }
    return std::nullopt;
}

// The captions cut off in `window`'s shown widgets; how many were measured goes to `measured`.
QStringList CutOffCaptions(const QWidget* window, int& measured) {
    QStringList cutOff;
    measured = 0;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Visibility is asked relative to the window, so the answer does not depend on the window
        // itself being shown. Children that are windows of their own, such as menus and dialogs,
        // are left out.
        if (!widget->isVisibleTo(window) || widget->window() != window) {
            continue;
        }
        std::optional<QString> problem;
        // A push button is also an abstract button, so it must be tried first or it would get the
        // size hint check instead.
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            problem = PushButtonCutOff(button);
        } else if (const auto* other = qobject_cast<const QAbstractButton*>(widget)) {
            problem = OtherButtonCutOff(other);
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            problem = LabelCutOff(label);
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            problem = GroupBoxCutOff(box);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            problem = ComboBoxCutOff(combo);
        } else {
            continue;
        }
        // Counts each widget of a known kind, one with an empty caption too. The tests check the
        // number, since a walk that met no widgets would also report nothing cut off.
        ++measured;
        if (problem) {
            cutOff << *problem;
        }
    }
    return cutOff;
}

}  // namespace

// Qt Test calls init and cleanup around each test, so each works in a fresh editor that is gone
// before the next starts. The dialog test measures from a timer shot, because opening the dialog
// blocks the test function.
class CaptionsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    void everyCaptionOfTheWindowShowsWhole() {
        int measured = 0;
        const QStringList cutOff = CutOffCaptions(editor.get(), measured);
        // Taken before the check, which leaves the function on failure, so that a failing run has
        // its picture too.
        KeepTestPicture(editor->grab().toImage(), QStringLiteral("window"));
        QVERIFY2(cutOff.isEmpty(), qPrintable(cutOff.join(u'\n')));
        // The button, the palette's hint, the group box, its six captions, three choosers.
        QVERIFY2(measured >= 11, qPrintable(QString::number(measured)));
    }

    void everyCaptionOfTheTextMapDialogShowsWhole() {
        QStringList cutOff;
        int measured = 0;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfrmTextMap*>(QApplication::activeModalWidget());
            // Inside the lambda a failed check leaves only the lambda; "ran" then stays false and
            // the test function fails as well.
            QVERIFY(dialog != nullptr);
            // The shot can come before the dialog is on the screen, so this lets events run until
            // it is.
            QTRY_VERIFY(dialog->isVisible());
            cutOff = CutOffCaptions(dialog, measured);
            KeepTestPicture(dialog->grab().toImage(), QStringLiteral("text-map-dialog"));
            ran = true;
            // Closing the dialog is what lets the trigger below return.
            dialog->reject();
        });
        editor->ViewMapAsText1->trigger();
        // Checked first, because the list of cut-off captions is also empty when the lambda gave
        // up early or never ran.
        QVERIFY(ran);
        QVERIFY2(cutOff.isEmpty(), qPrintable(cutOff.join(u'\n')));
        // An exact number, unlike the window's lower bound: a widget of a measured kind added to
        // the dialog changes it.
        QCOMPARE(measured, 3);
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

// The private state folder is set up before the application and outlives it, and the test object
// is destroyed while the application still exists.
LODEFORGE_WINDOW_TEST_MAIN(CaptionsTest)
#include "test_captions.moc"
