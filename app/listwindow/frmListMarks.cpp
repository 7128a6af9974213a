// frmList mark list page: loading the player's segments, editing them with their time checks,
// sending them back, playing one line once, and exchanging them with segment list files.
#include "frmList.h"

#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/MediaChapters.h"
#include "cut/RangeList.h"
#include "cut/TimeText.h"
#include "lists/ListHost.h"
#include "lists/SegmentExchange.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The separator between start and end in a mark-list line; trimmed, it is also the label between
// the two edit boxes.
const QString kTo = QStringLiteral(" 到 ");

// Start and end texts of a mark-list line ("　從 " start " 到 " end).
QPair<QString, QString> lineTimes(const QString &line)
{
    const qsizetype p = line.indexOf(kTo);
    if (p < 3)
        return {};
    return {line.mid(3, p - 3), line.mid(p + kTo.size())};
}

} // namespace

QString frmList::markRowText(const QString &line)
{
    // A cut that begins at an earlier key frame says so beside the marked time.
    bool ok = false;
    const double marked = TimeText::parseSeconds(lineTimes(line).first, &ok);
    // A start that does not parse, or no open file, leaves the row as the plain line.
    if (!ok || m_host.player().currentFile().isEmpty())
        return line;
    const QString markedText = TimeText::format(float(marked), 3, 2);
    const QString realText = TimeText::format(float(m_host.realStart(marked)), 3, 2);
    // Both times are formatted alike, so they are compared as displayed: a real start within
    // display precision of the marked one adds nothing.
    if (realText == markedText)
        return line;
    return line + QStringLiteral("　實際起點 ") + realText;
}

QWidget *frmList::buildMarkPage()
{
    // Builds the page from top to bottom: the total-length row, the line list, the start and end
    // boxes, the five edit buttons, load and apply, the exchange row and two hint labels.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("這個多媒體檔案的播放總長度："), page));
    m_lblTtTime = new QLabel(page);
    m_lblTtTime->setObjectName(QStringLiteral("lblTtTime"));
    totalRow->addWidget(m_lblTtTime, 1);
    layout->addLayout(totalRow);

    m_lstRng = new QListWidget(page);
    m_lstRng->setObjectName(QStringLiteral("lstRng"));
    layout->addWidget(m_lstRng, 1);
    connect(m_lstRng, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row changes caused by renderMarks itself (clear, setCurrentRow) are ignored; otherwise
        // they would re-enter renderMarks.
        if (m_rendering)
            return;
        m_marks.selected = row;
        // Rendering with the new selection copies that line's times into the edit boxes.
        renderMarks();
    });
    connect(m_lstRng, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { markDoubleClick(m_lstRng->row(item)); });

    auto *editRow = new QHBoxLayout;
    m_txtRngStart = new QLineEdit(page);
    m_txtRngStart->setObjectName(QStringLiteral("txtRngStart"));
    m_txtRngEnd = new QLineEdit(page);
    m_txtRngEnd->setObjectName(QStringLiteral("txtRngEnd"));
    editRow->addWidget(m_txtRngStart);
    editRow->addWidget(new QLabel(kTo.trimmed(), page));
    editRow->addWidget(m_txtRngEnd);
    layout->addLayout(editRow);

    auto *buttonRow = new QHBoxLayout;
    const QStringList captions = {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("移除"),
                                  QStringLiteral("上移"), QStringLiteral("下移")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QPushButton(captions.at(i), page);
        b->setObjectName(QStringLiteral("cmdSSt(%1)").arg(i));
        // The captured i is the button's position in captions, which matches the cases of
        // cmdSSt_Click (0 add … 4 down).
        connect(b, &QPushButton::clicked, this, [this, i] { cmdSSt_Click(i); });
        buttonRow->addWidget(b);
        m_cmdSSt << b;
    }
    layout->addLayout(buttonRow);

    auto *applyRow = new QHBoxLayout;
    m_cmdLoad = new QPushButton(QStringLiteral("從播放區重讀標記"), page);
    m_cmdLoad->setObjectName(QStringLiteral("cmdLoad"));
    m_cmdApply = new QPushButton(QStringLiteral("重繪標記到播放區"), page);
    m_cmdApply->setObjectName(QStringLiteral("cmdApply"));
    connect(m_cmdLoad, &QPushButton::clicked, this, [this] { cmdLoad_Click(); });
    connect(m_cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    applyRow->addWidget(m_cmdLoad);
    applyRow->addWidget(m_cmdApply);
    layout->addLayout(applyRow);

    auto *exchangeRow = new QHBoxLayout;
    m_cmdExportMarks = new QPushButton(QStringLiteral("匯出標記"), page);
    m_cmdExportMarks->setObjectName(QStringLiteral("cmdExportMarks"));
    auto *exportMenu = new QMenu(m_cmdExportMarks);
    // There is one menu entry per export form, in kExportForms order; the index passed on is the
    // position in that array.
    for (int i = 0; i < int(std::size(SegmentExchange::kExportForms)); ++i) {
        QAction *action = exportMenu->addAction(SegmentExchange::caption(SegmentExchange::kExportForms[i]));
        action->setObjectName(QStringLiteral("mnuExportMarks(%1)").arg(i));
        connect(action, &QAction::triggered, this, [this, i] { mnuExportMarks_Click(i); });
    }
    m_cmdExportMarks->setMenu(exportMenu);
    m_cmdImportMarks = new QPushButton(QStringLiteral("匯入標記"), page);
    m_cmdImportMarks->setObjectName(QStringLiteral("cmdImportMarks"));
    m_cmdPasteRanges = new QPushButton(QStringLiteral("貼上區段"), page);
    m_cmdPasteRanges->setObjectName(QStringLiteral("cmdPasteRanges"));
    connect(m_cmdImportMarks, &QPushButton::clicked, this, [this] { cmdImportMarks_Click(); });
    connect(m_cmdPasteRanges, &QPushButton::clicked, this, [this] { cmdPasteRanges_Click(); });
    m_cmdImportChapters = new QPushButton(QStringLiteral("匯入章節"), page);
    m_cmdImportChapters->setObjectName(QStringLiteral("cmdImportChapters"));
    connect(m_cmdImportChapters, &QPushButton::clicked, this, [this] { cmdImportChapters_Click(); });
    exchangeRow->addWidget(m_cmdExportMarks);
    exchangeRow->addWidget(m_cmdImportMarks);
    exchangeRow->addWidget(m_cmdPasteRanges);
    exchangeRow->addWidget(m_cmdImportChapters);
    layout->addLayout(exchangeRow);
    layout->addWidget(new QLabel(QStringLiteral("輸入標記時，請符合時間格式：hh:mm:ss.ss"), page));
    layout->addWidget(new QLabel(QStringLiteral("標記編輯後，請記得執行「重繪標記到播放區」"), page));
    return page;
}

