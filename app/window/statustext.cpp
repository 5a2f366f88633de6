/*
 * Gives a label an accessible interface whose name follows its text, and sends an event when that
 * text changes. The constructor registers the factory through which Qt obtains the interface.
 */
#include "app/window/statustext.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tallow {

namespace {

class StatusTextAccessible : public QAccessibleWidget {
public:
    explicit StatusTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StatusBar) {}
    QString text(QAccessible::Text kind) const override {
        // An accessible name set explicitly on the widget takes precedence over its text. The cast
        // holds because the factory makes this interface only for StatusText objects.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* statusTextAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tallow::StatusText") && object != nullptr && object->isWidgetType())
        return new StatusTextAccessible(static_cast<QWidget*>(object));
    // Null tells Qt that this factory does not handle the class, so it goes on looking elsewhere.
    return nullptr;
}

}  // namespace

StatusText::StatusText(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The static's initialiser runs once, so the factory is installed with the first label and not
    // again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&statusTextAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // It shows file names and other outside text, which may look like markup.
    setTextFormat(Qt::PlainText);
}

void StatusText::setText(const QString& text) {
    // Setting the same text again announces nothing, which keeps repeated updates from being read
    // out each time.
    if (text == QLabel::text()) return;
    QLabel::setText(text);
    announceNameChange(this);
}

void announceNameChange(QObject* widget) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace tallow
