#include "ui/TextMap.h"

#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/ErrorHandler.h"
#include "ui/FormFont.h"

namespace lodeforge {

TfrmTextMap* frmTextMap = nullptr;

void TTextLines::SetText(const QString& text) {
    FView->setPlainText(text);
}

TfrmTextMap::TfrmTextMap(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FLines(nullptr) {
    setWindowTitle(QStringLiteral("frmTextMap"));
    setFont(FormFont());
    setFixedSize(549, 465);

    reMap = new QPlainTextEdit(this);
    reMap->setAccessibleName(QStringLiteral("Map as text"));
    reMap->setReadOnly(true);
    reMap->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    reMap->setLineWrapMode(QPlainTextEdit::NoWrap);
    reMap->setWordWrapMode(QTextOption::NoWrap);
    reMap->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reMap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reMap->setFrameShape(QFrame::StyledPanel);
    reMap->setFrameShadow(QFrame::Sunken);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);
    reMap->setFont(fixed);
    // The selection keeps its highlight while a button has the focus.
    QPalette palette = reMap->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    reMap->setPalette(palette);
    FLines = TTextLines(reMap);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(36);
    Button2 = new QPushButton(QStringLiteral("Select All"), Panel1);
    Button2->setGeometry(5, 5, 75, 25);
    Button3 = new QPushButton(QStringLiteral("Copy to Clipboard"), Panel1);
    Button3->setGeometry(85, 5, 101, 25);
    Button1 = new QPushButton(QStringLiteral("&Close"), Panel1);
    Button1->setGeometry(465, 5, 75, 25);
    // Enter presses Close unless the focused control takes Enter itself: a focused button
    // presses itself (each is auto-default), and the text view swallows it (eventFilter).
    Button1->setDefault(true);
    for (QPushButton* button : {Button1, Button2, Button3}) {
        button->setAutoDefault(true);
    }
    reMap->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(reMap, 1);
    layout->addWidget(Panel1);

    // Tab order: the panel's buttons (Close, Select All, Copy), then the text.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, reMap);

    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));
}

void TfrmTextMap::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget() != nullptr) {
        move(parentWidget()->window()->geometry().center() - rect().center());
    }
    Button1->setFocus();
    // A modal dialog takes the keyboard, also where no window manager hands it over; the
    // request waits until the window really exists on the screen.
    QTimer::singleShot(0, this, [this] { activateWindow(); });
}

// The read-only view takes Enter as a multi-line editor does, though it changes nothing.
bool TfrmTextMap::eventFilter(QObject* watched, QEvent* event) {
    if (watched == reMap && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTextMap::Button2Click() {
    reMap->selectAll();
}

void TfrmTextMap::Button3Click() {
    Button2->click();
    reMap->copy();
}

}  // namespace lodeforge
