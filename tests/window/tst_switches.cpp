// The program's switches answer without a display: run as over SSH or on a text console,
// with no display to connect to.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class SwitchesTest : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QByteArray out;
        QByteArray err;
    };

    // Runs the program with `arguments` and no display at all: a widgets application would
    // abort ("could not connect to display").
    static Run run(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TALLOW_BIN_DIR "/tallowmere"), arguments);
        Run result;
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(5000);
            return result;
        }
        result.exitCode = process.exitCode();
        result.status = process.exitStatus();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private slots:
    void switchesNeedNoDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");  // a pattern for the whole output
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << "Usage: tallowmere \\[DATABASE\\]\n(.*\n)*.*--detect.*\n(.*\n)*.*--version.*\n(.*\n)*";
        QTest::newRow("help, further arguments ignored") << QStringList{"--help", "x.idx"} << 0 << "Usage: (.*\n)+";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "tallowmere \\d+\\.\\d+\\.\\d+\n";
        // The build folder holds no main.idx, nor do its nearest ancestors in a scratch build.
        QTest::newRow("detect") << QStringList{"--detect"} << -1 << "(.*main\\.idx|\\(no AOL main\\.idx detected near the exe\\))\n";
    }
    void switchesNeedNoDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const Run r = run(arguments);
        QCOMPARE(r.status, QProcess::NormalExit);
        if (exitCode >= 0) QCOMPARE(r.exitCode, exitCode);
        else QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(QString::number(r.exitCode)));
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(output));
        QVERIFY2(pattern.match(QString::fromLocal8Bit(r.out)).hasMatch(), r.out.constData());
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    }

    // Only the exact spelling is a switch; anything else is a file name for the window,
    // which needs a display (and here has none).
    void otherSpellingsAreFileNames_data() {
        QTest::addColumn<QString>("argument");
        QTest::newRow("--HELP") << "--HELP";
        QTest::newRow("--Version") << "--Version";
    }
    void otherSpellingsAreFileNames() {
        QFETCH(QString, argument);
        const Run r = run({argument});
        QVERIFY(r.status == QProcess::CrashExit || r.exitCode != 0);
        QVERIFY(!r.out.startsWith("Usage"));
        QVERIFY(!r.out.startsWith("tallowmere "));
    }
};

QTEST_GUILESS_MAIN(SwitchesTest)
#include "tst_switches.moc"
