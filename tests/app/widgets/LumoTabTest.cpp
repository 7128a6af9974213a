// LumoTab with real clicks: rows, captions joined by "≡", selection and its event, pages found
// on the parent by name, and the notice for a missing page array.
#include "LumoTab.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// The four pages are named "picTab1(0)" to "picTab1(3)" and are created before setTabPictureBox,
// so looking them up on the parent by that name and index finds them. Notices are collected in a
// list so the tests can count them.
class LumoTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        for (int i = 0; i < 4; ++i) {
            auto *page = new QWidget(&window);
            page->setObjectName(QStringLiteral("picTab1(%1)").arg(i));
            pages.append(page);
        }
        strip = new LumoTab(&window);
        strip->setNoticeHandler([this](const QString &text) { notices << text; });
        strip->setTabPictureBox(QStringLiteral("picTab1"));
        strip->setTabs(4);
        strip->setTabsPerRow(2);
        strip->setGeometry(10, 10, 300, 200);
        strip->setAll_Caption(QStringLiteral("多媒體合併≡多媒體切割≡一般檔案合併≡一般檔案切割"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Each tile is a QLabel; a left click on it selects its tab.
    void clickTab(int i) { QTest::mouseClick(strip->tile(i), Qt::LeftButton); }

    QWidget window;
    QList<QWidget *> pages;
    LumoTab *strip = nullptr;
    QStringList notices;
};

TEST_F(LumoTabTest, TilesFormRowsWithTheirCaptions)
{
    // Four tabs at 2 per row make 2 rows. At 3 per row, 4 tabs still need 2 rows; at 4 per row, 1
    // row.
    EXPECT_EQ(strip->rowCount(), 2);
    const QStringList expected = {"多媒體合併", "多媒體切割", "一般檔案合併", "一般檔案切割"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strip->captionOf(i), expected.at(i));
        EXPECT_EQ(static_cast<QLabel *>(strip->tile(i))->text(), expected.at(i));
    }
    // Tiles of one row share a line; the selected tab's row lies next to the page frame.
    EXPECT_EQ(strip->rowOf(0), 1);
    EXPECT_EQ(strip->rowOf(2), 0);
    EXPECT_LT(strip->tile(2)->geometry().bottom(), strip->tile(0)->geometry().top() + 3);
    EXPECT_LE(strip->tile(0)->geometry().bottom(), strip->pageFrame()->geometry().top());

    strip->setTabsPerRow(3);
    EXPECT_EQ(strip->rowCount(), 2);
    strip->setTabsPerRow(4);
    EXPECT_EQ(strip->rowCount(), 1);
}

// A tab past the end of the caption list, or with an empty piece, shows "Tab" and its zero-based
// index.
TEST_F(LumoTabTest, MissingCaptionsShowTabAndIndex)
{
    strip->setAll_Caption(QStringLiteral("播放清單一≡播放清單二"));
    EXPECT_EQ(strip->captionOf(0), QStringLiteral("播放清單一"));
    EXPECT_EQ(strip->captionOf(1), QStringLiteral("播放清單二"));
    EXPECT_EQ(strip->captionOf(2), QStringLiteral("Tab 2"));
    EXPECT_EQ(static_cast<QLabel *>(strip->tile(3))->text(), QStringLiteral("Tab 3"));
    strip->setAll_Caption(QStringLiteral("≡B≡≡D"));
    EXPECT_EQ(strip->captionOf(0), QStringLiteral("Tab 0"));
    EXPECT_EQ(strip->captionOf(2), QStringLiteral("Tab 2"));

    strip->setTabNow(2);
    strip->setTabCaption(QStringLiteral("C"));
    EXPECT_EQ(strip->TabCaption(), QStringLiteral("C"));
    // The "Tab 0" fallback is only shown, never stored: the empty first piece stays empty when the
    // captions are joined again.
    EXPECT_EQ(strip->All_Caption(), QStringLiteral("≡B≡C≡D"));
}

TEST_F(LumoTabTest, ClickSelectsShowsThePageAndReportsThePreviousTab)
{
    QSignalSpy clicks(strip, &LumoTab::Click);
    EXPECT_TRUE(pages[0]->isVisible());
    // Each page found is moved into the strip's page frame.
    EXPECT_EQ(pages[0]->parentWidget(), strip->pageFrame());

    clickTab(3);
    EXPECT_EQ(strip->TabNow(), 3);
    ASSERT_EQ(clicks.count(), 1);
    // The Click signal carries the tab that was selected before, here 0.
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages[i]->isVisible(), i == 3) << i;
    EXPECT_EQ(pages[3]->geometry(), strip->pageFrame()->rect());
    // Selecting tab 3 moves its row down next to the frame, and tab 0's row goes up to row 0.
    EXPECT_EQ(strip->rowOf(3), 1);
    EXPECT_EQ(strip->rowOf(0), 0);

    clickTab(3);   // the selected tab again: no event
    EXPECT_EQ(clicks.count(), 1);

    clickTab(1);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 3);
    EXPECT_TRUE(pages[1]->isVisible());
}

TEST_F(LumoTabTest, RefusedValuesChangeNothing)
{
    QSignalSpy clicks(strip, &LumoTab::Click);
    // Indices 4, 5 and -1 lie outside the four tabs and are ignored with no notice. A count of 0
    // for tabs, or for tabs per row, is refused.
    for (int bad : {4, 5, -1}) {
        strip->setTabNow(bad);
        EXPECT_EQ(strip->TabNow(), 0) << bad;
    }
    strip->setTabs(0);
    strip->setTabsPerRow(0);
    EXPECT_EQ(strip->Tabs(), 4);
    EXPECT_EQ(strip->TabsPerRow(), 2);
    EXPECT_EQ(clicks.count(), 0);

    // A valid setTabNow emits Click and shows the page, just as a click does.
    strip->setTabNow(2);   // like a click
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(LumoTabTest, MissingPageArrayIsNoticedOnce)
{
    // The notice comes once, when the lookup fails. A later resize or click does not repeat it,
    // and selection still works without pages.
    strip->setTabPictureBox(QStringLiteral("picNothing"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0), QStringLiteral("請設置控件 picNothing 陣列 "));
    strip->resize(320, 210);
    clickTab(1);
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(strip->TabNow(), 1);
}

}  // namespace
