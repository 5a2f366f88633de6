#include "app/window/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace tallow {

QStringList translationFolders() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir + QStringLiteral("/translations"), exeDir + QStringLiteral("/../share/tallowmere/translations")};
}

QString installTranslations(QCoreApplication& app) {
    const QStringList folders = translationFolders();
    for (const QString& uiLanguage : QLocale::system().uiLanguages()) {
        const QLocale locale(uiLanguage);
        if (locale.language() == QLocale::English || locale.language() == QLocale::C) return QString();
        auto own = std::make_unique<QTranslator>(&app);
        bool loaded = false;
        for (const QString& folder : folders) {
            loaded = own->load(QStringLiteral("tallowmere_") + QLocale::languageToCode(locale.language()), folder);
            if (loaded) break;
        }
        if (!loaded) continue;
        QCoreApplication::installTranslator(own.release());
        // Qt's own texts may be missing (a system without Qt's translations): ours still apply.
        auto qt = std::make_unique<QTranslator>(&app);
        if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt.release());
        return QLocale::languageToCode(locale.language());
    }
    return QString();
}

}  // namespace tallow
