// The main window's place on the screen and the captions of the program's windows. On the
// offscreen platform the test reads them from Qt; run on a real X display (Xvfb, the xcb
// platform) it reads them from the X server too, as a desktop sees them: the window's place and
// its _NET_WM_NAME, in which Qt adds the application's name to every caption but the main
// window's and the error boxes'.
#include <QAbstractButton>
#include <QDockWidget>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <stdexcept>

#include "EditorTestSupport.h"
#include "X11Window.h"
#include "ui/TextMap.h"
#include "ui/WindowPlace.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A shown window's caption as Qt holds it and, on X11, as the X server holds it.
struct TCaption {
    QString Title;
    QString ShownName;  // _NET_WM_NAME; empty off X11
};

TCaption CaptionOf(QWidget& window) {
    TCaption caption{window.windowTitle(), {}};
    if (OnX11()) {
        TX11Display display;
        // Qt sets the name before it maps the window; the wait is for the server to have it.
        (void)QTest::qWaitFor([&] { return !display.NetWmName(window.winId()).isEmpty(); }, 2000);
        caption.ShownName = display.NetWmName(window.winId());
    }
    return caption;
}

QString Suffixed(const QString& caption) {
    return caption + QStringLiteral(" \u2014 Vantrel Lodeforge");
}

}  // namespace

class DesktopWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // The run on Xvfb is there for the X server's view: it must not pass without it.
        if (qEnvironmentVariableIsSet("LODEFORGE_X11")) {
            QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
            QVERIFY(TX11Display().Connected());
        }
    }
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    // A window of the designed outer size, 866 x 635.
    void theWindowsPlaceFitsWholeOnEveryScreen_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("large screen")
            << QRect(0, 0, 1920, 1200) << QRect(0, 0, 1920, 1200) << QPoint(465, 204);
        QTest::newRow("just large enough")
            << QRect(0, 0, 1331, 839) << QRect(0, 0, 1331, 839) << QPoint(465, 204);
        QTest::newRow("one pixel too narrow and too low")
            << QRect(0, 0, 1330, 838) << QRect(0, 0, 1330, 838) << QPoint(464, 203);
        QTest::newRow("1024 x 768")
            << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 768) << QPoint(158, 133);
        QTest::newRow("a panel along the top")
            << QRect(0, 0, 1024, 768) << QRect(0, 32, 1024, 736) << QPoint(158, 133);
        QTest::newRow("a panel along the top of a large screen")
            << QRect(0, 0, 1920, 1200) << QRect(0, 300, 1920, 900) << QPoint(465, 300);
        QTest::newRow("a second screen to the right")
            << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080) << QPoint(2385, 204);
        QTest::newRow("smaller than the window")
            << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QPoint(0, 0);
    }
    void theWindowsPlaceFitsWholeOnEveryScreen() {
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(WindowPlaceOn(QSize(866, 635), screen, available), place);
    }

    // At left 465, top 204 where the screen has room, otherwise where the window fits whole.
    void theWindowOpensAtItsPlace() {
        const QScreen* screen = editor->screen();
        const QRect available = screen->availableGeometry();
        const QSize frame = editor->frameGeometry().size();
        const QPoint expected = WindowPlaceOn(frame, screen->geometry(), available);
        if (available.contains(QRect(screen->geometry().topLeft() + QPoint(465, 204), frame))) {
            QCOMPARE(expected, screen->geometry().topLeft() + QPoint(465, 204));
        } else if (frame.width() <= available.width() && frame.height() <= available.height()) {
            QVERIFY(available.contains(QRect(expected, frame)));
        }
        QCOMPARE(editor->frameGeometry().topLeft(), expected);
        if (OnX11()) {
            TX11Display display;
            // Without a window manager the window has no frame: its place is the requested one.
            QCOMPARE(display.Place(editor->winId()), std::optional<QPoint>(expected));
        }
    }

    // The overview, a 264 x 264 window, beside the main window of the designed outer size.
    void theOverviewOpensBesideTheWindowOnItsScreen_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("room to the right")
            << QRect(465, 204, 866, 635) << QRect(0, 0, 1920, 1200) << QPoint(1339, 204);
        QTest::newRow("just room to the right")
            << QRect(465, 204, 866, 635) << QRect(0, 0, 1603, 1200) << QPoint(1339, 204);
        QTest::newRow("room to the left only")
            << QRect(414, 204, 866, 635) << QRect(0, 0, 1280, 1024) << QPoint(142, 204);
        QTest::newRow("no room beside: the screen's right edge")
            << QRect(158, 133, 866, 635) << QRect(0, 0, 1024, 768) << QPoint(760, 133);
        QTest::newRow("a second screen to the right")
            << QRect(2385, 204, 866, 635) << QRect(1920, 0, 1366, 768) << QPoint(2113, 204);
        QTest::newRow("the main window below the area's bottom")
            << QRect(0, 700, 866, 635) << QRect(0, 0, 1280, 800) << QPoint(874, 536);
    }
    void theOverviewOpensBesideTheWindowOnItsScreen() {
        QFETCH(QRect, main);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(BesideWindowPlace(QSize(264, 264), main, available, 8), place);
    }

    // Opened from the View menu, the overview docks beside the grid inside the main window, clear
    // of the menus, the tool bar, the palette and the properties; floated, it stands whole on
    // the main window's screen.
    void theOverviewDocksBesideTheGridAndFloatsOnTheScreen() {
        editor->miOverview->trigger();
        QDockWidget* overview = editor->frmOverview;
        QTRY_VERIFY(overview->isVisible());
        QVERIFY(!overview->isFloating());
        QCoreApplication::processEvents();
        const QRect docked(overview->mapTo(editor.get(), QPoint(0, 0)), overview->size());
        const QRect tools(editor->tbTools->mapTo(editor.get(), QPoint(0, 0)),
                          editor->tbTools->size());
        QVERIFY(docked.top() > tools.bottom());
        QVERIFY(docked.right() < editor->Panel1->mapTo(editor.get(), QPoint(0, 0)).x());
        QVERIFY(docked.bottom() < editor->Panel2->mapTo(editor.get(), QPoint(0, 0)).y());
        overview->setFloating(true);
        QVERIFY(QTest::qWaitForWindowExposed(overview));
        const QRect available = editor->screen()->availableGeometry();
        QTRY_VERIFY(available.contains(overview->frameGeometry()));
    }

    void theMainWindowIsCaptionedWithTheApplicationsNameAlone() {
        const TCaption caption = CaptionOf(*editor);
        QCOMPARE(caption.Title, QStringLiteral("Vantrel Lodeforge"));
        if (OnX11()) {
            QCOMPARE(caption.ShownName, QStringLiteral("Vantrel Lodeforge"));
        }
    }

    void theTextMapDialogIsCaptionedFrmTextMap() {
        std::optional<TCaption> caption;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfrmTextMap*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            if (QTest::qWaitForWindowExposed(dialog)) {
                caption = CaptionOf(*dialog);
            }
            dialog->reject();
        });
        editor->ViewMapAsText1->trigger();
        QVERIFY(caption);
        QCOMPARE(caption->Title, QStringLiteral("frmTextMap"));
        if (OnX11()) {
            QCOMPARE(caption->ShownName, Suffixed(QStringLiteral("frmTextMap")));
        }
    }

    void theFileDialogsAreCaptionedOpenAndSaveAs_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Open") << "miOpen"
                              << "Open";
        QTest::newRow("Save") << "miSave"
                              << "Save As";
        QTest::newRow("Save As") << "miSaveAs"
                                 << "Save As";
    }
    void theFileDialogsAreCaptionedOpenAndSaveAs() {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        std::optional<TCaption> shown;
        editor->RunFileDialog = [&](QFileDialog& dialog) -> std::optional<QString> {
            dialog.show();
            if (QTest::qWaitForWindowExposed(&dialog)) {
                shown = CaptionOf(dialog);
            }
            dialog.hide();
            return std::nullopt;
        };
        QAction* action = command == "miOpen"   ? editor->miOpen
                          : command == "miSave" ? editor->miSave
                                                : editor->miSaveAs;
        action->trigger();
        QVERIFY(shown);
        QCOMPARE(shown->Title, caption);
        if (OnX11()) {
            QCOMPARE(shown->ShownName, Suffixed(caption));
        }
    }

    void theErrorBoxIsCaptionedWithTheApplicationsNameAlone() {
        std::optional<TCaption> caption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            if (QTest::qWaitForWindowExposed(box)) {
                caption = CaptionOf(*box);
            }
            box->button(QMessageBox::Ok)->click();
        });
        RunCommand([] { throw std::runtime_error("Something failed"); });
        QVERIFY(caption);
        QCOMPARE(caption->Title, QStringLiteral("Vantrel Lodeforge"));
        if (OnX11()) {
            QCOMPARE(caption->ShownName, QStringLiteral("Vantrel Lodeforge"));
        }
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(DesktopWindowTest)
#include "test_desktop_window.moc"
