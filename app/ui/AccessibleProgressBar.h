#pragma once

#include "app/ui/AccessibleItem.h"

#include <QAccessibleValueInterface>

#include <memory>

class QQuickItem;

namespace app {

/// What a screen reader sees of a progress bar of the window (`ProgressBar` of Qt Quick Templates,
/// determinate): its role, name and place, and its value between its bounds (`value`, `from`, `to`),
/// announced as it changes. Qt Quick gives progress bars no value of their own, so without this a
/// screen reader hears no progress.
class AccessibleProgressBar : public AccessibleItem, public QAccessibleValueInterface {
public:
    explicit AccessibleProgressBar(QQuickItem* bar);
    ~AccessibleProgressBar() override;

    /// Makes every progress bar answer through this interface from now on. Qt Quick installs its
    /// own factory when its library loads and asks it after those installed later; this is called
    /// before the first bar is made, so that Qt Quick's interface never answers for one.
    static void install();

    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    /// A progress bar shows a value; a screen reader cannot set it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 0.0; }

private:
    std::unique_ptr<QObject> announcer_;
};

} // namespace app
