// RecordingPrompter: the tests' prompter. It plays back scripted answers (messages, input
// boxes, file and folder dialogs), records every text and request shown, including the busy
// dialog's texts, and lets a hook press the stop button at a chosen moment.
#pragma once

#include "core/Prompter.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class RecordingPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text, title;
        Buttons buttons;
    };
    struct Asked
    {
        QString prompt, defaultText;
    };

    // Answers are taken from the front; when none is left, messages get `otherAnswer`, input
    // boxes and dialogs are cancelled.
    QList<Answer> answers;
    Answer otherAnswer = Answer::Cancel;
    QList<std::optional<QString>> inputs;
    QList<QStringList> openAnswers;
    QStringList saveAnswers;
    QStringList folderAnswers;

    QList<Shown> shown;
    QList<Asked> asked;
    QList<FileRequest> openRequests;
    QList<FileRequest> saveRequests;
    QStringList folderPrompts;

    QStringList busyTexts;
    int busyShows = 0, busyCloses = 0, pumps = 0;
    bool busyUp = false;
    bool stopPressed = false;
    // Called on every processEvents while the busy dialog is up; may set stopPressed.
    std::function<void(RecordingPrompter &)> onPump;

    Answer message(const QString &text, const QString &title, Buttons buttons, Icon) override
    {
        shown.append(Shown{text, title, buttons});
        return answers.isEmpty() ? otherAnswer : answers.takeFirst();
    }
    std::optional<QString> input(const QString &prompt, const QString &, const QString &defaultText) override
    {
        asked.append(Asked{prompt, defaultText});
        return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
    }
    QStringList openFiles(const FileRequest &request) override
    {
        openRequests.append(request);
        return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }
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

    // The texts of the messages shown, in order.
    QStringList texts() const
    {
        QStringList all;
        for (const Shown &s : shown)
            all << s.text;
        return all;
    }
};
