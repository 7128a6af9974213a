// Test main for widget tests that need nothing beyond the widget application.
#include "qt_test_app.h"

int main(int argc, char **argv)
{
    return testsupport::runWidgetTests(argc, argv);
}
