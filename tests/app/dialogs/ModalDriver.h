// ModalDriver: acts on the next modal window once it is up, so a test can drive a dialog that a
// blocking call (exec) opens.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QPointer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs action on the next modal window that differs from the one active when it was armed, once
// that window is the active one. Until then keys go nowhere, and a file dialog whose name box
// lacks the focus rewrites the box from its list selection while a name is being typed.
inline void whenModal(std::function<void(QWidget *)> action)
{
    QWidget *before = QApplication::activeModalWidget();
    // Owned by the application, so a window that never came up leaves no timer behind.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, before, action, waited] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible())
            return;
        // Activation is asked for and then awaited; a platform that never reports it gets the
        // action after a second anyway, so a test fails on its checks instead of hanging.
        if (!modal->isActiveWindow() && ++*waited < 100) {
            modal->activateWindow();
            return;
        }
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// The file dialog of a modal window (itself, or one embedded in it).
inline QFileDialog *fileDialogOf(QWidget *modal)
{
    if (auto *dialog = qobject_cast<QFileDialog *>(modal))
        return dialog;
    return modal->findChild<QFileDialog *>();
}

// Types a name into a file dialog's name box and presses Enter.
inline void typeAndEnter(QWidget *modal, const QString &text)
{
    QFileDialog *dialog = fileDialogOf(modal);
    auto *edit = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit)
        return;
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    // The name box's completer may have opened its list on the typed text; Enter is for the box.
    if (edit->completer() && edit->completer()->popup()->isVisible())
        edit->completer()->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
    // A dialog that did not take the name would block the test: give up on it after a while.
    QPointer<QWidget> stillUp(modal);
    QTimer::singleShot(5000, [stillUp] {
        if (stillUp && stillUp->isVisible())
            QTest::keyClick(stillUp, Qt::Key_Escape);
    });
}
