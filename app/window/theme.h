#pragma once
// The window's colours: the desktop's own (System), or Qt's Fusion style with a light or a
// dark palette. The choice is kept in the settings and applies to the whole application.

#include <QPalette>
#include <QString>

class QMenu;

namespace tallow {

enum class Theme { System, Light, Dark };

// The theme kept in the settings (System when none was kept).
Theme rememberedTheme();
void rememberTheme(Theme theme);

// Applies `theme` to the application. System gives back the style and palette the
// application started with, which follow the desktop's colour scheme where the platform does.
void applyTheme(Theme theme);
// The theme applied last (System before any).
Theme currentTheme();

// The palette the Dark theme uses.
QPalette darkPalette();

// Adds View > Theme with System, Light and Dark to `view`: choosing one applies and keeps it.
void addThemeMenu(QMenu* view);

}  // namespace tallow
