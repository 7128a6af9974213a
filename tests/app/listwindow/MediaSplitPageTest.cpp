// The pages "多媒體切割" and "一般檔案切割" on their own: the measurement (by the player, or typed in
// when the player cannot tell), the key filter of the number boxes and the texts that follow every change.
#include "RecordingPrompter.h"
#include "pages/FileSplitPage.h"
#include "pages/MediaSplitPage.h"
#include "pages/Mp3VolumePage.h"
#include "TestMedia.h"
#include "WaitFor.h"
#include "cut/TimeText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

class MediaSplitPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + QStringLiteral("/a b.mp3");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100 * 1024, '\0'));   // 100 KB
    }
    QTemporaryDir dir;
    QString file;
    RecordingPrompter prompter;
};

} // namespace

TEST_F(MediaSplitPageTest, ALengthThePlayerCannotTellIsTypedIn)
{
    MediaSplitPage page(prompter);
    page.setMeasurer([](const QString &) { return std::nullopt; });
    EXPECT_FALSE(page.cmdMdCheck()->isEnabled()) << "no file named yet";
    page.txtMdSplit()->setText(file);
    EXPECT_TRUE(page.cmdMdCheck()->isEnabled());

    // Cancelled: still unmeasured.
    prompter.answers = {Prompter::Answer::Cancel};
    page.cmdMdCheck()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
    EXPECT_TRUE(prompter.shown[0].text.startsWith(QStringLiteral("無法取得指定檔案的相關資訊！\r\n\r\n") + file));
    EXPECT_EQ(page.lblMdLen()->text(), QStringLiteral("多媒體屬性：未確認"));

    // Typed in: 50 s; a number that is not one is refused.
    for (const auto &[typed, label] : {std::pair{QStringLiteral("abc"), QStringLiteral("多媒體屬性：未確認")},
                                       std::pair{QStringLiteral("50"), QStringLiteral("多媒體屬性：播放長度 50 秒 = 大小 100 KB")}}) {
        prompter.answers = {Prompter::Answer::Ok};
        prompter.inputs = {typed};
        page.cmdMdCheck()->click();
        EXPECT_EQ(prompter.asked.last().defaultText, QStringLiteral("60.99"));
        EXPECT_EQ(page.lblMdLen()->text(), label);
    }
    // A new file name forgets the measurement.
    page.txtMdSplit()->setText(file + QStringLiteral(" "));
    EXPECT_EQ(page.lblMdLen()->text(), QStringLiteral("多媒體屬性：未確認"));
}

TEST_F(MediaSplitPageTest, NumberBoxesTakeDigitsAndPointsWhereAllowed)
{
    MediaSplitPage page(prompter);
    page.setMeasurer([](const QString &) { return 50.0; });
    page.txtMdSplit()->setText(file);
    page.cmdMdCheck()->click();
    bool runnable = false;
    QObject::connect(&page, &MediaSplitPage::changed, [&] { runnable = page.canRun(); });

    QTest::keyClicks(page.txtMdSpEq(0), "1.5-x");   // parts: whole numbers only
    EXPECT_EQ(page.txtMdSpEq(0)->text(), QStringLiteral("15"));
    EXPECT_EQ(page.txtMdSpEq(0)->toolTip(), QString());
    EXPECT_TRUE(runnable);
    EXPECT_EQ(page.picNoteMd(0)->text(), QStringLiteral("最小切割數 002\n最大切割數 020\n目前切割數 015"));
    QTest::keyClick(page.txtMdSpEq(0), Qt::Key_Backspace);
    QTest::keyClick(page.txtMdSpEq(0), Qt::Key_Backspace);
    EXPECT_FALSE(runnable);

    page.optMdSplit(5)->setChecked(true);
    QTest::keyClicks(page.txtMdSpFrom(2), "12.5");
    QTest::keyClicks(page.txtMdSpEnd(2), "62.5");
    EXPECT_EQ(page.txtMdSpFrom(2)->toolTip(), QStringLiteral("允許有小數點"));
    EXPECT_TRUE(runnable);
    EXPECT_EQ(page.picNoteMd(1)->text(), QStringLiteral("目前指定區段有\n25 秒\n50 KB\n佔全部 50.00 %"));
}

