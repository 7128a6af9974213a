// MediaSplitPage: layout, key filter and measurement of the media split page.
#include "pages/MediaSplitPage.h"

#include "MciHostRegistry.h"
#include "core/MediaCatalogue.h"
#include "core/Prompter.h"
#include "player/MCI.h"

#include <QFileInfo>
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

// Message texts for the prompter are joined with CR LF line breaks.
QString crLf()
{
    return QStringLiteral("\r\n");
}

// Same layout as the file split captions: the second text is used only by range modes 3 to 5.
const char *const kCaptions[6][2] = {
    {"切割成　 　　  個等份　　　　　Byte", nullptr},
    {"切割以　　　　　　秒數為單位", nullptr},
    {"切割以　　　　　　KB 為單位", nullptr},
    {"切割一段從第　　　　　　秒數", "到第　　　　　　秒數"},
    {"切割一段從第　　　　　　KB", "到第　　　　　　KB"},
    {"切割一段從第　　　　　　％ 位置", "到第　　　　　　％ 位置"},
};


} // namespace

MediaSplitPage::MediaSplitPage(Prompter &prompter, QWidget *parent) : QWidget(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("MediaSplitPage"));
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtMdSplit"));
    m_pick = new QPushButton(QStringLiteral("指定多媒體"), this);
    m_pick->setObjectName(QStringLiteral("mbMdSplit"));
    // Stays disabled until pathEdited finds that the typed file exists.
    m_check = new QPushButton(QStringLiteral("取得屬性"), this);
    m_check->setObjectName(QStringLiteral("cmdMdCheck"));
    m_check->setEnabled(false);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_pick);
    fileRow->addWidget(m_check);
    layout->addLayout(fileRow);
    m_length = new QLabel(this);
    m_length->setObjectName(QStringLiteral("lblMdLen"));
    layout->addWidget(m_length);

    auto *grid = new QGridLayout;
    for (int mode = 0; mode < 6; ++mode) {
        auto *option = new QRadioButton(QString::fromUtf8(kCaptions[mode][0]), this);
        option->setObjectName(QStringLiteral("optMdSplit(%1)").arg(mode));
        m_modes[size_t(mode)] = option;
        grid->addWidget(option, mode, 0);
        if (mode < 3) {
            m_equal[size_t(mode)] = numberboxes::make(this, QStringLiteral("txtMdSpEq(%1)").arg(mode),
                                              MediaSplitModel::equalBoxAllowsDecimals(mode), 80);
            grid->addWidget(m_equal[size_t(mode)], mode, 1);
        } else {
            const int box = mode - 3;
            // Range boxes here always allow decimals, whatever the mode.
            m_from[size_t(box)] = numberboxes::make(this, QStringLiteral("txtMdSpFrom(%1)").arg(box), true, 80);
            m_to[size_t(box)] = numberboxes::make(this, QStringLiteral("txtMdSpEnd(%1)").arg(box), true, 80);
            grid->addWidget(m_from[size_t(box)], mode, 1);
            grid->addWidget(new QLabel(QString::fromUtf8(kCaptions[mode][1]), this), mode, 2);
            grid->addWidget(m_to[size_t(box)], mode, 3);
        }
        // Only the option turning on acts, so a change of mode refreshes once.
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
        m_notes[size_t(i)]->setObjectName(QStringLiteral("picNoteMd(%1)").arg(i));
        m_notes[size_t(i)]->setFrameShape(QFrame::StyledPanel);
        notes->addWidget(m_notes[size_t(i)]);
    }
    layout->addLayout(notes);
    layout->addStretch(1);

    for (const auto *boxes : {&m_equal, &m_from, &m_to}) {
        for (QLineEdit *box : *boxes) {
            box->installEventFilter(this);
            connect(box, &QLineEdit::textChanged, this, [this] { refresh(); });
        }
    }
    // pathEdited updates the model and the check button before refreshing.
    connect(m_path, &QLineEdit::textChanged, this, [this] { pathEdited(); });
    connect(m_pick, &QPushButton::clicked, this, [this] { mbMdSplit_Click(); });
    connect(m_check, &QPushButton::clicked, this, [this] { cmdMdCheck_Click(); });
    m_modes[0]->setChecked(true);   // refreshes the texts
}

MediaSplitPage::~MediaSplitPage() = default;

