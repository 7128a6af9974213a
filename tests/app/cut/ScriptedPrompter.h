// ScriptedPrompter: plays back scripted answers for a whole save and records every text shown,
// including the busy dialog's texts; a hook may press the stop button at a chosen moment.
#pragma once

#include "core/Prompter.h"

#include <QList>
#include <QStringList>

#include <functional>

class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text, title;
        Buttons buttons;
    };

    QList<Answer> answers;        // message answers from the front; Cancel when none is left
    QStringList saveAnswers;      // save dialog answers; empty text when none is left
    QStringList folderAnswers;    // folder browser answers
    QList<Shown> shown;
    QList<FileRequest> saveRequests;
    QStringList folderPrompts;
    QStringList busyTexts;
    int busyShows = 0, busyCloses = 0, pumps = 0;
    bool busyUp = false;
    bool stopPressed = false;
    // Called on every processEvents while the busy dialog is up; may set stopPressed.
    std::function<void(ScriptedPrompter &)> onPump;

    Answer message(const QString &text, const QString &title, Buttons buttons, Icon) override
    {
        shown.append(Shown{text, title, buttons});
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QStringList openFiles(const FileRequest &) override { return {}; }
    QString saveFile(const FileRequest &request) override
    {
        saveRequests.append(request);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QString chooseFolder(const QString &title, const QString &) override
    {
        folderPrompts.append(title);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    void busyShow(BusyOwner) override
    {
        ++busyShows;
        busyUp = true;
        stopPressed = false;
    }
    void busyText(const QString &text) override { busyTexts.append(text); }
    bool busyStopPressed() const override { return stopPressed; }
    void busyClose() override
    {
        ++busyCloses;
        busyUp = false;
    }
    void processEvents() override
    {
        ++pumps;
        if (busyUp && onPump)
            onPump(*this);
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Shown &s : shown)
            all << s.text;
        return all;
    }
};
