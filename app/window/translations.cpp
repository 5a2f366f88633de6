/*
 * Picks one language from the user's ordered list and installs up to two translators for it, the
 * program's own and Qt's. chooseTranslation only looks for files; installTranslations then loads
 * from the same folders in the same order. The program's translation is required and Qt's is
 * optional, so the returned code depends on the first alone.
 */
#include "app/window/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace tallow {

namespace {

const QString kPrefix = QStringLiteral("tallowmere_");

}  // namespace

QStringList translationFolders() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir + QStringLiteral("/translations"), exeDir + QStringLiteral("/../share/tallowmere/translations")};
}

// The order of languages outranks the order of folders: each language is tried in all folders
// before the next one. "de-AT" is reduced to "de" and looks for tallowmere_de.qm; with "fr"
// second, French is reached only if no folder has that file.
QString chooseTranslation(const QStringList& uiLanguages, const QStringList& folders) {
    for (const QString& uiLanguage : uiLanguages) {
        const QLocale locale(uiLanguage);
        if (locale.language() == QLocale::English || locale.language() == QLocale::C) return QString();
        const QString code = QLocale::languageToCode(locale.language());
        for (const QString& folder : folders)
            if (QFileInfo(QDir(folder).filePath(kPrefix + code + QStringLiteral(".qm"))).isFile()) return code;
    }
    return QString();
}

QString installTranslations(QCoreApplication& app) {
    const QStringList folders = translationFolders();
    const QString language = chooseTranslation(QLocale::system().uiLanguages(), folders);
    if (language.isEmpty()) return QString();
    // The unique_ptr deletes the translator if loading fails; once released after success, it
    // belongs to its parent, the application.
    auto own = std::make_unique<QTranslator>(&app);
    bool loaded = false;
    for (const QString& folder : folders)
        if (!loaded) loaded = own->load(kPrefix + language, folder);
    if (!loaded) return QString();
    QCoreApplication::installTranslator(own.release());
    // Qt's own texts: where Qt keeps them, else beside ours (a program carried with its own Qt,
    // as on Windows). They may be missing altogether: ours still apply.
    auto qt = std::make_unique<QTranslator>(&app);
    bool qtLoaded = false;
    for (const QString& folder : QStringList{QLibraryInfo::path(QLibraryInfo::TranslationsPath)} + folders)
        if (!qtLoaded) qtLoaded = qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (qtLoaded) QCoreApplication::installTranslator(qt.release());
    return language;
}

}  // namespace tallow
