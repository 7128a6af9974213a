// AppLifecycle: start-up and exit of the main program, step by step.
#include "core/AppLifecycle.h"

#include <QUrl>

namespace {

// Line break placed between the lines of the message texts below; two in a row leave an empty
// line.
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString AppLifecycle::mp3SourcePath()
{
    return QStringLiteral("C:\\Program Files\\K-Lite Codec Pack\\filters\\mp3Source.ax");
}

// With reg false the list is RegSvr32.exe /u /s <path>; with reg true the /u is left out, giving
// RegSvr32.exe /s <path>.
QStringList AppLifecycle::regMp3SourceCommand(bool reg, const QString &path)
{
    QStringList command{QStringLiteral("RegSvr32.exe")};
    if (!reg)
        command << QStringLiteral("/u");
    command << QStringLiteral("/s") << path;
    return command;
}

void AppLifecycle::regMp3Source(LifecycleHost &host, bool reg)
{
    // The registration program runs only when the filter file exists, and nothing waits for it to
    // finish.
    const QString path = mp3SourcePath();
    if (host.fileExists(path))
        host.startDetached(regMp3SourceCommand(reg, path));
}

QString AppLifecycle::commandText(const QString &commandLine)
{
    QString text = commandLine;
    text.remove(QLatin1Char('"'));
    return text;
}

QString AppLifecycle::commandTextOf(const QStringList &arguments)
{
    QStringList entries;
    for (const QString &argument : arguments) {
        const QUrl url(argument);
        entries << (url.isLocalFile() ? url.toLocalFile() : argument);
    }
    return entries.join(QLatin1Char('\n'));
}

QStringList AppLifecycle::commandEntries(const QString &commandText)
{
    // removeAll(QString()) also drops empty lines, because an empty string compares equal to a
    // null one: "a\n\nb\n" gives a and b.
    QStringList entries = commandText.split(QLatin1Char('\n'));
    entries.removeAll(QString());
    return entries;
}

void AppLifecycle::openEntries(LifecycleHost &host, const QString &commandText)
{
    const QStringList entries = commandEntries(commandText);
    if (entries.isEmpty())
        return;
    // With several entries, all of them go to the playlist before the first is played; a single
    // entry is only played.
    if (entries.size() > 1)
        host.addToCurrentList(entries);
    host.playSingle(entries.first());
}

bool AppLifecycle::startup(LifecycleHost &host, const QString &commandLine)
{
    const QString text = commandLine;
    // This test comes before anything is shown or unregistered, so a second instance ends without
    // touching the filter or any window.
    if (host.sendToRunning(text))
        return false;
    host.showSplash(true);
    // The filter is unregistered at start-up and registered again as the last exit step.
    regMp3Source(host, false);
    host.settlePaths();
    host.layoutWindow();
    host.drawProgramIcon();
    host.closeLeftoverDevices();
    host.resetControlDefaults();
    host.dealMyResource(-1, false);
    const bool iniThere = host.loadSettings();
    host.applyWindowPlace();
    host.resetPlayState();
    openEntries(host, text);
    host.showSplash(false);
    // The help opens only when loadSettings found no Trimvale.ini, and only after the splash is
    // gone.
    if (!iniThere && host.helpExists())
        host.openHelp();
    if (host.startListChecked())
        host.startListTimer();
    host.installHook();
    return true;
}

QString AppLifecycle::exitQuestion()
{
    return QStringLiteral("你選擇了結束與離開本軟體") + kCrLf
        + QStringLiteral("但是你目前處於標記編輯的狀態") + kCrLf + kCrLf
        + QStringLiteral("按「是」則結束與離開本軟體") + kCrLf
        + QStringLiteral("按「否」則繼續使用本軟體");
}

QString AppLifecycle::uninstallText(bool packaged)
{
    if (packaged)
        return QStringLiteral("Trimvale 是以套件安裝的軟體") + kCrLf + QStringLiteral("移除時，請在終端機執行：") + kCrLf + kCrLf
            + QStringLiteral("sudo apt-get remove trimvale") + kCrLf + kCrLf
            + QStringLiteral("你的設定檔保留在 ~/.config/trimvale/，不需要時可自行刪除");
    return QStringLiteral("本軟體乃是綠色軟體－免安裝軟體") + kCrLf
        + QStringLiteral("如果想移除 Trimvale 只要將安裝的") + kCrLf
        + QStringLiteral("目錄與目錄下的檔案全部刪除即可") + kCrLf
        + QStringLiteral("你可以使用「開啟安裝目錄」選項");
}

bool AppLifecycle::exit(LifecycleHost &host, Prompter &prompter, const QString &endTag)
{
    // Playback is paused before the question is asked; any answer but Yes returns with nothing
    // closed.
    if (host.segmentsEdited()) {
        host.pausePlayback();
        if (prompter.message(exitQuestion(), QStringLiteral("注意事項"), Prompter::Buttons::YesNo,
                             Prompter::Icon::Question)
            != Prompter::Answer::Yes)
            return false;
    }
    host.setClosing();
    host.closeDevices();
    host.dealMyResource(0, true);
    host.unloadCapture();
    // Settings are written after the devices and the capture are closed, but while the playlist is
    // still loaded.
    if (endTag != noSaveTag())
        host.saveSettings();
    host.unloadPlaylist();
    regMp3Source(host, true);
    return true;
}
