#include "app/window/keyrouting.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace tallow {

namespace {

class IdleUndoKeys : public QObject {
public:
    explicit IdleUndoKeys(QLineEdit* edit) : QObject(edit), m_edit(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit || event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo);
        // The line edit would claim these keys even with nothing to do; left unclaimed,
        // they go to the shortcut of the same keys.
        if ((undo && !m_edit->isUndoAvailable()) || (redo && !m_edit->isRedoAvailable())) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QLineEdit* m_edit;
};

}  // namespace

void passIdleUndoKeysOn(QLineEdit* edit) { new IdleUndoKeys(edit); }

}  // namespace tallow
