// The playlist window on the real playback model and player: a fixture with a scripted
// prompter, small generated media and helpers that tick playback as its timer would.
#pragma once

#include "RecordingPrompter.h"
#include "MCI.h"
#include "MciSystem.h"
#include "PlaybackControl.h"
#include "PlaybackHost.h"
#include "TestMedia.h"
#include "frmList.h"
#include "lists/ListModel.h"
#include "wav_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

namespace listkit {

inline QString media(testmedia::Kind kind)
{
    return QString::fromStdString(testmedia::path(kind));
}

// A mono 8 kHz PCM WAV of the given length, with noise so no two frames are alike.
inline QString writeShortWav(const QString &path, int milliseconds)
{
    testsupport::WavSpec wav;
    wav.channels = 1;
    wav.sampleRate = 8000;
    const std::size_t bytes = std::size_t(8000 * 2) * std::size_t(milliseconds) / 1000;
    testsupport::writeFile(path.toStdString(),
                           testsupport::canonicalWav(wav, testsupport::patternBytes(bytes, 7)));
    return path;
}

inline void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace listkit

class ListWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { mci::MciSystem::instance().setAudioOutput("null"); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pc.setVideoHost(1);
        QObject::connect(&pc, &PlaybackControl::mediaOpened, [this] { ++opens; });
        makeWindow();
    }
    void TearDown() override
    {
        pc.setPlaylist(nullptr);
        win.reset();
        player.closeAllMCI();
    }
    // A new window over the model as it stands (settings and List.ini already applied).
    void makeWindow()
    {
        pc.setPlaylist(nullptr);
        win.reset();
        win = std::make_unique<frmList>(model, host, prompter);
        win->setTempFolder(dir.path());
        pc.setPlaylist(win.get());
    }
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    // An empty file of that name in the test folder.
    QString touch(const QString &name, int bytes = 0)
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(bytes, 'x'));
        return file(name);
    }
    // Ticks as the position timer would until playback reaches its stopped look or another
    // file was opened; false when neither happened in time.
    bool tickUntilFileEnds(int maxMs)
    {
        const int before = opens;
        for (int waited = 0; waited < maxMs; waited += 100) {
            listkit::sleepMs(100);
            if (pc.isTickEnabled())
                pc.tmrCheck_Timer();
            if (pc.playState() == PlaybackControl::Stopped || opens != before)
                return true;
        }
        return false;
    }
    QStringList entries(int list) const { return model.entryTexts(list); }

    QTemporaryDir dir;
    MCI player;
    RecordingPrompter prompter;
    PlaybackControl pc{player, prompter};
    ListModel model;
    PlaybackHost host{pc};
    std::unique_ptr<frmList> win;
    int opens = 0;   // files opened by the playback model
};
