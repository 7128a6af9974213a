// Mp3VolumePage: the page "MP3 音量調整" of the playlist window over Mp3VolumeModel: the file box,
// "指定 MP3", the size line, the step slider with its line, the level curve ("取得波形", decoded
// off the window's thread) with the play time under the mouse, and the two option boxes. The run
// belongs to the window's menu ("執行音量調整").
#pragma once

#include "process/Mp3VolumeModel.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QThread;

// The picture box of the level curve: both channels' peaks over the file's duration, the left
// channel above the middle line and the right one mirrored below it.
class LevelCurveView : public QWidget
{
    Q_OBJECT
public:
    explicit LevelCurveView(QWidget *parent = nullptr);
    // An empty curve shows the "not drawn yet" text.
    void setCurve(std::vector<uint32_t> levels, double seconds);
    bool hasCurve() const { return !m_levels.empty(); }
    double seconds() const { return m_seconds; }
    // The play time at x pixels from the left edge.
    double timeAt(int x) const;

signals:
    void hovered(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::vector<uint32_t> m_levels;
    double m_seconds = 0;
};

class Mp3VolumePage : public QWidget
{
    Q_OBJECT
public:
    explicit Mp3VolumePage(Prompter &prompter, QWidget *parent = nullptr);
    ~Mp3VolumePage() override;

    const Mp3VolumeModel &model() const { return m_model; }
    bool canRun() const { return m_model.canRun(); }
    bool keepDate() const;
    bool autoTake() const;
    void setOptions(bool autoTake, bool keepDate);
    // The player opened a file: the page takes it when the auto box is set and it is an MP3.
    void playerOpened(const QString &path);
    // Decoding now (the curve button is disabled until it ends).
    bool decoding() const { return m_worker != nullptr; }

    QLineEdit *txtMp3Vol() const { return m_path; }
    QLabel *lblMp3Vol() const { return m_size; }
    QScrollBar *hsbMp3Vol() const { return m_slider; }
    QLabel *lblHsbMp3Vol() const { return m_stepLine; }
    QPushButton *cmdMp3VolGet() const { return m_getCurve; }
    LevelCurveView *picMp3Vol() const { return m_curve; }
    QLabel *timeLine() const { return m_time; }

    void mbMp3Vol_Click();
    // "取得波形": starts the decode; the curve is drawn when it ends.
    void cmdMp3VolGet_Click();

signals:
    void changed();
    // The curve was drawn (or found undecodable).
    void curveReady();

private:
    void refresh();

    Prompter &m_prompter;
    Mp3VolumeModel m_model;
    QLineEdit *m_path = nullptr;
    QPushButton *m_pick = nullptr;
    QLabel *m_size = nullptr;
    QScrollBar *m_slider = nullptr;
    QLabel *m_stepLine = nullptr;
    QPushButton *m_getCurve = nullptr;
    LevelCurveView *m_curve = nullptr;
    QLabel *m_time = nullptr;
    QCheckBox *m_auto = nullptr;
    QCheckBox *m_keepDate = nullptr;
    QThread *m_worker = nullptr;
};
