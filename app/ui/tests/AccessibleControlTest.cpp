/*
 * Tests that AccessibleControl, installed before the QML items are made, gives a Templates button
 * and check box a screen-reader interface. The fixture builds one window through QmlTestWindow.
 * Each test asks Qt for a named item's interface, drives it through its action interface or by
 * changing the item, then checks role, state, actions, text, parent and rectangle.
 */
#include "app/ui/AccessibleControl.h"
#include "app/ui/tests/QmlTestWindow.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace app {
namespace {

// A window with a button and a check box inside a plain item, each answering a screen reader's
// action as the window's controls do, and counting it.
class AccessibleControlTest : public ::testing::Test {
protected:
    // Ends each test at once when the QML made no window, printing the component's error.
    void SetUp() override { ASSERT_NE(window_.window(), nullptr) << window_.error(); }

    QQuickItem* control(const char* name) const { return window_.item(name); }

    QAccessibleInterface* accessible(const char* name) const
    {
        return QAccessible::queryAccessibleInterface(control(name));
    }

    // The check box sits at y 50 inside an item at (20,30), so its window position is (20,80),
    // which the geometry test expects. Each control counts the screen-reader actions it receives
    // in acted.
    testing::QmlTestWindow window_{R"(
        import QtQuick
        import QtQuick.Templates as T
        Window {
            width: 300
            height: 200
            visible: true
            Item {
                x: 20
                y: 30
                width: 200
                height: 100
                T.Button {
                    objectName: "button"
                    property int acted
                    width: 80
                    height: 30
                    text: "Install"
                    Accessible.name: text
                    Accessible.onPressAction: ++acted
                }
                T.CheckBox {
                    objectName: "check box"
                    property int acted
                    y: 50
                    width: 20
                    height: 20
                    checked: true
                    Accessible.name: "Chrome"
                    Accessible.description: "Already installed"
                    Accessible.onToggleAction: ++acted
                }
            }
        })", AccessibleControl::install};
};

struct Case {
    const char* control;
    QAccessible::Role role;
    QString action;
};

TEST_F(AccessibleControlTest, AnEnabledControlActsOnceAndADisabledOneOffersNothing)
{
    // While enabled, each control offers its own action followed by set focus. Disabling must
    // empty that list and make doAction do nothing, which the count staying at 1 shows.
    for (const Case& test : {Case{"button", QAccessible::Button, QAccessibleActionInterface::pressAction()},
                             Case{"check box", QAccessible::CheckBox, QAccessibleActionInterface::toggleAction()}}) {
        SCOPED_TRACE(test.control);
        QAccessibleInterface* element = accessible(test.control);
        ASSERT_NE(element, nullptr);
        ASSERT_NE(element->actionInterface(), nullptr);
        EXPECT_EQ(element->role(), test.role);
        EXPECT_FALSE(element->state().disabled);
        EXPECT_TRUE(element->state().focusable);
        EXPECT_EQ(element->actionInterface()->actionNames(),
                  QStringList({test.action, QAccessibleActionInterface::setFocusAction()}));
        // One action must raise acted from 0 to exactly 1, so an action delivered twice would show
        // as 2.
        element->actionInterface()->doAction(test.action);
        EXPECT_EQ(control(test.control)->property("acted").toInt(), 1);

        // The same interface object is asked again after disabling, so it must read the item's
        // state live rather than cache it.
        control(test.control)->setEnabled(false);
        EXPECT_TRUE(element->state().disabled);
        EXPECT_FALSE(element->state().focusable);
        EXPECT_EQ(element->actionInterface()->actionNames(), QStringList());
        element->actionInterface()->doAction(test.action);
        EXPECT_EQ(control(test.control)->property("acted").toInt(), 1);
    }
}

TEST_F(AccessibleControlTest, ItReadsAsNamedCheckedAndDescribedWhereItIsDrawn)
{
    QAccessibleInterface* box = accessible("check box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), "Chrome");
    EXPECT_EQ(box->text(QAccessible::Description), "Already installed");
    EXPECT_TRUE(box->state().checkable);
    EXPECT_TRUE(box->state().checked);
    // Checked state is read from the item each time, so changing the property alone flips it.
    control("check box")->setProperty("checked", false);
    EXPECT_FALSE(box->state().checked);
    EXPECT_FALSE(accessible("button")->state().checkable);

    // The plain item around it is nothing to a screen reader: the window is its parent.
    ASSERT_NE(box->parent(), nullptr);
    EXPECT_EQ(box->parent()->object(), window_.window());
    // The rectangle is in screen coordinates: the window origin plus (20, 30 + 50), sized 20 by
    // 20.
    EXPECT_EQ(box->rect(), QRect(window_.window()->mapToGlobal(QPoint(20, 80)), QSize(20, 20)));
    EXPECT_FALSE(box->state().focused);
    // The focused state follows active focus, which forceActiveFocus moves to the check box.
    control("check box")->forceActiveFocus();
    EXPECT_TRUE(box->state().focused);
}

} // namespace
} // namespace app
