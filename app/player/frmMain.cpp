// frmMain: the main window's composition, layout, menus, drops, keys and the host side of
// start-up and exit.
#include "frmMain.h"

#include "lists/WorkPage.h"

#include "MCI.h"
#include "MainMenus.h"
#include "MciHostRegistry.h"
#include "SeekTrack.h"
#include "SegmentStrip.h"
#include "VolumeTrack.h"
#include "core/AppLifecycle.h"
#include "core/AppPaths.h"
#include "core/MediaCatalogue.h"
#include "core/Prompter.h"
#include "widgets/LumoButton.h"
#include "widgets/WindowUtils.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kTwips = 15;   // twips per pixel of the settings' window places
constexpr int kSavedNoticeMs = 6000;   // how long the status line names a saved file
constexpr int kButtonH = 24;
constexpr int kButtonW = 24;   // transport buttons
constexpr int kMarkW = 45;     // mark buttons

} // namespace

// m_controls is built from m_playback, and m_keys from both, so each must already exist when the
// later ones take their references.
frmMain::frmMain(MCI &player, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_player(player), m_prompter(prompter), m_playback(player, prompter),
      m_controls(m_playback), m_keys(m_playback, m_controls)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Trimvale"));
    setAcceptDrops(true);
    // The folder of the executable with a trailing slash. AppPaths::helpFolderOf derives the help
    // folder from it wherever a page is opened.
    m_helpFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    m_menus = new MainMenus(menuBar(), this);
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    // The filter on the client turns its resizes into onResize. The filter on the video area turns
    // left clicks into Space.
    m_client->installEventFilter(this);
    m_video = new QWidget(m_client);
    m_video->setObjectName(QStringLiteral("videoArea"));
    m_video->setAutoFillBackground(true);
    QPalette black = m_video->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_video->setPalette(black);
    m_video->installEventFilter(this);
    // The video widget is registered as a host, and the playback is given the returned handle for
    // its picture.
    m_playback.setVideoHost(mci::MciHostRegistry::add(m_video));
    // buildPanel must run before the connection to m_strip below, and the menus must exist before
    // connectMenus.
    buildNote();
    buildPanel();
    connectMenus();
    // Application-wide, so key presses aimed at any child of this window pass through eventFilter
    // first. The destructor removes it.
    qApp->installEventFilter(this);

    connect(&m_playback, &PlaybackControl::changed, this, &frmMain::render);
    connect(&m_controls, &PositionControls::changed, this, &frmMain::render);
    connect(&m_playback, &PlaybackControl::mediaOpened, this, [this] {
        m_iconFile = m_player.FileName();
        WindowUtils::mdlIconOrbis(m_picAssIcon, m_iconFile, 4, 0, 16, 16);
        myPutSize();
    });
    connect(&m_playback, &PlaybackControl::showWindow, this, [this] {
        if (isMinimized())
            showNormal();
        show();
        raise();
        activateWindow();
    });
    connect(&m_playback, &PlaybackControl::focusWindow, this, [this] { m_client->setFocus(); });
    connect(&m_keys, &KeyMap::fullScreenToggled, this, &frmMain::toggleFullScreen);
    connect(&m_keys, &KeyMap::captureRequested, this, [this] {
        if (m_capture)
            m_capture();
    });
    connect(m_strip, &SegmentStrip::boxDoubleClicked, this, &frmMain::segmentDoubleClicked);
    // The strip asks the playback where cuts begin; the key frames arrive after the file opens.
    connect(&m_playback, &PlaybackControl::keyFramesChanged, this, [this] {
        m_strip->setKeyFrames(m_playback.keyFrameSeconds(),
                              [this](double marked) { return m_playback.realStart(marked); });
    });
    m_client->setFocusPolicy(Qt::StrongFocus);
    // The status row shows the program's own icon until a file is opened.
    WindowUtils::mdlIconOrbis(m_picAssIcon, QCoreApplication::applicationFilePath(), 4, 0, 16, 16);
    resize(370, 370);
    m_playback.ifStopped(true);
    // Sound controls as at start-up: the mute button disabled, an unknown volume taken as 800.
    m_controls.initVolume(true);
}

frmMain::~frmMain()
{
    // Without this, the application would go on calling eventFilter on a destroyed window.
    qApp->removeEventFilter(this);
}

void frmMain::setPlaylist(PlaylistPort *list)
{
    m_list = list;
    m_playback.setPlaylist(list);
}

// ---- composition ----

LumoButton *frmMain::makeButton(const QString &name, const QString &caption, int width)
{
    // Buttons are children of m_picBnBk, so buildPanel creates that container before any button.
    auto *button = new LumoButton(m_picBnBk);
    button->setObjectName(name);
    button->setCaption(caption);
    // The buttons never take the focus, so clicking them leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->resize(width, kButtonH);
    return button;
}

