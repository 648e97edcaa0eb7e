/*
 * Plays a user's part in a live editor window and reads back what the window, its level and its
 * files hold, for the window tests and the command-driven editor. Input goes in as Qt test events
 * aimed at the window, the grid's viewport or the palette list, so the window must have been shown
 * first. Pictures are checked by building the expected cell separately and comparing it with
 * pixels taken from the screen. Dialogs block the code that opens them, so the helpers for them
 * set a timer beforehand and act from inside the dialog's own event loop.
 */
#include "EditorTestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>

#include "document/Palette.h"
#include "mapformat/TileCodes.h"
#include "widgets/ImageListBox.h"

namespace lodeforge::testkit {

std::unique_ptr<TBrineholdEditor> StartEditor() {
    auto editor = std::make_unique<TBrineholdEditor>();
    editor->show();
    editor->activateWindow();
    // Typing goes to the application's focus widget, which needs an active window. A window that
    // stays inactive only gives a warning here and is returned all the same, so later key failures
    // may start at this point.
    if (!QTest::qWaitForWindowActive(editor.get())) {
        qWarning("editor window did not become active");
    }
    return editor;
}

void Press(TBrineholdEditor& editor, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(editor.windowHandle(), key, modifiers);
}

void Type(TBrineholdEditor& editor, const QString& text) {
    for (QChar c : text) {
        // The focus widget is asked for again for every character, so when one character moves the
        // focus, the next goes to the new widget.
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    (void)editor;
}

QPoint CellCentre(const TBrineholdEditor& editor, int col, int row) {
    return editor.dgLevel->CellRect(col, row).center();
}

void Wheel(TBrineholdEditor& editor, QPoint pos, int notches, Qt::KeyboardModifiers modifiers) {
    QWidget* viewport = editor.dgLevel->viewport();
    // Qt counts 120 units of angle for one wheel notch, so 2 notches give 240 and -1 gives -120.
    // The pixel delta stays empty, as with a plain wheel mouse.
    QWheelEvent wheel(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, notches * 120),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

void SelectCells(TBrineholdEditor& editor, int left, int top, int right, int bottom) {
    QWidget* viewport = editor.dgLevel->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(editor, left, top));
    // The cell's place is worked out anew for the move and for the release, not kept from before
    // the press. For a single cell all three events land on the same point.
    QTest::mouseMove(viewport, CellCentre(editor, right, bottom));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(editor, right, bottom));
}

void DoubleClickTile(TBrineholdEditor& editor, int position) {
    QListWidgetItem* item = editor.lbTiles->item(position);
    // Scrolling has to come first: the item's rectangle is in viewport coordinates, and for an
    // entry out of view its centre would lie outside the viewport. The position must be an
    // existing row.
    editor.lbTiles->scrollToItem(item);
    const QPoint centre = editor.lbTiles->visualItemRect(item).center();
    // A user's double click begins with an ordinary click, so the list gets one at the same point
    // before the double-click event.
    QTest::mouseClick(editor.lbTiles->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(editor.lbTiles->viewport(), Qt::LeftButton, {}, centre);
}

QImage ScreenCell(const TBrineholdEditor& editor, int col, int row) {
    const QRect cell = editor.dgLevel->CellRect(col, row);
    // CellRect is relative to the grid's viewport while the grab counts from the window's corner,
    // hence the mapping.
    const QPoint topLeft = editor.dgLevel->viewport()->mapTo(&editor, cell.topLeft());
    const QPixmap screen = editor.windowHandle()->screen()->grabWindow(
        editor.winId(), topLeft.x(), topLeft.y(), cell.width(), cell.height());
    // QImage compares unequal when formats differ, so this must stay the format ExpectedCell
    // builds.
    return screen.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage ExpectedCell(const TBrineholdEditor& editor, int position, bool selected) {
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    QImage cell(32, 32, QImage::Format_RGB32);
    // A position below 0 stands for an empty cell, which is this background alone. The highlight
    // is taken from the active colour group, so selected cells match only in an active window.
    cell.fill(selected ? highlight : QColor(Qt::black));
    if (position < 0) {
        return cell;
    }
    const QImage picture = editor.ilTiles.Render(
        Palette[position].ImageIndex, selected ? TDrawingStyle::Selected : TDrawingStyle::Normal);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Cyan is the transparent colour: the mask drops alpha, so 0xFF00FFFF is skipped and
            // the background stays, while 0xFF00FFFE is drawn.
            if ((pixel & 0xFFFFFF) != 0x00FFFF) {
                cell.setPixel(x, y, pixel | 0xFF000000);
            }
        }
    }
    return cell;
}

// The cell is finished at 32 pixels, background included, and only then scaled, so smoothing
// blends the picture's edges with the background. A size equal to the default takes the unsmoothed
// way.
QImage ExpectedCell(const TBrineholdEditor& editor, int position, bool selected, int cellSize) {
    return ExpectedCell(editor, position, selected)
        .scaled(cellSize, cellSize, Qt::IgnoreAspectRatio,
                cellSize < TDrawGrid::DefaultCellSize ? Qt::SmoothTransformation
                                                      : Qt::FastTransformation);
}

bool ShowsCell(const QImage& shown, const QImage& expected, int cellSize) {
    // Images of different sizes go to the exact comparison, which fails them, so the loops below
    // never read outside the smaller one.
    if (cellSize >= TDrawGrid::DefaultCellSize || shown.size() != expected.size()) {
        return shown == expected;
    }
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // A channel of 100 passes against 103 and fails against 104; one such channel in one
            // pixel fails the whole cell.
            if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 ||
                std::abs(qBlue(a) - qBlue(b)) > 3) {
                return false;
            }
        }
    }
    return true;
}

