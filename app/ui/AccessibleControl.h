#pragma once

#include "app/ui/AccessibleItem.h"

#include <QAccessibleActionInterface>

class QQuickItem;

namespace app {

/// What a screen reader sees of a button or check box of the window (`AbstractButton` of Qt Quick
/// Templates): its role, name, description and place, whether it is checked, whether it has the
/// keyboard, and whether it can act at all. Qt Quick reports every control as enabled, so without
/// this a screen reader offers controls that do nothing. A disabled control offers no action.
class AccessibleControl : public AccessibleItem, public QAccessibleActionInterface {
public:
    explicit AccessibleControl(QQuickItem* control);

    /// Makes every button and check box answer through this interface from now on. Qt Quick installs
    /// its own factory when its library loads and asks it after those installed later; this is
    /// called before the first control is made, so that Qt Quick's interface never answers for one.
    static void install();

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    /// Press and Toggle emit the control's `Accessible.pressAction` and `Accessible.toggleAction`,
    /// which the control answers as it answers a click.
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

} // namespace app
