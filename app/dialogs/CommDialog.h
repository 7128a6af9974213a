// CommDialog: the program's one wrapper round the open, save and folder dialogs (Qt's own
// dialogs, never the desktop's native ones, so every run looks alike and tests can drive them).
#pragma once

#include "core/PathStyle.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// Callers set what they need (owner, title, filter, filter index, proposed name) before each
// show operation and read the choice from its result and from the values afterwards. Every value
// persists between calls, including InitDir once filled with the current directory and
// FilterIndex after a choice.
class CommDialog
{
public:
    // Open/save flags (system open-file flags) and folder flags (browse-info flags) honoured here.
    static constexpr qint32 OFN_OVERWRITEPROMPT = 0x2;
    static constexpr qint32 OFN_HIDEREADONLY = 0x4;
    static constexpr qint32 OFN_NOCHANGEDIR = 0x8;
    static constexpr qint32 OFN_ALLOWMULTISELECT = 0x200;
    static constexpr qint32 OFN_FILEMUSTEXIST = 0x1000;
    static constexpr qint32 OFN_EXPLORER = 0x80000;
    static constexpr qint32 BIF_STATUSTEXT = 0x4;
    // The start-up configuration of the shared instance.
    static constexpr qint32 StartFlagsDir = 0x64;
    static constexpr qint32 StartFlagsOpen = 0x81004;
    static constexpr qint32 StartFlagsSave = 6;

    // The shared instance, created on first use and kept to the end of the program.
    static CommDialog &shared();

    QPointer<QWidget> hwndOwner;   // owner window of the dialogs
    QString DialogTitle;           // dialog title; for ShowDir the prompt above the folders
    qint32 FlagsDir = 0;
    qint32 FlagsOpen = 0;
    qint32 FlagsSave = 0;
    QString DirName;               // folder chosen by ShowDir, ending in "/"; empty after cancel
    QString InitDir;               // start folder; empty: the current directory, kept from then on
    QString FileName;              // in: the proposed name; out: the full path chosen
    QString DefaultExt;            // appended by the save dialog when the name has none (".bmp" or "bmp")

    QString Filter() const { return m_filter; }
    // "description|pattern|description|pattern…"; patterns of one entry are separated by ";".
    void setFilter(const QString &filter);
    // The filter with every "|" turned into NUL and one NUL appended unless it ends in one.
    QString filterBuffer() const { return m_filterBuffer; }
    qint32 FilterIndex() const { return m_filterIndex; }
    void setFilterIndex(qint32 index) { m_filterIndex = index; }
    QString FileTitle() const { return m_fileTitle; }
    QString FileExt() const { return m_fileExt; }
    QStringList FileArray() const { return m_fileArray; }

    // Single selection: the chosen path; multiple selection: the number of files as text;
    // cancel: empty. then_NoUse_InitDir empties InitDir after a choice.
    QString ShowOpen(bool then_NoUse_InitDir = false, bool isMultiSelect = false);
    // The chosen path (DefaultExt added when typed without extension); cancel: empty.
    QString ShowSave(bool then_NoUse_InitDir = false);
    // The chosen folder ending in "/"; cancel: empty.
    QString ShowDir(bool then_NoUse_InitDir = false);

    // Filter buffer of a filter text.
    static QString makeFilterBuffer(const QString &filter);
    // The name filters Qt's dialog shows for a filter buffer: "description (pattern pattern)".
    static QStringList nameFilters(const QString &buffer);
    // Splits a returned multiple-selection buffer (NUL-terminated pieces ending with an empty
    // piece) into full paths: one piece is one full path; more are a folder and its names. No
    // piece leaves array as it was.
    static void splitMultiSelection(const QString &buffer, QStringList &array,
                                    PathStyle style = NativePathStyle);

private:
    enum class Kind { Open, Save };
    QString runFileDialog(Kind kind, bool then_NoUse_InitDir, bool isMultiSelect);
    void prepareStart();
    void takeChosenFolderAsCurrent(const QString &path, qint32 flags) const;

    QString m_filter;
    QString m_filterBuffer;
    qint32 m_filterIndex = 0;
    QString m_fileTitle;
    QString m_fileExt;
    QStringList m_fileArray;
};
