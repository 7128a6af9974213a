// frmCap: the capture window " Trimvale 擷取到的影像畫面" — a copy of the video area as it was
// displayed, shown at its own size, and saved as a BMP file from its menu "另存畫面".
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPoint>

#include <functional>
#include <optional>

class CommDialog;
class Prompter;
class QAction;
class QLabel;

class frmCap : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = 15;   // of the settings' window places

    // dialog (the shared file dialog) and prompter are not owned and outlive the window.
    frmCap(CommDialog &dialog, Prompter &prompter, QWidget *parent = nullptr);

    static QString windowCaption() { return QStringLiteral(" Trimvale 擷取到的影像畫面"); }

    // Copies the rectangle (pixels) of source as displayed into picShow, fits the window's client
    // area to it, shows the window (not modal) and proposes "<base name>_pic.bmp" of path.
    void showRect(const QString &path, QWidget *source, int left, int top, int width, int height);
    // "另存畫面": asks for a name on the shared dialog and writes the picture as a BMP file (an
    // existing file is replaced); the saved path, or empty when cancelled or not written.
    QString mnuSaveCap_Click();

    // The captured picture (the persistent image of picShow).
    QImage picture() const { return m_picture; }
    // The name the save dialog proposes (mnuSaveCap's tag).
    QString proposedName() const { return m_proposed; }
    QLabel *picShow() const { return m_picShow; }
    QAction *mnuSaveCap() const { return m_mnuSaveCap; }
    static QString proposedNameFor(const QString &path);

    // capLeft, capTop in twips: where the window opens; updated when it closes.
    void setCapPos(std::optional<QPoint> twips) { m_capPos = twips; }
    std::optional<QPoint> capPos() const { return m_capPos; }
    // The window's current place in twips ("立即儲存設定" takes it while the window is open).
    QPoint currentCapPos() const;
    // After a save: the playlist window's file browser is pointed at the file (doneAfterSave).
    void setSavedHandler(std::function<void(const QString &)> saved) { m_saved = std::move(saved); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    CommDialog &m_dialog;
    Prompter &m_prompter;
    QLabel *m_picShow;
    QAction *m_mnuSaveCap;
    QImage m_picture;
    QString m_proposed;
    std::optional<QPoint> m_capPos;
    bool m_placed = false;
    std::function<void(const QString &)> m_saved;
};
