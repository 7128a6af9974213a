// SaveFixture: a whole save on real files: the engine with the delivered tools, a scripted
// prompter, and generated media whose regions each carry their own tone.
#pragma once

#include "cut/CutEngine.h"
#include "cut/RangeList.h"
#include "cut/ToolStore.h"
#include "process/TagSets.h"

#include "FakePlayer.h"
#include "RecordingPrompter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class SaveFixture : public ::testing::Test
{
protected:
    // The three regions of every fixture: 0–6 s, 6–12 s, 12–18 s.
    static constexpr double kRegionSeconds = 6;
    static constexpr int kTones[3] = {300, 700, 1500};

    void SetUp() override;

    // Makes "<media folder>/源 \"a\" $x.<ext>" of 18 s, three tones, in the format of ext
    // (mp3, mp2, ogg, mpg, wav, ac3, wmv, rm; the video formats with a key frame every second);
    // false when the fixture could not be made.
    bool makeSource(const QString &ext);
    // Opens the file in the fake player with millisecond position units.
    void open(const QString &path);
    void mark(double start, double end);
    // Runs a trim into target (answers: confirm, then the tags answer when asked).
    SaveJob::Outcome trim(const QString &target, Prompter::Answer tags = Prompter::Answer::No);
    SaveJob::Outcome split(const QString &folder, Prompter::Answer tags = Prompter::Answer::No);

    // Zero crossings per second / 2 of the decoded audio between two times.
    static double toneAt(const QString &path, double from, double to);
    static double duration(const QString &path);
    static QByteArray bytes(const QString &path);
    // Names in the folder that a job must not leave behind.
    static QStringList leftovers(const QString &folder);
    // What a job left in the program's folder and the temporary folder (nothing, ever).
    QStringList toolsLeft() const;
    // After any ending of a job: nothing of it left in `folder`, nothing in the program's or the
    // temporary folder, the busy dialog closed as often as shown, and the source as it was when
    // keepSource() was called (when it was).
    void expectJobEndedCleanly(const QString &folder) const;
    void keepSource() { sourceBytes = bytes(source); }
    QByteArray sourceBytes;
    static bool haveBinary(const char *name);

    QTemporaryDir root;
    QString mediaFolder, outFolder, appFolder, tempFolder;
    QString source;
    FakePlayer player;
    RangeList ranges{player};
    RecordingPrompter prompter;
    TagSets tags;
    std::unique_ptr<ToolStore> store;
    std::unique_ptr<CutEngine> engine;
};
