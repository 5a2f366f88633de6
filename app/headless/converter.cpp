#include "app/headless/converter.h"

#include "app/headless/detect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace tallow {

QString defaultConverterFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Program Files/Limnkit");
#else
    return QStringLiteral("/usr/lib/tallowmere");
#endif
}

QString findConverter(const QString& exeDir, const QString& fixedDir) {
    const QString fromEnv = qEnvironmentVariable("AOLDB_LIMNCONV");
    if (!fromEnv.isEmpty() && QFileInfo::exists(fromEnv)) return fromEnv;

    const QStringList folders = {exeDir, exeDir + QStringLiteral("/Limnkit"), exeDir + QStringLiteral("/.."),
                                 exeDir + QStringLiteral("/../.."), fixedDir};
    const QStringList names = {QStringLiteral("limnconv.exe"), QStringLiteral("limnconv"),
                               QStringLiteral("Limnkit/limnconv.exe")};
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        for (const QString& name : names) {
            const QString candidate = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
        }
    }
    return QString();
}

QString findConverter() { return findConverter(executableDir()); }

ConverterRunner::ConverterRunner() = default;
ConverterRunner::~ConverterRunner() = default;

QString ConverterRunner::locate() const {
    return findConverter(exeDir.isEmpty() ? executableDir() : exeDir, fixedDir);
}

bool ConverterRunner::run(const QByteArray& bytes, QString& outputPath) {
    lastError_.clear();
    const QString converter = locate();
    if (converter.isEmpty()) return false;

    if (!folder_ && !folderFailed_) {
        folder_ = std::make_unique<QTemporaryDir>();
        if (!folder_->isValid()) {
            folder_.reset();
            folderFailed_ = true;
        }
    }
    if (folderFailed_) return false;

    const QString inputPath = folder_->filePath(QStringLiteral("rec.art"));
    outputPath = folder_->filePath(QStringLiteral("rec.png"));
    // The same output name serves every conversion: an old file must not pass for a new one.
    QFile::remove(outputPath);
    {
        QFile input(inputPath);
        if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        if (input.write(bytes) != bytes.size()) return false;
    }

    // Started with an absolute path so that neither PATH nor the changed working folder
    // can pick a different program than the one found.
    const QFileInfo program(converter);
    QProcess process;
    process.setWorkingDirectory(program.absolutePath());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program.absoluteFilePath(), {inputPath, outputPath});
    if (!process.waitForFinished(timeLimitMs)) {
        process.kill();
        process.waitForFinished(-1);
        return false;
    }

    // A converter that crashed may have left half a file behind: only a normal exit counts.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
        QFileInfo(outputPath).size() > 0)
        return true;

    lastError_ = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return false;
}

}  // namespace tallow
