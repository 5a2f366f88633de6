// install-mime-probe FILE...: prints "FILE<TAB>NAME" with the MIME type the desktop's MIME
// database gives each file, so a test can check what the installed type description matches.
// Which MIME database is read follows XDG_DATA_DIRS and XDG_DATA_HOME.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase db;
    QStringList files = app.arguments();
    files.removeFirst();
    for (const QString& file : files)
        std::printf("%s\t%s\n", qPrintable(file), qPrintable(db.mimeTypeForFile(file).name()));
    return 0;
}
