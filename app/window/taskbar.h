#pragma once
// The record-count badge on the program's taskbar button (Windows) or launcher entry
// (freedesktop desktops). One implementation per system: taskbar_win.cpp, taskbar_posix.cpp.

#include <QString>
#include <QtGlobal>

class QWidget;

namespace tallow {

// Shows `text` as the badge of `window`'s taskbar button, or removes the badge for an empty
// text. `count` is the number for launchers that draw their own. Failures are silent.
void showTaskbarBadge(QWidget* window, const QString& text, qint64 count);

}  // namespace tallow
