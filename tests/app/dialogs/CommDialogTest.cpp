// CommDialog: the filter buffer and multiple-selection rules, and the open, save and folder
// dialogs driven by typing into Qt's dialogs.
#include "CommDialog.h"

#include "ModalDriver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QChar Nul(u'\0');

// Each '|' of the filter text becomes a NUL in the buffer. A trailing '|' adds no empty piece, so
// "…|*.bmp|" ends in one NUL like "…|*.mp3". An empty filter gives an empty buffer. Filter() hands
// back the text exactly as it was set, trailing bar included.
TEST(CommDialogRules, FilterBuffer)
{
    struct Case
    {
        QString filter, buffer;
    };
    const Case cases[] = {
        {"MP3 檔案 (*.mp3)|*.mp3", QString("MP3 檔案 (*.mp3)") + Nul + "*.mp3" + Nul},
        {"BMP 圖檔格式(*.bmp)|*.bmp|", QString("BMP 圖檔格式(*.bmp)") + Nul + "*.bmp" + Nul},
        {"", ""},
    };
    for (const Case &c : cases) {
        CommDialog dialog;
        dialog.setFilter(c.filter);
        EXPECT_EQ(dialog.filterBuffer(), c.buffer) << c.filter.toStdString();
        EXPECT_EQ(dialog.Filter(), c.filter);
    }
}

// A description that already names its patterns keeps them, with ';' shown as a space
// ("(*.plt;*.pls)" becomes "(*.plt *.pls)"). A description without patterns, such as "所有檔案", gets
// its pattern appended as " (*.*)".
TEST(CommDialogRules, NameFiltersKeepDescriptionsAndTakeEveryPattern)
{
    const QString buffer = CommDialog::makeFilterBuffer(
        "MP3 檔案 (*.mp3)|*.mp3|支援的清單檔 (*.plt;*.pls)|*.plt;*.pls|所有檔案|*.*");
    EXPECT_EQ(CommDialog::nameFilters(buffer),
              QStringList({"MP3 檔案 (*.mp3)", "支援的清單檔 (*.plt *.pls)", "所有檔案 (*.*)"}));
}

// The buffer is a folder followed by names, each ended by a NUL, with an empty piece closing the
// list; each name is joined to the folder. A root folder that already ends in '\' gets no second
// one. A lone piece is taken as a full path. Buffers that yield nothing leave the array as it was.
// Reading stops at the first empty piece, so the "b" after the double NUL is dropped.
TEST(CommDialogRules, MultipleSelectionBuffer)
{
    struct Case
    {
        const char *name;
        QString buffer;
        QStringList expected;
    };
    // Starting each case with a non-empty array shows which buffers replace it and which leave it
    // untouched.
    const QStringList before = {"kept"};
    const Case cases[] = {
        {"three names", QString("D:\\music") + Nul + "a.mp3" + Nul + "b.mp3" + Nul + "c.mp3" + Nul + Nul,
         {"D:\\music\\a.mp3", "D:\\music\\b.mp3", "D:\\music\\c.mp3"}},
        {"one full path", QString("D:\\music\\a.mp3") + Nul + Nul, {"D:\\music\\a.mp3"}},
        {"root folder", QString("D:\\") + Nul + "x.mp3" + Nul + "y.mp3" + Nul + Nul,
         {"D:\\x.mp3", "D:\\y.mp3"}},
        {"empty", QString(), before},
        {"no NUL after the piece", QString("D:\\music"), before},
        {"stops at the first empty piece", QString("D:\\m") + Nul + "a" + Nul + Nul + "b" + Nul,
         {"D:\\m\\a"}},
    };
    for (const Case &c : cases) {
        QStringList array = before;
        // The Windows style joins with '\' on any host, which is why the expected paths use
        // backslashes.
        CommDialog::splitMultiSelection(c.buffer, array, PathStyle::Windows);
        EXPECT_EQ(array, c.expected) << c.name;
    }
}

