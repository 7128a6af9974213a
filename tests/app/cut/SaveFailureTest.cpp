// Saves that must not happen or must fail cleanly: preconditions, the source as target, an
// unwritable folder, inputs the tools reject, short WAV parts, families without tools, a stop
// press; and the questions, tags and copies around a save.
#include "SaveFixture.h"

#include "core/MediaCatalogue.h"
#include "cut/JobRunner.h"
#include "cut/SaveExecution.h"
#include "process/Id3v1.h"
#include "wav_writer.h"

#include <QDir>
#include <QFile>

namespace {

// Computed once for every test. The WAV variant is the plain text plus one more line, as
// ProgressAndFailureTextsAsTheUserReadsThem checks.
const QString kFailure = SaveExecution::failureText(false);
const QString kWavFailure = SaveExecution::failureText(true);

class SaveFailureTest : public SaveFixture
{
protected:
    // A fatal assertion here returns only from this helper; the calling test keeps running after
    // it.
    void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // A file the player "opened" without probing it: 18 s in milliseconds.
    void openUnprobed(const QString &path)
    {
        // 18000 units over 18 s is 0.001 s per unit, on a bar 18000 wide. The file is set before
        // clearMarks so the start button is usable for the marks that follow.
        player.file = path;
        ranges.setMedia(18000, 18, 18000);
        ranges.clearMarks();
    }
};

} // namespace

// A file that does not exist is refused with one error box. The marks were made, so the refusal
// comes from the missing file.
TEST_F(SaveFailureTest, NothingToSaveIsRefusedBeforeAnyDialog)
{
    const QString missing = mediaFolder + QStringLiteral("gone.mp3");
    openUnprobed(missing);
    mark(1, 2);
    EXPECT_EQ(trim(outFolder + QStringLiteral("t.mp3")), SaveJob::Outcome::Refused);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("你要處理的檔案並不存在於本地硬碟\r\n或者，這是來源於網際網路的檔案！\r\n或是其他的原因導致無法讀取標記！"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("錯誤訊息"));

    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    openUnprobed(source);   // no segment marked
    prompter.shown.clear();
    EXPECT_EQ(trim(outFolder + QStringLiteral("t.mp3")), SaveJob::Outcome::Refused);
    // With no segment marked there is one message, no busy window and nothing written to the out
    // folder.
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.busyShows, 0);
    EXPECT_TRUE(QDir(outFolder).isEmpty());
}

TEST_F(SaveFailureTest, TheSourceIsNeverTheTarget)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    open(source);
    mark(1, 2);
    const QByteArray before = bytes(source);
    const QString refusal = QStringLiteral("另存新檔的檔名，不允許覆蓋原本的檔案！\r\n\r\n") + source;
    // Three spellings of the source are all refused: exact, with the file name upper-cased, and a
    // path that goes up and back into the same folder. So names are compared without regard to
    // case and after resolving dots.
    for (const QString &target : {source, source.toUpper().replace(mediaFolder.toUpper(), mediaFolder),
                                  mediaFolder + QStringLiteral("./../") + QDir(mediaFolder).dirName() + "/"
                                      + QFileInfo(source).fileName()}) {
        SCOPED_TRACE(target.toStdString());
        prompter.shown.clear();
        EXPECT_EQ(trim(target), SaveJob::Outcome::Refused);
        EXPECT_EQ(prompter.shown.last().text, refusal);
        EXPECT_EQ(prompter.busyShows, 0);
    }
    // A split into the source's folder may not replace a source named like a result.
    const QString named = mediaFolder + QStringLiteral("split_002.mp3");
    // Gives the copy the name the split's second result would get in this folder.
    QFile::copy(source, named);
    open(named);
    mark(1, 2);
    mark(3, 4);
    prompter.shown.clear();
    // The refusal names the copy that would be overwritten. Both files stay byte for byte as they
    // were.
    EXPECT_EQ(split(mediaFolder), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("另存新檔的檔名，不允許覆蓋原本的檔案！\r\n\r\n") + named);
    EXPECT_EQ(bytes(named), before);
    EXPECT_EQ(bytes(source), before);
}