void frmList::loadMark()
{
    RangeList &ranges = m_host.ranges();
    const bool open = !m_host.player().currentFile().isEmpty();
    // With no open file, the list empties and the total shows zero; otherwise the first line, if
    // any, is selected.
    m_marks.lines = open ? ranges.markListLines() : QStringList();
    m_marks.selected = m_marks.lines.isEmpty() ? -1 : 0;
    m_marks.totalText = TimeText::format(open ? ranges.totalSeconds() : 0.0f, 3, 2);
    // Freshly loaded lines count as unedited, and MarkListEdit's line history is dropped, so undo
    // cannot step back past a load.
    m_marks.edited = false;
    m_marks.forgetEdits();
    renderMarks();
    checkCmdRng();
}

void frmList::renderMarks()
{
    m_rendering = true;
    m_lblTtTime->setText(m_marks.totalText);
    // Rows are rebuilt only when the count differs; otherwise their texts are updated in place,
    // which keeps the current item.
    if (m_lstRng->count() != m_marks.lines.size()) {
        m_lstRng->clear();
        for (const QString &line : std::as_const(m_marks.lines))
            m_lstRng->addItem(markRowText(line));
    } else {
        for (int i = 0; i < m_marks.lines.size(); ++i)
            m_lstRng->item(i)->setText(markRowText(m_marks.lines.at(i)));
    }
    // With selected at -1 this clears the list's current row.
    m_lstRng->setCurrentRow(m_marks.selected);
    const int n = int(m_marks.lines.size());
    const bool sel = m_marks.selected >= 0 && m_marks.selected < n;
    // With lines but no valid selection, the boxes keep whatever was typed, so a new line can
    // still be added from them.
    if (sel) {
        const auto times = lineTimes(m_marks.lines.at(m_marks.selected));
        m_txtRngStart->setText(times.first);
        m_txtRngEnd->setText(times.second);
    } else if (m_marks.lines.isEmpty()) {
        // No line to show: the boxes must not keep another file's times.
        m_txtRngStart->clear();
        m_txtRngEnd->clear();
    }
    const bool open = !m_host.player().currentFile().isEmpty();
    m_cmdSSt[0]->setEnabled(open);
    m_cmdSSt[1]->setEnabled(sel);
    m_cmdSSt[2]->setEnabled(sel);
    // Up needs a line above and down a line below: with n = 3 and selected = 2, only down is
    // disabled.
    m_cmdSSt[3]->setEnabled(sel && m_marks.selected > 0);
    m_cmdSSt[4]->setEnabled(sel && m_marks.selected < n - 1);
    // Export needs an open file and at least one line; import, paste and chapters need only an
    // open file.
    m_cmdExportMarks->setEnabled(open && n > 0);
    m_cmdImportMarks->setEnabled(open);
    m_cmdPasteRanges->setEnabled(open);
    m_cmdImportChapters->setEnabled(open);
    m_rendering = false;
}

