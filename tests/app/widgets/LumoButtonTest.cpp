// LumoButton driven with real mouse events: states and looks, hover and leave, the click rules
// of the three modes, and the layout of both styles.
#include "LumoButton.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <QCursor>
#include <QSignalSpy>
#include <QTest>

namespace {

// The button sits at (20, 20) with size 80×30 inside a 300×200 window placed at (100, 100), so the
// parked cursor at screen point (5, 5) lies outside both.
class LumoButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        window.move(100, 100);
        button = new LumoButton(&window);
        button->setGeometry(20, 20, 80, 30);
        button->setCaption(QStringLiteral("播放"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Start with the cursor well outside the window.
        QCursor::setPos(QPoint(5, 5));
    }

    // The face is the child widget that takes the mouse events, so every press, release and move
    // is sent to it rather than to the LumoButton.
    QWidget *face() const { return button->hwnd(); }
    QPoint faceCentre() const { return face()->rect().center(); }
    void press(Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(face(), b, {}, faceCentre()); }
    void release(Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(face(), b, {}, faceCentre()); }
    // Both the real cursor and a move event are needed. Leaving is later detected with no mouse
    // event at all, only the cursor moved, so the leave watch goes by the real cursor position.
    void hover()
    {
        QCursor::setPos(face()->mapToGlobal(faceCentre()));
        QTest::mouseMove(face(), faceCentre());
    }
    bool looksFlat() const
    {
        for (int i = 0; i < 4; ++i)
            if (button->lineColor(i) != button->BackColor())
                return false;
        return true;
    }
    bool looksRaised() const
    {
        return button->lineColor(0) == LumoButton::highlightColor()
            && button->lineColor(3) == LumoButton::highlightColor()
            && button->lineColor(1) == LumoButton::shadowColor()
            && button->lineColor(2) == LumoButton::shadowColor();
    }
    bool looksSunken() const
    {
        return button->lineColor(0) == LumoButton::shadowColor()
            && button->lineColor(3) == LumoButton::shadowColor()
            && button->lineColor(1) == LumoButton::highlightColor()
            && button->lineColor(2) == LumoButton::highlightColor();
    }

    QWidget window;
    LumoButton *button = nullptr;
};

TEST_F(LumoButtonTest, EachStateShowsItsLookAndUsability)
{
    // The look checks can only tell the states apart if these colours differ.
    ASSERT_NE(LumoButton::highlightColor(), LumoButton::shadowColor());
    ASSERT_NE(button->BackColor(), LumoButton::highlightColor());

    button->setState(ButtonState::Unusable);
    EXPECT_EQ(button->State(), ButtonState::Unusable);
    EXPECT_FALSE(face()->isEnabled());
    EXPECT_FALSE(button->facePressed());
    EXPECT_TRUE(looksFlat());

    button->setState(ButtonState::Up);
    EXPECT_TRUE(face()->isEnabled());
    EXPECT_FALSE(button->facePressed());
    EXPECT_TRUE(looksFlat());

    button->setState(ButtonState::Down);
    EXPECT_TRUE(button->facePressed());
    EXPECT_TRUE(looksSunken());

    button->setState(ButtonState::Hot);
    EXPECT_FALSE(button->facePressed());
    EXPECT_TRUE(looksRaised());
    // A hot state set by the program gives the raised look without starting the watch that
    // hovering starts.
    EXPECT_FALSE(button->leaveWatchActive());   // the program's hot look has no leave watch

    // A number that is not a state cannot reach the button at all.
    static_assert(!std::is_invocable_v<decltype(&LumoButton::setState), LumoButton *, int>);
}

// An unusable button has a disabled face, so the press and release never become a click or change
// the state.
TEST_F(LumoButtonTest, UnusableButtonTakesNoClicks)
{
    QSignalSpy clicks(button, &LumoButton::Click);
    button->setState(ButtonState::Unusable);
    press();
    release();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(button->State(), ButtonState::Unusable);
}

TEST_F(LumoButtonTest, HoverRaisesTheEdgeAndLeavingFlattensIt)
{
    hover();
    EXPECT_TRUE(looksRaised());
    EXPECT_TRUE(button->leaveWatchActive());
    EXPECT_EQ(button->State(), ButtonState::Up);

    // Still over the face: the watch keeps the raised look.
    QTest::qWait(250);
    EXPECT_TRUE(looksRaised());

    // Point (250, 150) is inside the window but outside the button's 20–100 by 20–50 area. The
    // watch is given up to 2000 ms to notice.
    QCursor::setPos(window.mapToGlobal(QPoint(250, 150)));
    QTRY_VERIFY_WITH_TIMEOUT(!button->leaveWatchActive(), 2000);
    EXPECT_TRUE(looksFlat());
    EXPECT_EQ(button->State(), ButtonState::Up);
}

// In the default mode the left button sinks the face on press, and on release reports MouseUp
// before Click.
TEST_F(LumoButtonTest, PushButtonClicksOnReleaseWithMouseEventsFirst)
{
    QStringList order;
    QObject::connect(button, &LumoButton::MouseDown, [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { order << "down"; });
    QObject::connect(button, &LumoButton::MouseUp, [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { order << "up"; });
    QObject::connect(button, &LumoButton::Click, [&] { order << "click"; });

    press();
    EXPECT_EQ(button->State(), ButtonState::Down);
    EXPECT_TRUE(looksSunken());
    EXPECT_EQ(order, QStringList({"down"}));
    release();
    EXPECT_EQ(button->State(), ButtonState::Up);
    EXPECT_FALSE(button->facePressed());
    EXPECT_TRUE(face()->isEnabled());
    EXPECT_EQ(order, QStringList({"down", "up", "click"}));

    // The right button reports its events but never clicks.
    order.clear();
    press(Qt::RightButton);
    release(Qt::RightButton);
    EXPECT_EQ(order, QStringList({"down", "up"}));
    EXPECT_EQ(button->State(), ButtonState::Up);
}

// After a press, the focus goes to another child of the button, not to the face.
TEST_F(LumoButtonTest, PressTakesTheFocusAwayFromTheFace)
{
    press();
    release();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, face());
    EXPECT_EQ(focus->parentWidget(), button);
}

// Mode 1 clicks on the press and ignores the release. Each press flips between Down and Up.
TEST_F(LumoButtonTest, ToggleClicksOnThePressAndAlternates)
{
    button->setMode(1);
    QSignalSpy clicks(button, &LumoButton::Click);
    press();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(button->State(), ButtonState::Down);
    release();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(button->State(), ButtonState::Down);
    press();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(button->State(), ButtonState::Up);
    EXPECT_FALSE(button->facePressed());
    release();
    EXPECT_EQ(clicks.count(), 2);
}

// Mode 2 stays down after its first click. Later presses still report MouseDown but neither click
// nor lift it, and hovering does not raise it. Only setState(Up) arms it again.
TEST_F(LumoButtonTest, LatchStaysDownUntilTheProgramReleasesIt)
{
    button->setMode(2);
    QSignalSpy clicks(button, &LumoButton::Click);
    QSignalSpy downs(button, &LumoButton::MouseDown);
    press();
    release();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(button->State(), ButtonState::Down);

    press();
    release();
    hover();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(downs.count(), 2);   // the mouse events still arrive
    EXPECT_EQ(button->State(), ButtonState::Down);
    EXPECT_TRUE(looksSunken());

    button->setState(ButtonState::Up);
    press();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(button->State(), ButtonState::Down);
}

// In the default style the face overhangs the button by one pixel on each side: 50×20 becomes (-1,
// -1, 52, 22). Style 1 fits it exactly.
TEST_F(LumoButtonTest, StylesLayTheFaceAndEdges)
{
    button->resize(50, 20);
    EXPECT_EQ(face()->geometry(), QRect(-1, -1, 52, 22));
    button->setStyle(1);
    EXPECT_EQ(face()->geometry(), QRect(0, 0, 50, 20));

    // The face's own look: no drawn edge when hovered.
    hover();
    EXPECT_FALSE(button->leaveWatchActive());
    EXPECT_NE(button->lineColor(0), LumoButton::highlightColor());
}

// SetToolTip sets the tip on the button and also on its face.
TEST_F(LumoButtonTest, ToolTipReachesTheFace)
{
    button->SetToolTip(QStringLiteral("標記開始"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("標記開始"));
    EXPECT_EQ(face()->toolTip(), QStringLiteral("標記開始"));
}

}  // namespace
