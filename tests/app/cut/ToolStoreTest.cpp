// Tool store: the tool sets found where they are installed (program folder, libexec, PATH), with
// nothing written anywhere; and the private temporary folder.
#include "cut/PrivateTempFolder.h"
#include "cut/ToolStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parent folders are made first so nested paths such as libexec/trimvale can be written.
void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A program folder with stand-ins for every delivered tool, and a private temporary folder.
class ToolStoreTest : public ::testing::Test
{
protected:
    // Each role name gets a small text file under bin at its delivered name; only the private
    // folder is made by PrivateTempFolder::ensure.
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

    // Every file under the test's folders: the delivered tools and nothing else.
    QStringList allFiles() const
    {
        QStringList found;
        // Hidden and system files are included so that any file written anywhere under root would
        // change the list.
        QDirIterator it(root.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    }

    QTemporaryDir root;
    QString app, temp, bin;
};

} // namespace

TEST_F(ToolStoreTest, SetsRunTheirToolsWhereTheyAreInstalled)
{
    // The store is given the program folder, the private temporary folder and the folder holding
    // the tools.
    ToolStore store(app, temp, bin);
    const QStringList before = allFiles();
    struct Case
    {
        int set;
        // first, second, RealMedia, Ogg cutter, Ogg joiner (delivered names; empty: unused)
        std::array<const char *, 5> tools;
    };
    // Each set number lists the five paths it should resolve in bin; set -1 resolves none.
    // dealMyResource(set, false) resolves a set and (set, true) releases it, which each case does
    // before the next.
    const Case cases[] = {
        {-1, {"", "", "", "", ""}},
        {1, {"trimvale-mpgtx", "", "", "", ""}},
        {2, {"trimvale-asfcut", "", "", "", ""}},
        {3, {"trimvale-mp3splt", "mp3gain", "", "", ""}},
        {9, {"riffclip", "riffjoin", "", "", ""}},
        {10, {"trimvale-midicut", "trimvale-midicat", "", "", ""}},
        {17, {"", "", "trimvale-rmeditor", "", ""}},
        {18, {"trimvale-mp3splt", "", "", "", "ReelWelder"}},
        {19, {"chipsaw", "", "", "", ""}},
        {20, {"trimvale-besplit", "", "", "", ""}},
        {21, {"", "", "", "ReelSlicer", "ReelWelder"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(store.dealMyResource(c.set, false));
        const QString got[] = {store.firstTool(), store.secondTool(), store.rmTool(), store.oggCutter(),
                               store.oggJoiner()};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(got[k], *c.tools[k] ? bin + QLatin1String(c.tools[k]) : QString()) << k;
        store.dealMyResource(c.set, true);
    }
    // An unknown set number is refused.
    EXPECT_FALSE(store.dealMyResource(42, false));
    // Nothing was copied, renamed or written anywhere.
    EXPECT_EQ(allFiles(), before);
}

TEST_F(ToolStoreTest, InstalledProgramsAreFoundInLibexecThenOnThePath)
{
    // <prefix>/bin holds Trimvale; the programs only it runs lie in <prefix>/libexec/trimvale.
    const QString prefix = root.path() + QStringLiteral("/usr/");
    // Only ReelSlicer is placed under libexec, and it is made owner-executable before the lookup;
    // the expected path is compared after QDir::cleanPath.
    writeText(prefix + "libexec/trimvale/ReelSlicer", "installed cutter");
    QDir().mkpath(prefix + "bin");
    ToolStore store(prefix + "bin/", temp, prefix + "bin/");
    ASSERT_TRUE(QFile::setPermissions(prefix + "libexec/trimvale/ReelSlicer", QFile::ExeOwner | QFile::ReadOwner));
    store.dealMyResource(21, false);
    EXPECT_EQ(store.oggCutter(), QDir::cleanPath(prefix + "libexec/trimvale/ReelSlicer"));
    // Debian's tools come from PATH.
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    // PATH is narrowed to bin so the executable mp3gain there is what set 3 finds; the old PATH is
    // put back afterwards.
    qputenv("PATH", QFile::encodeName(bin));
    ASSERT_TRUE(QFile::setPermissions(bin + "mp3gain", QFile::ExeOwner | QFile::ReadOwner));
    store.dealMyResource(3, false);
    EXPECT_EQ(store.secondTool(), bin + "mp3gain");
    qputenv("PATH", QFile::encodeName(path));
}

TEST_F(ToolStoreTest, AMissingToolFailsItsSetAndTheVideoClipIsUsedInPlace)
{
    // With ReelSlicer removed and PATH pointing at a folder that does not exist, set 21 fails: its
    // cutter stays empty while its joiner is still resolved.
    QFile::remove(bin + QStringLiteral("ReelSlicer"));
    ToolStore store(app, temp, bin);
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    qputenv("PATH", QFile::encodeName(root.path() + QStringLiteral("/nowhere")));
    EXPECT_FALSE(store.dealMyResource(21, false));
    qputenv("PATH", QFile::encodeName(path));
    EXPECT_EQ(store.oggCutter(), QString());
    EXPECT_EQ(store.oggJoiner(), bin + "ReelWelder");

    writeText(bin + "trimvale-clip.wmv", "clip");
    QStringList released;
    // The release hook records each clip path handed back. Set 0 takes the clip from bin in place,
    // and releasing it calls the hook once with that path and leaves the file where it is.
    store.setClipRelease([&](const QString &p) { released << p; });
    EXPECT_TRUE(store.dealMyResource(0, false));
    EXPECT_EQ(store.videoClip(), bin + "trimvale-clip.wmv");
    store.dealMyResource(0, true);
    EXPECT_TRUE(QFile::exists(bin + "trimvale-clip.wmv"));   // the delivered clip stays
    EXPECT_EQ(released, QStringList{store.videoClip()});
}

// The folder rules themselves are the child-process library's (tests/platform/process); the Qt
// form hands paths through unchanged.
TEST(PrivateTempFolderTest, TheQtFormUsesTheSharedRules)
{
    QTemporaryDir root;
    const QString open = root.path() + QStringLiteral("/open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_FALSE(PrivateTempFolder::ensure(open));
    EXPECT_TRUE(PrivateTempFolder::ensure(root.path() + QStringLiteral("/fresh")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
    EXPECT_EQ(PrivateTempFolder::settle(), root.path() + QStringLiteral("/trimvale/"));
}
