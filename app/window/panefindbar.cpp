#include "app/window/panefindbar.h"

#include "app/window/keyrouting.h"
#include "app/window/lineview.h"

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
    layout->addWidget(new QLabel(tr("Find in pane:"), this));
    edit_ = new QLineEdit(this);
    edit_->setClearButtonEnabled(true);
    layout->addWidget(edit_, 1);
    auto addButton = [this, layout](const QString& text, const QString& tip, void (PaneFindBar::*slot)()) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tip);
        connect(button, &QToolButton::clicked, this, slot);
        layout->addWidget(button);
    };
    addButton(tr("Previous"), tr("Previous match (Shift+F3)"), &PaneFindBar::findPrevious);
    addButton(tr("Next"), tr("Next match (F3)"), &PaneFindBar::findNext);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("x"));
    close->setToolTip(tr("Close (Escape)"));
    connect(close, &QToolButton::clicked, this, &PaneFindBar::dismiss);
    layout->addWidget(close);
    edit_->installEventFilter(this);
    passIdleUndoKeysOn(edit_);
    connect(edit_, &QLineEdit::textChanged, status_, &QLabel::clear);
    hide();
}

QString PaneFindBar::status() const { return status_->text(); }

void PaneFindBar::open() {
    show();
    edit_->setFocus();
    edit_->selectAll();
}

void PaneFindBar::dismiss() {
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (LineView* pane = currentPane_(); pane != nullptr && hadFocus) pane->setFocus();
}

void PaneFindBar::closeOnEscapeIn(QWidget* area) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), area, this, &PaneFindBar::dismiss,
                                 Qt::WidgetWithChildrenShortcut);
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
