#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace lodeforge {

// Lets the user drop a map file anywhere onto a window: a drag that carries exactly one local
// file (file:///PATH or file://localhost/PATH, never another host's) is taken wherever it is
// over the window, its fields included, and once the drop is over the file's path goes to
// `open`. The drop is always a copy, so a file manager never deletes what was dragged.
class TMapFileDrop : public QObject {
  public:
    TMapFileDrop(QWidget* window, std::function<void(const QString&)> open);
    ~TMapFileDrop() override;

    // The file a drag carries, or an empty string when it carries anything else.
    static QString MapFileOf(const QMimeData* data);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* FWindow;
    std::function<void(const QString&)> FOpen;
};

}  // namespace lodeforge
