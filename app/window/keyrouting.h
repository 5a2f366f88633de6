#pragma once
// Keys that mean one thing to a text box and another to the window: Ctrl+Z and Ctrl+Shift+Z
// belong to the text box only while it has something of its own to undo or redo; otherwise
// they reach the window's Edit menu (the document's undo stack).

class QLineEdit;

namespace tallow {

// Lets `edit`'s undo and redo keys through to the window's shortcuts whenever the box has
// nothing to undo (or redo).
void passIdleUndoKeysOn(QLineEdit* edit);

}  // namespace tallow
