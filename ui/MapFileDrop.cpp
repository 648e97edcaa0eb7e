#include "ui/MapFileDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace lodeforge {

TMapFileDrop::TMapFileDrop(QWidget* window, std::function<void(const QString&)> open)
    : QObject(window), FWindow(window), FOpen(std::move(open)) {
    // Drags over widgets that take no drops of their own reach the window.
    FWindow->setAcceptDrops(true);
    // The fields take text drops; a file is the window's wherever it is dropped.
    qApp->installEventFilter(this);
}

TMapFileDrop::~TMapFileDrop() {
    qApp->removeEventFilter(this);
}

QString TMapFileDrop::MapFileOf(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().constFirst();
    // A file of this machine only: "file:///path" or "file://localhost/path". Another host's
    // ("file://server/share/a.txt") is no file here, whatever local path its name resembles.
    const QString host = url.host();
    if (!url.isLocalFile() ||
        !(host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)) {
        return {};
    }
    QString path = host.isEmpty() ? url.toLocalFile() : url.path();
    if (QFileInfo(path).isDir()) {
        return {};
    }
    return path;
}

bool TMapFileDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != FWindow) {
        return false;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    const QString file = MapFileOf(drag->mimeData());
    if (file.isEmpty()) {
        return false;  // not a map file: the widget under the pointer decides
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop) {
        // Opened once the drop is over, so the program the file came from is not kept
        // waiting while an error box is up.
        QMetaObject::invokeMethod(
            this, [this, file] { FOpen(file); }, Qt::QueuedConnection);
    }
    return true;
}

}  // namespace lodeforge
