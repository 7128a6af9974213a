// CommDialog: open, save and folder dialogs over QFileDialog, with the filter buffer rules,
// multiple selection and the start-folder rules.
#include "CommDialog.h"

#include "core/FileObject.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// NUL separates the pieces of a filter buffer and of a multiple-selection buffer, where the system
// dialogs use '|' or a list.
const QChar Nul(u'\0');

// A folder or file text as Qt's dialogs take it.
QString dialogFolder(const QString &folder)
{
    // Qt's dialogs take '/' separators, so a native path such as "C:\\Music" is handed over as
    // "C:/Music".
    return QDir::fromNativeSeparators(folder);
}
}

// The function-local static is built on the first call and lives until the program ends; every
// caller that takes no CommDialog of its own shares its InitDir, FileName and filter state.
CommDialog &CommDialog::shared()
{
    static CommDialog instance;
    return instance;
}

void CommDialog::setFilter(const QString &filter)
{
    m_filter = filter;
    // The buffer is rebuilt on each set, so filterBuffer() and the dialogs always follow the
    // latest filter text.
    m_filterBuffer = makeFilterBuffer(filter);
}

QString CommDialog::makeFilterBuffer(const QString &filter)
{
    // An empty filter yields an empty buffer, and then runFileDialog sets no name filters at all.
    if (filter.isEmpty())
        return {};
    QString buffer = filter;
    buffer.replace(QLatin1Char('|'), Nul);
    // For example "Bitmap|*.bmp" becomes "Bitmap\0*.bmp\0", while "Bitmap|*.bmp|" already ends in
    // NUL and gets nothing more.
    if (!buffer.endsWith(Nul))
        buffer += Nul;
    return buffer;
}

