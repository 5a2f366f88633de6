// limnconv-standin INPUT OUTPUT: stands in for the picture converter in tests and the sample.
// It understands only a small picture format of our own, and can be told by the input to
// fail, to leave an empty output, to hang or to crash:
//
//   "JGRGB" u16 width u16 height (little-endian) then width*height RGB triples -> PNG, exit 0
//   "JGFAIL:" text      -> text on stderr, exit 1, no output
//   "JGEMPTY"           -> empty output file, exit 0
//   "JGNOTHING"         -> exit 0 without touching the output file
//   "JGHANG"            -> never finishes
//   "JGCRASH"           -> writes part of an output file, then dies by a signal
//   "JGSPAWN"           -> starts a child that sleeps for a minute (its process id goes to the
//                          trace file as "child PID"), then never finishes itself
//   "JGNOISE"           -> 300 lines of error text on stderr, exit 1
//   anything else       -> "not a stand-in picture" on stderr (nothing with
//                          LIMNCONV_STANDIN_QUIET set), exit 1
//
// With LIMNCONV_STANDIN_TRACE set, it appends its process id, working folder and arguments to that file.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

int failWith(const char* text) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    return 1;
}

void trace(int argc, char** argv) {
    const QByteArray path = qgetenv("LIMNCONV_STANDIN_TRACE");
    if (path.isEmpty()) return;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write("pid " + QByteArray::number(QCoreApplication::applicationPid()) + "\n");
    file.write("cwd " + QDir::currentPath().toUtf8() + "\n");
    file.write("argc " + QByteArray::number(argc - 1) + "\n");
    for (int i = 1; i < argc; ++i) file.write(QByteArray("arg ") + argv[i] + "\n");
}

unsigned readU16(const QByteArray& data, qsizetype at) {
    return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
}

int convertRgb(const QByteArray& input, const QString& outputPath) {
    constexpr qsizetype kHeader = 9;
    if (input.size() < kHeader) return failWith("truncated header");
    const unsigned width = readU16(input, 5);
    const unsigned height = readU16(input, 7);
    if (width == 0 || height == 0) return failWith("empty picture");
    if (input.size() - kHeader < static_cast<qsizetype>(width) * height * 3) return failWith("truncated pixels");

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    const auto* p = reinterpret_cast<const unsigned char*>(input.constData()) + kHeader;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x, p += 3)
            image.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(p[0], p[1], p[2]));
    if (!image.save(outputPath, "PNG")) return failWith("cannot write the output file");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    trace(argc, argv);
    if (argc != 3) return failWith("usage: limnconv-standin INPUT OUTPUT");
    const QString inputPath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);

    QFile inputFile(inputPath);
    if (!inputFile.open(QIODevice::ReadOnly)) return failWith("cannot read the input file");
    const QByteArray input = inputFile.readAll();

    if (input.startsWith("JGRGB")) return convertRgb(input, outputPath);
    if (input.startsWith("JGFAIL:")) {
        std::fwrite(input.constData() + 7, 1, static_cast<size_t>(input.size() - 7), stderr);
        return 1;
    }
    if (input.startsWith("JGEMPTY")) {
        QFile out(outputPath);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) ? 0 : failWith("cannot write the output file");
    }
    if (input.startsWith("JGNOTHING")) return 0;
    if (input.startsWith("JGHANG")) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (input.startsWith("JGCRASH")) {
        QFile out(outputPath);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write("\x89PNG");
        out.close();
#ifdef SIGKILL
        std::raise(SIGKILL);  // dies by a signal without leaving a core file behind
#endif
        std::abort();
    }
    if (input.startsWith("JGNOISE")) {
        for (int i = 1; i <= 300; ++i) std::fprintf(stderr, "error %d: bad stripe\n", i);
        return 1;
    }
#ifdef Q_OS_UNIX
    if (input.startsWith("JGSPAWN")) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::sleep(60);
            ::_exit(0);
        }
        const QByteArray path = qgetenv("LIMNCONV_STANDIN_TRACE");
        if (!path.isEmpty() && child > 0) {
            QFile file(QString::fromLocal8Bit(path));
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("child " + QByteArray::number(static_cast<qint64>(child)) + "\n");
        }
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
#endif
    if (qEnvironmentVariableIsSet("LIMNCONV_STANDIN_QUIET")) return 1;
    return failWith("not a stand-in picture");
}
