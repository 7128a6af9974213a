// MainSession: construction of the program's objects, the start-up and exit steps as this
// platform carries them out, and the session's menu commands.
#include "MainSession.h"

#include "CapturePlayer.h"
#include "CommDialog.h"
#include "MainMenus.h"
#include "PlaybackHost.h"
#include "QtPrompter.h"
#include "SingleInstance.h"
#include "frmCap.h"
#include "frmList.h"
#include "frmMain.h"

#include "cut/CutEngine.h"
#include "cut/FileSplitJob.h"
#include "cut/MediaJoinJob.h"
#include "cut/MediaSplitJob.h"
#include "cut/Mp3VolumeJob.h"
#include "cut/PlaylistBatchJob.h"
#include "cut/TagEditJob.h"
#include "HelpWindow.h"
#include "cut/PrivateTempFolder.h"
#include "cut/ToolStore.h"
#include "lists/SettingsStore.h"
#include "player/MCI.h"
#include "player/MciPlayerPort.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QUrl>

namespace {

// Window places are stored in twips and the window works in pixels; a saved width of 5550 is read
// back as 5550 / 15 = 370 pixels, and 370 pixels is written as 370 * 15 = 5550.
constexpr int kTwips = 15;   // twips per pixel of the settings' window places

QString executableFolder()
{
    // Falls back to the current directory when Qt cannot give the executable's folder; either way
    // the result ends in "/", so callers can append file names directly.
    const QString folder = QCoreApplication::applicationDirPath();
    return (folder.isEmpty() ? QDir::currentPath() : folder) + QLatin1Char('/');
}

} // namespace

MainSession::MainSession(Options options) : m_options(std::move(options))
{
    // After these two steps appFolder always ends in "/", whether it came from the options or from
    // executableFolder().
    if (m_options.appFolder.isEmpty())
        m_options.appFolder = executableFolder();
    if (!m_options.appFolder.endsWith(QLatin1Char('/')))
        m_options.appFolder += QLatin1Char('/');
    // The player and the prompter are made first because frmMain takes references to both.
    m_player = std::make_unique<MCI>();
    m_prompter = std::make_unique<QtPrompter>();
    m_main = std::make_unique<frmMain>(*m_player, *m_prompter);
    // The prompter learns its main window only after the window exists; it is handed the playlist
    // window the same way at 132.
    m_prompter->setMainWindow(m_main.get());
    m_prompter->setFaultLabel(m_main->faultLabel());
    m_main->setHelpOpener([this](const QString &name) { return showHelpPage(name); });
    m_main->setCloseGuard([this] { return closeGuard(); });
    m_main->setCaptureHandler([this] { captureFrame(); });
    m_cap = std::make_unique<frmCap>(CommDialog::shared(), *m_prompter);
    // "擷取原始影格" in the capture window: the open video's frame as decoded, taken paused.
    m_cap->setFrameSource(
        [this] {
            // An empty name means there is nothing to take from: either no file is open or it has
            // no picture.
            return m_player->FileName().isEmpty() || m_player->isAudioOnly() ? QString()
                                                                             : m_player->FileName();
        },
        [this] {
            // Playback is paused before the frame is taken, so the picture comes from a stopped
            // position.
            m_main->playback().pausePrFn();
            return m_player->captureFrame();
        });

    m_listHost = std::make_unique<PlaybackHost>(m_main->playback());
    m_listHost->setAddAtEndHandler([this](bool on) { m_main->menus().mnuToListEnd->setChecked(on); });
    // The empty path is replaced by the real Tags.ini path in settlePaths.
    m_listHost->setTags(&m_tags, {});   // Tags.ini's path is known once the paths are settled
    m_list = std::make_unique<frmList>(m_listModel, *m_listHost, *m_prompter);
    m_prompter->setPlaylistWindow(m_list.get());
    m_main->setPlaylist(m_list.get());

    // m_capture is only made in settlePaths, so a capturePrepare signal before then is dropped.
    connect(&m_main->playback(), &PlaybackControl::capturePrepare, this, [this](const QString &path) {
        if (m_capture)
            m_capture->prepareCapture(path);
    });
    connect(&m_main->playback(), &PlaybackControl::showWindow, this, [this] {
        m_main->showNormal();
        m_main->raise();
        m_main->activateWindow();
    });
    connectMenus();
}

