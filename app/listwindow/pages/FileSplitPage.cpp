// FileSplitPage: layout and key filter of the file split page.
#include "pages/FileSplitPage.h"

#include "core/MediaCatalogue.h"
#include "core/Prompter.h"
#include "process/MediaSplitModel.h"

#include "pages/NumberBoxes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Per mode, the first text labels the radio button and the second sits between the from and to
// boxes; only range modes 3 to 5 read the second, so the others hold nullptr.
const char *const kCaptions[6][2] = {
    {"切割成　　　　　　個等份", nullptr},
    {"切割以　　　　　　Byte 為單位", nullptr},
    {"切割以　　　　　　KB 為單位", nullptr},
    {"切割一段從第　　　　　　Byte", "到第　　　　　　Byte"},
    {"切割一段從第　　　　　　KB", "到第　　　　　　KB"},
    {"切割一段從第　　　　　　％ 位置", "到第　　　　　　％ 位置"},
};


} // namespace

// The controls are built before any signal is connected, because refresh reads every number box
// and would fail on one not yet made.
FileSplitPage::FileSplitPage(Prompter &prompter, QWidget *parent) : QWidget(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("FileSplitPage"));
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtFnSplit"));
    m_pick = new QPushButton(QStringLiteral("指定檔案"), this);
    m_pick->setObjectName(QStringLiteral("mbFnSplit"));
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_pick);
    layout->addLayout(fileRow);
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("lblFnLen"));
    layout->addWidget(m_size);

    auto *grid = new QGridLayout;
    // Modes 0 to 2 get one box in m_equal at index mode; modes 3 to 5 get a from and to pair at
    // mode - 3, so mode 4 uses m_from[1] and m_to[1].
    for (int mode = 0; mode < 6; ++mode) {
        auto *option = new QRadioButton(QString::fromUtf8(kCaptions[mode][0]), this);
        option->setObjectName(QStringLiteral("optFnSplit(%1)").arg(mode));
        m_modes[size_t(mode)] = option;
        grid->addWidget(option, mode, 0);
        if (mode < 3) {
            m_equal[size_t(mode)] = numberboxes::make(this, QStringLiteral("txtFnSpEq(%1)").arg(mode),
                                              FileSplitModel::equalBoxAllowsDecimals(mode), 100);
            grid->addWidget(m_equal[size_t(mode)], mode, 1);
        } else {
            const int box = mode - 3;
            const bool decimals = FileSplitModel::rangeBoxAllowsDecimals(box);
            m_from[size_t(box)] = numberboxes::make(this, QStringLiteral("txtFnSpFrom(%1)").arg(box), decimals, 100);
            m_to[size_t(box)] = numberboxes::make(this, QStringLiteral("txtFnSpEnd(%1)").arg(box), decimals, 100);
            grid->addWidget(m_from[size_t(box)], mode, 1);
            grid->addWidget(new QLabel(QString::fromUtf8(kCaptions[mode][1]), this), mode, 2);
            grid->addWidget(m_to[size_t(box)], mode, 3);
        }
        // Only the option turning on acts; the one turning off also emits toggled(false) and is
        // ignored, so a switch of mode refreshes once.
        connect(option, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on) {
                m_model.setMode(mode);
                refresh();
            }
        });
    }
    layout->addLayout(grid);
    auto *notes = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        m_notes[size_t(i)] = new QLabel(this);
        m_notes[size_t(i)]->setObjectName(QStringLiteral("picNoteFn(%1)").arg(i));
        m_notes[size_t(i)]->setFrameShape(QFrame::StyledPanel);
        notes->addWidget(m_notes[size_t(i)]);
    }
    layout->addLayout(notes);
    layout->addStretch(1);
    // All nine number boxes get this page's key filter and refresh on every edit.
    for (const auto *boxes : {&m_equal, &m_from, &m_to}) {
        for (QLineEdit *box : *boxes) {
            box->installEventFilter(this);
            connect(box, &QLineEdit::textChanged, this, [this] { refresh(); });
        }
    }
    // The path goes into the model before refresh, so the size line and notes describe the new
    // file.
    connect(m_path, &QLineEdit::textChanged, this, [this] {
        m_model.setPath(m_path->text());
        refresh();
    });
    connect(m_pick, &QPushButton::clicked, this, [this] { mbFnSplit_Click(); });
    m_modes[0]->setChecked(true);   // refreshes the texts
}

void FileSplitPage::mbFnSplit_Click()
{
    Prompter::FileRequest request;
    request.filter = MediaCatalogue::openFilter();
    request.filterIndex = 4;   // "所有檔案"
    const QStringList files = m_prompter.openFiles(request);
    // A cancelled dialog leaves the path as it is; of several files only the first is used, and
    // setText runs the textChanged handler.
    if (!files.isEmpty())
        m_path->setText(files.first());
}

void FileSplitPage::refresh()
{
    // The model does not watch the widgets, so every box text is copied in before the derived
    // texts are read.
    for (int i = 0; i < 3; ++i) {
        m_model.equal[size_t(i)] = m_equal[size_t(i)]->text();
        m_model.from[size_t(i)] = m_from[size_t(i)]->text();
        m_model.to[size_t(i)] = m_to[size_t(i)]->text();
    }
    m_size->setText(m_model.sizeLabel());
    m_notes[0]->setText(m_model.equalNote().join(QLatin1Char('\n')));
    m_notes[1]->setText(m_model.rangeNote().join(QLatin1Char('\n')));
    // Emitted on every refresh so the window can re-check canRun.
    emit changed();
}

bool FileSplitPage::eventFilter(QObject *watched, QEvent *event)
{
    // A key that numberboxes::drops rejects is swallowed; anything else goes to the default
    // handling.
    return numberboxes::drops(watched, event) || QWidget::eventFilter(watched, event);
}
