#pragma once

#include <QAccessibleObject>
#include <QAccessibleValueInterface>

#include <memory>

class QQuickItem;

namespace app {

/// What a screen reader sees of a progress bar of the window (`ProgressBar` of Qt Quick Templates,
/// determinate): its role, name and place, and its value between its bounds (`value`, `from`, `to`),
/// announced as it changes. Qt Quick gives progress bars no value of their own, so without this a
/// screen reader hears no progress.
class AccessibleProgressBar : public QAccessibleObject, public QAccessibleValueInterface {
public:
    explicit AccessibleProgressBar(QQuickItem* bar);
    ~AccessibleProgressBar() override;

    /// Makes every progress bar answer through this interface from now on. Qt Quick asks its own
    /// factory after those installed later, so this is called once the window's QML has loaded.
    static void install();

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text type) const override;
    QRect rect() const override;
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
    QQuickItem* bar() const;

    std::unique_ptr<QObject> announcer_;
};

} // namespace app
