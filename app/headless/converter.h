#pragma once
// Finding and running the companion picture converter (ART pictures to PNG).

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QTemporaryDir;

namespace tallow {

inline constexpr int kConverterTimeLimitMs = 15000;

// The last folder of the converter search, after the ones around the program.
QString defaultConverterFolder();

// The converter's path: AOLDB_LIMNCONV when something exists there, else the first existing
// "limnconv.exe", "limnconv" or "Limnkit/limnconv.exe" in exeDir, exeDir/Limnkit, exeDir/..,
// exeDir/../.. and fixedDir (cleaned), else an empty text. Asked afresh on every call.
QString findConverter(const QString& exeDir, const QString& fixedDir = defaultConverterFolder());

// The same search from the running program's folder.
QString findConverter();

// Runs the converter on bytes, one conversion at a time, with the run's temporary folder
// ("rec.art" in, "rec.png" out). The folder is made on first use and removed with the runner.
// The converter runs in a process group of its own, which is ended when the conversion ends,
// so nothing it started outlives it. Conversions from several threads take turns.
class ConverterRunner {
public:
    ConverterRunner();
    ~ConverterRunner();
    ConverterRunner(const ConverterRunner&) = delete;
    ConverterRunner& operator=(const ConverterRunner&) = delete;

    // True when the converter exited normally with code 0 and left a non-empty output file;
    // `outputPath` receives that file's path. On failure lastError() holds the converter's
    // trimmed error output (empty after a time-out, a failed start or a setup failure).
    bool run(const QByteArray& bytes, QString& outputPath);
    // The same, but the converter is also ended as soon as `cancelled` answers true (asked
    // about every 20 ms), and after `limitMs` (at most timeLimitMs) when that is not negative.
    bool run(const QByteArray& bytes, QString& outputPath, const std::function<bool()>& cancelled, int limitMs = -1);
    // The same for a runner shared between threads: `useOutput` gets the output file's path
    // while this run still holds its turn, so another thread's run cannot replace the file
    // meanwhile, and `error` receives this run's error text (lastError() may already hold
    // another run's).
    bool run(const QByteArray& bytes, const std::function<void(const QString& outputPath)>& useOutput, QString& error,
             const std::function<bool()>& cancelled, int limitMs = -1);

    // The error text of the last run, or empty.
    const QString& lastError() const { return lastError_; }

    // The converter this runner would start now, or an empty text.
    QString locate() const;

    // How long one conversion may take before the converter is killed.
    int timeLimitMs = kConverterTimeLimitMs;
    // The error text keeps at most this many lines of the converter's error output.
    static constexpr int kErrorLines = 8;
    // Where the search starts; empty means the running program's folder.
    QString exeDir;
    QString fixedDir = defaultConverterFolder();

private:
    // One conversion; the caller holds turn_.
    bool runHeld(const QByteArray& bytes, QString& outputPath, const std::function<bool()>& cancelled, int limitMs);

    std::unique_ptr<QTemporaryDir> folder_;
    bool folderFailed_ = false;
    QString lastError_;
    std::mutex turn_;
};

}  // namespace tallow
