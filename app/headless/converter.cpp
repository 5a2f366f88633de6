#include "app/headless/converter.h"

#include "app/headless/detect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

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

namespace {

// More error output than this is read and dropped: a converter could write without end.
constexpr qsizetype kErrorBytesKept = 64 * 1024;
constexpr int kErrorLineChars = 300;
constexpr int kPollMs = 20;

// The first lines of an error output, each cut to a readable length, marked when cut.
QString firstLines(const QString& text, bool cutShort) {
    // A converter built for Windows ends its lines with CR LF.
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = unified.split(QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : lines) {
        if (kept.size() == ConverterRunner::kErrorLines) {
            cutShort = true;
            break;
        }
        kept << (line.size() > kErrorLineChars ? line.left(kErrorLineChars) + QStringLiteral("...") : line);
    }
    QString out = kept.join(QLatin1Char('\n'));
    if (cutShort) out += QStringLiteral("\n...");
    return out;
}

// Ends every process left in the converter's group, the converter's own children included.
void endProcessGroup(qint64 group) {
#ifdef Q_OS_UNIX
    if (group > 0) ::kill(-static_cast<pid_t>(group), SIGKILL);
#else
    Q_UNUSED(group);
#endif
}

}  // namespace

ConverterRunner::ConverterRunner() = default;
ConverterRunner::~ConverterRunner() = default;

QString ConverterRunner::locate() const {
    return findConverter(exeDir.isEmpty() ? executableDir() : exeDir, fixedDir);
}

bool ConverterRunner::run(const QByteArray& bytes, QString& outputPath) { return run(bytes, outputPath, {}); }

bool ConverterRunner::run(const QByteArray& bytes, QString& outputPath, const std::function<bool()>& cancelled,
                          int limitMs) {
    const std::lock_guard<std::mutex> turn(turn_);
    return runHeld(bytes, outputPath, cancelled, limitMs);
}

bool ConverterRunner::run(const QByteArray& bytes, const std::function<void(const QString& outputPath)>& useOutput,
                          QString& error, const std::function<bool()>& cancelled, int limitMs) {
    const std::lock_guard<std::mutex> turn(turn_);
    QString outputPath;
    const bool converted = runHeld(bytes, outputPath, cancelled, limitMs);
    error = lastError_;
    if (converted && useOutput) useOutput(outputPath);
    return converted;
}

bool ConverterRunner::runHeld(const QByteArray& bytes, QString& outputPath, const std::function<bool()>& cancelled,
                              int limitMs) {
    lastError_.clear();
    if (cancelled && cancelled()) return false;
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
#ifdef Q_OS_UNIX
    // A group of its own, so that ending it ends whatever the converter started as well.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    const int limit = limitMs < 0 ? timeLimitMs : std::min(limitMs, timeLimitMs);
    process.start(program.absoluteFilePath(), {inputPath, outputPath});
    if (!process.waitForStarted(std::max(limit, 1))) {
        if (process.error() == QProcess::FailedToStart)
            lastError_ = QStringLiteral("cannot start %1: %2").arg(QDir::toNativeSeparators(converter), process.errorString());
        process.kill();
        process.waitForFinished(-1);
        return false;
    }
    const qint64 group = process.processId();
    QElapsedTimer clock;  // the limit counts from the converter's start, as a busy machine may be slow to start it
    clock.start();

    QByteArray errors;
    bool errorsCut = false;
    auto collectErrors = [&] {
        const QByteArray chunk = process.readAllStandardError();
        const qsizetype room = kErrorBytesKept - errors.size();
        if (chunk.size() > room) errorsCut = true;
        errors += chunk.left(std::max<qsizetype>(room, 0));
    };
    bool finished = false;
    for (;;) {
        if (process.waitForFinished(kPollMs) || process.state() == QProcess::NotRunning) {
            finished = true;
            break;
        }
        collectErrors();
        if (clock.elapsed() >= limit || (cancelled && cancelled())) break;
    }
    endProcessGroup(group);
    if (!finished) {
        process.kill();
        process.waitForFinished(-1);
        return false;
    }
    collectErrors();

    // A converter that crashed may have left half a file behind: only a normal exit counts.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
        QFileInfo(outputPath).size() > 0)
        return true;

    lastError_ = firstLines(QString::fromLocal8Bit(errors).trimmed(), errorsCut);
    return false;
}

}  // namespace tallow
