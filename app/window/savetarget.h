#pragma once
// Where the window's copies of the document go, and how a failed write is told.

#include <QString>

namespace tallow {

// A name beside the open file for a derived copy: DIR/NAME + `tag` + ".idx" (NAME without its
// last extension), so that the proposal never names the open file itself.
QString proposedCopyName(const QString& openPath, const QString& tag);

// True when both paths name the same file (also through links or another spelling).
bool isSameFile(const QString& a, const QString& b);

// "Could not write PATH", and the reason on a second line when there is one.
QString couldNotWriteText(const QString& path, const QString& reason);

}  // namespace tallow
