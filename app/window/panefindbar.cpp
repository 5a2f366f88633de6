/*
 * Searches the pane that a callback names at that moment and reports the outcome beside the search
 * field. The Previous and Next buttons and Enter in the field all end in find(), which asks for
 * the pane afresh each time and leaves the matching to it. Showing or hiding the bar switches the
 * Escape shortcuts registered for other areas on or off with it.
 */
#include "app/window/panefindbar.h"

#include "app/window/keyrouting.h"
#include "app/window/lineview.h"
#include "app/window/statustext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

namespace tallow {

PaneFindBar::PaneFindBar(std::function<LineView*()> currentPane, QWidget* parent)
    : QWidget(parent), currentPane_(std::move(currentPane)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(tr("Find in &pane:"), this);
    layout->addWidget(label);
    edit_ = new QLineEdit(this);
    edit_->setClearButtonEnabled(true);
    edit_->setAccessibleName(tr("Find in pane"));
    label->setBuddy(edit_);
    layout->addWidget(edit_, 1);
    focusOrder_.append(edit_);
    // Also records each button in focusOrder_, so the order of these calls must match the layout:
    // field, Previous, Next, close.
    auto addButton = [this, layout](const QString& text, const QString& name, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setAccessibleName(name);
        button->setToolTip(tip);
        // Reachable by Tab like every other control, not only by the mouse.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        focusOrder_.append(button);
        return button;
    };
    connect(addButton(tr("Previous"), tr("Previous match"), tr("Previous match (Shift+F3)")), &QToolButton::clicked,
            this, &PaneFindBar::findPrevious);
    connect(addButton(tr("Next"), tr("Next match"), tr("Next match (F3)")), &QToolButton::clicked, this,
            &PaneFindBar::findNext);
    status_ = new StatusText(QString(), this);
    status_->setAccessibleDescription(tr("Result of the search"));
    layout->addWidget(status_);
    QToolButton* close = addButton(QStringLiteral("\u00d7"), tr("Close find bar"), tr("Close find bar (Escape)"));
    connect(close, &QToolButton::clicked, this, &PaneFindBar::dismiss);
    edit_->installEventFilter(this);
    passIdleUndoKeysOn(edit_);
    // A result belongs to the text it was found for, so editing the text removes an outdated "Not
    // found".
    connect(edit_, &QLineEdit::textChanged, status_, [this] { status_->clear(); });
    hide();
}

QString PaneFindBar::status() const { return status_->text(); }

QList<QWidget*> PaneFindBar::focusOrder() const { return focusOrder_; }

void PaneFindBar::open() {
    show();
    edit_->setFocus();
    edit_->selectAll();
}

void PaneFindBar::dismiss() {
    // Asked before hide(), which takes the focus away from a hidden field. If Escape came from
    // another area, the focus was not in the bar and stays where it is.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (LineView* pane = currentPane_(); pane != nullptr && hadFocus) pane->setFocus();
}

void PaneFindBar::closeOnEscapeIn(QWidget* area) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), area, this, &PaneFindBar::dismiss,
                                 Qt::WidgetWithChildrenShortcut);
    // An area registered while the bar is already open gets a working Escape at once; otherwise
    // showEvent() enables it later.
    escape->setEnabled(isVisible());
    escapes_.append(escape);
}

void PaneFindBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    for (QShortcut* escape : escapes_) escape->setEnabled(true);
}

// While the bar is closed, Escape is free for whatever else uses it.
void PaneFindBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    for (QShortcut* escape : escapes_) escape->setEnabled(false);
}

bool PaneFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift turns the search backward. Returning true here keeps the key from the line
            // edit and its own handling of Enter.
            find(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaneFindBar::find(bool forward) {
    // Searching with the bar closed brings it back with its last text but leaves the focus alone;
    // only an empty text goes through open(), which puts the cursor in the field.
    if (!isVisible()) show();
    const QString needle = edit_->text();
    if (needle.isEmpty()) {
        open();
        return;
    }
    LineView* pane = currentPane_();
    if (!pane) {
        status_->setText(tr("This pane has no text to search"));
        return;
    }
    status_->setText(pane->find(needle, forward) ? QString() : tr("Not found"));
}

}  // namespace tallow