MainSession::~MainSession()
{
    // closeDevices is skipped only when closeGuard has already run the exit sequence to its end.
    if (!m_exited)
        closeDevices();
    // Windows first: they hold on to the player and the prompter.
    m_list.reset();
    // Without these resets the members would go in reverse declaration order, which destroys the
    // engine and the capture player before the windows.
    m_cap.reset();
    m_main.reset();
    m_engine.reset();
    m_capture.reset();
}

bool MainSession::start(const QString &commandLine)
{
    // The return value passes straight through: false when a running instance took the command
    // text and this process should end.
    return AppLifecycle::startup(*this, AppLifecycle::commandText(commandLine));
}

void MainSession::connectMenus()
{
    MainMenus &m = m_main->menus();
    // Each end command passes its own index to mnuEnd_Click; index 1 is the one that sets the
    // no-save tag.
    for (int i = 0; i < m.mnuEnd.size(); ++i)
        connect(m.mnuEnd[i], &QAction::triggered, this, [this, i] { mnuEnd_Click(i); });
    connect(m.mnuSaveNow, &QAction::triggered, this, &MainSession::mnuSaveNow_Click);
    connect(m.mnuUninstall, &QAction::triggered, this, &MainSession::mnuUninstall_Click);
    connect(m.mnuOpenApp, &QAction::triggered, this, &MainSession::mnuOpenApp_Click);
    connect(m.mnuHelp, &QAction::triggered, this, &MainSession::mnuHelp_Click);
    // Mode 0 is mnuSaveRng and mode 1 is mnuSaveCut; both run saveRanges with that mode.
    for (int mode = 0; mode < 2; ++mode)
        connect(mode == 0 ? m.mnuSaveRng : m.mnuSaveCut, &QAction::triggered, this, [this, mode] {
            // m_engine is only made in settlePaths, so before that these save commands do nothing.
            if (!m_engine)
                return;
            m_main->playback().pausePrFn();
            m_engine->saveRanges(mode);
            m_main->render();
        });
    // The second argument is false here; the playlist's save handler at 278 passes true.
    connect(m.mnuSaveFile, &QAction::triggered, this, [this] {
        if (m_engine && !m_player->FileName().isEmpty())
            m_engine->saveFile(m_player->FileName(), false);
    });
    for (int i = 0; i < m.mnuToList.size(); ++i)
        connect(m.mnuToList[i], &QAction::triggered, this, [this, i] { m_list->addCurrentFileTo(i); });
    // setChecked emits toggled, not triggered, so the handler at 129 that checks this menu does
    // not call back into this one.
    connect(m.mnuToListEnd, &QAction::triggered, this, [this](bool on) {
        m_listModel.addAtEnd = on;
        m_list->refreshMenus();
    });
    connect(m.mnuAutoAddMark, &QAction::triggered, this, [this](bool on) { m_listModel.attachMarks = on; });
    connect(m.mnuStartList, &QAction::triggered, this, [this](bool on) { m_settings.startList = on; });
    connect(m_list.get(), &frmList::doneToFnChanged, this, [this](bool on) {
        if (m_engine)
            m_engine->setDoneToFn(on);
    });
}

// ---- start-up steps ----

bool MainSession::sendToRunning(const QString &text)
{
    // With the channel turned off, every start runs on its own and never hands over.
    if (!m_options.useInstanceChannel)
        return false;
    m_instance = std::make_unique<SingleInstance>(m_options.instanceName);
    // Only HandedOver makes the caller end at once. Listening keeps m_instance alive so later
    // starts can be received. NoChannel runs this process on its own, with no later commands.
    switch (m_instance->claim(text)) {
    case SingleInstance::Outcome::HandedOver:
        return true;
    case SingleInstance::Outcome::Listening:
        connect(m_instance.get(), &SingleInstance::commandReceived, this,
                &MainSession::commandFromAnotherStart);
        return false;
    case SingleInstance::Outcome::NoChannel:
        break;
    }
    return false;
}

