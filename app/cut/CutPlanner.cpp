// CutPlanner: command lines of the trim and split planner, family by family.
#include "cut/CutPlanner.h"

#include "core/FileObject.h"
#include "cut/TimeText.h"

namespace {

QString quoted(const QString &text)
{
    // Quoting is used only in display texts; argument lists carry file names unquoted.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString threeDigits(int number)
{
    // The width is a minimum: 7 gives "007" and 1234 stays "1234".
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

ToolCommand program(const QString &tool, const QStringList &arguments, const QString &display)
{
    ToolCommand c;
    c.program = tool;
    c.arguments = arguments;
    c.displayText = display;
    return c;
}

} // namespace

// Ogg Vorbis shares Mp3's value and Ogg Media shares RealMedia's. Every family not listed,
// including Wav, ElementaryAudio, Midi and None, gets 0.
int CutPlanner::layout(ToolFamily family)
{
    switch (family) {
    case ToolFamily::RealMedia:
    case ToolFamily::OggMedia:
        return 3;
    case ToolFamily::OggVorbis:
    case ToolFamily::Mp3:
        return 4;
    case ToolFamily::WindowsMedia:
    case ToolFamily::Mpeg:
        return 2;
    default:
        return 0;
    }
}

float CutPlanner::startAdjustment(ToolFamily, const QString &)
{
    return 0.0f;
}

float CutPlanner::endAdjustment(ToolFamily, const QString &)
{
    return 0.0f;
}

QString CutPlanner::partExtension(const QString &ext)
{
    // MP2 parts are named with an mp3 extension; every other extension is kept.
    return ext == QLatin1String("mp2") ? QStringLiteral("mp3") : ext;
}

QString CutPlanner::partName(int i, const QString &partExt)
{
    // i is zero-based, so i = 0 with "mp3" gives ~tmpS001.mp3.
    return QStringLiteral("~tmpS") + threeDigits(i + 1) + QLatin1Char('.') + partExt;
}

QString CutPlanner::resultName(int i, const QString &ext)
{
    // i is zero-based, so i = 0 with "avi" gives split_001.avi, the name settleTarget uses as a
    // split's first target.
    return QStringLiteral("split_") + threeDigits(i + 1) + QLatin1Char('.') + ext;
}

QString CutPlanner::oggCutterOutput(const QString &file)
{
    return FileObject().GetBaseName(file) + QStringLiteral(" - Part 1.ogm");
}

QString CutPlanner::fiveDigitFraction(const QString &time)
{
    // The last dot is used, and digits are only added, never removed: "62.5" gives "62.50000",
    // "1.123456" stays as it is, and text without a dot is returned unchanged.
    const int dot = time.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return time;
    QString fraction = time.mid(dot + 1);
    while (fraction.size() < 5)
        fraction += QLatin1Char('0');
    return time.left(dot + 1) + fraction;
}

ToolCommand CutPlanner::cutCommand(const Job &job, int i, const Times &times)
{
    // Each family gets an argument list, which is passed unquoted, and a separate display text in
    // which the source file is quoted.
    const QString part = partName(i, partExtension(job.ext));
    QString s = times.startText;
    QString e = times.endText;
    const QString qfile = quoted(job.file);
    const QString sp = QStringLiteral(" ");
    switch (job.family) {
    case ToolFamily::RealMedia: {
        // Both times gain a "0:" prefix, so a start text T becomes "0:T".
        s.prepend(QStringLiteral("0:"));
        e.prepend(QStringLiteral("0:"));
        ToolCommand c = program(job.tools.rm,
                                {QStringLiteral("-i"), job.file, QStringLiteral("-o"), part,
                                 QStringLiteral("-s"), s, QStringLiteral("-e"), e},
                                job.tools.rm + QStringLiteral(" -i ") + qfile + QStringLiteral(" -o ")
                                    + part + QStringLiteral(" -s ") + s + QStringLiteral(" -e ") + e
                                    + job.rmTagsText);
        // The RealMedia tag arguments follow the cut options; the display text carries rmTagsText
        // instead.
        c.arguments += job.rmTags;
        return c;
    }
    case ToolFamily::OggVorbis:
    case ToolFamily::Mp3:
        // Every colon becomes a dot, so "1:02.50" becomes "1.02.50".
        s.replace(QLatin1Char(':'), QLatin1Char('.'));
        e.replace(QLatin1Char(':'), QLatin1Char('.'));
        return program(job.tools.first,
                       {QStringLiteral("-n"), job.file, s, e, QStringLiteral("-o"), part},
                       job.tools.first + QStringLiteral(" -n ") + qfile + sp + s + sp + e
                           + QStringLiteral(" -o ") + part);
    case ToolFamily::OggMedia: {
        const QString list = fiveDigitFraction(s) + sp + fiveDigitFraction(e);
        // Both times travel as one argument, and the input is job.oggInput() rather than job.file.
        return program(job.tools.oggCutter, {QStringLiteral("-f"), list, job.oggInput()},
                       job.tools.oggCutter + QStringLiteral(" -f ") + quoted(list) + sp
                           + quoted(job.oggInput()));
    }
    case ToolFamily::WindowsMedia:
        return program(job.tools.first,
                       {QStringLiteral("-i"), job.file, QStringLiteral("-y"), QStringLiteral("-o"),
                        part, QStringLiteral("-start"), s, QStringLiteral("-stop"), e,
                        QStringLiteral("-a"), QStringLiteral("~tmpS.lst")},
                       job.tools.first + QStringLiteral(" -i ") + qfile + sp + QStringLiteral("-y -o ")
                           + part + QStringLiteral(" -start ") + s + QStringLiteral(" -stop ") + e
                           + QStringLiteral(" -a ~tmpS.lst"));
    case ToolFamily::Mpeg: {
        // A start at or below 0.1 seconds leaves the range's start empty, and an end at or past
        // the total leaves its end empty. For example, start 0.05 and end equal to the total give
        // "[-]".
        if (times.startSec <= 0.1f)
            s.clear();
        float total = job.totalSeconds;
        TimeText::formatSeconds(total, 2, 2);
        if (times.endSec >= total)
            e.clear();
        const QString range = QLatin1Char('[') + s + QLatin1Char('-') + e + QLatin1Char(']');
        return program(job.tools.first,
                       {QStringLiteral("-s"), job.file, range, QStringLiteral("-f"),
                        QStringLiteral("-o"), part},
                       job.tools.first + QStringLiteral(" -s ") + qfile + sp + range
                           + QStringLiteral(" -f -o ") + part);
    }
    case ToolFamily::Wav:
        return program(job.tools.first,
                       {job.file, part, QStringLiteral("-start"), s, QStringLiteral("-end"), e},
                       job.tools.first + sp + qfile + sp + part + QStringLiteral(" -start ") + s
                           + QStringLiteral(" -end ") + e);
    case ToolFamily::ElementaryAudio:
        // The parentheses are separate arguments, matching the spaced display text.
        return program(job.tools.first,
                       {QStringLiteral("-core("), QStringLiteral("-input"), job.file,
                        QStringLiteral("-output"), part, QStringLiteral("-type"), job.ext,
                        QStringLiteral("-a"), QStringLiteral(")"), QStringLiteral("-split("), s, e,
                        QStringLiteral(")")},
                       job.tools.first + QStringLiteral(" -core( -input ") + qfile
                           + QStringLiteral(" -output ") + part + QStringLiteral(" -type ") + job.ext
                           + QStringLiteral(" -a ) ") + QStringLiteral(" -split( ") + s + sp + e
                           + QStringLiteral(" )"));
    case ToolFamily::Midi:
        // MIDI cuts name the file by job.shortPath, not job.file.
        return program(job.tools.first,
                       {QStringLiteral("-from"), s, QStringLiteral("-till"), e, job.shortPath, part},
                       job.tools.first + QStringLiteral(" -from ") + s + QStringLiteral(" -till ")
                           + e + sp + job.shortPath + sp + part);
    case ToolFamily::None:
        break;
    }
    // None, or any family without a case, yields a default-constructed command.
    return {};
}

QString CutPlanner::joinItem(ToolFamily family, const QString &part, int i)
{
    // With part "~tmpS001.rm", RealMedia gives "-i ~tmpS001.rm " and Mp3 gives "+~tmpS001.rm".
    // ElementaryAudio puts CR LF before every item except the first, and unlisted families prefix
    // a space.
    switch (family) {
    case ToolFamily::RealMedia:
    case ToolFamily::WindowsMedia:
        return QStringLiteral("-i ") + part + QLatin1Char(' ');
    case ToolFamily::Mp3:
        return QLatin1Char('+') + part;
    case ToolFamily::Mpeg:
        return part + QLatin1Char(' ');
    case ToolFamily::ElementaryAudio:
        return i == 0 ? part : QStringLiteral("\r\n") + part;
    case ToolFamily::None:
        return {};
    default:
        return QLatin1Char(' ') + part;
    }
}

ToolCommand CutPlanner::joinCommand(const Job &job, const QString &joinList,
                                    const QStringList &parts, const QString &target)
{
    // The arguments are built from parts, while the display text uses joinList as given.
    const QString qt = quoted(target);
    const QString sp = QStringLiteral(" ");
    QStringList inputs;
    switch (job.family) {
    case ToolFamily::RealMedia: {
        for (const QString &p : parts)
            inputs << QStringLiteral("-i") << p;
        ToolCommand c = program(job.tools.rm, inputs + QStringList{QStringLiteral("-o"), target},
                                job.tools.rm + sp + joinList + QStringLiteral(" -o ") + qt
                                    + job.rmTagsText);
        c.arguments += job.rmTags;
        return c;
    }
    case ToolFamily::OggVorbis:
    case ToolFamily::OggMedia:
        // The output option comes before the inputs for the Ogg joiner.
        return program(job.tools.oggJoiner, QStringList{QStringLiteral("-o"), target} + parts,
                       job.tools.oggJoiner + QStringLiteral(" -o ") + qt + sp + joinList);
    case ToolFamily::Mp3: {
        ToolCommand c;
        // The MP3 join runs no program: a Concatenate command with the parts and the target,
        // marked as MPEG audio.
        c.kind = ToolCommand::Kind::Concatenate;
        c.arguments = parts;
        c.target = target;
        c.mpegAudio = true;
        // mid(1) drops the first item's leading "+", so "+a.mp3+b.mp3" is shown as "a.mp3+b.mp3".
        c.displayText = QStringLiteral("cmd /C copy /B ") + joinList.mid(1) + sp + qt;
        return c;
    }
    case ToolFamily::WindowsMedia:
        for (const QString &p : parts)
            inputs << QStringLiteral("-i") << p;
        return program(job.tools.first,
                       inputs + QStringList{QStringLiteral("-y"), QStringLiteral("-o"), target,
                                            QStringLiteral("-a"), QStringLiteral("~tmpS.lst")},
                       job.tools.first + sp + joinList + QStringLiteral(" -y -o ") + qt
                           + QStringLiteral(" -a ~tmpS.lst"));
    case ToolFamily::Mpeg:
        return program(job.tools.first,
                       QStringList{QStringLiteral("-j"), QStringLiteral("--force")} + parts
                           + QStringList{QStringLiteral("-f"), QStringLiteral("-o"), target},
                       job.tools.first + QStringLiteral(" -j --force ") + joinList
                           + QStringLiteral(" -f -o ") + qt);
    case ToolFamily::Wav:
        // The WAV join uses the second tool, with the target as the last argument after the parts.
        return program(job.tools.second, parts + QStringList{target},
                       job.tools.second + sp + joinList + sp + qt);
    case ToolFamily::ElementaryAudio:
        // The inputs are read from ~tmpS.lst in the working folder rather than from parts, and the
        // target goes in as the prefix.
        return program(job.tools.first,
                       {QStringLiteral("-core("), QStringLiteral("-input"), QStringLiteral("~tmpS.lst"),
                        QStringLiteral("-prefix"), target, QStringLiteral("-type"), job.ext,
                        QStringLiteral("-join"), QStringLiteral(")")},
                       job.tools.first + QStringLiteral(" -core( -input ~tmpS.lst -prefix ") + qt
                           + QStringLiteral(" -type ") + job.ext + QStringLiteral(" -join )"));
    case ToolFamily::Midi:
        // The MIDI join writes ~tmpCvt.mid in the working folder, not the target, with the second
        // tool.
        return program(job.tools.second, parts + QStringList{QStringLiteral("~tmpCvt.mid")},
                       job.tools.second + sp + joinList + QStringLiteral(" ~tmpCvt.mid"));
    case ToolFamily::None:
        break;
    }
    return {};
}
