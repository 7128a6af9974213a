// Test main for the dialog tests: a widget application with Qt's zh_TW translations.
#include "QtTranslations.h"
#include "qt_test_app.h"

#include <QApplication>

int main(int argc, char **argv)
{
    return testsupport::runWidgetTests(argc, argv, [](QApplication &app) {
        return QtTranslations::load(app) ? 0 : 2;
    });
}
