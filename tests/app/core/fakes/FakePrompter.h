// FakePrompter: plays back scripted answers and records every message shown.
#pragma once

#include "core/Prompter.h"

#include <QList>

class FakePrompter : public Prompter
{
public:
    struct Shown
    {
        QString text, title;
        Buttons buttons;
    };

    QList<Answer> answers;          // taken from the front; Cancel when none is left
    // Each message call is recorded here before its answer is taken.
    QList<Shown> shown;
    // Taken from the front on each openFiles call; an empty list once none is left.
    QList<QStringList> openAnswers;
    QList<FileRequest> openRequests;

    Answer message(const QString &text, const QString &title, Buttons buttons, Icon) override
    {
        shown.append(Shown{text, title, buttons});
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    // Never supplies text, answering every input request with nullopt.
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QStringList openFiles(const FileRequest &request) override
    {
        openRequests.append(request);
        return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }
    // Save and folder choices always come back empty.
    QString saveFile(const FileRequest &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};
