// frmBuzy: the translucent busy dialog laid over the window that started a job, with the job's
// progress text and the stop button "中止程序".
#pragma once

#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

// Covers owner (the whole window, frame included) without blocking it; opacity 220 of 255 so the
// window shows through. The dialog only records a stop press (stopPressed); it never ends the
// running tool. It closes only when the job closes it (Escape and the window manager's close do
// nothing). A visible faultLabel (the main window's lblFaultMP3) is hidden while the dialog
// lives and shown again when it goes.
class frmBuzy : public QDialog
{
    Q_OBJECT
public:
    static constexpr int Alpha = 220;

    explicit frmBuzy(QWidget *owner, QWidget *faultLabel = nullptr);
    ~frmBuzy() override;

    // " " CR LF CR LF " " CR LF CR LF " ".
    static QString initialText();
    void setProgressText(const QString &text);
    QString progressText() const;
    // True once "中止程序" was pressed.
    bool stopPressed() const;
    // Places the dialog over owner's outer rectangle and shows it, not modal.
    void showOver();
    // Closes the dialog for good (the job's end).
    void finish();

    QLabel *lblBuzy() const { return m_lblBuzy; }
    QPushButton *cmdBreak() const { return m_cmdBreak; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_faultLabel;
    bool m_faultHidden = false;
    bool m_finishing = false;
    QLabel *m_lblBuzy;
    QPushButton *m_cmdBreak;
    QFrame *m_picBreak;
};
