// ToolCommand: one step of a job, as an argument vector together with its display text.
#pragma once

#include <QString>
#include <QStringList>

// A tool is started directly with `arguments` (no shell ever parses anything), in the job's
// target folder; bare names there are temporary files of that folder. `displayText` is the
// command line as the program shows and logs it. A concatenation is done by the runner
// itself: `arguments` are the inputs in order, `target` the file they are copied into.
struct ToolCommand
{
    enum class Kind { Program, Concatenate };

    Kind kind = Kind::Program;
    QString program;
    QStringList arguments;
    QString target;
    QString displayText;
    // A concatenation of MP2/MP3 files made one clean stream (tags and header frames of the
    // inputs left out, a fresh length header); otherwise the bytes are copied as they are.
    bool mpegAudio = false;

    bool isEmpty() const { return program.isEmpty() && kind == Kind::Program; }
};
