/*
 * Switches the whole application between the look it started with and Fusion in light or dark
 * colours. applyTheme changes the look and records it in g_current but leaves the settings alone;
 * the menu handler pairs it with rememberTheme so that a choice also lasts. The starting look is
 * captured by the first applyTheme call, so a style or palette set before that call becomes part
 * of what System gives back.
 */
#include "app/window/theme.h"

#include "app/window/appsettings.h"

#include <QCoreApplication>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace tallow {

namespace {

const QString kThemeKey = QStringLiteral("view/theme");

// The style is kept by name because QApplication deletes the style object that setStyle replaces;
// a kept pointer would dangle.
struct StartingLook {
    QString style;
    QPalette palette;
};

// What the application looked like before any theme was applied.
const StartingLook& startingLook() {
    // Initialised once, on the first call. applyTheme calls this before it changes anything, so
    // the capture cannot hold a look that a theme has set.
    static const StartingLook look{QApplication::style()->name(), QApplication::palette()};
    return look;
}

Theme g_current = Theme::System;

// These words are stored in the settings: if one is changed, a choice kept under the old word
// reads back as System.
QString keyOf(Theme theme) {
    switch (theme) {
    case Theme::Light: return QStringLiteral("light");
    case Theme::Dark: return QStringLiteral("dark");
    default: return QStringLiteral("system");
    }
}

}  // namespace

Theme rememberedTheme() {
    const QString kept = openSettings()->value(kThemeKey).toString();
    if (kept == keyOf(Theme::Light)) return Theme::Light;
    if (kept == keyOf(Theme::Dark)) return Theme::Dark;
    return Theme::System;
}

void rememberTheme(Theme theme) { openSettings()->setValue(kThemeKey, keyOf(theme)); }

Theme currentTheme() { return g_current; }

QPalette darkPalette() {
    const QColor window(45, 45, 45);
    const QColor base(30, 30, 30);
    const QColor text(224, 224, 224);
    const QColor disabled(127, 127, 127);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 110, 110));
    palette.setColor(QPalette::Light, QColor(75, 75, 75));
    palette.setColor(QPalette::Midlight, QColor(62, 62, 62));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(20, 20, 20));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // White on this blue reads at better than 4.5:1.
    palette.setColor(QPalette::Highlight, QColor(30, 90, 160));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Link, QColor(110, 170, 255));
    palette.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
    // setColor without a group writes the active, inactive and disabled colours alike, so the
    // disabled greys have to come after the general ones or be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    return palette;
}

void applyTheme(Theme theme) {
    const StartingLook& start = startingLook();
    if (theme == Theme::System) {
        // With System already in force nothing is set, so a start with System leaves the desktop's
        // own style and palette untouched.
        if (g_current != Theme::System) {
            QApplication::setStyle(start.style);
            QApplication::setPalette(start.palette);
        }
    } else {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        // Without Fusion the look and g_current both stay as they were.
        if (fusion == nullptr) return;
        const QPalette palette = theme == Theme::Dark ? darkPalette() : fusion->standardPalette();
        // QApplication takes ownership of the style. The palette follows it, so that the chosen
        // colours are the last ones set.
        QApplication::setStyle(fusion);
        QApplication::setPalette(palette);
    }
    g_current = theme;
}

void addThemeMenu(QMenu* view) {
    QMenu* menu = view->addMenu(QCoreApplication::translate("tallow::MainWindow", "&Theme"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const std::pair<const char*, Theme> choices[] = {
        {QT_TRANSLATE_NOOP("tallow::MainWindow", "&System"), Theme::System},
        {QT_TRANSLATE_NOOP("tallow::MainWindow", "&Light"), Theme::Light},
        {QT_TRANSLATE_NOOP("tallow::MainWindow", "&Dark"), Theme::Dark}};
    for (const auto& [text, theme] : choices) {
        QAction* action = menu->addAction(QCoreApplication::translate("tallow::MainWindow", text));
        action->setCheckable(true);
        // The mark is read once, while the menu is built; later only clicks move it. A remembered
        // theme therefore has to be applied before this runs.
        action->setChecked(theme == currentTheme());
        group->addAction(action);
        const Theme chosen = theme;  // clang 14 cannot capture a structured binding
        // triggered fires on a user's choice but not on setChecked, so building the menu applies
        // nothing.
        QObject::connect(action, &QAction::triggered, menu, [chosen] {
            applyTheme(chosen);
            rememberTheme(chosen);
        });
    }
}

}  // namespace tallow
