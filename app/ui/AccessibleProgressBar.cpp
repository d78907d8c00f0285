/*
 * Gives Qt Quick progress bars a read-only accessibility interface whose value, minimum and
 * maximum are the bar's value, from and to properties. Each interface owns its own ValueAnnouncer,
 * connected by signal name to the bar's valueChanged, which sends each new value to screen
 * readers. The factory answers only for QQuickProgressBar items and returns null for anything
 * else.
 */
#include "app/ui/AccessibleProgressBar.h"

#include <QQuickItem>

namespace app {

namespace {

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
        // String-based SIGNAL and SLOT connect by name at run time, so the bar needs no
        // compile-time type here.
        connect(bar, SIGNAL(valueChanged()), this, SLOT(announce()));
    }

private slots:
    void announce()
    {
        // The event reports the bar as the object, together with its current value property.
        QAccessibleValueChangeEvent event(bar_, bar_->property("value"));
        QAccessible::updateAccessibility(&event);
    }

private:
    QQuickItem* bar_;
};

} // namespace

AccessibleProgressBar::AccessibleProgressBar(QQuickItem* bar)
    : AccessibleItem(bar), announcer_(std::make_unique<ValueAnnouncer>(bar))
{
}

// Defined out of line so that unique_ptr can delete ValueAnnouncer, a type declared only in this
// file.
AccessibleProgressBar::~AccessibleProgressBar() = default;

void AccessibleProgressBar::install()
{
    QAccessible::installFactory(factory);
}

QAccessible::State AccessibleProgressBar::state() const
{
    QAccessible::State state = shownState();
    // Screen readers may read the value but not set it.
    state.readOnly = true;
    return state;
}

void* AccessibleProgressBar::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
}

QVariant AccessibleProgressBar::currentValue() const
{
    return item()->property("value");
}

QVariant AccessibleProgressBar::maximumValue() const
{
    return item()->property("to");
}

QVariant AccessibleProgressBar::minimumValue() const
{
    return item()->property("from");
}

} // namespace app

#include "AccessibleProgressBar.moc"
