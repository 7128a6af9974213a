// Mp3VolumePage: layout, the decode thread of the level curve and its drawing.
#include "pages/Mp3VolumePage.h"

#include "MpegAudioLevels.h"
#include "core/MediaCatalogue.h"
#include "core/Prompter.h"
#include "cut/TimeText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSliceMs = 50;   // one peak per 50 ms of sound

} // namespace

// The object name is set so the widget can be found by name; mouse tracking is on so hovered()
// fires while no button is pressed.
LevelCurveView::LevelCurveView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picMp3Vol"));
    setMinimumHeight(120);
    setMouseTracking(true);
}

// Takes ownership of the levels by move and repaints at once. An empty vector with zero seconds
// brings back the placeholder text.
void LevelCurveView::setCurve(std::vector<uint32_t> levels, double seconds)
{
    m_levels = std::move(levels);
    m_seconds = seconds;
    update();
}

// Maps a pixel column linearly onto the duration. For example, x = 150 on a 300-pixel widget of a
// 60-second curve gives 30 s. Positions left of or beyond the edges clamp to 0 or to the full
// duration, and a zero-width widget gives 0.
double LevelCurveView::timeAt(int x) const
{
    if (width() <= 0)
        return 0;
    return std::clamp(double(x) / double(width()), 0.0, 1.0) * m_seconds;
}

void LevelCurveView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_levels.empty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("尚未取得指定 MP3 的波形"));
        return;
    }
    // half is the bar height for a full-scale peak. It is at least 1 pixel, so a very low widget
    // still draws something.
    const int w = width(), mid = height() / 2, half = std::max(1, mid - 2);
    p.setPen(QColor(60, 60, 60));
    p.drawLine(0, mid, w, mid);
    // Each column shows the loudest slice that falls into it.
    const size_t n = m_levels.size();
    for (int x = 0; x < w; ++x) {
        // Slices are spread evenly over the columns. With 1000 slices on 200 columns, column 3
        // covers slices 15 to 19. When there are fewer slices than columns, to is forced to from +
        // 1, so each column still reads one slice. With 100 slices on 400 columns, columns 0 to 3
        // all show slice 0.
        const size_t from = n * size_t(x) / size_t(w), to = std::max(from + 1, n * size_t(x + 1) / size_t(w));
        uint16_t left = 0, right = 0;
        for (size_t i = from; i < to && i < n; ++i) {
            left = std::max(left, mpegaudio::MpegAudioLevels::left(m_levels[i]));
            right = std::max(right, mpegaudio::MpegAudioLevels::right(m_levels[i]));
        }
        p.setPen(QColor(80, 200, 120));
        // Peaks are scaled against 32768. A left peak of 16384 reaches half of half above the
        // middle line, and the right channel is drawn the same way below it.
        p.drawLine(x, mid, x, mid - int(double(left) / 32768.0 * half));
        p.setPen(QColor(90, 160, 230));
        p.drawLine(x, mid, x, mid + int(double(right) / 32768.0 * half));
    }
}

void LevelCurveView::mouseMoveEvent(QMouseEvent *event)
{
    // No time is reported while there is no curve, so the time line stays empty until a decode has
    // drawn one.
    if (!m_levels.empty())
        emit hovered(timeAt(int(event->position().x())));
    QWidget::mouseMoveEvent(event);
}

