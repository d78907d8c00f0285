#include "app/ui/AccessibleItem.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace app {

namespace {

// An item may hold more than one Accessible attached object: QML makes one wherever code finds the
// type by another route than Qt Quick's own. The one Qt Quick reads, which the type registry names,
// holds what the item's QML declares.
QObject* accessibleAttached(const QQuickItem* item)
{
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return qmlAttachedPropertiesObject(const_cast<QQuickItem*>(item),
                                               qmlAttachedPropertiesFunction(nullptr, child->metaObject()), false);
    return nullptr;
}

} // namespace

AccessibleItem::AccessibleItem(QQuickItem* item) : QAccessibleObject(item) {}

QQuickItem* AccessibleItem::item() const
{
    return static_cast<QQuickItem*>(object());
}

QObject* AccessibleItem::attached() const
{
    return accessibleAttached(item());
}

QWindow* AccessibleItem::window() const
{
    return item()->window();
}

QAccessibleInterface* AccessibleItem::parent() const
{
    // The nearest item around it that a screen reader sees, or the window at the top.
    const QQuickItem* top = window() != nullptr ? item()->window()->contentItem() : nullptr;
    for (QQuickItem* around = item()->parentItem(); around != nullptr; around = around->parentItem()) {
        if (around == top)
            return QAccessible::queryAccessibleInterface(item()->window());
        if (accessibleAttached(around) != nullptr)
            return QAccessible::queryAccessibleInterface(around);
    }
    return nullptr;
}

QString AccessibleItem::text(QAccessible::Text type) const
{
    const QObject* properties = attached();
    if (properties == nullptr)
        return {};
    switch (type) {
    case QAccessible::Name:
        return properties->property("name").toString();
    case QAccessible::Description:
        return properties->property("description").toString();
    default:
        return {};
    }
}

QRect AccessibleItem::rect() const
{
    if (window() == nullptr || !item()->isVisible())
        return {};
    const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    return QRect(window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QAccessible::State AccessibleItem::shownState() const
{
    QAccessible::State state;
    state.invisible =
        window() == nullptr || !window()->isVisible() || !item()->isVisible() || qFuzzyIsNull(item()->opacity());
    return state;
}

} // namespace app
