/*
 * Gives Qt Quick buttons and check boxes their own accessibility interface. The factory answers
 * only for items derived from QQuickAbstractButton. Each interface connects its control's
 * enabledChanged signal to one shared announcer, which sends a state change for that control.
 * Role, state and actions are read from the item's live properties. doAction forwards Press and
 * Toggle to the control's Accessible attached object by method name.
 */
#include "app/ui/AccessibleControl.h"

#include <QQuickItem>

namespace app {

namespace {

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    // Returning null for any other object leaves it to the other installed factories.
    return item != nullptr && object->inherits("QQuickAbstractButton") ? new AccessibleControl(item) : nullptr;
}

// Tells screen readers when a control becomes enabled or disabled, which Qt Quick does not. Qt may
// make more than one interface for a QML object while its type is still being set up; there is one
// announcer, connected once to each control.
class EnabledAnnouncer : public QObject {
    Q_OBJECT
public:
    static EnabledAnnouncer& instance()
    {
        static EnabledAnnouncer announcer;
        return announcer;
    }

public slots:
    // sender() names the control, so this only works when reached through a signal; the event
    // marks disabled and focusable as changed.
    void announce()
    {
        QAccessible::State changed;
        changed.disabled = true;
        changed.focusable = true;
        QAccessibleStateChangeEvent event(sender(), changed);
        QAccessible::updateAccessibility(&event);
    }
};

} // namespace

AccessibleControl::AccessibleControl(QQuickItem* control) : AccessibleItem(control)
{
    // UniqueConnection keeps a second interface for the same control from adding a second
    // announcement.
    QObject::connect(control, &QQuickItem::enabledChanged, &EnabledAnnouncer::instance(), &EnabledAnnouncer::announce,
                     Qt::UniqueConnection);
}

void AccessibleControl::install()
{
    QAccessible::installFactory(factory);
}

QAccessible::Role AccessibleControl::role() const
{
    // Any QQuickCheckBox is a check box; every other control is a button.
    return item()->inherits("QQuickCheckBox") ? QAccessible::CheckBox : QAccessible::Button;
}

QAccessible::State AccessibleControl::state() const
{
    QAccessible::State state = shownState();
    state.disabled = !item()->isEnabled();
    // Focusable only when it is enabled and also takes focus on Tab.
    state.focusable = item()->isEnabled() && item()->activeFocusOnTab();
    state.focused = item()->hasActiveFocus();
    state.checkable = item()->property("checkable").toBool();
    state.checked = item()->property("checked").toBool();
    return state;
}

void* AccessibleControl::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList AccessibleControl::actionNames() const
{
    // A disabled control lists no actions, so doAction below then ignores every name.
    if (!item()->isEnabled())
        return {};
    return {role() == QAccessible::CheckBox ? toggleAction() : pressAction(), setFocusAction()};
}

void AccessibleControl::doAction(const QString& actionName)
{
    if (!actionNames().contains(actionName))
        return;
    // Set Focus is handled here; only Press and Toggle go on to the attached object.
    if (actionName == setFocusAction()) {
        item()->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (QObject* properties = attached())
        QMetaObject::invokeMethod(properties, actionName == toggleAction() ? "toggleAction" : "pressAction");
}

} // namespace app

#include "AccessibleControl.moc"
