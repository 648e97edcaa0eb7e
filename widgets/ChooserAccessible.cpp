/*
 * Gives a marked combo box an accessible object that offers its current entry both as value and as
 * read-only text. The property set on the chooser links the two halves: MakeChooserAccessible sets
 * it, and the factory, which Qt calls when it needs an accessible object, looks for it and leaves
 * other combo boxes to Qt. Nothing is cached here, since each text query reads the combo box
 * afresh.
 */
#include "widgets/ChooserAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

#include "widgets/Announcer.h"

namespace lodeforge {

namespace {

// The property that marks a chooser made accessible so.
constexpr char ChooserProperty[] = "lodeforgeChooser";

class TChooserAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit TChooserAccessible(QComboBox* chooser)
        : QAccessibleWidget(chooser, QAccessible::ComboBox) {}

    QComboBox* Chooser() const { return static_cast<QComboBox*>(widget()); }

    // The cast matters: the text base lies at its own offset within the object, and a void pointer
    // carries no type by which a caller could adjust it.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return Chooser()->currentText();
        }
        return QAccessibleWidget::text(kind);
    }
    // The dropped list is a window of its own: the chooser shows no children.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // The text: the chosen entry's, read-only.
    QString text(int startOffset, int endOffset) const override {
        // The end offset is exclusive: for "Terrain 1", 0 to 7 gives "Terrain".
        return Chooser()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override {
        return static_cast<int>(Chooser()->currentText().size());
    }
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports an empty run at the offset, with no attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }
};

// Returning null lets Qt go on to its other factories.
QAccessibleInterface* ChooserFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox") && object != nullptr &&
        object->property(ChooserProperty).toBool()) {
        return new TChooserAccessible(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

}  // namespace

void MakeChooserAccessible(QComboBox& chooser) {
    static const bool Installed = [] {
        QAccessible::installFactory(ChooserFactory);
        return true;
    }();
    (void)Installed;
    // Must come before the query below, which may build the object on the spot: without the mark
    // the factory would decline.
    chooser.setProperty(ChooserProperty, true);
    // An accessible object made for it before (a chooser filled while a tool listens) gives way
    // to the chooser's own.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&chooser);
        made != nullptr && dynamic_cast<TChooserAccessible*>(made) == nullptr) {
        // Drops the object from Qt's cache, so the next query goes through the factory again.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    // With the chooser as context, the connection ends with it, so the captured reference cannot
    // dangle.
    QObject::connect(&chooser, &QComboBox::currentIndexChanged, &chooser, [&chooser] {
        if (chooser.hasFocus()) {
            TAnnouncer::Of(chooser).Say(chooser.currentText());
        }
    });
}

}  // namespace lodeforge