void frmMain::buildPanel()
{
    m_picPlusBk = new QWidget(m_client);
    m_picPlusBk->setObjectName(QStringLiteral("picPlusBk"));
    m_picPlusBk->setAutoFillBackground(true);
    m_track = new SeekTrack(m_controls, m_picPlusBk);
    m_strip = new SegmentStrip(m_picPlusBk);
    m_picBnBk = new QWidget(m_picPlusBk);
    m_picBnBk->setObjectName(QStringLiteral("picBnBk"));

    // Designed positions: the transport buttons one after another from the left; the mark
    // buttons follow the last shown one (layoutPanel). mbNextItem's right edge plus the width
    // of mbRngStart is 221, the figure the narrow-window rule counts with.
    const QStringList playTips{QStringLiteral("播放"), QStringLiteral("單次播放標記"),
                               QStringLiteral("循環播放標記")};
    for (int i = 0; i < 3; ++i) {
        LumoButton *b = makeButton(QStringLiteral("mbPlay%1").arg(i), QStringLiteral("▶"), kButtonW);
        // All three play buttons stand at the same spot. render raises the one named by the
        // panel's frontPlay, so only that one is seen and clicked.
        b->move(2, 2);
        b->SetToolTip(playTips[i]);
        // Latching: a held play button ignores the mouse until the model releases it.
        b->setMode(2);
        connect(b, &LumoButton::Click, &m_playback, &PlaybackControl::mbPlay_Click);
        m_mbPlay << b;
    }
    m_mbPlay[0]->raise();
    // Each entry writes the new button into the member its slot points to, at its designed x and
    // width.
    struct ButtonDef { LumoButton **slot; const char *name; const char16_t *caption; const char16_t *tip; int x; int w; };
    const ButtonDef buttons[] = {
        {&m_mbPause, "mbPause", u"❚❚", u"暫停", 27, kButtonW},
        {&m_mbStop, "mbStop", u"■", u"停止", 52, kButtonW},
        {&m_mbBackward, "mbBackward", u"◀◀", u"", 77, kButtonW},
        {&m_mbForward, "mbForward", u"▶▶", u"", 102, kButtonW},
        {&m_mbLastItem, "mbLastItem", u"|◀", u"上一個項目", 127, kButtonW},
        {&m_mbNextItem, "mbNextItem", u"▶|", u"下一個項目", 152, kButtonW},
        {&m_mbRngStart, "mbRngStart", u"標記開始", u"標記開始 (  [  )", 177, kMarkW},
        {&m_mbRngEnd, "mbRngEnd", u"標記結束", u"標記結束 (  ]  )", 224, kMarkW},
    };
    for (const ButtonDef &s : buttons) {
        *s.slot = makeButton(QString::fromLatin1(s.name), QString::fromUtf16(s.caption), s.w);
        (*s.slot)->move(s.x, 2);
        // The rewind and fast-forward entries have empty tips here; render sets their tips from
        // the panel's backwardTip and forwardTip.
        if (*s.tip)
            (*s.slot)->SetToolTip(QString::fromUtf16(s.tip));
    }
    // Pause and stop are held down while they stand for the state; held, they ignore the mouse.
    m_mbPause->setMode(2);
    m_mbStop->setMode(2);
    QFont markFont = m_mbRngStart->font();
    markFont.setPixelSize(10);
    m_mbRngStart->setFont(markFont);
    m_mbRngEnd->setFont(markFont);
    connect(m_mbPause, &LumoButton::Click, &m_playback, &PlaybackControl::mbPause_Click);
    connect(m_mbStop, &LumoButton::Click, &m_playback, &PlaybackControl::mbStop_Click);
    connect(m_mbBackward, &LumoButton::Click, &m_controls, &PositionControls::mbBackward_Click);
    connect(m_mbForward, &LumoButton::Click, &m_controls, &PositionControls::mbForward_Click);
    connect(m_mbLastItem, &LumoButton::Click, &m_playback, &PlaybackControl::mbLastItem_Click);
    connect(m_mbNextItem, &LumoButton::Click, &m_playback, &PlaybackControl::mbNextItem_Click);
    connect(m_mbRngStart, &LumoButton::Click, &m_playback, &PlaybackControl::mbRngStart_Click);
    connect(m_mbRngEnd, &LumoButton::Click, &m_playback, &PlaybackControl::mbRngEnd_Click);

    m_picSndBk = new QWidget(m_picPlusBk);
    m_picSndBk->setObjectName(QStringLiteral("picSndBk"));
    m_picSndBk->resize(100, kButtonH + 4);
    m_mbSound = new LumoButton(m_picSndBk);
    m_mbSound->setObjectName(QStringLiteral("mbSound"));
    m_mbSound->setCaption(QStringLiteral("♪"));
    m_mbSound->setFocusPolicy(Qt::NoFocus);
    m_mbSound->setMode(1);
    m_mbSound->SetToolTip(QStringLiteral("靜音"));
    m_mbSound->setGeometry(2, 2, kButtonW, kButtonH);
    // Before the controls read it, the panel's sound state is written as the opposite of the
    // button's current state: Down becomes Up, anything else becomes Down.
    connect(m_mbSound, &LumoButton::Click, this, [this] {
        // The button latches itself; the controls take its new state.
        m_playback.panel().sound = m_mbSound->State() == ButtonState::Down ? ButtonState::Up : ButtonState::Down;
        m_controls.mbSound_Click();
    });
    m_volume = new VolumeTrack(m_controls, m_picSndBk);
    // The volume track sits inside the sound block, to the right of the 24-pixel sound button.
    m_volume->setGeometry(30, 6, 66, 16);

    m_picMsgBk = new QWidget(m_picPlusBk);
    m_picMsgBk->setObjectName(QStringLiteral("picMsgBk"));
    m_picAssIcon = new QLabel(m_picMsgBk);
    m_picAssIcon->setObjectName(QStringLiteral("picAssIcon"));
    m_picAssIcon->setGeometry(0, 2, 20, 16);
    m_picAssIcon->setFocusPolicy(Qt::ClickFocus);
    auto label = [this](const char *name) {
        auto *l = new QLabel(m_picMsgBk);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_lblFnName = label("lblFnName");
    m_lblCurTime = label("lblCurTime");
    m_lblSplit = label("lblSplit");
    m_lblSplit->setText(QStringLiteral("/"));
    m_lblTtTime = label("lblTtTime");
    m_lblCurTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Parented to the client and not to the panel, so it can float over the video; myPutSize
    // centres it there.
    m_lblFaultMP3 = new QLabel(m_client);
    m_lblFaultMP3->setObjectName(QStringLiteral("lblFaultMP3"));
    m_lblFaultMP3->setAlignment(Qt::AlignCenter);
    m_lblFaultMP3->setStyleSheet(QStringLiteral("color: yellow; background: black;"));
    // Lets a left click on the warning act as Space, like a click on the video.
    m_lblFaultMP3->installEventFilter(this);
    m_lblFaultMP3->hide();
}

void frmMain::buildNote()
{
    m_picNote = new QWidget(m_client);
    m_picNote->setObjectName(QStringLiteral("picNote"));
    m_picNote->installEventFilter(this);
    const QColor yellow(255, 255, 0), white(255, 255, 255), red(255, 128, 128);
    // By index, shown top to bottom in this order.
    const struct { int index; const char16_t *text; QColor color; } lines[] = {
        {0, u"Trimvale 目前可直接裁剪、分割", yellow},
        {1, u" 、合併與切割的多媒體檔案類型", yellow},
        {2, u"音樂格式有 WAV、PCM、Midi、MP1", white},
        {3, u"、MP2、MP3、MPA、AC3、AAC", white},
        {6, u"、DTS、WMA、RA、RMA 與 OGG", white},
        {4, u"影片格式有 MPG、M1V、WMV、ASF、", white},
        {5, u"RM、RAM、RMV、RMVB 與 OGM", white},
        {7, u" 利用按鈕「標記開始」與「標記", yellow},
        {8, u" 結束」設定你要剪輯的多重區段", yellow},
        {9, u"利用「標記清單」作更準確的標記", red},
    };
    // Lines are stacked in table order with a 2 px gap. The object names keep their own index, so
    // lblNote6 is the fifth line shown.
    int y = 0;
    for (const auto &line : lines) {
        auto *l = new QLabel(QString::fromUtf16(line.text), m_picNote);
        l->setObjectName(QStringLiteral("lblNote%1").arg(line.index));
        l->setStyleSheet(QStringLiteral("color: %1;").arg(line.color.name()));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->adjustSize();
        l->move(0, y);
        y += l->height() + 2;
    }
    // The news, the development notes and how to help: pages of the help, like the help menu's
    // "最新公告", "作者的部落格" and "捐助 ......".
    const struct { const char *name; const char16_t *caption; const char *page; } links[] = {
        {"lblNotice", u"最新公告", "news.html"},
        {"lblBlog", u"開發筆記", "notes.html"},
        {"lblMoney", u"捐助", "donate.html"},
    };
    int x = 0;
    // The links form one row 6 px below the last line, 16 px apart.
    y += 6;
    for (const auto &link : links) {
        auto *l = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color: #80c0ff;\">%2</a>")
                                 .arg(QLatin1String(link.page), QString::fromUtf16(link.caption)),
                             m_picNote);
        l->setObjectName(QLatin1String(link.name));
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // Each link's href is the page name, and it is opened through openHelpPage, not followed
        // as a URL.
        connect(l, &QLabel::linkActivated, this, [this](const QString &page) { openHelpPage(page); });
        l->adjustSize();
        l->move(x, y);
        x += l->width() + 16;
    }
    // Fitted to its children, so layoutPanel can centre it from its width and height.
    m_picNote->adjustSize();
}

