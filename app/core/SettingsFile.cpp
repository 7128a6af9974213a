// SettingsFile: the key=value lines of Trimvale.ini and their reading rules.
#include "core/SettingsFile.h"

#include "core/FileObject.h"
#include "core/NumberText.h"
#include "core/TextFile.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace {

// This reads the check-box form. The leading integer must be exactly 0 or 1: "1.4" gives true and
// "2" gives no value. An empty or non-numeric text reads as 0 and so as false.
std::optional<bool> checkValue(const QString &value)
{
    const int v = NumberText::leadingInt(value);
    if (v == 0 || v == 1)
        return v == 1;
    return std::nullopt;
}

QString checkText(bool value)
{
    // Written as "1" or "0", which checkValue reads back.
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// When the value has no boolean reading, target keeps its earlier value.
bool applyBool(const QString &value, bool &target)
{
    const std::optional<bool> b = NumberText::parseBool(value);
    if (b)
        target = *b;
    return b.has_value();
}

bool applyCheck(const QString &value, bool &target)
{
    const std::optional<bool> b = checkValue(value);
    if (b)
        target = *b;
    return b.has_value();
}

// For example, "5" against 0..3 is rejected and target stays. "2.5" rounds to 2 and is taken. "x"
// reads 0, which lies in range, so it is taken.
bool applyRange(const QString &value, int low, int high, int &target)
{
    const int v = NumberText::leadingInt(value);
    if (v < low || v > high)
        return false;
    target = v;
    return true;
}

// Left, top, width and height. A place whose far edges or size a QRect cannot hold (beyond the
// int range) cannot be applied.
void applyRect(const QStringList &items, std::optional<QRect> &target)
{
    // Items past the fourth are ignored. All four are widened to 64 bits so that the sums below
    // cannot overflow.
    const qint64 left = NumberText::leadingInt(items[0]);
    const qint64 top = NumberText::leadingInt(items[1]);
    const qint64 width = NumberText::leadingInt(items[2]);
    const qint64 height = NumberText::leadingInt(items[3]);
    const auto fits = [](qint64 v) {
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    };
    // A width of 0 gives right = left - 1, an empty rectangle that QRect still holds.
    const qint64 right = left + width - 1;
    const qint64 bottom = top + height - 1;
    // QRect keeps the edges and gives the size as right - left + 1, which must fit too.
    if (!fits(right) || !fits(bottom) || !fits(right - left) || !fits(bottom - top))
        return;
    // If a check above failed, the early return left the earlier place, possibly absent,
    // untouched.
    target = QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
}

QString joinInts(std::initializer_list<int> values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

} // namespace

// Lines apply in file order, so a key repeated later overrides the earlier one. Unknown keys and
// lines without "=" are ignored.
void SettingsFile::applyLines(const QStringList &lines, Settings &s, const FileObject &files)
{
    // ListDirIdx is taken only after an existing ListDir has been applied earlier in the same
    // lines. An index line that comes before ListDir, or follows a missing folder, is dropped.
    bool listDirApplied = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The key keeps its "=" and is compared in lower case. A line such as "KeepWH = True"
        // therefore has the key "keepwh =" and matches no option.
        const QString key = line.left(eq + 1).toLower();
        const QString value = line.mid(eq + 1).trimmed();
        // An empty value has no items at all, so it can fill no list.
        const QStringList items =
            value.isEmpty() ? QStringList() : value.split(QLatin1Char(','));

        if (key == QLatin1String("mainrect=")) {
            if (items.size() >= 4)
                applyRect(items, s.mainRect);
        } else if (key == QLatin1String("listrect=")) {
            // Only the left and top are used; any further items are ignored.
            if (items.size() >= 2)
                s.listPos = QPoint(NumberText::leadingInt(items[0]),
                                   NumberText::leadingInt(items[1]));
        } else if (key == QLatin1String("caprect=")) {
            if (items.size() >= 2)
                s.capPos = QPoint(NumberText::leadingInt(items[0]),
                                  NumberText::leadingInt(items[1]));
        } else if (key == QLatin1String("keepwh=")) {
            applyBool(value, s.keepWH);
        } else if (key == QLatin1String("keepdef=")) {
            applyBool(value, s.keepDef);
        } else if (key == QLatin1String("mcivol=")) {
            // Any integer is taken here without a range check, and an empty value stores 0.
            s.mciVol = NumberText::leadingInt(value);
        } else if (key == QLatin1String("listdir=")) {
            // A folder that does not exist leaves both listDir and the later ListDirIdx unchanged.
            if (files.FolderExists(value)) {
                s.listDir = value;
                listDirApplied = true;
            }
        } else if (key == QLatin1String("listdiridx=")) {
            if (listDirApplied)
                s.listDirIdx = NumberText::leadingInt(value);
        } else if (key == QLatin1String("stepmode=")) {
            int mode = 0;
            // An out-of-range mode drops the whole line, sizes included. For example,
            // "StepMode=5,10" changes nothing, while "StepMode=1,10,20" sets the mode to 1 and the
            // first two sizes, leaving the third as it was.
            if (items.isEmpty() || !applyRange(items[0], 0, 2, mode))
                continue;
            s.stepMode = mode;
            // Item i fills stepSizes[i - 1], so at most three sizes are read, whatever else the
            // line holds.
            for (int i = 1; i < items.size() && i <= 3; ++i)
                s.stepSizes[size_t(i - 1)] = NumberText::leadingInt(items[i]);
        } else if (key == QLatin1String("playsetting=")) {
            applyRange(value, 0, 3, s.playSetting);
        } else if (key == QLatin1String("tolistend=")) {
            applyBool(value, s.toListEnd);
        } else if (key == QLatin1String("startlist=")) {
            applyBool(value, s.startList);
        } else if (key == QLatin1String("autoaddmark=")) {
            applyBool(value, s.autoAddMark);
        } else if (key == QLatin1String("linefmt=")) {
            applyRange(value, 0, 2, s.lineFmt);
        } else if (key == QLatin1String("donetofn=")) {
            // These options are written as "1"/"0", so they read through checkValue, where "True"
            // reads as 0, that is false.
            applyCheck(value, s.doneToFn);
        } else if (key == QLatin1String("mp3volauto=")) {
            applyCheck(value, s.mp3VolAuto);
        } else if (key == QLatin1String("mp3tagsauto=")) {
            applyCheck(value, s.mp3TagsAuto);
        } else if (key == QLatin1String("rmtagsauto=")) {
            applyCheck(value, s.rmTagsAuto);
        } else if (key == QLatin1String("wmvtagsauto=")) {
            applyCheck(value, s.wmvTagsAuto);
        } else if (key == QLatin1String("mp3volretaindate=")) {
            applyCheck(value, s.mp3VolRetainDate);
        } else if (key == QLatin1String("mp3retaindate=")) {
            applyCheck(value, s.mp3RetainDate);
        } else if (key == QLatin1String("rmretaindate=")) {
            applyCheck(value, s.rmRetainDate);
        } else if (key == QLatin1String("wmvretaindate=")) {
            applyCheck(value, s.wmvRetainDate);
        } else if (key == QLatin1String("snapkeyframe=")) {
            // SnapKeyFrame is written as True/False, so it reads through parseBool like the other
            // boolText options.
            applyBool(value, s.snapKeyFrame);
        } else if (key == QLatin1String("tagcodepage=")) {
            // A word of letters, digits, "-" and "_"; whether it names a code page is the tag
            // page's to judge.
            static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]+$"));
            // A value that does not match, the empty value included, keeps the earlier code page.
            if (name.match(value).hasMatch())
                s.tagCodePage = value;
        }
    }
}