// The page "一般檔案切割": the size line, the key filter and the run's readiness.
TEST_F(MediaSplitPageTest, TheFileSplitPageFollowsItsBoxes)
{
    FileSplitPage page(prompter);
    bool runnable = false;
    QObject::connect(&page, &FileSplitPage::changed, [&] { runnable = page.canRun(); });
    page.txtFnSplit()->setText(file);
    EXPECT_EQ(page.lblFnLen()->text(), QStringLiteral("指定檔案的大小：102400 Byte = 100 KB"));
    QTest::keyClicks(page.txtFnSpEq(0), "4.");   // a count takes no point
    EXPECT_EQ(page.txtFnSpEq(0)->text(), QStringLiteral("4"));
    EXPECT_TRUE(runnable);
    EXPECT_EQ(page.picNoteFn(0)->text(), QStringLiteral("最小切割數 002\n最大切割數 999\n目前切割數 004"));
    page.optFnSplit(4)->setChecked(true);
    QTest::keyClicks(page.txtFnSpFrom(1), "2.5");
    QTest::keyClicks(page.txtFnSpEnd(1), "2.5");
    EXPECT_FALSE(runnable) << "a range of no length";
    EXPECT_EQ(page.picNoteFn(1)->text(), QStringLiteral("目前指定區段有\n？ KB\n佔全部 ？ %"));
    // An empty file can never be run.
    const QString empty = dir.path() + QStringLiteral("/empty");
    QFile(empty).open(QIODevice::WriteOnly);
    page.optFnSplit(0)->setChecked(true);
    page.txtFnSplit()->setText(empty);
    EXPECT_FALSE(runnable);
}

// The page "MP3 音量調整": the size and step lines, the run's readiness, the level curve decoded
// off the window's thread with the time under the mouse, and the auto box.
TEST_F(MediaSplitPageTest, TheMp3VolumePageDrawsItsCurveAndFollowsItsSlider)
{
    Mp3VolumePage page(prompter);
    page.resize(400, 300);
    EXPECT_EQ(page.lblMp3Vol()->text(), QStringLiteral("指定 MP3 的大小：未確認"));
    const QString mp3 = QString::fromStdString(testmedia::path(testmedia::Kind::Mp3));
    page.txtMp3Vol()->setText(mp3);
    EXPECT_TRUE(page.lblMp3Vol()->text().startsWith(QStringLiteral("指定 MP3 的大小：")));
    EXPECT_TRUE(page.lblMp3Vol()->text().endsWith(QStringLiteral(" MB")));
    EXPECT_FALSE(page.canRun()) << "no gain yet";
    page.hsbMp3Vol()->setValue(-10);
    EXPECT_EQ(page.lblHsbMp3Vol()->text(), QStringLiteral("音量調整的最小單位是 1.5 分貝，目前的調整值是 -15 分貝"));
    EXPECT_TRUE(page.canRun());

    EXPECT_FALSE(page.picMp3Vol()->hasCurve());
    page.cmdMp3VolGet()->click();
    EXPECT_TRUE(page.decoding());
    ASSERT_TRUE(waitFor([&] { return !page.decoding(); }, 10000));
    ASSERT_TRUE(page.picMp3Vol()->hasCurve());
    EXPECT_NEAR(page.picMp3Vol()->seconds(), 3, 0.1);
    page.show();
    QTest::mouseMove(page.picMp3Vol(), QPoint(page.picMp3Vol()->width() / 2, 10));
    EXPECT_EQ(page.timeLine()->text(), QStringLiteral("此處的播放時間：") + TimeText::format(float(page.picMp3Vol()->timeAt(page.picMp3Vol()->width() / 2)), 2, 2));

    // The auto box takes an MP3 the player opens, nothing else.
    page.setOptions(true, false);
    page.playerOpened(QStringLiteral("/m/other.wav"));
    EXPECT_EQ(page.txtMp3Vol()->text(), mp3);
    page.playerOpened(QStringLiteral("/m/other.mp3"));
    EXPECT_EQ(page.txtMp3Vol()->text(), QStringLiteral("/m/other.mp3"));
    EXPECT_FALSE(page.canRun()) << "the file is not there";
}
