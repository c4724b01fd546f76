// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <QGuiApplication>
#include <QtCore/qresource.h>
#include <string_view>

#include "forms/runtime.h"
#include "forms/runtime_error.h"

// The program's icon and pictures are compiled into the library; this pulls
// them in wherever it is linked.
static void load_assets() { Q_INIT_RESOURCE(assets); }

namespace tovalin::app {

namespace {

// Said when MainWindow cannot be loaded, or cannot even be shown.
constexpr std::string_view kStartWindowFailed = "载入启动窗口失败";

// The toolkit ends the process on the spot (abort, status 134) when it
// cannot start its platform: no display, no Wayland compositor, a platform
// plugin that fails. While it starts, that end is the runtime error instead,
// on standard error since no box can be shown. What the toolkit says before
// it gives up still goes out as it would.
QtMessageHandler g_toolkit_messages = nullptr;

void while_the_toolkit_starts(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) forms::runtime_error_on_stderr(0, kStartWindowFailed);
    g_toolkit_messages(type, context, message);
}

}  // namespace

int start(int& argc, char** argv, forms::WindowSet windows) {
    load_assets();
    g_toolkit_messages = qInstallMessageHandler(while_the_toolkit_starts);
    forms::Runtime runtime(argc, argv, windows);
    qInstallMessageHandler(g_toolkit_messages);
    // The desktop entry's name, which Wayland compositors match windows to
    // their entry and icon by.
    QGuiApplication::setDesktopFileName(QStringLiteral(TOVALIN_APP_ID));
    if (!runtime.load("MainWindow", false)) forms::runtime_error(0, kStartWindowFailed);
    runtime.run();
    return 0;
}

}  // namespace tovalin::app