Mp3VolumePage::Mp3VolumePage(Prompter &prompter, QWidget *parent) : QWidget(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("Mp3VolumePage"));
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtMp3Vol"));
    m_pick = new QPushButton(QStringLiteral("指定 MP3"), this);
    m_pick->setObjectName(QStringLiteral("mbMp3Vol"));
    m_getCurve = new QPushButton(QStringLiteral("取得波形"), this);
    m_getCurve->setObjectName(QStringLiteral("cmdMp3VolGet"));
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_pick);
    fileRow->addWidget(m_getCurve);
    layout->addLayout(fileRow);
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("lblMp3Vol"));
    layout->addWidget(m_size);
    m_slider = new QScrollBar(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("hsbMp3Vol"));
    // The slider range comes from the model's step limits. A page step of 1 makes a click in the
    // trough move a single step.
    m_slider->setRange(Mp3VolumeModel::MinSteps, Mp3VolumeModel::MaxSteps);
    m_slider->setPageStep(1);
    m_slider->setValue(0);
    layout->addWidget(m_slider);
    m_stepLine = new QLabel(this);
    m_stepLine->setObjectName(QStringLiteral("lblHsbMp3Vol"));
    layout->addWidget(m_stepLine);
    m_curve = new LevelCurveView(this);
    layout->addWidget(m_curve, 1);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("lblMp3VolTime"));
    layout->addWidget(m_time);
    m_auto = new QCheckBox(QStringLiteral("自動指定正在播放的 MP3 檔案"), this);
    m_auto->setObjectName(QStringLiteral("chkMp3VolAuto"));
    m_keepDate = new QCheckBox(QStringLiteral("在「執行音量調整」時，不更動到檔案的修改日期"), this);
    m_keepDate->setObjectName(QStringLiteral("chkMp3VolRetainDate"));
    layout->addWidget(m_auto);
    layout->addWidget(m_keepDate);

    // A new path makes the drawn curve and its hover time stale, so both are cleared before
    // refresh() updates the labels and the curve button.
    connect(m_path, &QLineEdit::textChanged, this, [this] {
        m_model.setPath(m_path->text());
        m_curve->setCurve({}, 0);
        m_time->clear();
        refresh();
    });
    connect(m_slider, &QScrollBar::valueChanged, this, [this](int v) {
        m_model.setSteps(v);
        refresh();
    });
    connect(m_pick, &QPushButton::clicked, this, [this] { mbMp3Vol_Click(); });
    connect(m_getCurve, &QPushButton::clicked, this, [this] { cmdMp3VolGet_Click(); });
    connect(m_curve, &LevelCurveView::hovered, this, [this](double seconds) {
        m_time->setText(QStringLiteral("此處的播放時間：") + TimeText::format(float(seconds), 2, 2));
    });
    refresh();
}

Mp3VolumePage::~Mp3VolumePage()
{
    // Waits for a running decode before deleting its thread. The queued result then finds the
    // QPointer null and does nothing.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

bool Mp3VolumePage::keepDate() const
{
    return m_keepDate->isChecked();
}

bool Mp3VolumePage::autoTake() const
{
    return m_auto->isChecked();
}

void Mp3VolumePage::setOptions(bool autoTake, bool keepDate)
{
    m_auto->setChecked(autoTake);
    m_keepDate->setChecked(keepDate);
}

void Mp3VolumePage::playerOpened(const QString &path)
{
    // The same path is skipped, so a curve already drawn for it is not cleared by a textChanged.
    if (autoTake() && !path.isEmpty() && MediaCatalogue::isMp3Ext(path) && path != m_path->text())
        m_path->setText(path);
}

void Mp3VolumePage::mbMp3Vol_Click()
{
    Prompter::FileRequest request;
    request.filter = QStringLiteral("MP3 檔案 (*.mp3)|*.mp3");
    request.filterIndex = 1;
    const QStringList files = m_prompter.openFiles(request);
    if (!files.isEmpty())
        m_path->setText(files.first());
}

void Mp3VolumePage::cmdMp3VolGet_Click()
{
    // Only one decode runs at a time, and only for a file the model reports as existing.
    if (m_worker || !m_model.fileExists())
        return;
    m_getCurve->setEnabled(false);
    const std::string path = m_model.path().trimmed().toStdString();
    // The QPointer lets the queued result tell whether the page was destroyed while the thread was
    // decoding.
    QPointer<Mp3VolumePage> self(this);
    // The decode runs on a thread of its own; the result comes back through the event loop.
    m_worker = QThread::create([self, path] {
        auto curve = std::make_shared<mpegaudio::MpegAudioLevels::Curve>(mpegaudio::MpegAudioLevels::decode(path, kSliceMs));
        // Posting to the application object with a queued connection runs the result on the GUI
        // thread. There it is safe to touch widgets and m_worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, curve] {
                if (!self)
                    return;
                self->m_curve->setCurve(std::move(curve->levels), curve->seconds);
                // By now the thread body has only to return, so wait() is short. Only after that
                // is the QThread deleted and the button enabled again.
                self->m_worker->wait();
                delete self->m_worker;
                self->m_worker = nullptr;
                self->m_getCurve->setEnabled(true);
                emit self->curveReady();
            },
            Qt::QueuedConnection);
    });
    m_worker->start();
}

void Mp3VolumePage::refresh()
{
    m_size->setText(m_model.sizeLabel());
    m_stepLine->setText(m_model.stepLabel());
    // The curve button stays disabled while a decode runs, even when the path or the steps change
    // meanwhile. changed() is emitted after every update.
    m_getCurve->setEnabled(!m_worker && m_model.fileExists());
    emit changed();
}
