#include "app/ui/AccessibleProgressBar.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace app {

namespace {

// The Accessible attached object that QML made for `item`, which holds its name and description;
// an item has one when QML gave it accessible properties, or when it is a control.
QObject* accessibleAttached(const QQuickItem* item)
{
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    return item != nullptr && object->inherits("QQuickProgressBar") ? new AccessibleProgressBar(item) : nullptr;
}

// Tells screen readers each new value of the bar.
class ValueAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit ValueAnnouncer(QQuickItem* bar) : bar_(bar)
    {
        connect(bar, SIGNAL(valueChanged()), this, SLOT(announce()));
    }

private slots:
    void announce()
    {
        QAccessibleValueChangeEvent event(bar_, bar_->property("value"));
        QAccessible::updateAccessibility(&event);
    }

private:
    QQuickItem* bar_;
};

} // namespace

AccessibleProgressBar::AccessibleProgressBar(QQuickItem* bar)
    : QAccessibleObject(bar), announcer_(std::make_unique<ValueAnnouncer>(bar))
{
}

AccessibleProgressBar::~AccessibleProgressBar() = default;

void AccessibleProgressBar::install()
{
    QAccessible::installFactory(factory);
}

QQuickItem* AccessibleProgressBar::bar() const
{
    return static_cast<QQuickItem*>(object());
}

QWindow* AccessibleProgressBar::window() const
{
    return bar()->window();
}

QAccessibleInterface* AccessibleProgressBar::parent() const
{
    // The nearest item around it that a screen reader sees, or the window at the top.
    const QQuickItem* top = window() != nullptr ? bar()->window()->contentItem() : nullptr;
    for (QQuickItem* item = bar()->parentItem(); item != nullptr; item = item->parentItem()) {
        if (item == top)
            return QAccessible::queryAccessibleInterface(bar()->window());
        if (accessibleAttached(item) != nullptr)
            return QAccessible::queryAccessibleInterface(item);
    }
    return nullptr;
}

QString AccessibleProgressBar::text(QAccessible::Text type) const
{
    const QObject* attached = accessibleAttached(bar());
    if (attached == nullptr)
        return {};
    switch (type) {
    case QAccessible::Name:
        return attached->property("name").toString();
    case QAccessible::Description:
        return attached->property("description").toString();
    default:
        return {};
    }
}

QRect AccessibleProgressBar::rect() const
{
    if (window() == nullptr || !bar()->isVisible())
        return {};
    const QRectF scene = bar()->mapRectToScene(QRectF(0, 0, bar()->width(), bar()->height()));
    return QRect(window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QAccessible::State AccessibleProgressBar::state() const
{
    QAccessible::State state;
    state.invisible =
        window() == nullptr || !window()->isVisible() || !bar()->isVisible() || qFuzzyIsNull(bar()->opacity());
    state.readOnly = true;
    return state;
}

void* AccessibleProgressBar::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
}

QVariant AccessibleProgressBar::currentValue() const
{
    return bar()->property("value");
}

QVariant AccessibleProgressBar::maximumValue() const
{
    return bar()->property("to");
}

QVariant AccessibleProgressBar::minimumValue() const
{
    return bar()->property("from");
}

} // namespace app

#include "AccessibleProgressBar.moc"