void MainSession::commandFromAnotherStart(const QString &text)
{
    // The window comes forward even during closing, but the new entries are opened only while the
    // session is not closing.
    m_main->showNormal();
    m_main->raise();
    m_main->activateWindow();
    if (!m_closing)
        AppLifecycle::openEntries(*this, AppLifecycle::commandText(text));
}

void MainSession::showSplash(bool shown)
{
    // finish() hides the splash once the main window is shown, and the reset frees it; a second
    // call with false finds no splash and only resets.
    if (!shown) {
        if (m_splash)
            m_splash->finish(m_main.get());
        m_splash.reset();
        return;
    }
    // The splash picture is drawn here at run time, so it needs no image file.
    QPixmap picture(320, 120);
    picture.fill(QColor(32, 48, 72));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(20);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Trimvale"));
    painter.end();
    m_splash = std::make_unique<QSplashScreen>(picture, Qt::WindowStaysOnTopHint);
    m_splash->show();
}

void MainSession::settlePaths()
{
    // This runs during start-up. The engine, the tool store and the capture player are all made
    // here, so anything that uses them must come after this step.
    m_paths.settle(m_options.appFolder, m_files);
    m_paths.appPath = m_options.appFolder;
    m_main->setHelpFolder(m_paths.appPath);
    // Settings and lists belong to the user, not to the program's folder (which may be shared
    // or read-only).
    const QString config = m_options.configFolder.isEmpty() ? AppPaths::userConfigFolder() : m_options.configFolder;
    // When the configuration folder cannot be set up, the configuration path is left empty.
    if (!m_paths.settleConfig(config))
        m_paths.configPath.clear();
    // The carried tools go to the user's private folder (fixed names in a shared folder could be
    // planted by someone else); without one they stay beside the program.
    QString toolFolder = PrivateTempFolder::settle();
    if (toolFolder.isEmpty())
        toolFolder = m_paths.appPath;
    // The delivered tools are read from toolSource when it is given, otherwise from the program
    // folder.
    m_tools = std::make_unique<ToolStore>(m_paths.appPath, toolFolder,
                                          m_options.toolSource.isEmpty() ? m_paths.appPath : m_options.toolSource);
    // The tool store calls this pump during its work, so the window keeps handling events
    // meanwhile.
    m_tools->setEventPump([] { QCoreApplication::processEvents(); });
    m_capture = std::make_unique<CapturePlayer>(*m_tools);
    // m_capture already exists here, so releasing a clip can always close the capture player.
    m_tools->setClipRelease([this](const QString &) { m_capture->close(); });
    m_engine = std::make_unique<CutEngine>(m_main->playback().ranges(), m_main->playback(), *m_prompter,
                                           *m_tools, m_tags);
    m_engine->setBrowserShow([this](const QString &path) { m_list->showFileInBrowser(path); });
    // The engine calls this with a label, which replaces the status line after the player's device
    // is closed.
    m_engine->setDeviceClose([this](const QString &label) {
        m_player->closeMCI();
        // The file was read anew: its former segments are nothing to go back to.
        m_main->playback().history().clear();
        m_main->statusLine()->setText(label);
    });
    m_listHost->setSaveFile([this](const QString &path) { m_engine->saveFile(path, true); });
    m_listHost->setMediaSplit([this](const MediaSplitModel &model) {
        MediaSplitJob(*m_engine, m_main->playback()).run(model);
    });
    m_listHost->setFileSplit([this](const FileSplitModel &model) { FileSplitJob(*m_engine, m_main->playback()).run(model); });
    m_listHost->setFileJoin([this](const QStringList &paths) { FileJoinJob(*m_engine, m_main->playback()).run(paths); });
    m_listHost->setMp3Volume([this](const QString &path, int steps, bool keepDate) {
        Mp3VolumeJob(*m_engine, m_main->playback()).run(path, steps, keepDate);
    });
    // toolFolder is captured by value, because the local variable is gone when the playlist later
    // starts a batch.
    m_listHost->setBatch([this, toolFolder](const QList<LineFormat::EntryParts> &marked, int mode) {
        QList<PlaylistBatchJob::Entry> entries;
        for (const LineFormat::EntryParts &e : marked)
            entries.append({e.path, e.marks});
        PlaylistBatchJob job(*m_prompter, *m_tools, m_tags,
                             MciPlayerPort::batchMeasure(MciPlayerPort::Sharing::BesidePlayer, toolFolder));
        job.setBusyOwner(Prompter::BusyOwner::PlaylistWindow);
        // Mode 1 splits the entries; any other mode trims them.
        job.run(entries, mode == 1 ? SaveJob::Mode::Split : SaveJob::Mode::Trim);
    });
    // The path is known now that the paths are settled.
    m_listHost->setTags(&m_tags, m_paths.tagsIniPath());
    m_listHost->setTagRead([this](TagFamily family, const QString &path) {
        TagEditJob(*m_engine, m_main->playback()).readTags(family, path);
    });
    m_listHost->setTagEdit([this](TagFamily family, const QString &path, bool keepDate) {
        TagEditJob(*m_engine, m_main->playback()).run(family, path, keepDate);
    });
    m_listHost->setMediaJoin([this](const QStringList &paths, const std::function<void(int)> &select) {
        MediaJoinJob(*m_engine, m_main->playback()).run(paths, select);
    });
    // The playlist gets the same folder the tools went to: the private folder, or the program
    // folder when there is none.
    m_list->setTempFolder(toolFolder);
    m_engine->setSavedNotice([this](const QStringList &paths) { m_main->showSavedNotice(paths); });
    m_cap->setSavedHandler([this](const QString &path) {
        m_engine->announceSaved({path});
        m_engine->doneAfterSave(path, false);
    });
}

