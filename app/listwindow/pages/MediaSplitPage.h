// MediaSplitPage: the page "多媒體切割" of the playlist window over MediaSplitModel: the file box,
// "指定多媒體", "取得屬性" with the measuring player, the six modes with their number boxes and
// the two note panels. The run itself belongs to the window's menu ("執行多媒體切割").
#pragma once

#include "process/MediaSplitModel.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class MediaSplitPage : public QWidget
{
    Q_OBJECT
public:
    // Measures a file's play length in seconds; nothing when the player cannot open it.
    using Measurer = std::function<std::optional<double>(const QString &path)>;

    MediaSplitPage(Prompter &prompter, QWidget *parent = nullptr);
    ~MediaSplitPage() override;

    const MediaSplitModel &model() const { return m_model; }
    // The run command may be used: the numbers give a valid plan.
    bool canRun() const { return m_model.plan().valid; }
    // Replaces the measuring player (tests, the headless cutter).
    void setMeasurer(Measurer measurer) { m_measurer = std::move(measurer); }
    // The measuring player of the page: the file opened hidden under "Trimvale_forSplit", its
    // length read, the file closed.
    static std::optional<double> measureWithPlayer(const QString &path);

    // The controls, by the names the window's code uses.
    QLineEdit *txtMdSplit() const { return m_path; }
    QPushButton *cmdMdCheck() const { return m_check; }
    QLabel *lblMdLen() const { return m_length; }
    QRadioButton *optMdSplit(int i) const { return m_modes[size_t(i)]; }
    QLineEdit *txtMdSpEq(int i) const { return m_equal[size_t(i)]; }
    QLineEdit *txtMdSpFrom(int i) const { return m_from[size_t(i)]; }
    QLineEdit *txtMdSpEnd(int i) const { return m_to[size_t(i)]; }
    QLabel *picNoteMd(int i) const { return m_notes[size_t(i)]; }

    // "指定多媒體": an open dialog for the file.
    void mbMdSplit_Click();
    // "取得屬性": the measurement, or the typed-in length when the player cannot tell.
    void cmdMdCheck_Click();
    // Recomputes the derived values and the texts from the boxes.
    void refresh();

signals:
    // The plan's validity may have changed: the window re-reads its run command.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pathEdited();

    Prompter &m_prompter;
    MediaSplitModel m_model;
    Measurer m_measurer = &MediaSplitPage::measureWithPlayer;
    QLineEdit *m_path = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_check = nullptr;
    QLabel *m_length = nullptr;
    std::array<QRadioButton *, 6> m_modes{};
    std::array<QLineEdit *, 3> m_equal{}, m_from{}, m_to{};
    std::array<QLabel *, 2> m_notes{};
};