TEST_F(SaveFailureTest, ToolFailuresEndInTheFailureMessage)
{
    struct Case
    {
        const char *name;
        QByteArray content;   // empty: a real fixture
        QString target;       // empty: the out folder
        QString message;
    };
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    // A WAV with a non-PCM format header, expected to end in the WAV failure text.
    testsupport::WavSpec adpcm;
    adpcm.formatTag = 2;
    adpcm.bitsPerSample = 4;
    // A WAV whose header promises 18 s of samples but that ends after a few frames.
    const QByteArray truncatedWav =
        QByteArray::fromStdString(testsupport::canonicalWav({}, testsupport::patternBytes(44100 * 4 * 18, 5))).left(3000);
    // A MIDI file whose one track claims more bytes than follow it.
    const QByteArray damagedMidi = QByteArray("MThd\0\0\0\x06\0\0\0\x01\x01\xe0MTrk\0\x01\0\0", 22)
        + QByteArray::fromHex("00903c4060803c00");
    // Begins with the Ogg page marker, followed by filler bytes.
    QByteArray noiseOgg = QByteArray("OggS") + QByteArray(200000, '\x33');
    // The /proc case has no content, so it saves the real source and fails only on the target's
    // folder.
    const QList<Case> cases = {
        // The message names the folder instead of blaming the file.
        {"unwritable folder", {}, QStringLiteral("/proc/t.mp3"), JobRunner::folderText(QStringLiteral("/proc/"))},
        {"corrupt.mp3", QByteArray(200000, '\x5a'), {}, kFailure},
        {"compressed.wav", QByteArray::fromStdString(testsupport::canonicalWav(adpcm, testsupport::patternBytes(400000, 3))), {}, kWavFailure},
        {"no family.mpv", QByteArray(5000, '\1'), {}, kFailure},
        {"real.rm", QByteArray(5000, '\1'), {}, kFailure},
        {"windows.wmv", QByteArray(5000, '\1'), {}, kFailure},
        {"stream.ac3", QByteArray(5000, '\1'), {}, kFailure},
        {"tune.mid", QByteArray(5000, '\1'), {}, kFailure},
        {"damaged.mid", damagedMidi, {}, kFailure},
        {"corrupt.ogg", noiseOgg, {}, kFailure},
        {"corrupt.ogm", noiseOgg, {}, kFailure},
        {"corrupt.mpg", QByteArray::fromHex("000001ba") + QByteArray(200000, '\x47'), {}, kFailure},
        {"truncated.wav", truncatedWav, {}, kWavFailure},
    };
    // Each input is opened without probing, so the save goes straight to the tools. Two segments
    // are marked so there are parts to make.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString input = source;
        if (!c.content.isEmpty()) {
            input = mediaFolder + QString::fromUtf8(c.name);
            writeFile(input, c.content);
        }
        const QByteArray before = bytes(input);
        openUnprobed(input);
        mark(1, 2);
        mark(3, 4);
        const QString ext = QFileInfo(input).suffix();
        // The target keeps the input's extension, so each case goes through its own format's path.
        const QString target = c.target.isEmpty() ? outFolder + QStringLiteral("t.") + ext : c.target;
        // Cleared so that last() is this case's message.
        prompter.shown.clear();
        EXPECT_EQ(trim(target), SaveJob::Outcome::Failed);
        ASSERT_FALSE(prompter.shown.isEmpty());
        EXPECT_EQ(prompter.shown.last().text, c.message);
        EXPECT_EQ(prompter.shown.last().title, QStringLiteral("錯誤訊息"));
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(bytes(input), before);
        expectJobEndedCleanly(outFolder);
    }
}