class CommDialogTest : public ::testing::Test
{
protected:
    // Real files are needed because the dialogs are driven by typing names that must exist.
    // Song.MP3 checks an upper-case extension, old.bmp is the file the save test overwrites, and
    // "video" is the folder the folder dialog picks.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QDir(dir.path()).absolutePath();
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "Song.MP3", "old.bmp"})
            touch(folder + "/" + name);
        QDir(folder).mkdir("video");
        dialog.FlagsOpen = CommDialog::StartFlagsOpen;
        dialog.FlagsSave = CommDialog::StartFlagsSave;
        dialog.FlagsDir = CommDialog::StartFlagsDir;
        dialog.InitDir = folder;
        dialog.setFilter("MP3 檔案 (*.mp3)|*.mp3|所有檔案|*.*");
        // The current directory is saved because a dialog can move it (OpenOneFile checks that it
        // does), and TearDown puts it back so later tests start where they expect.
        savedCurrent = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(savedCurrent); }

    static void touch(const QString &path)
    {
        // One byte is written so each name exists as a non-empty file.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }

    QTemporaryDir dir;
    QString folder;
    QString savedCurrent;
    CommDialog dialog;
};

TEST_F(CommDialogTest, OpenOneFile)
{
    QString shownFilter;
    // Index 0 still shows the first filter, and afterwards FilterIndex() reads 1: indexes count
    // from 1.
    dialog.setFilterIndex(0);
    whenModal([&](QWidget *modal) {
        shownFilter = fileDialogOf(modal)->selectedNameFilter();
        typeAndEnter(modal, "Song.MP3");
    });
    const QString result = dialog.ShowOpen(true, false);
    EXPECT_EQ(shownFilter, "MP3 檔案 (*.mp3)");
    EXPECT_EQ(result, folder + "/Song.MP3");
    EXPECT_EQ(dialog.FileName, folder + "/Song.MP3");
    EXPECT_EQ(dialog.FileTitle(), "Song.MP3");
    // The extension comes back lower-case although the typed name was "Song.MP3".
    EXPECT_EQ(dialog.FileExt(), "mp3");
    EXPECT_EQ(dialog.FilterIndex(), 1);
    // then_NoUse_InitDir: the next dialog starts in the current directory, the chosen folder.
    EXPECT_TRUE(dialog.InitDir.isEmpty());
    EXPECT_EQ(QDir::currentPath(), folder);
}

// With multiple selection, ShowOpen returns the count as text and fills FileArray(). FileName
// keeps its proposed value, FileTitle and FileExt stay empty, and InitDir is kept, unlike after
// OpenOneFile.
TEST_F(CommDialogTest, OpenSeveralFiles)
{
    dialog.FileName = "proposed";
    whenModal([&](QWidget *modal) { typeAndEnter(modal, "\"a.mp3\" \"b.mp3\" \"c.mp3\""); });
    EXPECT_EQ(dialog.ShowOpen(false, true), "3");
    EXPECT_EQ(dialog.FileArray(),
              QStringList({folder + "/a.mp3", folder + "/b.mp3", folder + "/c.mp3"}));
    EXPECT_TRUE(dialog.FileTitle().isEmpty());
    EXPECT_TRUE(dialog.FileExt().isEmpty());
    EXPECT_EQ(dialog.FileName, "proposed");
    EXPECT_EQ(dialog.InitDir, folder);

    // A single name in multiple-selection mode still gives a count of "1" and a one-element array.
    whenModal([&](QWidget *modal) { typeAndEnter(modal, "b.mp3"); });
    EXPECT_EQ(dialog.ShowOpen(false, true), "1");
    EXPECT_EQ(dialog.FileArray(), QStringList({folder + "/b.mp3"}));
}

// Index 2 opens on the second entry. The filter chosen inside the dialog, not the one set before,
// is what FilterIndex() reports afterwards.
TEST_F(CommDialogTest, FilterIndexComesBackFromTheDialog)
{
    dialog.setFilterIndex(2);
    QString shownFilter;
    whenModal([&](QWidget *modal) {
        QFileDialog *files = fileDialogOf(modal);
        shownFilter = files->selectedNameFilter();
        files->selectNameFilter("MP3 檔案 (*.mp3)");
        typeAndEnter(modal, "a.mp3");
    });
    EXPECT_FALSE(dialog.ShowOpen().isEmpty());
    EXPECT_EQ(shownFilter, "所有檔案 (*.*)");
    EXPECT_EQ(dialog.FilterIndex(), 1);
}

