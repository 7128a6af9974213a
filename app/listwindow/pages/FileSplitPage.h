// FileSplitPage: the page "一般檔案切割" of the playlist window over FileSplitModel: the file box,
// "指定檔案", the size line, the six modes with their number boxes and the two note panels. The
// run belongs to the window's menu ("執行一般檔案切割").
#pragma once

#include "process/FileSplitModel.h"

#include <QWidget>

#include <array>

class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FileSplitPage : public QWidget
{
    Q_OBJECT
public:
    explicit FileSplitPage(Prompter &prompter, QWidget *parent = nullptr);

    const FileSplitModel &model() const { return m_model; }
    // The run command may be used: a valid plan of an existing, non-empty file.
    bool canRun() const { return m_model.fileUsable() && m_model.plan().valid; }

    QLineEdit *txtFnSplit() const { return m_path; }
    QLabel *lblFnLen() const { return m_size; }
    QRadioButton *optFnSplit(int i) const { return m_modes[size_t(i)]; }
    QLineEdit *txtFnSpEq(int i) const { return m_equal[size_t(i)]; }
    QLineEdit *txtFnSpFrom(int i) const { return m_from[size_t(i)]; }
    QLineEdit *txtFnSpEnd(int i) const { return m_to[size_t(i)]; }
    QLabel *picNoteFn(int i) const { return m_notes[size_t(i)]; }

    // "指定檔案": an open dialog for any file.
    void mbFnSplit_Click();
    void refresh();

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Prompter &m_prompter;
    FileSplitModel m_model;
    QLineEdit *m_path = nullptr;
    QPushButton *m_pick = nullptr;
    QLabel *m_size = nullptr;
    std::array<QRadioButton *, 6> m_modes{};
    std::array<QLineEdit *, 3> m_equal{}, m_from{}, m_to{};
    std::array<QLabel *, 2> m_notes{};
};