TEST_F(SaveFailureTest, AShortWavPartFailsTheWholeTrim)
{
    // 8000 Hz, mono, 8-bit is 8000 bytes per second, so the 18 s file holds 144000 bytes of
    // samples.
    testsupport::WavSpec wav;
    wav.channels = 1;
    wav.sampleRate = 8000;
    wav.bitsPerSample = 8;
    source = mediaFolder + QStringLiteral("short parts.wav");
    testsupport::writeFile(source.toStdString(), testsupport::canonicalWav(wav, testsupport::patternBytes(8000 * 18, 5)));
    open(source);
    mark(1, 2);
    mark(3, 3.1);   // 800 bytes of samples: a part under 2048 bytes
    mark(5, 6);
    const QString target = outFolder + QStringLiteral("t.wav");
    // One part under the limit fails the whole trim, not just that part, and no target is left.
    EXPECT_EQ(trim(target), SaveJob::Outcome::Failed);
    EXPECT_EQ(prompter.shown.last().text, kWavFailure);
    EXPECT_FALSE(QFile::exists(target));
    expectJobEndedCleanly(outFolder);
}

TEST_F(SaveFailureTest, StopSkipsTheRestAndRemovesWhatTheJobMade)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    open(source);
    // Three segments give four steps: three parts and the join.
    mark(13, 16);
    mark(1, 4);
    mark(7, 10);
    const QString target = outFolder + QStringLiteral("t.mp3");
    int toolsSeenRunning = 0;
    // Runs each time the busy window is pumped. It counts the pumps at which the path from
    // store->firstTool() exists, and presses stop once step 2's text is showing.
    prompter.onPump = [&](RecordingPrompter &p) {
        if (QFile::exists(store->firstTool()))
            ++toolsSeenRunning;
        if (p.busyTexts.last().endsWith(QStringLiteral("正處理第 2 個")))
            p.stopPressed = true;
    };
    // The stop ends the job as Stopped and shows its own message once instead of the failure text.
    // Step 3's busy text never appears.
    EXPECT_EQ(trim(target), SaveJob::Outcome::Stopped);
    EXPECT_GT(toolsSeenRunning, 0);
    EXPECT_EQ(prompter.texts().filter(QStringLiteral("你已經中止程序！")).size(), 1);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("你已經中止程序！"));
    EXPECT_TRUE(prompter.texts().filter(kFailure).isEmpty());
    EXPECT_FALSE(prompter.busyTexts.contains(SaveExecution::busyText(QStringLiteral("裁剪"), 4, 3)));
    EXPECT_FALSE(QFile::exists(target));
    expectJobEndedCleanly(outFolder);
}

// A stop while the join of a trim runs, by the in-process concatenation (MP3) or by a tool
// (riffjoin for WAV), and one after the second part of a three-part split: nothing of the job is
// left, neither a target nor a part.
TEST_F(SaveFailureTest, StopsAtTheJoinAndBetweenTheParts)
{
    // For a trim, step 4 of 4 is the join after three parts. For a split, step 3 of 3 comes after
    // two parts are written.
    struct Case {
        const char *ext;
        bool split;
        const char *stopAt;   // the busy text's ending when the stop is pressed
    } cases[] = {
        {"mp3", false, "共有 4 個程序，正處理第 4 個"},
        {"wav", false, "共有 4 個程序，正處理第 4 個"},
        {"mp3", true, "共有 3 個程序，正處理第 3 個"},
        {"wav", true, "共有 3 個程序，正處理第 3 個"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ext) + (c.split ? " split" : " trim"));
        ASSERT_TRUE(makeSource(QLatin1String(c.ext)));
        open(source);
        mark(13, 16);
        mark(1, 4);
        mark(7, 10);
        // Cleared so that last() refers to this run.
        prompter.busyTexts.clear();
        prompter.onPump = [&](RecordingPrompter &p) {
            if (p.busyTexts.last().endsWith(QString::fromUtf8(c.stopAt)))
                p.stopPressed = true;
        };
        const QString target = outFolder + QStringLiteral("t.") + QLatin1String(c.ext);
        EXPECT_EQ(c.split ? split(outFolder) : trim(target), SaveJob::Outcome::Stopped);
        // Resets the hook and the flag so later cases and teardown are not stopped.
        prompter.onPump = {};
        prompter.stopPressed = false;
        // Confirms the stop fell at the intended step and not earlier.
        EXPECT_TRUE(prompter.busyTexts.last().endsWith(QString::fromUtf8(c.stopAt)));
        // No file at all remains, so the parts already written were removed.
        EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList());
        expectJobEndedCleanly(outFolder);
    }
}

