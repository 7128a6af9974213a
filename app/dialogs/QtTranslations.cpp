// QtTranslations: Qt's zh_TW translation catalogues installed on the application.
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool QtTranslations::load(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // Each catalogue is tried on its own, so the result is true when either one loads and
    // installs, and false only when both fail.
    for (const char *catalogue : {"qtbase_zh_TW", "qt_zh_TW"}) {
        auto *translator = new QTranslator(&app);
        // A translator that fails to load or install is deleted at once; one that succeeds stays
        // parented to app and lives as long as it.
        if (translator->load(QLatin1String(catalogue), folder) && app.installTranslator(translator)) {
            any = true;
        } else {
            delete translator;
        }
    }
    return any;
}