// Gives a length only when the player opens the file and reports more than zero seconds; a failed
// open or a total of 0 gives nothing.
std::optional<double> MediaSplitPage::measureWithPlayer(const QString &path)
{
    // The player needs a host handle, so a local widget is registered for the call and torn down
    // in reverse order before it goes out of scope.
    QWidget hidden;   // the player's picture box, never shown
    hidden.resize(64, 48);
    const qint32 handle = mci::MciHostRegistry::add(&hidden);
    MCI player;
    player.openMCI(path, handle, QStringLiteral("Trimvale_forSplit"));
    std::optional<double> seconds;
    if (player.isSuccess()) {
        const float total = player.getTotalSeconds();
        if (total > 0)
            seconds = double(total);
    }
    // The player is closed before its host handle is unregistered, and both happen before the
    // hidden widget is destroyed.
    player.closeMCI();
    mci::MciHostRegistry::remove(handle);
    return seconds;
}

void MediaSplitPage::pathEdited()
{
    m_model.setPath(m_path->text());
    // Measuring is offered only for a file the model says exists.
    m_check->setEnabled(m_model.fileExists());
    refresh();
}

void MediaSplitPage::mbMdSplit_Click()
{
    Prompter::FileRequest request;
    request.filter = MediaCatalogue::openFilter();
    request.filterIndex = 1;
    const QStringList files = m_prompter.openFiles(request);
    if (!files.isEmpty())
        m_path->setText(files.first());
}

void MediaSplitPage::cmdMdCheck_Click()
{
    const QString path = m_path->text().trimmed();
    // An empty measurer counts as a failed measurement and leads to the manual entry below.
    std::optional<double> seconds = m_measurer ? m_measurer(path) : std::nullopt;
    if (!seconds) {
        const Prompter::Answer a = m_prompter.message(
            QStringLiteral("無法取得指定檔案的相關資訊！") + crLf() + crLf() + path + crLf() + crLf()
                + QStringLiteral("我猜想，你的問題也許是無法用 Trimvale") + crLf()
                + QStringLiteral("播放 RealMedia、AC3、AAC 或 OGG 等檔案") + crLf()
                + QStringLiteral("這時候，你可以選擇手動輸入該檔案的屬性") + crLf()
                + QStringLiteral("按「確定」則手動輸入此檔案的播放總秒數"),
            QStringLiteral("注意事項"), Prompter::Buttons::OkCancel, Prompter::Icon::Warning);
        if (a == Prompter::Answer::Ok) {
            const std::optional<QString> typed = m_prompter.input(
                QStringLiteral("請輸入指定檔案的播放總秒數") + crLf() + crLf()
                    + QStringLiteral("輸入的精確度可以到小數點以下第二位") + crLf()
                    + QStringLiteral("你必須輸入正確的數字，否則將會切割失敗"),
                QString(), QStringLiteral("60.99"));
            bool ok = false;
            // A cancelled input, non-numeric text or a value of 0 or less leaves seconds empty, so
            // the model keeps its old length; "12.5" stores 12.5, while "abc" or "0" is ignored.
            const double value = typed ? typed->trimmed().toDouble(&ok) : 0;
            if (ok && value > 0)
                seconds = value;
        }
    }
    if (seconds)
        m_model.setMeasured(*seconds);
    // Refreshes in every case, so the length line and notes are redrawn even when nothing was
    // measured.
    refresh();
}

void MediaSplitPage::refresh()
{
    for (int i = 0; i < 3; ++i) {
        m_model.equal[size_t(i)] = m_equal[size_t(i)]->text();
        m_model.from[size_t(i)] = m_from[size_t(i)]->text();
        m_model.to[size_t(i)] = m_to[size_t(i)]->text();
    }
    m_length->setText(m_model.lengthLabel());
    m_notes[0]->setText(m_model.equalNote().join(QLatin1Char('\n')));
    // The second panel shows stretchNote, where the file split page shows rangeNote.
    m_notes[1]->setText(m_model.stretchNote().join(QLatin1Char('\n')));
    emit changed();
}

bool MediaSplitPage::eventFilter(QObject *watched, QEvent *event)
{
    // A key that numberboxes::drops rejects is swallowed; anything else goes to the default
    // handling.
    return numberboxes::drops(watched, event) || QWidget::eventFilter(watched, event);
}
