// The three tag pages in the playlist window: the defaults of Tags.ini shown when the window
// loads (and so written by a job's tags answer), edits reaching the values the jobs write, the
// default buttons across a restart, the option boxes and their settings, the file box following
// the player, and the run command's state.
#include "ListWindowKit.h"

#include "core/Settings.h"
#include "pages/TagPages.h"
#include "process/TagsIniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

class TagPagesTest : public ListWindowTest
{
protected:
    void SetUp() override
    {
        ini = file(QStringLiteral("Tags.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Keys in any case, CR LF lines, an unknown line among them.
        f.write(QStringLiteral("mp3.artist=預設歌手\r\nMP3.Genre=17\r\nsomething=else\r\nRM.Title=RM 標題\r\n"
                               "rm.content rating=2\r\nWmv.Rating=PG\r\n")
                    .toUtf8());
        f.close();
        host.setTags(&tags, ini);
        ListWindowTest::SetUp();
        win->applySettings(settings, nullptr);
    }
    // A new window over new values, as a new start would make it.
    void restart()
    {
        tags = TagSets();
        makeWindow();
        win->applySettings(settings, nullptr);
    }
    TagPage *page(int code) const { return win->tagPageOf(code); }
    QPushButton *pageButton(int code, const char *name) const
    {
        return page(code)->findChild<QPushButton *>(QLatin1String(name) + QStringLiteral("(%1)").arg(code - 20));
    }

    QString ini;
    TagSets tags;
    Settings settings;
};

} // namespace

TEST_F(TagPagesTest, LoadedDefaultsAreWhatJobsWriteAndEditsReachThem)
{
    auto *mp3 = static_cast<Mp3TagsPage *>(page(WorkPage::Mp3Tags));
    auto *rm = static_cast<RmTagsPage *>(page(WorkPage::RealMediaTags));
    ASSERT_TRUE(mp3 && rm && page(WorkPage::WindowsMediaTags));
    EXPECT_EQ(page(WorkPage::MediaSplit), nullptr);

    // Every page shows Tags.ini's defaults, and the values the jobs read are the same.
    EXPECT_EQ(mp3->field(QStringLiteral("演唱歌手"))->text(), QStringLiteral("預設歌手"));
    EXPECT_EQ(mp3->defaultOf(QStringLiteral("演唱歌手"))->text(), QStringLiteral("預設：預設歌手"));
    EXPECT_EQ(mp3->genreList()->count(), 148);
    EXPECT_EQ(mp3->genreList()->currentRow(), 17);
    EXPECT_EQ(mp3->defaultOf(QStringLiteral("音樂曲風"))->text(), QStringLiteral("預設：Rock"));
    EXPECT_EQ(rm->field(QStringLiteral("媒體標題"))->text(), QStringLiteral("RM 標題"));
    EXPECT_EQ(rm->ratingList()->currentText(), QStringLiteral("3 - Younger Teens"));
    EXPECT_EQ(page(WorkPage::WindowsMediaTags)->field(QStringLiteral("媒體分級"))->text(), QStringLiteral("PG"));
    EXPECT_EQ(tags.mp3.artist, QStringLiteral("預設歌手"));
    EXPECT_EQ(tags.mp3.genre, 17);
    EXPECT_EQ(tags.rm.rating, 2);
    EXPECT_EQ(tags.wmv.rating, QStringLiteral("PG"));

    // Typing, the genre list, "清除曲風" and "清除標籤" change the values themselves.
    mp3->field(QStringLiteral("音樂標題"))->setText(QStringLiteral("新標題"));
    mp3->field(QStringLiteral("音樂年度"))->setText(QStringLiteral("20245"));
    EXPECT_EQ(tags.mp3.title, QStringLiteral("新標題"));
    EXPECT_EQ(tags.mp3.year, QStringLiteral("2024"));
    mp3->genreList()->setCurrentRow(52);
    EXPECT_EQ(tags.mp3.genre, 52);
    mp3->findChild<QPushButton *>(QStringLiteral("cmdClearGenre"))->click();
    EXPECT_EQ(tags.mp3.genre, -1);
    EXPECT_EQ(mp3->genreList()->currentRow(), -1);
    rm->ratingList()->setCurrentIndex(5);
    EXPECT_EQ(tags.rm.rating, 5);
    pageButton(WorkPage::RealMediaTags, "cmdClearTags")->click();
    EXPECT_EQ(tags.rm, RmTagSet());
    EXPECT_TRUE(rm->field(QStringLiteral("媒體標題"))->text().isEmpty());
    EXPECT_EQ(tags.mp3.title, QStringLiteral("新標題")) << "only the page's own family is cleared";

    // "回復到預設標籤" brings back the stored values of that page only.
    pageButton(WorkPage::RealMediaTags, "cmdGetDefTags")->click();
    EXPECT_EQ(tags.rm.title, QStringLiteral("RM 標題"));
    EXPECT_EQ(tags.mp3.title, QStringLiteral("新標題"));
}

TEST_F(TagPagesTest, StoredDefaultsAndOptionsSurviveARestart)
{
    settings.mp3TagsAuto = true;
    settings.rmRetainDate = true;
    restart();
    EXPECT_TRUE(page(WorkPage::Mp3Tags)->autoTake());
    EXPECT_FALSE(page(WorkPage::Mp3Tags)->keepDate());
    EXPECT_TRUE(page(WorkPage::RealMediaTags)->keepDate());
    EXPECT_FALSE(page(WorkPage::WindowsMediaTags)->autoTake());

    TagPage *mp3 = page(WorkPage::Mp3Tags);
    mp3->field(QStringLiteral("演唱歌手"))->setText(QStringLiteral("歌手乙"));
    mp3->field(QStringLiteral("音樂專輯"))->setText(QStringLiteral("專輯乙"));
    pageButton(WorkPage::Mp3Tags, "cmdSetDefTags")->click();
    ASSERT_FALSE(prompter.shown.isEmpty());
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("已經成功將目前的標籤設定\r\n為指定檔案類型的預設標籤"));
    EXPECT_EQ(mp3->defaultOf(QStringLiteral("音樂專輯"))->text(), QStringLiteral("預設：專輯乙"));
    page(WorkPage::WindowsMediaTags)->field(QStringLiteral("媒體標題"))->setText(QStringLiteral("未儲存"));
    win->storeSettings(settings);
    EXPECT_TRUE(settings.mp3TagsAuto);
    EXPECT_TRUE(settings.rmRetainDate);
    EXPECT_FALSE(settings.wmvTagsAuto);

