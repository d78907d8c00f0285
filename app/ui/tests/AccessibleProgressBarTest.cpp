/*
 * Tests that AccessibleProgressBar gives a Templates progress bar a read-only value interface and
 * a place in its window for a screen reader. The fixture makes the window through QmlTestWindow,
 * with the factory installed before the items are made, and finds the bar by name. Each test
 * queries the bar's interface and checks it against the bar's properties as they change.
 */
#include "app/ui/AccessibleProgressBar.h"
#include "app/ui/tests/QmlTestWindow.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace app {
namespace {

// A window with a progress bar inside a plain item, as the installing page lays it out.
class AccessibleProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before item(), which calls findChild on the window without testing it for null.
        ASSERT_NE(window_.window(), nullptr) << window_.error();
        bar_ = window_.item("bar");
        ASSERT_NE(bar_, nullptr);
    }

    // The bar sits at y 4 inside an item at (20,30), so its window position is (20,34), as the
    // geometry test expects.
    testing::QmlTestWindow window_{R"(
        import QtQuick
        import QtQuick.Templates as T
        Window {
            width: 300
            height: 100
            visible: true
            Item {
                x: 20
                y: 30
                width: 200
                height: 20
                T.ProgressBar {
                    objectName: "bar"
                    y: 4
                    width: 200
                    height: 6
                    from: 0
                    to: 1
                    value: 0.25
                    Accessible.name: "Installing"
                    Accessible.description: "Two of eight done"
                }
            }
        })", AccessibleProgressBar::install};
    QQuickItem* bar_ = nullptr;
};

TEST_F(AccessibleProgressBarTest, AScreenReaderReadsTheValueBetweenItsBounds)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar_);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Installing");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Two of eight done");
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.25);

    // The new value shows through the interface already held, without querying a new one.
    bar_->setProperty("value", 0.5);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.5);
    // A screen reader cannot move the bar.
    value->setCurrentValue(0.9);
    // The property is read back from the item itself, proving the bar kept 0.5.
    EXPECT_DOUBLE_EQ(bar_->property("value").toDouble(), 0.5);
}

TEST_F(AccessibleProgressBarTest, ItSitsInTheWindowWhereItIsDrawn)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar_);
    ASSERT_NE(accessible, nullptr);
    // The plain item around it is nothing to a screen reader: the window is its parent.
    QAccessibleInterface* parent = accessible->parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->object(), window_.window());
    EXPECT_EQ(accessible->rect(), QRect(window_.window()->mapToGlobal(QPoint(20, 34)), QSize(200, 6)));
    // The bar exposes no child elements, and its invisible state follows the item's visible
    // property.
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_FALSE(accessible->state().invisible);
    bar_->setVisible(false);
    EXPECT_TRUE(accessible->state().invisible);
}

} // namespace
} // namespace app