LumoButton *frmMain::button(const QString &name) const
{
    // Searches the whole client subtree by object name; the result is null when no button has that
    // name.
    return m_client->findChild<LumoButton *>(name);
}

// ---- layout ----

void frmMain::getMediaNewSize(int areaW, int areaH, qint32 &w, qint32 &h)
{
    // A zero width or height, such as when there is no file, becomes 320×10, so the divisions
    // below never divide by zero. The product is taken in 64 bits so large sizes cannot overflow.
    if (qint64(w) * h == 0) {
        w = 320;
        h = 10;
    }
    // The picture is fitted to the width first, and to the height if that is too tall. For
    // example, a 640×200 picture in a 400×100 area gives newH = 125, which is above 100, so w =
    // 100/200*640 = 320 and h = 100.
    const float scale = float(areaW) / float(w);
    const qint32 newH = MCI::roundToInt(double(scale * float(h)));
    if (newH <= areaH) {
        w = areaW;
        h = newH;
    } else {
        w = MCI::roundToInt(double(float(areaH) / float(h) * float(w)));
        h = areaH;
    }
}

void frmMain::myPutSize()
{
    // Keeps onResize out while this runs; every return path lowers it again.
    m_layoutBusy = true;
    if (isMinimized()) {
        m_layoutBusy = false;
        return;
    }
    const bool hasFile = !m_player.FileName().isEmpty();
    const bool picture = hasFile && !m_player.isAudioOnly();
    m_menus->mnuKeepWH->setEnabled(picture);
    m_menus->mnuKeepDef->setEnabled(picture);
    // The panel is moved out of view above the top while the video is placed, and returns to the
    // bottom at the end.
    m_picPlusBk->move(0, -PanelHeight);
    qint32 w = 0, h = 0;
    if (hasFile)
        m_player.getDefaultSize(w, h);
    // Video area less a 2 px allowance; the picture, the warning and the note are all fitted into
    // this size.
    m_videoW = m_client->width() - 2;
    m_videoH = m_client->height() - PanelHeight - 2;
    m_video->setGeometry(0, 0, m_client->width(), m_client->height() - PanelHeight);
    // With keep-default, w and h stay at the media's own size, which is 0×0 without a file.
    // Keep-aspect fits them into the area, and otherwise the picture fills the area.
    if (m_menus->mnuKeepDef->isChecked()) {
        // the picture keeps its own size
    } else if (m_menus->mnuKeepWH->isChecked()) {
        getMediaNewSize(m_videoW, m_videoH, w, h);
    } else {
        w = m_videoW;
        h = m_videoH;
    }
    m_pictureSize = QSize(w, h);
    if (hasFile)
        m_player.putMCI(w, h, true, 1, 1, m_videoW, m_videoH);
    m_lblFaultMP3->adjustSize();
    m_lblFaultMP3->move((m_videoW - m_lblFaultMP3->width()) / 2,
                        std::max(0, (m_videoH - m_lblFaultMP3->height()) / 2));
    // Runs after the video size is known, because layoutPanel centres the note in m_videoW by
    // m_videoH.
    layoutPanel();
    m_picPlusBk->move(0, m_client->height() - PanelHeight);
    // The scale changed with the width: while the tick runs the thumb stands at the position.
    if (m_playback.isTickEnabled()) {
        m_playback.panel().thumbCentre =
            double(m_player.getCurFrame()) * double(m_playback.ranges().unitWidth());
        m_track->setThumbCentre(m_playback.panel().thumbCentre);
    }
    m_layoutBusy = false;
}

