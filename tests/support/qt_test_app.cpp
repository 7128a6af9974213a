// Running GoogleTest inside a Qt widget application.
#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstring>

namespace testsupport {

int runWidgetTests(int argc, char **argv, const std::function<int(QApplication &)> &setUp,
                   const std::function<void()> &tearDown)
{
    // The list flag is looked for before InitGoogleTest, because that call removes the GoogleTest
    // flags it recognises from argv.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    // QApplication sets the locale from the environment when it is built, so the numeric part is
    // put back to "C" after it exists.
    std::setlocale(LC_NUMERIC, "C");
    if (setUp) {
        if (const int rc = setUp(app))
            return rc;
    }
    // tearDown is reached only when setUp is absent or returned zero.
    const int rc = RUN_ALL_TESTS();
    if (tearDown)
        tearDown();
    return rc;
}

} // namespace testsupport