QStringList CommDialog::nameFilters(const QString &buffer)
{
    QStringList pieces = buffer.split(Nul);
    // The buffer's closing NUL leaves an empty last piece, which is dropped here so that it is not
    // taken for a description.
    if (!pieces.isEmpty() && pieces.constLast().isEmpty())
        pieces.removeLast();
    QStringList filters;
    // Pieces are read in description/pattern pairs; an odd last piece, a description with no
    // pattern, is left out.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString description = pieces.at(i).trimmed();
        // Blank entries such as the one after a trailing ';' are skipped, so "*.bmp;*.jpg;" gives
        // the two patterns "*.bmp" and "*.jpg".
        QStringList patterns = pieces.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        const QString joined = patterns.join(QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses of the text, separated by blanks: a
        // description that already ends with these patterns keeps its words and gets them in
        // that form.
        static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)$"));
        const QRegularExpressionMatch m = trailing.match(description);
        if (m.hasMatch()) {
            const QStringList own = m.captured(1).split(QRegularExpression(QStringLiteral("[; ]")),
                                                        Qt::SkipEmptyParts);
            // For example "Pictures (*.bmp;*.jpg)" with patterns "*.bmp;*.jpg" matches, so it
            // becomes "Pictures (*.bmp *.jpg)" and not "Pictures (*.bmp;*.jpg) (*.bmp *.jpg)".
            if (own.join(QLatin1Char(' ')) == joined) {
                filters.append(description.left(m.capturedStart(1)) + joined + QLatin1Char(')'));
                continue;
            }
        }
        // Any other description gets the patterns appended, so "Pictures" with "*.bmp" becomes
        // "Pictures (*.bmp)".
        filters.append(description + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return filters;
}

void CommDialog::splitMultiSelection(const QString &buffer, QStringList &array, PathStyle style)
{
    QStringList pieces;
    qsizetype from = 0;
    while (from < buffer.size()) {
        const qsizetype nul = buffer.indexOf(Nul, from);
        if (nul < 0)
            break;   // no NUL follows: the piece is not taken
        const QString piece = buffer.mid(from, nul - from);
        // An empty piece, the one between the last two NULs, ends the list, and nothing after it
        // is read.
        if (piece.isEmpty())
            break;
        pieces.append(piece);
        from = nul + 1;
    }
    if (pieces.isEmpty())
        return;
    if (pieces.size() == 1) {
        array = pieces;
        return;
    }
    // With more than one piece the first is the folder. "C:\\a\0x.mp3\0y.mp3\0\0" gives
    // "C:\\a\\x.mp3" and "C:\\a\\y.mp3", and the separator is added only when the folder does not
    // already end in one.
    QString folder = pieces.takeFirst();
    if (!isPathSeparator(folder.back(), style))
        folder += folderSeparator(style);
    // The array is emptied only here, once there are names to put in it, so a buffer with no
    // pieces leaves it as it was.
    array.clear();
    for (const QString &name : std::as_const(pieces))
        array.append(folder + name);
}

void CommDialog::prepareStart()
{
    // The current directory is stored into InitDir and kept there afterwards, so later calls start
    // from the same place unless InitDir is changed or emptied.
    if (InitDir.isEmpty())
        InitDir = QDir::currentPath();
    // Filter indexes are 1-based; 0 is read as the first filter.
    if (m_filterIndex == 0)
        m_filterIndex = 1;
}

void CommDialog::takeChosenFolderAsCurrent(const QString &path, qint32 flags) const
{
    // As the system's file dialogs do unless told not to: the chosen file's folder becomes the
    // current directory, so a dialog that starts "in the current directory" starts there.
    if (!(flags & OFN_NOCHANGEDIR))
        QDir::setCurrent(QFileInfo(path).absolutePath());
}

QString CommDialog::runFileDialog(Kind kind, bool then_NoUse_InitDir, bool isMultiSelect)
{
    prepareStart();
    const qint32 flags = kind == Kind::Open
        ? (isMultiSelect ? FlagsOpen | OFN_ALLOWMULTISELECT : FlagsOpen)
        : FlagsSave;
    // Multiple selection applies only to the open dialog; a save request with isMultiSelect is
    // still a single choice.
    const bool multi = kind == Kind::Open && (flags & OFN_ALLOWMULTISELECT);

    QFileDialog dialog(hwndOwner, DialogTitle);
    // Qt's own dialog is used in every run, so option and file-mode settings behave the same on
    // every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (kind == Kind::Open)
        dialog.setFileMode(multi ? QFileDialog::ExistingFiles
                                 : (flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                               : QFileDialog::AnyFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    if (kind == Kind::Save) {
        if (!(flags & OFN_OVERWRITEPROMPT))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QString ext = DefaultExt;
        // Leading dots are stripped because Qt's default suffix takes the bare extension: ".bmp"
        // and "bmp" both become "bmp".
        while (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        dialog.setDefaultSuffix(ext);
    }
    const QStringList filters = nameFilters(m_filterBuffer);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index is clamped to the list, so with two filters an index of 0 picks the first and
        // an index of 5 picks the second.
        dialog.selectNameFilter(filters.value(qBound(1, int(m_filterIndex), int(filters.size())) - 1));
    }
    dialog.setDirectory(dialogFolder(InitDir));
    if (!FileName.isEmpty())
        dialog.selectFile(dialogFolder(FileName));

    const QStringList chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    // A cancel, or an accept with nothing selected, empties FileName, FileTitle and FileExt, so
    // stale values from an earlier choice cannot be read.
    if (chosen.isEmpty()) {
        FileName.clear();
        m_fileTitle.clear();
        m_fileExt.clear();
        return {};
    }
    const FileObject files;
    QString result;
    if (multi) {
        // The selection as the system returns it: one full path, or the folder and its names.
        QString buffer;
        const QString folder = QFileInfo(chosen.first()).absolutePath();
        // A single file never counts as one folder, so it goes through the full-path branch below.
        bool oneFolder = chosen.size() > 1;
        for (const QString &path : chosen)
            oneFolder = oneFolder && QFileInfo(path).absolutePath() == folder;
        if (oneFolder) {
            buffer = folder + Nul;
            for (const QString &path : chosen)
                buffer += QFileInfo(path).fileName() + Nul;
        } else {
            buffer = chosen.join(Nul) + Nul;
        }
        // The extra NUL closes the list with an empty piece, as splitMultiSelection requires.
        buffer += Nul;
        // Files from one folder, or a single file, go through the same split that a system buffer
        // would need; files spread over folders are taken as full paths straight from Qt.
        if (oneFolder || chosen.size() == 1)
            splitMultiSelection(buffer, m_fileArray);
        else
            m_fileArray = chosen;
        m_fileTitle.clear();
        m_fileExt.clear();
        // In multiple selection the result is the file count as text, for example "3", and the
        // paths are read from FileArray; FileName is left unchanged.
        result = QString::number(m_fileArray.size());
    } else {
        FileName = chosen.first();
        m_fileTitle = QFileInfo(FileName).fileName();
        m_fileExt = files.GetExtensionName(FileName).toLower();
        result = FileName;
    }
    // The chosen filter is stored back as a 1-based index; a filter text that is not in the list
    // leaves the old index.
    const int index = filters.indexOf(dialog.selectedNameFilter());
    if (index >= 0)
        m_filterIndex = index + 1;
    // InitDir is emptied only after a choice, since a cancel returns earlier and keeps it; the
    // next prepareStart then fills it with the current directory, which the step below may have
    // moved to the chosen file's folder.
    if (then_NoUse_InitDir)
        InitDir.clear();
    takeChosenFolderAsCurrent(chosen.first(), flags);
    return result;
}

QString CommDialog::ShowOpen(bool then_NoUse_InitDir, bool isMultiSelect)
{
    return runFileDialog(Kind::Open, then_NoUse_InitDir, isMultiSelect);
}

QString CommDialog::ShowSave(bool then_NoUse_InitDir)
{
    return runFileDialog(Kind::Save, then_NoUse_InitDir, false);
}

QString CommDialog::ShowDir(bool then_NoUse_InitDir)
{
    // This is the same start rule as prepareStart, without the filter index, since the folder
    // dialog has no filters.
    if (InitDir.isEmpty())
        InitDir = QDir::currentPath();

    // The prompt above the folders and the status line below them, round Qt's folder dialog.
    QDialog frame(hwndOwner);
    auto *layout = new QVBoxLayout(&frame);
    auto *prompt = new QLabel(&frame);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    QString promptText = DialogTitle;
    // CRLF line breaks are turned into '\n' so that the label does not show a stray carriage
    // return.
    promptText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prompt->setText(promptText);
    prompt->setVisible(!promptText.isEmpty());
    layout->addWidget(prompt);
    auto *browser = new QFileDialog(&frame);
    // Qt::Widget embeds the file dialog inside the frame instead of giving it a window of its own.
    browser->setWindowFlags(Qt::Widget);
    browser->setOption(QFileDialog::DontUseNativeDialog);
    browser->setOption(QFileDialog::ShowDirsOnly);
    browser->setFileMode(QFileDialog::Directory);
    browser->setDirectory(dialogFolder(InitDir));
    layout->addWidget(browser);
    auto *status = new QLabel(&frame);
    status->setObjectName(QStringLiteral("lblStatus"));
    // The status line is shown only when FlagsDir has BIF_STATUSTEXT, but its text is kept up to
    // date either way.
    status->setVisible(FlagsDir & BIF_STATUSTEXT);
    status->setText(QDir::toNativeSeparators(dialogFolder(InitDir)));
    layout->addWidget(status);
    frame.setWindowTitle(browser->windowTitle());
    // Only a folder updates the status line; highlighting anything that is not a folder leaves the
    // previous path shown.
    QObject::connect(browser, &QFileDialog::currentChanged, status, [status](const QString &path) {
        if (QFileInfo(path).isDir())
            status->setText(QDir::toNativeSeparators(path));
    });
    // The embedded dialog's accept or reject closes the frame with the same result code, so
    // frame.exec() reports its choice.
    QObject::connect(browser, &QDialog::finished, &frame, &QDialog::done);
    frame.resize(560, 420);

    QString chosen;
    if (frame.exec() == QDialog::Accepted) {
        const QStringList selected = browser->selectedFiles();
        // A selection that is not an existing folder counts as a cancel.
        if (!selected.isEmpty() && QFileInfo(selected.first()).isDir())
            chosen = QFileInfo(selected.first()).absoluteFilePath();
    }
    if (chosen.isEmpty()) {
        DirName.clear();
        return {};
    }
    DirName = QDir::toNativeSeparators(chosen);
    // A trailing separator is added only when it is missing, so a chosen drive root that already
    // ends in one is not doubled.
    if (!isPathSeparator(DirName.back(), NativePathStyle))
        DirName += folderSeparator(NativePathStyle);
    if (then_NoUse_InitDir)
        InitDir.clear();
    return DirName;
}