bool SettingsFile::load(const QString &path, Settings &settings, const FileObject &files)
{
    QStringList lines;
    // When reading fails, no line is applied, so settings keep all their values.
    if (!TextFile::readLines(path, lines))
        return false;
    applyLines(lines, settings, files);
    return true;
}

QStringList SettingsFile::lines(const Settings &s)
{
    // An absent window place is written without a value, which reads back as absent.
    const QString mainRect = s.mainRect
        ? joinInts({s.mainRect->left(), s.mainRect->top(), s.mainRect->width(),
                    s.mainRect->height()})
        : QString();
    const QString listRect = s.listPos ? joinInts({s.listPos->x(), s.listPos->y()}) : QString();
    const QString capRect = s.capPos ? joinInts({s.capPos->x(), s.capPos->y()}) : QString();
    // Options written with boolText read back through applyBool, and those written with checkText
    // read back through applyCheck, so the written lines reload to the same values. ListDir is the
    // exception: it is kept only while its folder exists.
    return {
        QStringLiteral("MainRect=") + mainRect,
        QStringLiteral("ListRect=") + listRect,
        QStringLiteral("CapRect=") + capRect,
        QStringLiteral("KeepWH=") + NumberText::boolText(s.keepWH),
        QStringLiteral("KeepDef=") + NumberText::boolText(s.keepDef),
        QStringLiteral("MciVol=") + QString::number(s.mciVol),
        QStringLiteral("ListDir=") + s.listDir,
        QStringLiteral("ListDirIdx=") + QString::number(s.listDirIdx),
        QStringLiteral("StepMode=")
            + joinInts({s.stepMode, s.stepSizes[0], s.stepSizes[1], s.stepSizes[2]}),
        QStringLiteral("PlaySetting=") + QString::number(s.playSetting),
        QStringLiteral("ToListEnd=") + NumberText::boolText(s.toListEnd),
        QStringLiteral("StartList=") + NumberText::boolText(s.startList),
        QStringLiteral("AutoAddMark=") + NumberText::boolText(s.autoAddMark),
        QStringLiteral("LineFmt=") + QString::number(s.lineFmt),
        QStringLiteral("DoneToFn=") + checkText(s.doneToFn),
        QStringLiteral("Mp3VolAuto=") + checkText(s.mp3VolAuto),
        QStringLiteral("Mp3TagsAuto=") + checkText(s.mp3TagsAuto),
        QStringLiteral("RmTagsAuto=") + checkText(s.rmTagsAuto),
        QStringLiteral("WmvTagsAuto=") + checkText(s.wmvTagsAuto),
        QStringLiteral("Mp3VolRetainDate=") + checkText(s.mp3VolRetainDate),
        QStringLiteral("Mp3RetainDate=") + checkText(s.mp3RetainDate),
        QStringLiteral("RmRetainDate=") + checkText(s.rmRetainDate),
        QStringLiteral("WmvRetainDate=") + checkText(s.wmvRetainDate),
        QStringLiteral("SnapKeyFrame=") + NumberText::boolText(s.snapKeyFrame),
        QStringLiteral("TagCodePage=") + s.tagCodePage,
    };
}

bool SettingsFile::save(const QString &path, const Settings &settings)
{
    // Any failure from TextFile::writeLines comes back as false.
    return TextFile::writeLines(path, lines(settings));
}