void MainSession::layoutWindow()
{
    m_main->statusLine()->clear();
    m_main->layoutPanel();
}

void MainSession::drawProgramIcon()
{
    // Beside the program in the build tree or a portable copy; installed, under share/trimvale or
    // in the icon theme.
    for (const QString &icon : {m_paths.appPath + QStringLiteral("trimvale.png"),
                                m_paths.appPath + QStringLiteral("../share/trimvale/trimvale.png")}) {
        // The first candidate that is an existing file wins. With none, the theme icon is used,
        // and when the theme has none either, the icon is left unset.
        if (QFileInfo(icon).isFile()) {
            QApplication::setWindowIcon(QIcon(icon));
            return;
        }
    }
    if (QIcon::hasThemeIcon(QStringLiteral("trimvale")))
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("trimvale")));
}

void MainSession::closeLeftoverDevices()
{
    // Both device aliases are closed: the player's own and the capture player's.
    for (QString alias : {QStringLiteral("Trimvale"), CapturePlayer::aliasName()})
        m_player->closeMCI(alias);
}

void MainSession::resetControlDefaults()
{
    // Step mode 1 with three step sizes of 5, and volume -1, which applyWindowPlace treats as no
    // saved volume.
    m_main->controls().setStepSettings(1, {5, 5, 5});
    m_main->controls().setVolumeValue(-1);
}

void MainSession::dealMyResource(int set, bool delExe)
{
    if (m_tools)
        m_tools->dealMyResource(set, delExe);
}

bool MainSession::loadSettings()
{
    // The result of the settings store is passed on unchanged.
    return SettingsStore::loadSettings(m_paths, m_settings, m_listModel, m_files);
}

