// Running GoogleTest inside a Qt widget application, as every widget test program does.
#pragma once

#include <functional>

class QApplication;

namespace testsupport {

// Runs the tests inside a widget application with the C numeric locale (libmpv needs it).
// While tests are only being listed no application is made, since test discovery runs
// without a display. `setUp` runs once the application exists; a non-zero result ends the
// run with that status. `tearDown` runs after the tests.
int runWidgetTests(int argc, char **argv, const std::function<int(QApplication &)> &setUp = {},
                   const std::function<void()> &tearDown = {});

} // namespace testsupport
