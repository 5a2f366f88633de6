// The badge on freedesktop desktops: launchers show a number of their own, sent over the
// session bus; the text rules decide only whether it shows.
#include "app/window/taskbar.h"

#include "app/headless/badge.h"

namespace tallow {

void showTaskbarBadge(QWidget*, const QString& text, qint64 count) {
    publishLauncherCount(text.isEmpty() ? 0 : count, !text.isEmpty());
}

}  // namespace tallow
