// Two rounds of the two-machine tool with the simulated sync: it runs, loses
// no memo and finds every picture on the second machine. Nothing is timed.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class sync_rounds_test : public QObject {
    Q_OBJECT

private slots:
    void two_simulated_rounds_lose_nothing()
    {
        QProcess p;
        p.start(QStringLiteral(PELIO_SYNC_ROUNDS), {QStringLiteral("--rounds"), QStringLiteral("2")});
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(out.contains(QStringLiteral("\nlost: 0\n")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("round 2: ")), qPrintable(out));
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("pictures shown: (\\d+) of (\\d+)")).match(out);
        QVERIFY2(shown.hasMatch(), qPrintable(out));
        QVERIFY(shown.captured(2).toInt() > 0);
        QCOMPARE(shown.captured(1), shown.captured(2));
    }
};

QTEST_GUILESS_MAIN(sync_rounds_test)
#include "sync_rounds_test.moc"
