// BatchPrompter: answers and output of the headless cutter.
#include "BatchPrompter.h"

#include <QStringList>

#include <cstdio>

volatile std::sig_atomic_t BatchPrompter::s_stop = 0;

namespace {

// The dialog's lines as one line of console output.
QByteArray oneLine(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.join(QLatin1Char(' ')).toUtf8();
}

} // namespace

BatchPrompter::BatchPrompter(const QString &target, const QString &folder, bool tags, bool quiet)
    : m_target(target), m_folder(folder), m_tags(tags), m_quiet(quiet)
{
}

void BatchPrompter::onSignal(int)
{
    s_stop = 1;
}

void BatchPrompter::installStopSignals()
{
    struct sigaction sa {};
    sa.sa_handler = &BatchPrompter::onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

Prompter::Answer BatchPrompter::message(const QString &text, const QString &, Buttons buttons, Icon)
{
    switch (buttons) {
    case Buttons::OkCancel:
        return Answer::Ok;                       // the confirmation
    case Buttons::YesNoCancel:
    case Buttons::YesNo:
        return m_tags ? Answer::Yes : Answer::No; // the tags question
    case Buttons::Ok:
        break;
    }
    ++m_problems;
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "trimvale-cut: %s\n", body.toUtf8().constData());
    return Answer::Ok;
}

std::optional<QString> BatchPrompter::input(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

void BatchPrompter::busyText(const QString &text)
{
    const QByteArray line = oneLine(text);
    // The dialog is given the same text again when it shows and when the step starts: one
    // line per step.
    if (m_quiet || line.isEmpty() || line == m_lastLine)
        return;
    m_lastLine = line;
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}
