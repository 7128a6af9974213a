// Tool store: the private folder, the tool sets under their fixed names, exclusive creation
// over planted links, the RealMedia library renames, and deletion after a job.
#include "cut/PrivateTempFolder.h"
#include "cut/ToolStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder with stand-ins for every delivered tool, and a private temporary folder.
class ToolStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        app = root.path() + QStringLiteral("/app/");
        temp = root.path() + QStringLiteral("/private/");
        bin = root.path() + QStringLiteral("/bin/");
        QDir().mkpath(app);
        ASSERT_TRUE(PrivateTempFolder::ensure(root.path() + QStringLiteral("/private")));
        for (const char *r : {"MPGTX", "ASFCUT", "MP3SPLT", "MP3GAIN", "RIFFCLIP2", "RIFFJOIN", "MIDICUT",
                              "MIDICAT", "RMEDITOR", "REELSLICE", "REELWELD", "CHIPSAW", "BESPLIT"})
            writeText(bin + ToolStore::deliveredName(QLatin1String(r)), QByteArray("tool ") + r);
    }

    QStringList toolFiles() const
    {
        QStringList found;
        for (const QString &folder : {temp, app, app + QStringLiteral("tools/")})
            for (const QString &name : QDir(folder).entryList({QStringLiteral("~tmpTvl*")}, QDir::Files | QDir::System))
                found << QDir(folder).filePath(name);
        return found;
    }

    QTemporaryDir root;
    QString app, temp, bin;
};

} // namespace

TEST_F(ToolStoreTest, SetsWriteTheirToolsUnderTheFixedNames)
{
    ToolStore store(app, temp, bin);
    struct Case
    {
        int set;
        QList<QPair<QString, QByteArray>> files;
    };
    const QList<Case> cases = {
        {-1, {}},
        {1, {{temp + "~tmpTvl.exe", "tool MPGTX"}}},
        {3, {{temp + "~tmpTvl.exe", "tool MP3SPLT"}, {temp + "~tmpTvl2.exe", "tool MP3GAIN"}}},
        {9, {{temp + "~tmpTvl.exe", "tool RIFFCLIP2"}, {temp + "~tmpTvl2.exe", "tool RIFFJOIN"}}},
        {18, {{temp + "~tmpTvl.exe", "tool MP3SPLT"}, {app + "tools/~tmpTvl2.exe", "tool REELWELD"}}},
        {21, {{app + "tools/~tmpTvl.exe", "tool REELSLICE"}, {app + "tools/~tmpTvl2.exe", "tool REELWELD"}}},
        {17, {{app + "~tmpTvl.exe", "tool RMEDITOR"}}},
        {42, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        store.dealMyResource(c.set, false);
        QStringList expected;
        for (const auto &[path, bytes] : c.files) {
            expected << path;
            EXPECT_EQ(readBytes(path), bytes) << path.toStdString();
            EXPECT_TRUE(QFileInfo(path).isExecutable());
        }
        QStringList found = toolFiles();
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
        store.dealMyResource(1, true);
        EXPECT_TRUE(toolFiles().isEmpty());
    }
}

TEST_F(ToolStoreTest, RealMediaLibrariesTakeTheirWorkingNamesForTheJobOnly)
{
    const QString tools = app + QStringLiteral("tools/");
    writeText(tools + "Trimvale1.dll", "one");
    writeText(tools + "Trimvale2.dll", "two");
    ToolStore store(app, temp, bin);
    store.dealMyResource(17, false);
    EXPECT_EQ(readBytes(tools + "rmme3260.dll"), "one");
    EXPECT_EQ(readBytes(tools + "rmto3260.dll"), "two");
    EXPECT_FALSE(QFile::exists(tools + "Trimvale1.dll"));
    store.dealMyResource(17, false);   // already renamed: the tool is still written
    EXPECT_TRUE(QFile::exists(store.rmTool()));
    store.dealMyResource(1, true);
    EXPECT_EQ(readBytes(tools + "Trimvale1.dll"), "one");
    EXPECT_EQ(readBytes(tools + "Trimvale2.dll"), "two");
    EXPECT_FALSE(QFile::exists(store.rmTool()));
}

TEST_F(ToolStoreTest, APlantedLinkIsReplacedNeverWrittenThrough)
{
    const QString victim = root.path() + QStringLiteral("/victim");
    writeText(victim, "keep me");
    ToolStore store(app, temp, bin);
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(store.firstTool()).constData()), 0);
    store.dealMyResource(1, false);
    EXPECT_EQ(readBytes(victim), "keep me");
    EXPECT_FALSE(QFileInfo(store.firstTool()).isSymLink());
    EXPECT_EQ(readBytes(store.firstTool()), "tool MPGTX");
}

TEST_F(ToolStoreTest, AMissingToolWritesNothingAndTheVideoClipGoesAlone)
{
    QFile::remove(bin + QStringLiteral("ReelSlicer"));
    ToolStore store(app, temp, bin);
    store.dealMyResource(21, false);
    EXPECT_FALSE(QFile::exists(store.oggCutter()));
    EXPECT_TRUE(QFile::exists(store.oggJoiner()));

    writeText(bin + "trimvale-clip.wmv", "clip");
    QStringList released;
    store.setClipRelease([&](const QString &p) { released << p; });
    store.dealMyResource(0, false);
    EXPECT_EQ(readBytes(store.videoClip()), "clip");
    store.dealMyResource(0, true);
    EXPECT_FALSE(QFile::exists(store.videoClip()));
    EXPECT_EQ(released, QStringList{store.videoClip()});
    EXPECT_TRUE(QFile::exists(store.oggJoiner()));   // set 0 deletes the clip only
}

TEST(PrivateTempFolderTest, OnlyAFolderOfOurOwnClosedToOthersIsAccepted)
{
    QTemporaryDir root;
    const QString fresh = root.path() + QStringLiteral("/fresh");
    ASSERT_TRUE(PrivateTempFolder::ensure(fresh));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(PrivateTempFolder::ensure(fresh));   // reused

    const QString open = root.path() + QStringLiteral("/open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_FALSE(PrivateTempFolder::ensure(open));

    const QString link = root.path() + QStringLiteral("/link");
    ASSERT_EQ(::symlink(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(PrivateTempFolder::ensure(link));

    const QString file = root.path() + QStringLiteral("/file");
    writeText(file, "x");
    EXPECT_FALSE(PrivateTempFolder::ensure(file));

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
    EXPECT_EQ(PrivateTempFolder::settle(), root.path() + QStringLiteral("/trimvale/"));
}
