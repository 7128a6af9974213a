// ListFile: writing .plt files and reading list files line by line.
#include "lists/ListFile.h"

#include "core/FileObject.h"
#include "core/TextFile.h"
#include "lists/ListModel.h"

// Writes one line per entry through ListModel::entryTexts, which gives entry texts for a playlist
// and bare paths for a join list, and returns TextFile::writeLines' result.
bool ListFile::writePlt(const QString &path, const ListModel &model, int list)
{
    return TextFile::writeLines(path, model.entryTexts(list));
}

bool ListFile::isListFile(const QString &path)
{
    // The part is lower-cased before the comparison, so "A.PLT" and "a.plt" are both accepted.
    const QString ext = FileObject::namePart(path, 1, NativePathStyle).toLower();
    return ext == QLatin1String("plt") || ext == QLatin1String("pls")
        || ext == QLatin1String("m3u") || ext == QLatin1String("asx");
}

int ListFile::readListFile(const QString &path, ListModel &model)
{
    if (!isListFile(path))
        return 0;
    QStringList lines;
    if (!TextFile::readLines(path, lines))
        return 0;
    int added = 0;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // finishBatch is false so the columns are measured once, at the end. Without add-at-end
        // each line goes in after the selection and becomes selected, so the file's order is still
        // kept.
        model.addAsUser(line, false);
        ++added;
    }
    model.setListColumns();
    return added;
}