TEST_F(SaveFailureTest, ProgressAndFailureTextsAsTheUserReadsThem)
{
    // The arguments are the action, the step count and the current step: 4 and 3 give "共有 4
    // 個程序，正處理第 3 個".
    EXPECT_EQ(SaveExecution::busyText(QStringLiteral("裁剪"), 4, 3),
              QStringLiteral("Trimvale\r\n\r\n正在進行「裁剪」多媒體檔案\r\n\r\n共有 4 個程序，正處理第 3 個"));
    EXPECT_EQ(kFailure, QStringLiteral("出現錯誤，無法成功處理檔案！\r\n\r\n可能是檔案格式不支援進一步的剪輯！\r\n"
                                       "或者，該檔案被設定為不允許被編輯！\r\n或者，目標檔案已存在並且無法被覆蓋"));
    EXPECT_EQ(kWavFailure, kFailure + QStringLiteral("\r\n\r\n這裡不支援處理經過壓縮的 WAV 檔案"));
}

TEST_F(SaveFailureTest, QuestionsOfATrimAndTheTagsOnTheResult)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    open(source);
    mark(1, 2);
    mark(7, 8);
    tags.mp3.title = QStringLiteral("標題");
    tags.mp3.genre = 17;
    const QString target = outFolder + QStringLiteral("tagged");   // the dialog adds ".mp3"
    // The Yes answer goes to the tags question, so the page's values are written.
    ASSERT_EQ(trim(target, Prompter::Answer::Yes), SaveJob::Outcome::Done);
    ASSERT_EQ(prompter.shown.size(), 2);
    // The expected text is assembled from the catalogue's format list, the source path, a rule of
    // 23 characters and the engine's download notice.
    const QString confirm = QStringLiteral("本軟體可以不經轉檔而直接裁剪以下的多媒體檔案：\r\n") + MediaCatalogue::formatsText()
        + QStringLiteral("裁剪功能，可以將所有的標記區段接合為單一的新檔案\r\n下一個步驟，將會開啟另存新檔的檔案對話盒\r\n\r\n"
                         "確定要進行「另存裁剪」？\r\n\r\n")
        + source + QStringLiteral("\r\n\r\n") + QString(23, QChar(0xFF0D)) + QStringLiteral("\r\n") + CutEngine::downloadNotice();
    EXPECT_EQ(prompter.shown[0].text, confirm);
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Buttons::OkCancel);
    EXPECT_EQ(prompter.shown[1].text,
              QStringLiteral("本軟體可以直接設定多媒體檔案的標籤\r\n\r\n按「是」則依「標籤內容修改」來重設標籤\r\n"
                             "按「否」則裁剪出的新檔案將不具有任何標籤\r\n\r\n「標籤內容修改」位於功能表「進階處理」\r\n"
                             "如果你不清楚標籤的相關內容，請先前往設定\r\n或者是按「否」，在裁剪過程不添加任何標籤"));
    EXPECT_EQ(prompter.shown[1].buttons, Prompter::Buttons::YesNoCancel);
    ASSERT_EQ(prompter.saveRequests.size(), 1);
    EXPECT_EQ(prompter.saveRequests[0].filter, QStringLiteral("MP3 檔案格式(*.mp3)|*.mp3"));
    // The suggested name is the source's base name plus "_part.mp3".
    EXPECT_EQ(prompter.saveRequests[0].initialPath, QFileInfo(source).completeBaseName() + QStringLiteral("_part.mp3"));
    const auto record = Id3v1::read(target + QStringLiteral(".mp3"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->title, QStringLiteral("標題"));
    EXPECT_EQ(record->genre, 17);
    // After a save, the current directory is the folder of the result.
    EXPECT_EQ(QDir::currentPath() + "/", QDir(outFolder).absolutePath() + "/");

    // Cancel at the confirmation, the save dialog or the tags question: nothing happens.
    for (const QList<Prompter::Answer> &answers :
         {QList<Prompter::Answer>{Prompter::Answer::Cancel}, {Prompter::Answer::Ok, Prompter::Answer::Cancel}}) {
        prompter.answers = answers;
        prompter.saveAnswers = {outFolder + QStringLiteral("never.mp3")};
        EXPECT_EQ(engine->saveRanges(0), SaveJob::Outcome::Cancelled);
    }
    // Ok at the confirmation with no save-dialog answer also cancels.
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers.clear();
    EXPECT_EQ(engine->saveRanges(0), SaveJob::Outcome::Cancelled);
    EXPECT_FALSE(QFile::exists(outFolder + QStringLiteral("never.mp3")));
    // Still 1: only the first trim showed the busy window.
    EXPECT_EQ(prompter.busyShows, 1);
}

