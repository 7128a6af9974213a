// BatchPrompter: the prompter of the headless cutter: fixed answers, progress lines on standard
// output, messages on standard error, and Ctrl+C as the stop button.
#pragma once

#include "core/Prompter.h"

#include <QByteArray>

#include <csignal>

class BatchPrompter : public Prompter
{
public:
    // target: the trim's file; folder: the split's folder; tags: the answer to the tags
    // question; quiet: no progress lines.
    BatchPrompter(const QString &target, const QString &folder, bool tags, bool quiet);

    // Makes SIGINT and SIGTERM press the stop button while a job runs.
    static void installStopSignals();

    Answer message(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
    std::optional<QString> input(const QString &, const QString &, const QString &) override;
    QStringList openFiles(const FileRequest &) override { return {}; }
    QString saveFile(const FileRequest &) override { return m_target; }
    QString chooseFolder(const QString &, const QString &) override { return m_folder; }
    void busyText(const QString &text) override;
    bool busyStopPressed() const override { return s_stop != 0; }

    // The messages that reported a problem (error boxes and the stop notice).
    int problems() const { return m_problems; }

private:
    static void onSignal(int);
    static volatile std::sig_atomic_t s_stop;

    QString m_target, m_folder;
    bool m_tags, m_quiet;
    QByteArray m_lastLine;   // the progress line printed last
    int m_problems = 0;
};