void frmMain::layoutPanel()
{
    // The panel has four rows: the track at y 2 (16 high), the strip at y 20 (8 high), the buttons
    // and sound block at y 30, and the message row at y 62.
    const int width = m_client->width();
    const int margin = 4;
    m_picPlusBk->resize(width, PanelHeight);
    const int rowW = std::max(1, width - 2 * margin);
    m_track->setGeometry(margin, 2, rowW, 16);
    m_strip->setGeometry(margin, 20, rowW, 8);
    m_picBnBk->setGeometry(margin - 1, 30, rowW + 2, kButtonH + 4);
    m_picSndBk->move(width - m_picSndBk->width() - 4, 30);
    m_picSndBk->raise();
    m_picMsgBk->setGeometry(margin, 62, rowW, 20);

    // The new track width is passed to the playback before its panel state is read below.
    m_playback.setTrackWidth(m_track->trackWidth());
    const PanelState &p = m_playback.panel();
    const QFontMetrics fm(m_lblTtTime->font());
    // The time labels are sized for "00:00:00" and laid out from the right: total time, slash,
    // then current time. The file name takes what is left after the 22 px kept for the icon.
    const int timeW = fm.horizontalAdvance(QStringLiteral("00:00:00")) + 4;
    m_lblTtTime->setGeometry(rowW - timeW, 2, timeW, 16);
    const int splitW = fm.horizontalAdvance(QStringLiteral("/")) + 4;
    m_lblSplit->setGeometry(rowW - timeW - splitW, 2, splitW, 16);
    m_lblCurTime->setGeometry(rowW - 2 * timeW - splitW, 2, timeW, 16);
    m_lblFnName->setGeometry(22, 2, std::max(1, rowW - 2 * timeW - splitW - 22), 16);
    m_lblTtTime->setText(p.totalTime);

    if (m_picNote->isVisible())
        m_picNote->move(std::max(0, (m_videoW - m_picNote->width()) / 2),
                        std::max(0, (m_videoH - m_picNote->height()) / 2));

    // Narrow windows give up the list buttons; the mark buttons follow the last shown one.
    const bool narrow = m_mbRngEnd->width() + 221 + 3 > m_picSndBk->x();
    m_mbLastItem->setVisible(!narrow);
    m_mbNextItem->setVisible(!narrow);
    const LumoButton *follow = narrow ? m_mbForward : m_mbNextItem;
    // Marks follow with gaps of 1 and 2 px. When the window is not narrow, mbNextItem's 152 + 24 +
    // 1 gives 177, the designed place of mbRngStart.
    m_mbRngStart->move(follow->x() + follow->width() + 1, 2);
    m_mbRngEnd->move(m_mbRngStart->x() + m_mbRngStart->width() + 2, 2);
    m_track->setThumbCentre(p.thumbCentre);
    m_strip->showSegments(m_playback.ranges(), SeekTrack::Margin);
}

