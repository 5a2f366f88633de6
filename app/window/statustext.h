#pragma once
// A line of status text that assistive technology hears: it has the status-bar role, its
// name is its text, and every new text goes out as a name change, so that a screen reader
// announces counts, "Not found" and the like instead of missing a repaint.

#include <QLabel>

namespace tallow {

class StatusText : public QLabel {
    Q_OBJECT

public:
    explicit StatusText(const QString& text = QString(), QWidget* parent = nullptr);

    // Hides QLabel::setText: the same, and announced when the text changes.
    void setText(const QString& text);
    void clear() { setText(QString()); }
};

// Announces `widget`'s accessible name (a status text, a status bar's message) as changed.
void announceNameChange(QObject* widget);

}  // namespace tallow
