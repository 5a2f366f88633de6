#include "app/window/startup.h"

#include <QApplication>
#include <QMainWindow>

namespace tallow {

int runWindow(const QStringList& arguments) {
    Q_UNUSED(arguments);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tallowmere"));
    window.resize(1100, 680);
    window.showMaximized();
    return QApplication::exec();
}

}  // namespace tallow