void frmMain::limitWindowSize(int videoWidth, int videoHeight)
{
    m_layoutBusy = true;
    // What the window adds around the client, such as the menu bar. It is added back so that the
    // client gets the intended size.
    const int frameW = width() - m_client->width();
    const int frameH = height() - m_client->height();
    // The minimum client is the minimum video plus its 2 px allowance, with the panel below.
    const QSize minClient(MinVideoW + 2, MinVideoH + PanelHeight + 2);
    m_client->setMinimumSize(minClient);
    // Only when both dimensions are positive is the window sized for that video, raised to the
    // minimum where smaller.
    const bool asked = videoWidth > 0 && videoHeight > 0;
    if (asked) {
        resize(std::max(videoWidth, MinVideoW) + 2 + frameW,
               std::max(videoHeight, MinVideoH) + PanelHeight + 2 + frameH);
    } else if (windowState() == Qt::WindowNoState
               && (m_client->width() < minClient.width() || m_client->height() < minClient.height())) {
        resize(std::max(m_client->width(), minClient.width()) + frameW,
               std::max(m_client->height(), minClient.height()) + frameH);
    }
    m_layoutBusy = false;
    // The resize events of an asked size did nothing while the flag was up: lay out now.
    if (asked)
        myPutSize();
}

void frmMain::onResize()
{
    // Skipped while a layout is under way or the window is minimized, so window resizes made by
    // the layout code don't start another layout.
    if (isMinimized() || m_layoutBusy)
        return;
    limitWindowSize();
    myPutSize();
}

void frmMain::refreshFileMenus(bool fileOpen)
{
    // A picture means an open file that is not audio only; only then are capture and the two size
    // modes offered.
    const bool picture = !m_player.FileName().isEmpty() && !m_player.isAudioOnly();
    m_menus->mnuSaveCap->setEnabled(picture);
    m_menus->mnuKeepWH->setEnabled(picture);
    m_menus->mnuKeepDef->setEnabled(picture);
    m_menus->mnuExplorer->setEnabled(fileOpen);
    m_menus->mnuSaveFile->setEnabled(fileOpen);
    m_menus->mnuAddToList->setEnabled(fileOpen);
    m_keys.captureEnabled = picture;
}

void frmMain::showSavedNotice(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // Names the first saved file, and adds the count when there are several.
    m_savedNotice = QStringLiteral("已儲存：") + QFileInfo(paths.first()).fileName();
    if (paths.size() > 1)
        m_savedNotice += QStringLiteral("（共 %1 個檔案）").arg(paths.size());
    // Created once. Each new notice restarts it, so the latest notice stays its full 6 s before it
    // is cleared and the panel redrawn.
    if (!m_noticeTimer) {
        m_noticeTimer = new QTimer(this);
        m_noticeTimer->setSingleShot(true);
        connect(m_noticeTimer, &QTimer::timeout, this, [this] {
            m_savedNotice.clear();
            render();
        });
    }
    m_noticeTimer->start(kSavedNoticeMs);
    render();
}