    restart();
    EXPECT_EQ(tags.mp3.artist, QStringLiteral("歌手乙"));
    EXPECT_EQ(tags.mp3.album, QStringLiteral("專輯乙"));
    EXPECT_EQ(tags.mp3.genre, 17) << "the genre stored before stays";
    EXPECT_EQ(tags.rm.title, QStringLiteral("RM 標題")) << "another page's defaults are written back as they were";
    EXPECT_TRUE(tags.wmv.title.isEmpty()) << "a value never stored as a default is not restored";
    EXPECT_EQ(page(WorkPage::Mp3Tags)->field(QStringLiteral("音樂專輯"))->text(), QStringLiteral("專輯乙"));

    // A Tags.ini that cannot be written says so.
    host.setTags(&tags, file(QStringLiteral("no such folder/Tags.ini")));
    restart();
    EXPECT_FALSE(page(WorkPage::Mp3Tags)->storeDefaults());
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("錯誤訊息"));
}

TEST_F(TagPagesTest, FileBoxSizeLineAutoBoxAndTheRunCommand)
{
    int reads = 0;
    host.setTagRead([&](TagFamily family, const QString &path) {
        ++reads;
        EXPECT_EQ(family, TagFamily::WindowsMedia);
        tags.wmv.title = path.section(QLatin1Char('/'), -1);   // what a read would put there
    });
    TagPage *wmv = page(WorkPage::WindowsMediaTags);
    win->changeToPage(WorkPage::WindowsMediaTags, false);
    QAction *run = win->mnuRun[4];
    EXPECT_EQ(wmv->sizeLine()->text(), QStringLiteral("指定檔案的大小：未確認"));
    EXPECT_FALSE(run->isEnabled());
    const QString clip = touch(QStringLiteral("clip.wmv"), 150 * 1024);
    wmv->txtFnTags()->setText(clip);
    EXPECT_EQ(wmv->sizeLine()->text(), QStringLiteral("指定檔案的大小：150 KB = 0.146 MB"));
    EXPECT_TRUE(run->isEnabled());
    pageButton(WorkPage::WindowsMediaTags, "cmdReadTags")->click();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(wmv->field(QStringLiteral("媒體標題"))->text(), QStringLiteral("clip.wmv"));
    win->changeToPage(WorkPage::Mp3Tags, false);
    EXPECT_FALSE(run->isEnabled()) << "the MP3 page has no file yet";

    // With its auto box set, a page takes the file the player opens when it is of its type.
    page(WorkPage::Mp3Tags)->setOptions(true, false);
    page(WorkPage::WindowsMediaTags)->setOptions(true, false);
    const QString mp3 = listkit::media(testmedia::Kind::Mp3);
    host.playEntry(mp3, false);
    ASSERT_EQ(player.FileName(), mp3);
    EXPECT_EQ(page(WorkPage::Mp3Tags)->txtFnTags()->text(), mp3);
    EXPECT_EQ(wmv->txtFnTags()->text(), clip) << "not a Windows Media file";
    EXPECT_TRUE(page(WorkPage::RealMediaTags)->txtFnTags()->text().isEmpty()) << "auto box not set";
    EXPECT_TRUE(run->isEnabled());
}

