// ConsolePrompter: output of the headless cutter.
#include "ConsolePrompter.h"

#include <QStringList>

#include <cstdio>

// Only onSignal writes this flag, and nothing shown resets it. After one SIGINT or SIGTERM, every
// later busyStopPressed answers true for the rest of the process.
volatile std::sig_atomic_t ConsolePrompter::s_stop = 0;

namespace {

// The dialog's lines as one line of console output.
QByteArray oneLine(const QString &text)
{
    // The text is split on CRLF only, and each non-blank line is trimmed. For example,
    // "Cutting\r\n  part 2 \r\n" becomes "Cutting part 2".
    QStringList lines;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.join(QLatin1Char(' ')).toUtf8();
}

} // namespace

ConsolePrompter::ConsolePrompter(bool quiet) : m_quiet(quiet)
{
}

void ConsolePrompter::onSignal(int)
{
    s_stop = 1;
}

void ConsolePrompter::installStopSignals()
{
    // The handler only sets the flag; the running job notices it through busyStopPressed at its
    // own pace.
    struct sigaction sa {};
    sa.sa_handler = &ConsolePrompter::onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void ConsolePrompter::unexpected(const char *what, const QString &text)
{
    // Every unexpected dialog counts as a problem, so callers can tell that a run hit one.
    ++m_problems;
    std::fprintf(stderr, "trimvale-cut: unexpected %s: %s\n", what, oneLine(text).constData());
}

Prompter::Answer ConsolePrompter::message(const QString &text, const QString &, Buttons buttons, Icon)
{
    // Any button set other than Ok means the engine asked a question. It is reported and answered
    // with Cancel.
    if (buttons != Buttons::Ok) {
        unexpected("question", text);
        return Answer::Cancel;
    }
    // Plain Ok boxes count as problems too. CRLF becomes "\n", so a multi-line message keeps its
    // lines on standard error.
    ++m_problems;
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "trimvale-cut: %s\n", body.toUtf8().constData());
    return Answer::Ok;
}

std::optional<QString> ConsolePrompter::input(const QString &prompt, const QString &, const QString &)
{
    unexpected("question", prompt);
    return std::nullopt;
}

QStringList ConsolePrompter::openFiles(const FileRequest &request)
{
    unexpected("file dialog", request.title);
    return {};
}

QString ConsolePrompter::saveFile(const FileRequest &request)
{
    unexpected("file dialog", request.title);
    return {};
}

QString ConsolePrompter::chooseFolder(const QString &prompt, const QString &)
{
    unexpected("folder dialog", prompt);
    return {};
}

void ConsolePrompter::busyText(const QString &text)
{
    const QByteArray line = oneLine(text);
    // The dialog is given the same text again when it shows and when the step starts: one
    // line per step.
    if (m_quiet || line.isEmpty() || line == m_lastLine)
        return;
    // Remembering the last line keeps a repeated text down to one printed line.
    m_lastLine = line;
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}
