// Tests of the mark list lines' own undo: every accepted edit is one step, a refused edit none,
// and loading the lines anew ends the steps.
#include "lists/MarkListEdit.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds each expected line through MarkListEdit::lineOf itself, so the expectations follow the
// class's own line text.
QString line(const char *start, const char *end)
{
    return MarkListEdit::lineOf(QString::fromLatin1(start), QString::fromLatin1(end));
}

} // namespace

TEST(MarkListEditUndo, EachAcceptedEditIsOneStepBackToTheLoadedLines)
{
    struct Row
    {
        const char *name;
        std::function<void(MarkListEdit &)> edit;
        QStringList after;   // equal to the loaded lines: the edit was refused
    };
    const QString a = line("00:00:01.00", "00:00:02.00");
    const QString b = line("00:00:03.00", "00:00:04.00");
    const QString c = line("00:00:05.00", "00:00:06.00");
    // Each row starts from {a, b} with a selected: add inserts after the selection, change and
    // remove act on it, and a reversed add or a move up from the top leaves the lines as loaded.
    // Only the import row captures by reference, being the only one that uses a, b and c.
    const QList<Row> rows = {
        {"add", [](MarkListEdit &m) { m.add(QStringLiteral("00:00:05.00"), QStringLiteral("00:00:06.00")); }, {a, c, b}},
        {"add refused", [](MarkListEdit &m) { m.add(QStringLiteral("00:00:06.00"), QStringLiteral("00:00:05.00")); }, {a, b}},
        {"change", [](MarkListEdit &m) { m.change(QStringLiteral("00:00:05.00"), QStringLiteral("00:00:06.00")); }, {c, b}},
        {"remove", [](MarkListEdit &m) { m.remove(); }, {b}},
        {"move down", [](MarkListEdit &m) { m.move(+1); }, {b, a}},
        {"move up at the top", [](MarkListEdit &m) { m.move(-1); }, {a, b}},
        {"replace by an import", [&](MarkListEdit &m) { m.replace({c, b, a, c, b}); }, {c, b, a, c, b}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        MarkListEdit marks;
        marks.totalText = QStringLiteral("00:01:00.00");
        // Set directly, not through an edit, so no step exists before the row's edit and one undo
        // must empty the steps.
        marks.lines = {a, b};
        marks.selected = 0;
        r.edit(marks);
        marks.edited = marks.canUndo();   // as the page marks an accepted edit
        EXPECT_EQ(marks.lines, r.after);
        // A refused edit records no step, so undo has nothing to take back.
        if (r.after == QStringList{a, b}) {
            EXPECT_FALSE(marks.undo());
            continue;
        }
        // Kept so redo can be checked to bring back the selection the edit left.
        const int selectedAfter = marks.selected;
        ASSERT_TRUE(marks.undo());
        EXPECT_FALSE(marks.canUndo());
        EXPECT_EQ(marks.lines, (QStringList{a, b}));
        EXPECT_EQ(marks.selected, 0);
        // With its only step undone the list counts as unedited; redo marks it edited again.
        EXPECT_FALSE(marks.edited);
        ASSERT_TRUE(marks.redo());
        EXPECT_EQ(marks.lines, r.after);
        EXPECT_EQ(marks.selected, selectedAfter);
        EXPECT_TRUE(marks.edited);
    }
}

TEST(MarkListEditUndo, ANewEditDropsRedoAndLoadingEndsTheSteps)
{
    MarkListEdit marks;
    marks.totalText = QStringLiteral("00:01:00.00");
    marks.add(QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"));
    marks.add(QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.00"));
    ASSERT_TRUE(marks.undo());
    // One line is left after the undo; removing it is a new step, which drops the redo of the
    // undone add.
    marks.remove();
    EXPECT_FALSE(marks.canRedo());
    EXPECT_TRUE(marks.lines.isEmpty());
    // After forgetEdits even the remove's step is gone.
    marks.forgetEdits();
    EXPECT_FALSE(marks.canUndo());
    EXPECT_FALSE(marks.undo());
}