// Escape returns "" and clears FileName, FileTitle and FileExt. The start folder and the filter
// index survive, so the next dialog opens as this one did.
TEST_F(CommDialogTest, CancelEmptiesTheChoiceButKeepsTheStart)
{
    dialog.FileName = "a.mp3";
    dialog.setFilterIndex(2);
    whenModal([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialog.ShowOpen(true), "");
    EXPECT_TRUE(dialog.FileName.isEmpty());
    EXPECT_TRUE(dialog.FileTitle().isEmpty());
    EXPECT_TRUE(dialog.FileExt().isEmpty());
    EXPECT_EQ(dialog.InitDir, folder);
    EXPECT_EQ(dialog.FilterIndex(), 2);
}

// DefaultExt is given with a leading dot, yet "shot" becomes "shot.bmp", not "shot..bmp". The name
// box first shows FileName as proposed, and FileTitle includes the added extension.
TEST_F(CommDialogTest, SaveAppendsTheDefaultExtension)
{
    dialog.setFilter("BMP 圖檔格式(*.bmp)|*.bmp");
    dialog.setFilterIndex(1);
    dialog.DefaultExt = ".bmp";
    dialog.FileName = "clip.part_pic.bmp";
    QString proposed;
    whenModal([&](QWidget *modal) {
        proposed = fileDialogOf(modal)->findChild<QLineEdit *>("fileNameEdit")->text();
        typeAndEnter(modal, "shot");
    });
    EXPECT_EQ(dialog.ShowSave(true), folder + "/shot.bmp");
    EXPECT_EQ(proposed, "clip.part_pic.bmp");
    EXPECT_EQ(dialog.FileExt(), "bmp");
    EXPECT_EQ(dialog.FileTitle(), "shot.bmp");
}

// The inner whenModal is armed inside the outer action, while the file dialog is the active modal.
// It therefore waits for the message box that Enter raises on top of it. Alt+Y is tried first,
// with a direct click on Yes if the box is still up.
TEST_F(CommDialogTest, SaveOverAnExistingFileAsksFirst)
{
    dialog.DefaultExt = "bmp";
    QString question;
    whenModal([&](QWidget *modal) {
        whenModal([&](QWidget *box) {
            question = qobject_cast<QMessageBox *>(box) ? static_cast<QMessageBox *>(box)->text() : QString();
            QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier);
            if (box->isVisible())
                static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        });
        // "old" plus the DefaultExt "bmp" (no dot this time) names the existing old.bmp, which is
        // what triggers the question.
        typeAndEnter(modal, "old");
    });
    EXPECT_EQ(dialog.ShowSave(), folder + "/old.bmp");
    EXPECT_TRUE(question.contains("old.bmp")) << question.toStdString();

    // Without the ask-before-overwriting flag the dialog takes the name at once.
    dialog.FlagsSave = CommDialog::OFN_HIDEREADONLY;
    // InitDir is set again so the second save dialog opens in the same folder as the first.
    dialog.InitDir = folder;
    whenModal([&](QWidget *modal) { typeAndEnter(modal, "old.bmp"); });
    EXPECT_EQ(dialog.ShowSave(), folder + "/old.bmp");
}

// The prompt label shows the title with "\r\n" turned into "\n". The status label shows the
// starting folder and is visible here. The chosen folder always ends in '/'.
TEST_F(CommDialogTest, FolderDialogShowsPromptAndStatusAndEndsInSeparator)
{
    dialog.DialogTitle = "請選取分割出的新檔案的儲存目錄\r\n這裡，強烈建議你新建一個資料夾！";
    QString prompt, status;
    bool statusShown = false;
    whenModal([&](QWidget *modal) {
        prompt = modal->findChild<QLabel *>("lblPrompt")->text();
        auto *statusLabel = modal->findChild<QLabel *>("lblStatus");
        status = statusLabel->text();
        statusShown = statusLabel->isVisible();
        typeAndEnter(modal, "video");
    });
    EXPECT_EQ(dialog.ShowDir(true), folder + "/video/");
    EXPECT_EQ(dialog.DirName, folder + "/video/");
    EXPECT_EQ(prompt, "請選取分割出的新檔案的儲存目錄\n這裡，強烈建議你新建一個資料夾！");
    EXPECT_EQ(status, folder);
    EXPECT_TRUE(statusShown);
    EXPECT_TRUE(dialog.InitDir.isEmpty());

    // The root already ends in a separator, so none is added.
    whenModal([&](QWidget *modal) { typeAndEnter(modal, "/"); });
    EXPECT_EQ(dialog.ShowDir(), "/");

    // Escape goes to the embedded file dialog itself; a cancelled folder dialog returns "" and
    // clears DirName.
    whenModal([](QWidget *modal) { QTest::keyClick(fileDialogOf(modal), Qt::Key_Escape); });
    EXPECT_EQ(dialog.ShowDir(), "");
    EXPECT_TRUE(dialog.DirName.isEmpty());
}

}  // namespace
