#include "widgets/ItemViewAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace lodeforge {

namespace {

class TCurrentItemReader : public QObject {
  public:
    explicit TCurrentItemReader(QAbstractItemView& view) : QObject(&view), FView(&view) {
        view.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the view's own focus report, so that the tool ends on the item. (The view is
        // compared as the object it is, also while it is being destroyed.)
        if (watched == parent() && event->type() == QEvent::FocusIn) {
            QTimer::singleShot(0, this, [this] { Report(); });
        }
        return false;
    }

  private:
    void Report() {
        if (!FView || !FView->hasFocus() || !FView->currentIndex().isValid()) {
            return;
        }
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(FView.data());
        QAccessibleTableInterface* table = view != nullptr ? view->tableInterface() : nullptr;
        QAccessibleInterface* item =
            table != nullptr
                ? table->cellAt(FView->currentIndex().row(), FView->currentIndex().column())
                : nullptr;
        if (item != nullptr) {
            QAccessibleEvent focus(item, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }

    QPointer<QAbstractItemView> FView;
};

}  // namespace

void ReadCurrentItemOnFocus(QAbstractItemView& view) {
    new TCurrentItemReader(view);
}

}  // namespace lodeforge