TEST_F(SaveFailureTest, SplitAsksForAFolderAndTagsEveryResult)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp2")));
    open(source);
    mark(1, 2);
    mark(7, 8);
    tags.mp3.artist = QStringLiteral("歌手");
    // A split asks for a folder, not a file name, and writes the artist from the page into the
    // ID3v1 record of each result.
    ASSERT_EQ(split(outFolder, Prompter::Answer::Yes), SaveJob::Outcome::Done);
    EXPECT_EQ(prompter.folderPrompts, QStringList{QStringLiteral("分割出的檔案將以「split_編號.mp2」儲存\r\n"
                                                                 "請選取分割出的新檔案的儲存目錄\r\n這裡，強烈建議你新建一個資料夾！")});
    for (const char *name : {"split_001.mp2", "split_002.mp2"}) {
        const auto record = Id3v1::read(outFolder + QLatin1String(name));
        ASSERT_TRUE(record.has_value()) << name;
        EXPECT_EQ(record->artist, QStringLiteral("歌手"));
    }
}

TEST_F(SaveFailureTest, ReleasingTheOpenFileAndPointingTheBrowserAtResults)
{
    ASSERT_TRUE(makeSource(QStringLiteral("wav")));
    open(source);
    mark(1, 2);
    QStringList labels, browsed;
    // The close callback fires only for the open file. The close also stops the player once and
    // clears its marks.
    engine->setDeviceClose([&](const QString &label) { labels << label; });
    engine->closeRunFn(mediaFolder + QStringLiteral("other.wav"));
    EXPECT_TRUE(labels.isEmpty());
    engine->closeRunFn(source);
    EXPECT_EQ(labels, QStringList{QStringLiteral("關閉播放，因為此檔案經過重新讀取")});
    EXPECT_EQ(player.stops, 1);
    EXPECT_FALSE(ranges.hasSegments());

    // Returns true only when a browser callback is set and the second argument is true.
    EXPECT_FALSE(engine->doneAfterSave(source, true));   // no file browser yet
    engine->setBrowserShow([&](const QString &path) { browsed << path; });
    EXPECT_FALSE(engine->doneAfterSave(source, false));
    EXPECT_TRUE(engine->doneAfterSave(source, true));
    // With this on, the trim sends the browser its target, after the source from the call above.
    engine->setDoneToFn(true);
    open(source);
    mark(1, 2);
    const QString target = outFolder + QStringLiteral("t.wav");
    ASSERT_EQ(trim(target), SaveJob::Outcome::Done);
    EXPECT_EQ(browsed, (QStringList{source, target}));
}

// The dialog's answer gets the ".mp3" extension added. The copy matches the source and no message
// is shown.
TEST_F(SaveFailureTest, SaveFileCopiesButNeverOntoItself)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QByteArray before = bytes(source);
    prompter.saveAnswers = {outFolder + QStringLiteral("copy")};
    engine->saveFile(source, false);
    EXPECT_EQ(bytes(outFolder + QStringLiteral("copy.mp3")), before);
    EXPECT_EQ(prompter.saveRequests.last().filter, QStringLiteral("MP3 檔案格式(*.mp3)|*.mp3"));
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Choosing the source itself as the target brings up the save error, and the source is left
    // unchanged.
    prompter.saveAnswers = {source};
    engine->saveFile(source, false);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("出現錯誤，無法成功儲存檔案！"));
    EXPECT_EQ(bytes(source), before);
}