TEST_F(TagPagesTest, TheTagTextCodePageIsAChoiceKeptInTheSettings)
{
    struct Case
    {
        QString kept;
        TagCodePage page;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Big5"), TagCodePage::Big5, QStringLiteral("Big5")},
        {QStringLiteral("windows-1252"), TagCodePage::Windows1252, QStringLiteral("Windows-1252")},
        {QStringLiteral("Shift_JIS"), TagCodePage::ShiftJis, QStringLiteral("Shift_JIS")},
        {QStringLiteral("Latin-9"), TagCodePage::Auto, QStringLiteral("自動")},   // unknown: 自動
    };
    for (const Case &c : cases) {
        settings.tagCodePage = c.kept;
        restart();
        auto *mp3 = static_cast<Mp3TagsPage *>(page(WorkPage::Mp3Tags));
        EXPECT_EQ(tags.codePage, c.page) << c.kept.toStdString();
        EXPECT_EQ(mp3->codePageList()->currentText(), c.shown) << c.kept.toStdString();
    }
    auto *mp3 = static_cast<Mp3TagsPage *>(page(WorkPage::Mp3Tags));
    QStringList offered;
    for (int i = 0; i < mp3->codePageList()->count(); ++i)
        offered << mp3->codePageList()->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("自動"), QStringLiteral("Big5"), QStringLiteral("Windows-1252"),
                                    QStringLiteral("GBK"), QStringLiteral("Shift_JIS")}));
    mp3->codePageList()->setCurrentIndex(3);
    EXPECT_EQ(tags.codePage, TagCodePage::Gbk);
    // Clearing the tags leaves the choice alone: it is a setting, not a tag value.
    pageButton(WorkPage::Mp3Tags, "cmdClearTags")->click();
    EXPECT_EQ(mp3->codePageList()->currentText(), QStringLiteral("GBK"));
    win->storeSettings(settings);
    EXPECT_EQ(settings.tagCodePage, QStringLiteral("GBK"));

    // The track number is a field of the page like the others.
    mp3->field(QStringLiteral("音軌編號"))->setText(QStringLiteral("7"));
    EXPECT_EQ(tags.mp3.track, QStringLiteral("7"));
    pageButton(WorkPage::Mp3Tags, "cmdClearTags")->click();
    EXPECT_TRUE(tags.mp3.track.isEmpty());
}
