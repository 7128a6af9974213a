// frmCap: the capture window " Trimvale 擷取到的影像畫面" — a copy of the video area as it was
// displayed, or the decoded frame itself at the video's own size ("擷取原始影格"), shown at its
// own size, and saved as a BMP, PNG or JPEG file from its menu "另存畫面".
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
    // Shows frame, the decoded picture of path's video at its own size, the same way.
    void showFrame(const QString &path, const QImage &frame);
    // "另存畫面": asks for a name on the shared dialog and writes the picture in the format of
    // the name's extension (.png, .jpg/.jpeg, else BMP; an existing file is replaced); the saved
    // path, or empty when cancelled or not written.
    QString mnuSaveCap_Click();

    // Where "擷取原始影格" takes its frame: openVideo gives the path of the video open in the
    // player (empty when none is, which disables the item), grab its current decoded frame.
    void setFrameSource(std::function<QString()> openVideo, std::function<QImage()> grab);
    // "擷取原始影格": replaces the picture by the open video's decoded frame; false when there is
    // no video or no frame (the picture is kept).
    bool mnuRawFrame_Click();

    enum class Kind { None, Area, RawFrame };
    // What the picture is: the video area as displayed, or the decoded frame.
    Kind kind() const { return m_kind; }
    // The line in the menu bar that says so: "畫面大小 640×360（原始影格）" or "…（播放區畫面）".
    QString pictureInfo() const;

    // The captured picture (the persistent image of picShow).
    QImage picture() const { return m_picture; }
    // The name the save dialog proposes (mnuSaveCap's tag).
    QString proposedName() const { return m_proposed; }
    QLabel *picShow() const { return m_picShow; }
    QAction *mnuSaveCap() const { return m_mnuSaveCap; }
    QAction *mnuRawFrame() const { return m_mnuRawFrame; }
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
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void present(const QString &path, const QImage &image, Kind kind);
    void updateFrameItem();

    CommDialog &m_dialog;
    Prompter &m_prompter;
    QLabel *m_picShow;
    QAction *m_mnuSaveCap;
    QAction *m_mnuRawFrame;
    QAction *m_mnuInfo;
    Kind m_kind = Kind::None;
    std::function<QString()> m_openVideo;
    std::function<QImage()> m_grab;
    QImage m_picture;
    QString m_proposed;
    std::optional<QPoint> m_capPos;
    bool m_placed = false;
    std::function<void(const QString &)> m_saved;
};
