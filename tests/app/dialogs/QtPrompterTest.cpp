// QtPrompter: message boxes with their titles and zh_TW buttons, input boxes, file requests
// through the shared dialog, and the busy dialog over the window that started a job.
#include "QtPrompter.h"

#include "CommDialog.h"
#include "ModalDriver.h"
#include "frmBuzy.h"

#include "cut/BusyDialog.h"
#include "cut/ToolStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;

// What answerBox records of a message box; the captions are sorted so a case does not depend on
// the order the style lays the buttons out.
struct BoxSeen
{
    QString title, text;
    QStringList buttons;
};

// Reads the next message box and presses the button with the given caption (or Escape).
void answerBox(BoxSeen &seen, const QString &press)
{
    // seen is captured by reference and filled while the blocking message call runs, so the
    // caller's BoxSeen must outlive that call. A modal that is no message box is left alone and
    // records nothing.
    whenModal([&seen, press](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        seen.buttons.sort();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == press) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        // No caption matched, which includes an empty press. Escape then gives the box's escape
        // answer: No for Yes/No, Cancel for Yes/No/Cancel.
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

// An empty title shows as "Trimvale", and "\r\n" in the text reaches the box as "\n". The captions
// are the zh_TW ones that the test main loads.
TEST(QtPrompterMessages, TitlesButtonsAndAnswers)
{
    struct Case
    {
        Buttons buttons;
        QString title, press;
        QString shownTitle;
        QStringList captions;
        Answer answer;
    };
    const Case cases[] = {
        {Buttons::Ok, "", "確定", "Trimvale", {"確定"}, Answer::Ok},
        {Buttons::OkCancel, "注意事項", "取消", "注意事項", {"取消", "確定"}, Answer::Cancel},
        {Buttons::OkCancel, "注意事項", "確定", "注意事項", {"取消", "確定"}, Answer::Ok},
        {Buttons::YesNo, "錯誤訊息", "否", "錯誤訊息", {"否", "是"}, Answer::No},
        {Buttons::YesNo, "", "", "Trimvale", {"否", "是"}, Answer::No},
        {Buttons::YesNoCancel, "注意事項", "是", "注意事項", {"取消", "否", "是"}, Answer::Yes},
        {Buttons::YesNoCancel, "注意事項", "", "注意事項", {"取消", "否", "是"}, Answer::Cancel},
    };
    QtPrompter prompter;
    for (const Case &c : cases) {
        BoxSeen seen;
        answerBox(seen, c.press);
        const Answer answer = prompter.message("你已經中止程序！\r\n第二行", c.title, c.buttons,
                                               Prompter::Icon::Question);
        EXPECT_EQ(answer, c.answer) << c.press.toStdString();
        EXPECT_EQ(seen.title, c.shownTitle);
        EXPECT_EQ(seen.text, "你已經中止程序！\n第二行");
        EXPECT_EQ(seen.buttons, c.captions);
    }
}

TEST(QtPrompterMessages, YesAndNoAnswerToTheirAltKeys)
{
    QtPrompter prompter;
    // Each key is paired with the answer its Alt shortcut must give on a Yes/No/Cancel box.
    for (const auto &[key, answer] : {std::pair{Qt::Key_N, Answer::No}, std::pair{Qt::Key_Y, Answer::Yes}}) {
        whenModal([key](QWidget *modal) {
            QTest::keyClick(modal, key, Qt::AltModifier);
            // The shortcut clicks its button a moment later; a box the key did not close would
            // block the test, so it is closed with the wrong answer after a while.
            QPointer<QWidget> stillUp(modal);
            QTimer::singleShot(3000, [stillUp] {
                if (stillUp && stillUp->isVisible())
                    QTest::keyClick(stillUp, Qt::Key_Escape);
            });
        });
        EXPECT_EQ(prompter.message("繼續嗎？", "注意事項", Buttons::YesNoCancel, Prompter::Icon::Question),
                  answer);
    }
}

// The default "100" is selected first so the typed "150" replaces it. The label is the prompt, and
// an empty title again shows "Trimvale". Escape gives no value at all rather than an empty string.
TEST(QtPrompterMessages, InputBoxGivesTextOrNothing)
{
    QtPrompter prompter;
    QString label, title;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QInputDialog *>(modal);
        label = box->labelText();
        title = box->windowTitle();
        auto *edit = box->findChild<QLineEdit *>();
        edit->selectAll();
        QTest::keyClicks(edit, "150");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(prompter.input("請輸入播放速度", "", "100"), std::optional<QString>("150"));
    EXPECT_EQ(label, "請輸入播放速度");
    EXPECT_EQ(title, "Trimvale");

    whenModal([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(prompter.input("請輸入播放速度", "注意事項", "100"), std::nullopt);
}

// The prompter is handed the shared CommDialog, so its file requests use that dialog's flags. A
// multiple selection comes back in typed order, b.mp3 before a.mp3.
TEST(QtPrompterFiles, RequestsGoThroughTheSharedDialog)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    for (const char *name : {"a.mp3", "b.mp3"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The current directory is saved here and restored at the end, since the shared dialog may
    // move it.
    const QString before = QDir::currentPath();
    CommDialog dialog;
    dialog.FlagsOpen = CommDialog::StartFlagsOpen;
    dialog.FlagsSave = CommDialog::StartFlagsSave;
    QtPrompter prompter(nullptr, &dialog);

    Prompter::FileRequest open;
    open.filter = "MP3 檔案 (*.mp3)|*.mp3";
    open.initialPath = folder;
    open.multiSelect = true;
    whenModal([](QWidget *modal) { typeAndEnter(modal, "\"b.mp3\" \"a.mp3\""); });
    EXPECT_EQ(prompter.openFiles(open), QStringList({folder + "/b.mp3", folder + "/a.mp3"}));

    // The save dialog proposes the name and adds the filter's extension to a bare name.
    Prompter::FileRequest save;
    save.title = "另存裁剪";
    save.filter = "MP3 檔案格式(*.mp3)|*.mp3";
    save.initialPath = "song_part.mp3";
    QString proposed, title;
    whenModal([&](QWidget *modal) {
        proposed = fileDialogOf(modal)->findChild<QLineEdit *>("fileNameEdit")->text();
        title = modal->windowTitle();
        typeAndEnter(modal, "cut");
    });
    // The filter's single pattern supplies ".mp3" for the bare name "cut". The bare initialPath is
    // what the name box proposes.
    EXPECT_EQ(prompter.saveFile(save), folder + "/cut.mp3");
    EXPECT_EQ(proposed, "song_part.mp3");
    EXPECT_EQ(title, "另存裁剪");

    whenModal([](QWidget *modal) { QTest::keyClick(fileDialogOf(modal), Qt::Key_Escape); });
    // A cancelled folder request gives an empty string.
    EXPECT_EQ(prompter.chooseFolder("請選取目錄", folder), "");
    QDir::setCurrent(before);
}

// The index counts filter entries from 1. Only an entry with one concrete pattern yields an
// extension, given without its dot. Several patterns or "*.*" yield "".
TEST(QtPrompterFiles, DefaultExtensionOfAFilterEntry)
{
    EXPECT_EQ(QtPrompter::defaultExtension("BMP 圖檔格式(*.bmp)|*.bmp", 1), "bmp");
    EXPECT_EQ(QtPrompter::defaultExtension("A|*.mp3|B|*.wav", 2), "wav");
    EXPECT_EQ(QtPrompter::defaultExtension("清單|*.plt;*.pls", 1), "");
    EXPECT_EQ(QtPrompter::defaultExtension("所有檔案|*.*", 1), "");
}

// The two windows sit side by side, and the fault label is a child of the main window. Only the
// main window is shown here: each test decides whether the playlist window is up.
class QtPrompterBusy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mainWindow.setGeometry(100, 100, 500, 400);
        playlistWindow.setGeometry(650, 100, 300, 400);
        faultLabel = new QLabel("fault", &mainWindow);
        prompter.setMainWindow(&mainWindow);
        prompter.setPlaylistWindow(&playlistWindow);
        prompter.setFaultLabel(faultLabel);
        mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    }

    QWidget mainWindow, playlistWindow;
    QLabel *faultLabel = nullptr;
    QtPrompter prompter;
};

// A job started from the playlist window gets a non-modal busy dialog parented to that window and
// sized to its frame, at opacity 220/255. The main window is hidden meanwhile, and busyHidden()
// reports 1. Before any text is set, the progress text is a placeholder of spaces and blank lines.
TEST_F(QtPrompterBusy, JobFromThePlaylistWindowHidesAndRestoresTheMainWindow)
{
    playlistWindow.show();
    prompter.busyShow(Prompter::BusyOwner::PlaylistWindow);
    frmBuzy *buzy = prompter.busyDialog();
    ASSERT_NE(buzy, nullptr);
    EXPECT_TRUE(buzy->isVisible());
    EXPECT_FALSE(buzy->isModal());
    EXPECT_EQ(buzy->parentWidget(), &playlistWindow);
    EXPECT_EQ(buzy->geometry().size(), playlistWindow.frameGeometry().size());
    EXPECT_NEAR(buzy->windowOpacity(), 220 / 255.0, 0.5 / 255);
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_TRUE(playlistWindow.isVisible());
    EXPECT_EQ(prompter.busyHidden(), 1);
    EXPECT_EQ(buzy->cmdBreak()->text(), "中止程序");
    EXPECT_EQ(buzy->progressText(), " \n\n \n\n ");
    const QList<QLabel *> labels = buzy->findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *l : labels)
        texts << l->text();
    EXPECT_TRUE(texts.contains("如果改變主意，或等不耐煩"));
    EXPECT_TRUE(texts.contains("你隨時可以按下"));

    // "\r\n" is shown as "\n". Pressing the stop button only records the press; the dialog stays
    // up.
    prompter.busyText("正在處理第 1 段\r\n共 2 段");
    EXPECT_EQ(buzy->progressText(), "正在處理第 1 段\n共 2 段");
    EXPECT_FALSE(prompter.busyStopPressed());
    QTest::mouseClick(buzy->cmdBreak(), Qt::LeftButton);
    EXPECT_TRUE(prompter.busyStopPressed());

    // Escape does not close it: only the job does.
    QTest::keyClick(buzy, Qt::Key_Escape);
    EXPECT_TRUE(buzy->isVisible());

    // Closing drops the dialog, shows the hidden main window again and resets busyHidden() to 0.
    prompter.busyClose();
    EXPECT_EQ(prompter.busyDialog(), nullptr);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(prompter.busyHidden(), 0);
}

// From the main window, the playlist window is hidden only if it is visible, which gives
// busyHidden() 2 instead of 0. Closing shows it again only in that case.
TEST_F(QtPrompterBusy, JobFromTheMainWindowHidesOnlyAVisiblePlaylistWindow)
{
    // Playlist window hidden: nothing is hidden or shown again.
    prompter.busyShow(Prompter::BusyOwner::MainWindow);
    EXPECT_EQ(prompter.busyHidden(), 0);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(prompter.busyDialog()->parentWidget(), &mainWindow);
    prompter.busyClose();
    EXPECT_FALSE(playlistWindow.isVisible());

    playlistWindow.show();
    prompter.busyShow(Prompter::BusyOwner::MainWindow);
    EXPECT_EQ(prompter.busyHidden(), 2);
    EXPECT_FALSE(playlistWindow.isVisible());
    prompter.busyClose();
    EXPECT_TRUE(playlistWindow.isVisible());
}

// The fault label is hidden while the dialog is up and shown again on close only if it was visible
// before.
TEST_F(QtPrompterBusy, FaultLabelIsHiddenWhileTheDialogIsUp)
{
    faultLabel->show();
    prompter.busyShow(Prompter::BusyOwner::MainWindow);
    EXPECT_FALSE(faultLabel->isVisible());
    prompter.busyClose();
    EXPECT_TRUE(faultLabel->isVisible());

    faultLabel->hide();
    prompter.busyShow(Prompter::BusyOwner::MainWindow);
    prompter.busyClose();
    EXPECT_FALSE(faultLabel->isVisible());
}

TEST_F(QtPrompterBusy, StoppedJobSaysSoOnceWhenTheDialogCloses)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    QDir().mkpath(root + "app");
    QDir().mkpath(root + "temp");
    // The app and temp folders are made under the temporary directory before ToolStore is given
    // them.
    ToolStore tools(root + "app/", root + "temp/", root + "app/");
    BusyDialog busy(prompter, tools);

    // After stop is pressed, closing through BusyDialog returns true and shows exactly one box
    // with the stopped-job message, title "Trimvale" and a single OK. The dialog is gone
    // afterwards.
    busy.buzySateShow(true);
    ASSERT_NE(prompter.busyDialog(), nullptr);
    EXPECT_EQ(prompter.busyDialog()->progressText(), " \n\n \n\n ");
    QTest::mouseClick(prompter.busyDialog()->cmdBreak(), Qt::LeftButton);

    int boxes = 0;
    BoxSeen seen;
    answerBox(seen, "確定");
    QObject counter;
    bool result = busy.buzySateShow(false);
    boxes += seen.text.isEmpty() ? 0 : 1;
    EXPECT_TRUE(result);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(seen.text, "你已經中止程序！");
    EXPECT_EQ(seen.title, "Trimvale");
    EXPECT_EQ(seen.buttons, QStringList({"確定"}));
    EXPECT_EQ(prompter.busyDialog(), nullptr);

    // Not stopped: no message.
    busy.buzySateShow(true);
    BoxSeen none;
    answerBox(none, "確定");
    // Without a stop press, closing returns false. The short wait gives the still-armed answerBox
    // timer a chance to catch any box, and seen stays empty.
    EXPECT_FALSE(busy.buzySateShow(false));
    QTest::qWait(50);
    EXPECT_TRUE(none.text.isEmpty());
}

}  // namespace