QString ErrorShownBy(const std::function<void()>& action) {
    QString text;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    // The action does not return while its box is open, so the box is handled from this timer,
    // which fires in the box's event loop. It keeps running after a box is closed, so of several
    // boxes in a row the last one's text is returned.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = true;
        text = box->text();
        // A box of the wrong kind is still closed, or the action would never return; the changed
        // text makes the caller's comparison fail.
        if (box->windowTitle() != ApplicationTitle || box->icon() != QMessageBox::Critical) {
            text = "wrong box: " + box->windowTitle() + " / " + text;
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    action();
    poll.stop();
    // The marker tells an action without a box from one whose box had an empty text. ExpectNoError
    // compares with the same words, so both must change together.
    return seen ? text : QStringLiteral("<no message box>");
}

void ExpectNoError(const std::function<void()>& action) {
    const QString shown = ErrorShownBy(action);
    // A failed check returns from this helper only; the calling test runs on unless it looks for
    // the failure itself.
    QCOMPARE(shown, QStringLiteral("<no message box>"));
}

QStringList VisibleRows(const TBrineholdEditor& editor) {
    QStringList rows;
    const TLevelGrid& level = editor.Level();
    for (int y = 0; y < editor.dgLevel->RowCount(); ++y) {
        QString row;
        for (int x = 0; x < editor.dgLevel->ColCount(); ++x) {
            const TCell cell = level[x][y];
            row += IsEmptyCell(cell) ? QChar(u'.') : QChar(QLatin1Char(MapCharOfPosition(cell)));
        }
        rows << row;
    }
    return rows;
}

QString LevelState(const TBrineholdEditor& editor) {
    const TLevelProperties properties = editor.LevelProperties();
    QString state = QStringLiteral(
                        "title %1\nterrain %2 background %3 water %4\n"
                        "fields %5 x %6\nfile %7\n")
                        .arg(QString::fromLatin1(properties.Title.c_str()))
                        .arg(properties.Terrain)
                        .arg(properties.Background)
                        .arg(QString::fromStdString(properties.WaterType))
                        .arg(properties.Width)
                        .arg(properties.Height)
                        .arg(editor.FileName());
    const TLevelGrid& level = editor.Level();
    state += QStringLiteral("stored %1 x %2\n").arg(level.ColumnCount()).arg(level.StoredHeight());
    for (int y = 0; y < level.StoredHeight(); ++y) {
        QString row;
        for (int x = 0; x < level.ColumnCount(); ++x) {
            const TCell cell = level[x][y];
            row += IsEmptyCell(cell) ? QChar(u'.') : QChar(QLatin1Char(MapCharOfPosition(cell)));
        }
        // Every row ends in a line break, the last one too, so the driven editor can append its
        // "end" as a line of its own.
        state += row + u'\n';
    }
    return state;
}

void RunKeptLevels(QAction* item, const std::function<void(TfrmKeptLevels&)>& act) {
    bool acted = false;
    // Queued before the trigger, because the trigger returns only once the dialog is closed; the
    // shot runs inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmKeptLevels*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        acted = true;
        act(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    item->trigger();
    QVERIFY2(acted, "no list of kept levels was shown");
}

QString SavedDifference(const TBrineholdEditor& window, const QString& path) {
    // This second editor is never shown; it only loads the file, and a load that throws is
    // reported as a difference.
    TBrineholdEditor fresh;
    try {
        fresh.LoadMap(path);
    } catch (const std::exception& error) {
        return QStringLiteral("a fresh editor cannot open it: ") +
               QString::fromLocal8Bit(error.what());
    }
    const TLevelProperties shown = window.LevelProperties();
    const TLevelProperties opened = fresh.LevelProperties();
    const auto property = [](const char* name, const auto& window, const auto& opened) {
        return QStringLiteral("%1: the window shows %2, the opened file %3")
            .arg(QLatin1String(name))
            .arg(window)
            .arg(opened);
    };
    // Only the first difference found is returned, with the properties checked before the cells.
    if (shown.Title != opened.Title) {
        return property("title", QString::fromLatin1(shown.Title.c_str()),
                        QString::fromLatin1(opened.Title.c_str()));
    }
    if (shown.Terrain != opened.Terrain) {
        return property("terrain", shown.Terrain, opened.Terrain);
    }
    if (shown.Background != opened.Background) {
        return property("background", shown.Background, opened.Background);
    }
    if (shown.WaterType != opened.WaterType) {
        return property("water type", QString::fromStdString(shown.WaterType),
                        QString::fromStdString(opened.WaterType));
    }
    // Settled before the cells are compared, so that one width and height serve for both levels
    // below.
    if (shown.Width != opened.Width || shown.Height != opened.Height) {
        return property("size", QStringLiteral("%1 x %2").arg(shown.Width).arg(shown.Height),
                        QStringLiteral("%1 x %2").arg(opened.Width).arg(opened.Height));
    }
    // The grid shows the fields' extent; a cell past the stored level shows empty.
    const auto cell = [](const TLevelGrid& level, int x, int y) {
        // With a width of 20 and 15 stored columns, x = 17 reads as empty and equals a stored
        // empty cell there.
        return level.Contains(x, y) ? level[x][y] : EmptyCell;
    };
    for (int x = 0; x < shown.Width; ++x) {
        for (int y = 0; y < shown.Height; ++y) {
            if (cell(window.Level(), x, y) != cell(fresh.Level(), x, y)) {
                return QStringLiteral("cell (%1, %2): the window shows %3, the opened file %4")
                    .arg(x)
                    .arg(y)
                    .arg(int{cell(window.Level(), x, y)})
                    .arg(int{cell(fresh.Level(), x, y)});
            }
        }
    }
    // This last check concerns the window alone: the cells were compared over the fields' extent,
    // which says nothing of the grid unless the two agree.
    if (window.dgLevel->ColCount() != shown.Width || window.dgLevel->RowCount() != shown.Height) {
        return QStringLiteral("the window's grid shows %1 x %2 cells, its fields %3 x %4")
            .arg(window.dgLevel->ColCount())
            .arg(window.dgLevel->RowCount())
            .arg(shown.Width)
            .arg(shown.Height);
    }
    return {};
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray FirstLine(const QString& path) {
    const QByteArray bytes = ReadAll(path);
    // Without a CR LF the index is -1 and left() gives an empty array, so an unreadable file
    // yields an empty line here, not the marker.
    return bytes.left(bytes.indexOf("\r\n"));
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening for writing empties an existing file, so no tail of a longer one remains. The file
    // is closed, and its buffer written out, when the function returns.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace lodeforge::testkit
