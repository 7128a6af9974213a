// MarkListEdit: the mark list of the playlist window — its lines, their time checks and edits.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Lines read "　從 " start " 到 " end (a full-width space first, times as hh:mm:ss.ss). Edits
// act on the selected line; the selection is -1 when there is none.
class MarkListEdit
{
public:
    QStringList lines;
    int selected = -1;
    QString totalText;   // the open file's length as hh:mm:ss.ss
    // The lines were edited since they were last loaded from, or sent to, the player's marks.
    bool edited = false;

    static QString lineOf(const QString &start, const QString &end);
    // True when the text is two digits, ":", minutes 00-59, ":", seconds 00-59, ".", two digits.
    static bool matchesTimePattern(const QString &text);
    // The error message for a start and end (empty when both are acceptable): the pattern, then
    // neither beyond the total, then the end after the start. The fixed-width texts are compared
    // as texts, which orders them like the times.
    static QString checkTimes(const QString &start, const QString &end, const QString &total);

    static QString formatError() { return QStringLiteral("輸入的時間不符合格式要求！"); }
    static QString beyondError() { return QStringLiteral("時間超過此檔案的播放長度！"); }
    static QString orderError() { return QStringLiteral("結束時間必須在開始時間之後！"); }

    // Each returns the error message, or empty after the edit was made.
    // "新增": a new line after the selection (at the top when none), which becomes selected.
    QString add(const QString &start, const QString &end);
    // "修改": replaces the selected line; nothing without a selection.
    QString change(const QString &start, const QString &end);
    // "移除": removes the selected line; the selection stays at its index or moves to the new
    // last line.
    void remove();
    // The move buttons: swap with the neighbour above (-1) or below (+1); the selection follows.
    void move(int direction);
    // Imported or pasted lines replace all lines, the first selected.
    void replace(const QStringList &newLines);

    // The edits above since the lines were last loaded or sent, one undo step each (a refused
    // edit is none). undo() and redo() give back lines, selection and `edited` as they were.
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    bool undo();
    bool redo();
    // The lines were loaded from, or sent to, the player's marks: their edit steps end here.
    void forgetEdits();

private:
    struct State
    {
        QStringList lines;
        int selected = -1;
        bool edited = false;
    };
    State state() const { return {lines, selected, edited}; }
    void setState(const State &s);
    // Called just before an edit changes the lines.
    void keepStep();

    QList<State> m_undo;
    QList<State> m_redo;
};