void frmMain::toggleFullScreen()
{
    // Toggles between maximized and normal; true full screen is never used.
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void frmMain::render()
{
    const PanelState &p = m_playback.panel();
    // A state change lets pending paints and timers run (the button's contract), so only real
    // changes are applied: a render then costs nothing while the panel stands still.
    const auto put = [](LumoButton *b, ButtonState state) {
        if (b->State() != state)
            b->setState(state);
    };
    for (int i = 0; i < 3; ++i)
        put(m_mbPlay[i], p.play[size_t(i)]);
    // Raises the play button that the panel names, covering the other two at the same spot.
    m_mbPlay[p.frontPlay]->raise();
    put(m_mbPause, p.pause);
    put(m_mbStop, p.stop);
    put(m_mbBackward, p.backward);
    put(m_mbForward, p.forward);
    put(m_mbRngStart, p.rngStart);
    put(m_mbRngEnd, p.rngEnd);
    put(m_mbLastItem, p.lastItem);
    put(m_mbNextItem, p.nextItem);
    put(m_mbSound, p.sound);
    m_mbBackward->SetToolTip(p.backwardTip);
    m_mbForward->SetToolTip(p.forwardTip);
    m_track->setEnabled(p.seekEnabled);
    m_track->setThumbCentre(p.thumbCentre);
    m_strip->showSegments(m_playback.ranges(), SeekTrack::Margin);
    // A saved notice replaces the status text until its timer clears it.
    m_lblFnName->setText(m_savedNotice.isEmpty() ? p.status : m_savedNotice);
    m_lblCurTime->setText(p.curTime);
    m_lblTtTime->setText(p.totalTime);
    m_lblFaultMP3->setText(p.faultText);
    m_lblFaultMP3->setVisible(p.faultVisible);
    if (p.faultVisible)
        m_lblFaultMP3->raise();
    m_picNote->setVisible(p.noteVisible);
    setWindowTitle(p.caption.isEmpty() ? QStringLiteral("Trimvale") : p.caption);

    const MarkControls &mc = m_playback.ranges().controls();
    m_menus->mnuRngEdit->setEnabled(mc.goMarkList);
    m_menus->mnuRngClear->setEnabled(mc.clearAll);
    m_menus->mnuRngUndo->setEnabled(m_playback.canUndoMarks());
    m_menus->mnuRngRedo->setEnabled(m_playback.canRedoMarks());
    m_menus->mnuRngPlay[0]->setEnabled(mc.playOnce);
    m_menus->mnuRngPlay[1]->setEnabled(mc.playLoop);
    m_menus->mnuSaveRng->setEnabled(mc.saveTrim);
    m_menus->mnuSaveCut->setEnabled(mc.saveSplit);
    m_menus->mnuPlayLast->setEnabled(p.playLastEnabled);
    // refreshFileMenus may enable capture from the file alone. The check that follows then takes
    // it back when the panel forbids capture, so this order is needed.
    refreshFileMenus(p.fileMenus);
    if (!p.captureEnabled) {
        m_menus->mnuSaveCap->setEnabled(false);
        m_keys.captureEnabled = false;
    }
    // Only the item whose index matches the controls' current speed item is checked.
    for (int i = 0; i < m_menus->mnuSpeed.size(); ++i)
        m_menus->mnuSpeed[i]->setChecked(i == m_controls.checkedSpeedItem());
    const QStringList fb = m_controls.fbCaptions();
    for (int i = 0; i < 3; ++i) {
        // Relies on fbCaptions returning at least three captions.
        m_menus->mnuFB[i]->setText(fb[i]);
        m_menus->mnuFB[i]->setChecked(i == m_controls.stepMode());
    }
    m_volume->update();
}

// ---- menus ----

void frmMain::connectMenus()
{
    MainMenus &m = *m_menus;
    connect(m.mnuOpen, &QAction::triggered, this, &frmMain::mnuOpen_Click);
    connect(m.mnuPlayLast, &QAction::triggered, &m_playback, &PlaybackControl::mnuPlayLast_Click);
    connect(m.mnuMyExplorer, &QAction::triggered, this,
            [this] { m_playback.playlist().showFileList(m_player.FileName()); });
    connect(m.mnuExplorer, &QAction::triggered, this, [this] {
        if (!m_player.FileName().isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_player.FileName()).absolutePath()));
    });
    connect(m.mnuList, &QAction::triggered, this, [this] { m_playback.playlist().showPlaylist(); });
    // Either size mode change lays the window out again at once.
    connect(m.mnuKeepWH, &QAction::triggered, this, &frmMain::myPutSize);
    connect(m.mnuSnapKey, &QAction::toggled, this, [this](bool on) { m_playback.setSnapToKeyFrames(on); });
    connect(m.mnuKeepDef, &QAction::triggered, this, &frmMain::myPutSize);
    connect(m.mnuScnFull, &QAction::triggered, this, &frmMain::toggleFullScreen);
    for (int i = 0; i < m.mnuSpeed.size(); ++i)
        connect(m.mnuSpeed[i], &QAction::triggered, this, [this, i] { m_controls.mnuSpeed_Click(i); render(); });
    for (int i = 0; i < m.mnuFB.size(); ++i)
        connect(m.mnuFB[i], &QAction::triggered, this, [this, i] { m_controls.mnuFB_Click(i); render(); });
    connect(m.mnuSaveCap, &QAction::triggered, this, [this] {
        if (m_capture)
            m_capture();
    });
    connect(m.mnuRngEdit, &QAction::triggered, this, [this] { m_playback.playlist().showMarkList(); });
    // "進階處理": each item shows its page of the playlist window.
    const std::pair<QAction *, int> advancedPages[] = {
        {m.mnuMediaJoin, WorkPage::MediaJoin},       {m.mnuMediaSplit, WorkPage::MediaSplit},
        {m.mnuFileJoin, WorkPage::FileJoin},         {m.mnuFileSplit, WorkPage::FileSplit},
        {m.mnuFnTags.at(0), WorkPage::Mp3Tags},      {m.mnuFnTags.at(1), WorkPage::RealMediaTags},
        {m.mnuFnTags.at(2), WorkPage::WindowsMediaTags}, {m.mnuMp3Vol, WorkPage::Mp3Volume},
    };
    for (const auto &[action, code] : advancedPages)
        connect(action, &QAction::triggered, this, [this, code = code] { m_playback.playlist().showWorkPage(code); });
    connect(m.mnuRngClear, &QAction::triggered, this, [this] {
        // Clearing runs inside the history's edit, so it becomes one step for undo. The mark
        // buttons are resynchronized afterwards.
        m_playback.history().edit([this] { return m_playback.ranges().mnuRngClear(m_prompter); });
        m_playback.syncMarkButtons();
        render();
    });
    for (int i = 0; i < 2; ++i)
        connect(m.mnuRngPlay[i], &QAction::triggered, this, [this, i] { m_playback.mnuRngPlay_Click(i); });
    connect(m.mnuRngUndo, &QAction::triggered, &m_playback, &PlaybackControl::undoMarks);
    connect(m.mnuRngRedo, &QAction::triggered, &m_playback, &PlaybackControl::redoMarks);
    connect(m.mnuAbout, &QAction::triggered, this, [this] {
        // Playback is paused before the modal message, as it is before the open dialog and a drop.
        m_playback.pausePrFn();
        m_prompter.message(aboutText(AppPaths::helpFolderOf(m_helpFolder)), QStringLiteral("關於 Trimvale"), Prompter::Buttons::Ok,
                           Prompter::Icon::Information);
    });
    // Web pages of the help menu: pages of the documentation delivered with the program.
    const QList<QPair<QAction *, QString>> pages{
        {m.mnuMoney, QStringLiteral("donate.html")},   {m.mnuNotice, QStringLiteral("news.html")},
        {m.mnuCantPlayMp3, QStringLiteral("mp3.html")}, {m.mnuDiscuss, QStringLiteral("notes.html")},
        {m.mnuLearn, QStringLiteral("tutorial.html")},  {m.mnuUpdate, QStringLiteral("version.html")},
        {m.mnuDlPlus[0], QStringLiteral("codecs.html")}};
    for (const auto &page : pages)
        connect(page.first, &QAction::triggered, this, [this, name = page.second] { openHelpPage(name); });
    // Separators are skipped. Each family item opens family.html with its own text as the
    // fragment.
    for (QAction *family : m.mnuDlFamily)
        if (!family->isSeparator())
            connect(family, &QAction::triggered, this,
                    [this, family] { openHelpPage(QStringLiteral("family.html#") + family->text()); });
}

