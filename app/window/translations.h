#pragma once
// The window in the user's language: its own texts and Qt's (standard buttons and dialogs).

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace tallow {

// The folders searched for the window's compiled translations: beside the program (the build
// tree), then where an installed copy keeps its shared data.
QStringList translationFolders();

// The first of `uiLanguages` ("de-AT", "fr") that has a compiled translation in `folders`, as
// its language code ("de"); empty when English, the language the texts are written in, comes
// first or when none has one.
QString chooseTranslation(const QStringList& uiLanguages, const QStringList& folders);

// Installs the window's translation and Qt's own for the first of the user's languages
// (QLocale::system().uiLanguages()) that has one. English, the language the texts are written
// in, ends the search: a user who puts English before German sees English. Returns the
// language installed ("de", "fr"), empty when the texts stay as written.
QString installTranslations(QCoreApplication& app);

}  // namespace tallow
