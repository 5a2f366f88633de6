// tallowmere-icons OUTDIR SIZE...: writes the window icon as OUTDIR/SIZExSIZE/apps/tallowmere.png
// for each size, the layout of an icon theme folder, so the installed desktop entry shows the
// same picture as the running window.
#include "app/headless/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
    std::fputs("Usage: tallowmere-icons OUTDIR SIZE...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The icon is painted on an image; no display is needed or wanted at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.size() < 2) return usage();
    const QString outDir = args.takeFirst();

    const QImage master = tallow::windowIconImage();
    for (const QString& sizeText : args) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "tallowmere-icons: not an icon size: %s\n", qPrintable(sizeText));
            return usage();
        }
        // Area-averaged downscaling keeps the small sizes crisp instead of aliased.
        const QImage image = size == master.width()
                                 ? master
                                 : master.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = dir + QStringLiteral("/tallowmere.png");
        if (!QDir().mkpath(dir) || !image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "tallowmere-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
