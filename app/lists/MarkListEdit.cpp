// MarkListEdit: checks and edits of the mark list lines.
#include "lists/MarkListEdit.h"

#include <QRegularExpression>

namespace {

constexpr int kStepLimit = 100;   // undo steps kept; the oldest go first

} // namespace

QString MarkListEdit::lineOf(const QString &start, const QString &end)
{
    // A full-width space, "從" and a space come first. SegmentExchange::fromMarkLines relies on
    // this shape and reads the start from the fourth character up to " 到 ".
    return QStringLiteral("　從 ") + start + QStringLiteral(" 到 ") + end;
}

bool MarkListEdit::matchesTimePattern(const QString &text)
{
    // Compiled once. Hours may be 00-99, but minutes and seconds may not go past 59.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}:[0-5][0-9]:[0-5][0-9]\\.[0-9]{2}$"));
    return pattern.match(text).hasMatch();
}

QString MarkListEdit::checkTimes(const QString &start, const QString &end, const QString &total)
{
    if (!matchesTimePattern(start) || !matchesTimePattern(end))
        return formatError();
    // Texts are compared as texts, so the total must have the same fixed width for this test to
    // hold.
    if (start > total || end > total)
        return beyondError();
    // An end equal to the start is refused as well.
    if (!(end > start))
        return orderError();
    return {};
}

QString MarkListEdit::add(const QString &start, const QString &end)
{
    const QString error = checkTimes(start, end, totalText);
    if (!error.isEmpty())
        return error;
    // With no selection the new line goes to the top.
    const int at = (selected >= 0 && selected < lines.size()) ? selected + 1 : 0;
    // The step is kept only after the checks pass, so a refused edit leaves no undo step, and undo
    // gives back the state from before the insert.
    keepStep();
    lines.insert(at, lineOf(start, end));
    selected = at;
    return {};
}

QString MarkListEdit::change(const QString &start, const QString &end)
{
    if (selected < 0 || selected >= lines.size())
        return {};
    const QString error = checkTimes(start, end, totalText);
    if (!error.isEmpty())
        return error;
    const QString line = lineOf(start, end);
    // Saving identical times records no undo step.
    if (lines[selected] != line)
        keepStep();
    lines[selected] = line;
    return {};
}

void MarkListEdit::remove()
{
    if (selected < 0 || selected >= lines.size())
        return;
    keepStep();
    lines.removeAt(selected);
    // Removing the last line moves the selection to the new last line; an empty list gives -1.
    if (selected >= lines.size())
        selected = int(lines.size()) - 1;
}

void MarkListEdit::move(int direction)
{
    // Any direction that is not negative moves the line down.
    const int other = selected + (direction < 0 ? -1 : 1);
    if (selected < 0 || selected >= lines.size() || other < 0 || other >= lines.size())
        return;
    keepStep();
    lines.swapItemsAt(selected, other);
    selected = other;
}

void MarkListEdit::replace(const QStringList &newLines)
{
    keepStep();
    lines = newLines;
    // Among the edits here, only replace sets edited.
    selected = lines.isEmpty() ? -1 : 0;
    edited = true;
}

void MarkListEdit::keepStep()
{
    m_undo.append(state());
    // The 101st step drops the oldest step.
    if (m_undo.size() > kStepLimit)
        m_undo.removeFirst();
    // A new edit throws away the steps that could be redone.
    m_redo.clear();
}

void MarkListEdit::setState(const State &s)
{
    lines = s.lines;
    selected = s.selected;
    edited = s.edited;
}

bool MarkListEdit::undo()
{
    if (m_undo.isEmpty())
        return false;
    // The current state goes onto the redo stack first, so redo can come back to it.
    m_redo.append(state());
    setState(m_undo.takeLast());
    return true;
}

bool MarkListEdit::redo()
{
    if (m_redo.isEmpty())
        return false;
    m_undo.append(state());
    setState(m_redo.takeLast());
    return true;
}

void MarkListEdit::forgetEdits()
{
    // The lines and the selection stay; only the history is cleared.
    m_undo.clear();
    m_redo.clear();
}
