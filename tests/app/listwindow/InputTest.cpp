// Real mouse, drop and tooltip events reach the window's handlers: double-clicks play, buttons
// click, drops add, hovering shows the size.
#include "ListBoxView.h"
#include "ListWindowKit.h"

#include "widgets/LumoButton.h"

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>

// Adds a generated 1.5 s WAV to the base fixture and shows the window, so that the list views have
// laid-out rows that the synthetic events below can hit.
class Input : public ListWindowTest
{
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        // At 8000 samples of 2 bytes each, 1500 ms gives 24000 data bytes. With the 44-byte header
        // the file is 24044 bytes, which the hint and tooltip texts show rounded up as 24 KB.
        wav = listkit::writeShortWav(file(QStringLiteral("tone.wav")), 1500);
        // Until the window is shown and its events are processed, visualItemRect has no real
        // geometry to return, so rowCentre would point nowhere.
        win->show();
        QApplication::processEvents();
    }
    static QPoint rowCentre(QListWidget *view, int row)
    {
        // The point is in viewport coordinates, which is where the mouse and help events are sent.
        return view->visualItemRect(view->item(row)).center();
    }
    // A drop as the system delivers it: the drag enters the list, then drops.
    static void drop(QListWidget *view, const QMimeData *data)
    {
        const QPoint at(10, 10);
        // The drag-enter goes first, as the system would send it, and at the same point as the
        // drop, so a view that prepares in dragEnterEvent sees the same data.
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropped);
    }
    // A double-click as the system delivers it: press, release, double-click, release.
    static void doubleClick(QListWidget *view, int row)
    {
        QWidget *port = view->viewport();
        const QPoint at = rowCentre(view, row);
        // mouseClick sends a press and a release. The double-click event then takes the place of a
        // second press, and the final release completes the sequence.
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, at);
        // The global position is mapped from the same point, so a handler that reads either
        // position sees the same row.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(port->mapToGlobal(at)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &dbl);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, at);
    }
    QString wav;
};

TEST_F(Input, DoubleClickingAPlaylistLinePlaysItFromTheList)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(wav)});
    drop(win->listView(0), &data);
    // Both the model and the view are checked: the model holds the path, and the view shows it as
    // one row.
    ASSERT_EQ(entries(0), QStringList{wav});
    ASSERT_EQ(win->listView(0)->count(), 1);
    QApplication::processEvents();

    doubleClick(win->listView(0), 0);
    EXPECT_EQ(player.FileName(), wav);
    // FromList here, where the join-list test below expects Single for its double-click.
    EXPECT_EQ(pc.listState(), ListState::FromList);
    EXPECT_EQ(pc.playState(), PlaybackControl::Playing);
}

TEST_F(Input, TextDroppedOnAJoinListAddsTheFilesItNames)
{
    // Tab 1 is shown before the drop, which goes to list view 4.
    win->changeToTab(1, 0, false);
    QApplication::processEvents();
    QMimeData text;
    // The two paths are separated by CRLF. none.wav was never written, so only the existing file
    // is added.
    text.setText(wav + QStringLiteral("\r\n") + file(QStringLiteral("none.wav")));
    drop(win->listView(4), &text);
    EXPECT_EQ(model.box(4).lines, QStringList{wav});
    EXPECT_EQ(win->listView(4)->count(), 1);
    EXPECT_EQ(win->hintText(), QStringLiteral("合併清單目前所有項目的總檔案大小是：24 KB"));

    // A double-click on a join-list line plays that file, outside list play.
    doubleClick(win->listView(4), 0);
    EXPECT_EQ(player.FileName(), wav);
    EXPECT_EQ(pc.listState(), ListState::Single);
}

TEST_F(Input, HoveringALineShowsItsFileSize)
{
    win->changeToTab(0, 1, false);
    // missing.mp3 is never created, so its row shows the missing-file text instead of a size.
    model.addAsUser(wav, true);
    model.addAsUser(file(QStringLiteral("missing.mp3")), true);
    win->changeToTab(0, 0, false);
    win->changeToTab(0, 1, false);   // the page shows the list as it now is
    QApplication::processEvents();
    ListBoxView *view = win->listView(1);
    ASSERT_EQ(view->count(), 2);
    const QList<QPair<int, QString>> rows = {
        {0, QStringLiteral("tone.wav ( 24 KB )")},   // 44 + 24000 bytes
        {1, QStringLiteral("missing.mp3 ( 不存在 )")}};
    for (const auto &r : rows) {
        const QPoint at = rowCentre(view, r.first);
        // A ToolTip help event at the row centre, as the system sends it when the pointer rests
        // there.
        QHelpEvent tip(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &tip);
        EXPECT_EQ(QToolTip::text(), r.second);
    }
}

TEST_F(Input, TheListButtonsTakeClicksOnlyWhenUsable)
{
    // The second added line, b.mp3, is the one the buttons act on: one move-up click makes it
    // first.
    model.addAsUser(file(QStringLiteral("a.mp3")), true);
    model.addAsUser(file(QStringLiteral("b.mp3")), true);
    win->changeToTab(0, 2, false);
    win->changeToTab(0, 0, false);
    LumoButton *up = win->button(QStringLiteral("mbMove(0)"));
    LumoButton *del = win->button(QStringLiteral("mbDel(0)"));
    // Before any click the button must be usable; otherwise the first click below would test
    // nothing.
    ASSERT_EQ(up->State(), ButtonState::Up);
    QTest::mouseClick(up->hwnd(), Qt::LeftButton);
    EXPECT_EQ(entries(0), (QStringList{file(QStringLiteral("b.mp3")), file(QStringLiteral("a.mp3"))}));
    EXPECT_EQ(up->State(), ButtonState::Unusable);   // the first line cannot move up
    // The button is now Unusable, so this click is ignored and the order stays b, a.
    QTest::mouseClick(up->hwnd(), Qt::LeftButton);
    EXPECT_EQ(entries(0).first(), file(QStringLiteral("b.mp3")));
    // Delete acts on the selected b.mp3, which is now first, and leaves only a.mp3.
    QTest::mouseClick(del->hwnd(), Qt::LeftButton);
    EXPECT_EQ(entries(0), QStringList{file(QStringLiteral("a.mp3"))});
}

TEST_F(Input, DoubleClicksOnTheFileListAndTheMarkListPlay)
{
    win->showFolder(dir.path());
    win->changeToTab(0, 5, false);
    QApplication::processEvents();
    // tone.wav is the only file in the test folder, so the file list has one row.
    ASSERT_EQ(win->fn1()->count(), 1);
    doubleClick(win->fn1(), 0);
    ASSERT_EQ(player.FileName(), wav);
    EXPECT_EQ(pc.listState(), ListState::FromList);

    pc.pause();
    // Pausing first and then marking frames 2 to 10 gives the mark list exactly one line.
    pc.ranges().setMark(2, 10);
    win->showMarkList();
    QApplication::processEvents();
    ASSERT_EQ(win->lstRng()->count(), 1);
    // The reset used between runs in the list tests, so the Playing state checked below comes from
    // the double-click.
    pc.shareBnStop(true, false, false);
    doubleClick(win->lstRng(), 0);
    EXPECT_EQ(pc.playState(), PlaybackControl::Playing);
    // isRngPlaying shows that the marked segment is playing, not the whole file.
    EXPECT_TRUE(player.isRngPlaying());
}