void MainSession::applyWindowPlace()
{
    MainMenus &m = m_main->menus();
    // The menus take their check marks from the loaded settings and list model before the window
    // is shown.
    m.mnuKeepWH->setChecked(m_settings.keepWH);
    m.mnuKeepDef->setChecked(m_settings.keepDef);
    m.mnuStartList->setChecked(m_settings.startList);
    m.mnuToListEnd->setChecked(m_listModel.addAtEnd);
    m.mnuAutoAddMark->setChecked(m_listModel.attachMarks);
    m.mnuSnapKey->setChecked(m_settings.snapKeyFrame);
    m_main->playback().setSnapToKeyFrames(m_settings.snapKeyFrame);
    m_main->controls().setStepSettings(m_settings.stepMode, m_settings.stepSizes);
    m_main->controls().setVolumeValue(m_settings.mciVol);
    // No saved volume (-1) becomes the default of 800; the sound buttons wait for a file.
    m_main->controls().initVolume(true);
    if (m_settings.mainRect) {
        const QRect r = *m_settings.mainRect;
        // A saved rectangle is converted from twips back to pixels; see kTwips.
        m_main->setGeometry(r.x() / kTwips, r.y() / kTwips, r.width() / kTwips, r.height() / kTwips);
    } else {
        // 370 x 370 pixels in the middle of the screen.
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 800, 600);
        // 185 is half of 370. Without a primary screen the area is taken as 800 x 600, whose
        // centre (400, 300) puts the window at (215, 115).
        m_main->resize(370, 370);
        m_main->move(screen.center() - QPoint(185, 185));
    }
    // The size limit is applied after the geometry is set and before show; myPutSize follows show.
    m_main->limitWindowSize();
    m_main->show();
    m_main->myPutSize();
    m_list->applySettings(m_settings, m_main.get());
    m_cap->setCapPos(m_settings.capPos);
    // Before settlePaths there is no engine, and then the done setting is not passed on.
    if (m_engine)
        m_engine->setDoneToFn(m_settings.doneToFn);
}

void MainSession::resetPlayState()
{
    CommDialog &dialog = CommDialog::shared();
    // The shared file dialog is owned by the main window, and its flags return to their start
    // values.
    dialog.hwndOwner = m_main.get();
    dialog.FlagsDir = CommDialog::StartFlagsDir;
    dialog.FlagsOpen = CommDialog::StartFlagsOpen;
    dialog.FlagsSave = CommDialog::StartFlagsSave;
    m_main->playback().ranges().clearMarks();
    m_main->refreshFileMenus(false);
    m_main->render();
}

void MainSession::playSingle(const QString &text)
{
    m_main->playback().playSingle(text, false);
}

void MainSession::addToCurrentList(const QStringList &entries)
{
    if (m_list)
        m_list->addToCurrentPlaylist(entries);
}

bool MainSession::helpExists()
{
    return QFileInfo(helpFile()).isFile();
}

void MainSession::openHelp()
{
    // The count goes up even when openHelpPages is false, so runs without a person can check that
    // first-run help was asked for.
    ++m_helpOpened;
    // The first run starts at the page on starting and playing.
    if (m_options.openHelpPages && !showHelpPage(QStringLiteral("start.html")))
        showHelpPage(QStringLiteral("index.html"));
}

bool MainSession::showHelpPage(const QString &name)
{
    // The help window is made on first use and takes the help folder only then.
    if (!m_help) {
        m_help = std::make_unique<HelpWindow>();
        m_help->setFolder(m_paths.helpFolder());
    }
    return m_help->showPage(name);
}

bool MainSession::startListChecked()
{
    return m_settings.startList;
}

void MainSession::startListTimer()
{
    // The list window is the timer's context, so the call is dropped if that window is gone within
    // the 100 ms; it is also skipped once closing has begun.
    QTimer::singleShot(100, m_list.get(), [this] {
        if (!m_closing)
            m_list->showPlaylist();
    });
}

void MainSession::installHook()
{
    // The window's own event filter does the hook's work (keys, clicks, drops).
}

// ---- exit steps ----

bool MainSession::closeGuard()
{
    // Once the exit sequence has finished, further close requests are accepted without running it
    // again.
    if (m_exited)
        return true;
    // False from the exit sequence refuses the close and keeps the program running.
    if (!AppLifecycle::exit(*this, *m_prompter, m_endTag))
        return false;
    m_exited = true;
    // main.cpp connects this signal to quit through a queued connection, so quitting happens after
    // this call returns.
    emit exited();
    return true;
}

bool MainSession::segmentsEdited()
{
    // The edited state is whatever the playback ranges report.
    return m_main->playback().ranges().checkDealRng();
}

void MainSession::pausePlayback()
{
    m_main->playback().pausePrFn();
}

void MainSession::setClosing()
{
    m_closing = true;
}

void MainSession::closeDevices()
{
    m_player->closeMCI();
    if (m_capture)
        m_capture->close();
}

void MainSession::unloadCapture()
{
    if (m_cap->isVisible())
        m_cap->close();
}