void frmList::checkCmdRng()
{
    // Load and apply are both enabled only when a file is open and its ranges already hold
    // segments. takeImportedLines and showRestoredLines may enable apply again afterwards.
    const bool on = !m_host.player().currentFile().isEmpty() && m_host.ranges().hasSegments();
    m_cmdApply->setEnabled(on);
    m_cmdLoad->setEnabled(on);
}

void frmList::cmdSSt_Click(int index)
{
    // The box texts are trimmed before add or change checks them; those calls return an error
    // text, or an empty string on success.
    const QString start = m_txtRngStart->text().trimmed();
    const QString end = m_txtRngEnd->text().trimmed();
    QString error;
    switch (index) {
    case 0:
        error = m_marks.add(start, end);
        break;
    case 1:
        error = m_marks.change(start, end);
        break;
    case 2:
        // Remove and the moves give no error here, so each of them marks the list edited.
        m_marks.remove();
        break;
    case 3:
        m_marks.move(-1);
        break;
    case 4:
        m_marks.move(+1);
        break;
    default:
        return;
    }
    // A rejected add or change shows its message and leaves the edited flag as it was; the list is
    // re-rendered in both cases.
    if (!error.isEmpty())
        m_prompter.message(error, QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                           Prompter::Icon::Critical);
    else
        m_marks.edited = true;
    renderMarks();
}

void frmList::cmdLoad_Click()
{
    loadMark();
}

void frmList::cmdApply_Click()
{
    // Applying changes the marks, which reloads the lines: the player gets its own copy.
    const QStringList lines = m_marks.lines;
    m_host.applyMark(lines);
    // Reloading reads back what the player now holds, which clears the edited flag and the line
    // history.
    loadMark();
}

void frmList::markDoubleClick(int row)
{
    if (row < 0 || row >= m_marks.lines.size())
        return;
    const RangeList::StartEnd se = m_host.ranges().getStartEnd(m_marks.lines.at(row));
    // A negative start or end means the line gave no usable time, and then nothing is played.
    if (se.start >= 0 && se.end >= 0)
        m_host.playRangeOnce(row, se.start, se.end);
}

void frmList::mnuExportMarks_Click(int index)
{
    // An index outside kExportForms is ignored.
    if (index < 0 || index >= int(std::size(SegmentExchange::kExportForms)))
        return;
    pauseMain();
    // The lines are exported as the list shows them, including edits not yet sent, together with
    // the total length and the current file's path.
    SegmentExchange::exportWithDialog(SegmentExchange::kExportForms[index], m_marks.lines,
                                      double(m_host.ranges().totalSeconds()), m_host.player().currentFile(),
                                      m_prompter);
}

void frmList::cmdImportMarks_Click()
{
    pauseMain();
    QStringList lines;
    // The lines are taken only when the dialog returns true; otherwise the list is left untouched.
    if (SegmentExchange::importWithDialog(double(m_host.ranges().totalSeconds()), m_host.player().currentFile(),
                                          m_prompter, &lines))
        takeImportedLines(lines);
}

void frmList::cmdPasteRanges_Click()
{
    pauseMain();
    QStringList lines;
    if (SegmentExchange::pasteWithDialog(double(m_host.ranges().totalSeconds()), m_prompter, &lines))
        takeImportedLines(lines);
}

void frmList::cmdImportChapters_Click()
{
    pauseMain();
    QStringList lines;
    // The chapters read from the current file go to the dialog, which turns them into lines.
    if (SegmentExchange::chaptersWithDialog(MediaChapters::read(m_host.player().currentFile()),
                                            double(m_host.ranges().totalSeconds()), m_prompter, &lines))
        takeImportedLines(lines);
}

void frmList::takeImportedLines(const QStringList &lines)
{
    m_marks.replace(lines);
    // The replaced lines are shown at once, but they stay unsent until "重繪標記到播放區".
    renderMarks();
    // The lines reach the player only through "重繪標記到播放區"; a file without marks yet
    // could not send them otherwise.
    if (!m_host.player().currentFile().isEmpty())
        m_cmdApply->setEnabled(true);
}

void frmList::markUndo()
{
    // Lines not yet sent go back first; then the player's own segment edits.
    if (m_marks.undo())
        showRestoredLines();
    else
        m_host.undoMarks();
}

void frmList::markRedo()
{
    // Same order as markUndo: the page's own line redo comes first, and only without one the
    // host's.
    if (m_marks.redo())
        showRestoredLines();
    else
        m_host.redoMarks();
}

void frmList::showRestoredLines()
{
    renderMarks();
    // checkCmdRng resets load and apply from the player's state, which the next lines may override
    // for apply.
    checkCmdRng();
    // Edited lines may be sent even while the player holds no segment, as after an import.
    if (m_marks.edited && !m_host.player().currentFile().isEmpty())
        m_cmdApply->setEnabled(true);
}
