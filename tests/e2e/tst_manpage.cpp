// The manual page zarvel32(1) that the build makes, against what `zarvel32 --help` prints:
// the same options and the same synopsis, and a page that man renders without a warning.

#include "tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {
QString HelpText()
{
    const ZarvelRun run = RunZarvelHeadless({QStringLiteral("--help")});
    return run.status == 0 ? QString::fromUtf8(run.out) : QString();
}

// The page as man prints it in plain text (no terminal, so no emphasis), and its warnings.
bool RenderPage(QString *text, QString *warnings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    QProcess man;
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), QStringLiteral(ZARVEL_MAN_PAGE)});
    if (!man.waitForFinished(60000) || man.exitStatus() != QProcess::NormalExit || man.exitCode() != 0)
        return false;
    *text = QString::fromUtf8(man.readAllStandardOutput());
    *warnings = QString::fromUtf8(man.readAllStandardError());
    return true;
}

QSet<QString> Matches(const QString &text, const QString &pattern)
{
    QSet<QString> found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}
} // namespace

class TestManPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
            QSKIP("man (man-db) is not installed; scripts/deps.sh installs it");
        QVERIFY2(QFile::exists(QStringLiteral(ZARVEL_MAN_PAGE)), "the build made no manual page");
    }

    // Every option --help lists has its paragraph, with its value name, in the page, and the
    // page has no option that --help lacks.
    void optionsAreThoseOfTheHelp()
    {
        const QString help = HelpText();
        QVERIFY(!help.isEmpty());
        QFile page(QStringLiteral(ZARVEL_MAN_PAGE));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString roff = QString::fromUtf8(page.readAll());
        const QSet<QString> inHelp = Matches(help, QStringLiteral("^  (--[a-z-]+(?: [A-Z]+)?)  "));
        // ".BI "\-\-list " ARCHIVE" as the words of its heading: "--list ARCHIVE".
        QSet<QString> inPage;
        for (QString heading : Matches(roff, QStringLiteral("^\\.BI? (\"?\\\\-\\\\-.*)$")))
            inPage << heading.remove(QLatin1Char('\\')).remove(QLatin1Char('"')).simplified();
        QVERIFY(inHelp.size() >= 3);
        QCOMPARE(inPage, inHelp);
    }

    // The synopsis shows the usage lines of --help, in their order, and man warns of nothing.
    void pageShowsTheUsageAndRendersCleanly()
    {
        QString text;
        QString warnings;
        QVERIFY(RenderPage(&text, &warnings));
        QCOMPARE(warnings, QString());
        const QString usage = HelpText().section(QStringLiteral("\n\n"), 0, 0).remove(QStringLiteral("usage: "));
        const QString synopsis = text.section(QStringLiteral("SYNOPSIS\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
        QStringList usageLines;
        for (const QString &line : usage.split(QLatin1Char('\n')))
            usageLines << line.simplified();
        QStringList synopsisLines;
        for (const QString &line : synopsis.split(QLatin1Char('\n')))
            synopsisLines << line.simplified();
        QCOMPARE(synopsisLines, usageLines);
        for (const char *section : {"MODES", "OPTIONS", "EXIT STATUS", "FILES", "ENVIRONMENT"})
            QVERIFY2(text.contains(QLatin1String("\n") + QLatin1String(section) + QLatin1String("\n")), section);
    }
};

QTEST_GUILESS_MAIN(TestManPage)
#include "tst_manpage.moc"
