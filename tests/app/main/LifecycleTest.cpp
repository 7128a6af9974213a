// AppLifecycle: the start-up and exit steps in their order, over a host that records them.
#include "RecordingPrompter.h"
#include "core/AppLifecycle.h"

#include <gtest/gtest.h>

namespace {

// Each action appends one token to steps, so a test compares the whole order of calls at once. The
// query methods (helpExists, startListChecked, segmentsEdited, fileExists) record nothing and only
// return the matching field.
class RecordingHost : public LifecycleHost
{
public:
    QStringList steps;
    // By default no other instance is running, a settings file and help exist, the start list is
    // off and nothing is edited.
    bool running = false, iniThere = true, help = true, startList = false, edited = false;

    bool sendToRunning(const QString &text) override { steps << "send:" + text; return running; }
    void showSplash(bool shown) override { steps << (shown ? "splash" : "unsplash"); }
    void settlePaths() override { steps << "paths"; }
    void layoutWindow() override { steps << "layout"; }
    void drawProgramIcon() override { steps << "icon"; }
    void closeLeftoverDevices() override { steps << "closeLeftover"; }
    void resetControlDefaults() override { steps << "defaults"; }
    // The token shows the resource set and the delete flag; the flag is printed as 0 or 1.
    void dealMyResource(int set, bool delExe) override
    {
        steps << QString("resource:%1,%2").arg(set).arg(delExe);
    }
    bool loadSettings() override { steps << "load"; return iniThere; }
    void applyWindowPlace() override { steps << "place"; }
    void resetPlayState() override { steps << "reset"; }
    void playSingle(const QString &text) override { steps << "play:" + text; }
    void addToCurrentList(const QStringList &entries) override { steps << "list:" + entries.join('|'); }
    bool helpExists() override { return help; }
    void openHelp() override { steps << "help"; }
    bool startListChecked() override { return startList; }
    void startListTimer() override { steps << "listTimer"; }
    void installHook() override { steps << "hook"; }
    bool segmentsEdited() override { return edited; }
    void pausePlayback() override { steps << "pause"; }
    void setClosing() override { steps << "closing"; }
    void closeDevices() override { steps << "closeDevices"; }
    void unloadCapture() override { steps << "unloadCap"; }
    void saveSettings() override { steps << "save"; }
    void unloadPlaylist() override { steps << "unloadList"; }
    void startDetached(const QStringList &command) override { steps << "start:" + command.join(' '); }
    // Because this always returns false, regMp3Source finds no filter file and starts nothing.
    bool fileExists(const QString &) override { return false; }
};

TEST(AppLifecycle, StartUpSteps)
{
    // Every start that is not handed to a running instance goes through these steps before its own
    // tail. "resource:-1,0" is dealMyResource(-1, false), and "load" comes before "place" and
    // "reset".
    const QStringList common = {"splash", "paths", "layout", "icon", "closeLeftover", "defaults",
                                "resource:-1,0", "load", "place", "reset"};
    struct Case
    {
        const char *name;
        bool running, iniThere, help, startList;
        QString command;
        QStringList tail;   // after the common steps
        bool result;
    };
    // The second instance's send returns true, so startup stops there and returns false. A missing
    // settings file means a first run, which opens help only if it exists. A settings file with a
    // command plays it, including the "∥10-20" suffix, and a checked start list starts the list
    // timer.
    const Case cases[] = {
        {"second instance", true, true, true, false, "/v/a b.mpg", {}, false},
        {"first run with help", false, false, true, false, "", {"unsplash", "help", "hook"}, true},
        {"first run without help", false, false, false, false, "", {"unsplash", "hook"}, true},
        {"later run, file and list", false, true, true, true, "/v/a b.mpg∥10-20",
         {"play:/v/a b.mpg∥10-20", "unsplash", "listTimer", "hook"}, true},
        // Several files from a file manager: all to the playlist in their order, the first plays.
        {"several files", false, true, true, false, "/v/a b.mpg\n/m/c.mid\nhttp://h/s.mp3",
         {"list:/v/a b.mpg|/m/c.mid|http://h/s.mp3", "play:/v/a b.mpg", "unsplash", "hook"}, true},
    };
    for (const Case &c : cases) {
        RecordingHost host;
        host.running = c.running;
        host.iniThere = c.iniThere;
        host.help = c.help;
        host.startList = c.startList;
        EXPECT_EQ(AppLifecycle::startup(host, c.command), c.result) << c.name;
        // Every start, even a first run, first offers the whole command text to a running
        // instance.
        QStringList expected{"send:" + c.command};
        if (!c.running)
            expected += common + c.tail;
        EXPECT_EQ(host.steps, expected) << c.name;
    }
}

TEST(AppLifecycle, CommandTextLosesEveryQuote)
{
    // Every quote character is removed and the blanks between the names stay, so two quoted names
    // become one line with a single blank.
    EXPECT_EQ(AppLifecycle::commandText("\"/home/a/my clip.mpg\""), "/home/a/my clip.mpg");
    EXPECT_EQ(AppLifecycle::commandText("\"/a.mpg\" \"/b.mpg\""), "/a.mpg /b.mpg");
    EXPECT_EQ(AppLifecycle::commandText(""), "");
}

TEST(AppLifecycle, EachArgumentIsOneEntry)
{
    // No arguments give an empty text. Each argument becomes one line. file: addresses are
    // percent-decoded into paths, with %E4%B8%AD read as UTF-8, and other schemes pass through
    // unchanged.
    EXPECT_EQ(AppLifecycle::commandTextOf({}), "");
    // One argument keeps its blanks; file: addresses are paths, other addresses stay.
    EXPECT_EQ(AppLifecycle::commandTextOf({"/home/a/my clip.mpg"}), "/home/a/my clip.mpg");
    EXPECT_EQ(AppLifecycle::commandTextOf({"file:///home/a/my%20clip.mpg"}), "/home/a/my clip.mpg");
    EXPECT_EQ(AppLifecycle::commandTextOf({"/a b.mp3", "file:///m/%E4%B8%AD.mid", "rtsp://h/live"}),
              QString::fromUtf8("/a b.mp3\n/m/中.mid\nrtsp://h/live"));
    // Splitting on newlines drops the empty line between the two entries.
    EXPECT_EQ(AppLifecycle::commandEntries("/a b.mp3\n\n/c.mid"), (QStringList{"/a b.mp3", "/c.mid"}));
}

TEST(AppLifecycle, ExitSteps)
{
    // This is the full exit order: "resource:0,1" is dealMyResource(0, true), and settings are
    // saved after capture is unloaded and before the playlist is.
    const QStringList full = {"closing", "closeDevices", "resource:0,1", "unloadCap", "save", "unloadList"};
    struct Case
    {
        const char *name;
        bool edited;
        Prompter::Answer answer;
        QString tag;
        QStringList steps;
        bool result;
        bool asked;
    };
    // The "noSaveINI" tag removes only the save step and leaves the rest of the order as it is.
    QStringList noSave = full;
    noSave.removeAll("save");
    // Only edited segments trigger the question. Answering No leaves just the pause and returns
    // false, so the program keeps running. Answering Yes pauses and then runs the full exit.
    const Case cases[] = {
        {"nothing edited", false, Prompter::Answer::No, "", full, true, false},
        {"not saving", false, Prompter::Answer::No, "noSaveINI", noSave, true, false},
        {"edited, keep working", true, Prompter::Answer::No, "", {"pause"}, false, true},
        {"edited, leave", true, Prompter::Answer::Yes, "", QStringList{"pause"} + full, true, true},
    };
    for (const Case &c : cases) {
        RecordingHost host;
        host.edited = c.edited;
        RecordingPrompter prompter;
        prompter.otherAnswer = c.answer;
        EXPECT_EQ(AppLifecycle::exit(host, prompter, c.tag), c.result) << c.name;
        EXPECT_EQ(host.steps, c.steps) << c.name;
        QStringList shown;
        // Each shown message is flattened to title|text|button set, so the exact wording and
        // buttons are compared as one string.
        for (const RecordingPrompter::Shown &m : prompter.shown)
            shown << m.title + "|" + m.text + "|" + QString::number(int(m.buttons));
        if (c.asked)
            EXPECT_EQ(shown,
                      QStringList{"注意事項|你選擇了結束與離開本軟體\r\n但是你目前處於標記編輯的狀態\r\n\r\n"
                                  "按「是」則結束與離開本軟體\r\n按「否」則繼續使用本軟體|2"})
                << c.name;
        else
            EXPECT_TRUE(shown.isEmpty()) << c.name;
    }
}

TEST(AppLifecycle, FilterRegistrationCommands)
{
    const QString path = AppLifecycle::mp3SourcePath();
    // With false the command carries RegSvr32's /u (unregister) before /s (silent); with true it
    // registers silently. The path comes last in both.
    EXPECT_EQ(AppLifecycle::regMp3SourceCommand(false, path), QStringList({"RegSvr32.exe", "/u", "/s", path}));
    EXPECT_EQ(AppLifecycle::regMp3SourceCommand(true, path), QStringList({"RegSvr32.exe", "/s", path}));
    // Without the filter file nothing is started at start-up or exit.
    RecordingHost host;
    // Both calls check for the filter file through the host, which says it is absent, so neither
    // adds a step.
    AppLifecycle::regMp3Source(host, false);
    AppLifecycle::regMp3Source(host, true);
    EXPECT_TRUE(host.steps.isEmpty());
}

}  // namespace
