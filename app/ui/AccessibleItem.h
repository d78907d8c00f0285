#pragma once

#include <QAccessibleObject>

class QQuickItem;

namespace app {

/// What every item of the window that answers screen readers through an interface of its own shares
/// with Qt Quick's: its name and description (from its `Accessible` properties), its place on the
/// screen, its parent in the tree, and no children.
class AccessibleItem : public QAccessibleObject {
public:
    explicit AccessibleItem(QQuickItem* item);

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text type) const override;
    QRect rect() const override;

protected:
    QQuickItem* item() const;
    /// The `Accessible` attached object that QML made for the item; an item has one when QML gave it
    /// accessible properties, or when it is a control.
    QObject* attached() const;
    /// Invisible while it, or its window, is not shown.
    QAccessible::State shownState() const;
};

} // namespace app