void frmMain::mnuOpen_Click()
{
    m_playback.pausePrFn();
    Prompter::FileRequest request;
    request.filter = MediaCatalogue::openFilter();
    request.filterIndex = 1;
    const QStringList chosen = m_prompter.openFiles(request);
    // Only the first chosen file is played; an empty choice does nothing.
    if (!chosen.isEmpty() && !chosen.first().isEmpty())
        m_playback.playSingle(chosen.first(), true);
}

QString frmMain::aboutText(const QString &helpFolder)
{
    // Lines are joined with CR LF.
    const QString crLf = QStringLiteral("\r\n");
    return QStringLiteral("Trimvale ") + QStringLiteral(TRIMVALE_VERSION) + crLf + crLf
        + QStringLiteral("多媒體播放與直接剪輯、合併軟體") + crLf
        + QStringLiteral("播放、標記區段、另存裁剪與分割，不重新編碼") + crLf + crLf
        + QStringLiteral("使用的程式庫：") + crLf
        + QStringLiteral("Qt ") + QString::fromLatin1(qVersion()) + QStringLiteral("（LGPL 3）") + crLf
        + QStringLiteral("libmpv（GPL 2 以上版本）") + crLf
        + QStringLiteral("FFmpeg libavformat、libavcodec（LGPL 2.1 以上版本）") + crLf
        + QStringLiteral("libogg、libvorbis（BSD 授權）") + crLf
        + QStringLiteral("libmpg123（LGPL 2.1）") + crLf + crLf
        + QStringLiteral("說明文件：") + helpFolder + QStringLiteral("index.html");
}