void MainSession::takeSettingsFromWindows()
{
    // In full screen the normal geometry is stored, so the saved place is the windowed one.
    const QRect frame = m_main->isFullScreen() ? m_main->normalGeometry() : m_main->geometry();
    m_settings.mainRect = QRect(frame.x() * kTwips, frame.y() * kTwips, frame.width() * kTwips,
                                frame.height() * kTwips);
    MainMenus &m = m_main->menus();
    m_settings.keepWH = m.mnuKeepWH->isChecked();
    m_settings.keepDef = m.mnuKeepDef->isChecked();
    m_settings.startList = m.mnuStartList->isChecked();
    m_settings.snapKeyFrame = m.mnuSnapKey->isChecked();
    m_settings.stepMode = m_main->controls().stepMode();
    m_settings.stepSizes = m_main->controls().stepValues();
    m_settings.mciVol = m_main->controls().volume();
    m_list->storeSettings(m_settings);
    // The stored capture place is kept when the capture window reports none.
    if (m_cap->capPos())
        m_settings.capPos = m_cap->capPos();
}

bool MainSession::writeSettings()
{
    // Window state is gathered first, so the saved file matches what is on screen now.
    takeSettingsFromWindows();
    return SettingsStore::saveSettings(m_paths, m_settings, m_listModel, *m_prompter);
}

void MainSession::saveSettings()
{
    // The result is not used here; mnuSaveNow_Click uses writeSettings itself to decide on its
    // message.
    writeSettings();
}

void MainSession::unloadPlaylist()
{
    m_list->close();
}

void MainSession::startDetached(const QStringList &command)
{
    // The first element is the program and the rest are its arguments; an empty command starts
    // nothing.
    if (!command.isEmpty())
        QProcess::startDetached(command.first(), command.mid(1));
}

bool MainSession::fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

// ---- menu commands ----

void MainSession::mnuEnd_Click(int index)
{
    // closeGuard passes m_endTag to AppLifecycle::exit, so the tag is set before the close begins;
    // any index other than 1 clears it.
    m_endTag = index == 1 ? AppLifecycle::noSaveTag() : QString();
    m_main->close();
}

void MainSession::mnuSaveNow_Click()
{
    // The capture window's current place is stored first, so the written settings include it.
    pausePlayback();
    if (m_cap->isVisible())
        m_cap->setCapPos(m_cap->currentCapPos());
    // The notice appears only when the settings were written.
    if (writeSettings())
        m_prompter->message(AppLifecycle::savedText(), QString(), Prompter::Buttons::Ok,
                            Prompter::Icon::Information);
}

void MainSession::mnuUninstall_Click()
{
    // Nothing is removed here: a packaged program is removed with the package tools, any other
    // is a folder of files the person deletes.
    const bool packaged = QFileInfo::exists(m_paths.appPath + QStringLiteral("../share/trimvale"))
        && QDir(m_paths.appPath).dirName() == QLatin1String("bin");
    m_prompter->message(AppLifecycle::uninstallText(packaged), QString(), Prompter::Buttons::Ok,
                        Prompter::Icon::Information);
}

void MainSession::mnuOpenApp_Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_paths.appPath));
}

void MainSession::mnuHelp_Click()
{
    // The check is on index.html; when it is missing, the message names the full path that was
    // looked for.
    if (helpExists())
        showHelpPage(QStringLiteral("index.html"));
    else
        m_prompter->message(AppLifecycle::helpMissingText(helpFile()), QtPrompter::NoticeTitle, Prompter::Buttons::Ok,
                            Prompter::Icon::Information);
}

void MainSession::captureFrame()
{
    // Only a video with a picture can be captured; with no file or audio only, this does nothing.
    if (m_player->FileName().isEmpty() || m_player->isAudioOnly())
        return;
    m_main->playback().pausePrFn();
    // The repaint and the event pass let the paused picture reach the screen before showRect reads
    // the video area from (0, 0) at the video's full width and height.
    m_main->repaint();
    QCoreApplication::processEvents();
    m_cap->showRect(m_player->FileName(), m_main->videoArea(), 0, 0, m_main->videoW(), m_main->videoH());
}
