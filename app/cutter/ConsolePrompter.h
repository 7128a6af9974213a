// ConsolePrompter: the prompter of the headless cutter: progress lines on standard output,
// messages on standard error, and Ctrl+C as the stop button. It answers no question: the cutter
// hands the cut engine a request with every answer in it, so a question reaching this prompter
// is a fault, reported and answered with Cancel.
#pragma once

#include "core/Prompter.h"

#include <QByteArray>

#include <csignal>

class ConsolePrompter : public Prompter
{
public:
    // quiet: no progress lines.
    explicit ConsolePrompter(bool quiet);

    // Makes SIGINT and SIGTERM press the stop button while a job runs.
    static void installStopSignals();

    Answer message(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
    std::optional<QString> input(const QString &, const QString &, const QString &) override;
    QStringList openFiles(const FileRequest &) override;
    QString saveFile(const FileRequest &) override;
    QString chooseFolder(const QString &, const QString &) override;
    void busyText(const QString &text) override;
    bool busyStopPressed() const override { return s_stop != 0; }

    // The messages that reported a problem (error boxes, the stop notice, questions).
    int problems() const { return m_problems; }

private:
    static void onSignal(int);
    static volatile std::sig_atomic_t s_stop;
    void unexpected(const char *what, const QString &text);

    bool m_quiet;
    QByteArray m_lastLine;   // the progress line printed last
    int m_problems = 0;
};