void frmMain::openHelpPage(const QString &name)
{
    // An installed opener takes priority. If it returns false, a message names the missing file
    // with any '#' fragment removed.
    if (m_helpOpener) {
        if (!m_helpOpener(name))
            m_prompter.message(AppLifecycle::helpMissingText(AppPaths::helpFolderOf(m_helpFolder) + name.section(QLatin1Char('#'), 0, 0)),
                               QStringLiteral("注意事項"), Prompter::Buttons::Ok, Prompter::Icon::Information);
        return;
    }
    // The fragment is split off first, because fromLocalFile would otherwise keep '#' as part of
    // the file name.
    const int hash = int(name.indexOf(QLatin1Char('#')));
    QUrl url = QUrl::fromLocalFile(AppPaths::helpFolderOf(m_helpFolder) + (hash < 0 ? name : name.left(hash)));
    if (hash >= 0)
        url.setFragment(name.mid(hash + 1));
    QDesktopServices::openUrl(url);
}

void frmMain::segmentDoubleClicked(int index)
{
    // The double click goes through the history, so any change to the marks can be undone. A Play
    // result then plays that segment.
    const RangeList::BoxAction action = m_playback.history().edit(
        [this, index] { return m_playback.ranges().segmentDoubleClick(index, m_prompter); });
    if (action == RangeList::BoxAction::Play)
        m_playback.playNextRS(0, index, false, -1, -1, false);
    m_playback.syncMarkButtons();
    render();
}

// ---- events ----

void frmMain::closeEvent(QCloseEvent *event)
{
    // A guard that returns false keeps the window open.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // Only the client's resizes start a layout, not those of its children.
        if (watched == m_client)
            onResize();
        break;
    case QEvent::KeyPress: {
        // Keys of this window reach the key map whichever child has the focus; dialogs keep theirs.
        auto *widget = qobject_cast<QWidget *>(watched);
        // Keys aimed at other windows, or sent while a modal dialog is open, are left to their
        // targets.
        if (!widget || widget->window() != this || QApplication::activeModalWidget())
            break;
        // While a menu is open, or the menu bar is being walked with the keys, keys (Esc to leave
        // it above all) belong to the menus.
        if (QApplication::activePopupWidget() || qobject_cast<QMenuBar *>(widget)
            || menuBar()->activeAction())
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        // A key is consumed only when the key map handles it; all others go on to their target.
        if (m_keys.keyDown(key->key(), key->modifiers()))
            return true;
        break;
    }
    case QEvent::MouseButtonPress: {
        // A left click on the video area (the picture included), the introduction or the
        // warning label acts as Space.
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Also counts any widget inside the video area, which covers the picture host's children.
        const bool inVideo = widget && (widget == m_video || m_video->isAncestorOf(widget));
        if ((inVideo || watched == m_lblFaultMP3 || watched == m_picNote)
            && mouse->button() == Qt::LeftButton) {
            m_keys.space();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts URLs or plain text; dropData decides what is played.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent *event)
{
    dropData(event->mimeData());
    event->acceptProposedAction();
}

void frmMain::dropData(const QMimeData *data)
{
    m_playback.pausePrFn();
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // Only the first URL is used, and only when it is a local file.
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            QString path = urls.first().toLocalFile();
            // Doubled slashes are collapsed, and the path is played only when it names an existing
            // file.
            path.replace(QStringLiteral("//"), QStringLiteral("/"));
            if (QFileInfo(path).isFile())
                m_playback.playSingle(path, true);
        }
    } else if (data->hasText()) {
        // Text is passed on as a path, as it stands.
        m_playback.playSingle(data->text(), true);
    }
    // The main window takes the focus back after every drop, even when nothing was played.
    m_playback.focusMain(true);
}
