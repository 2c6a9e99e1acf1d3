// The Windows program under Wine, against the recording test engine: each case
// starts the real OrvantaApp.exe and reads what the engine and the recording
// dwmapi.dll wrote down.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Launches the Windows program once per case and checks the event log it leaves behind. A case
// passes its switches as environment variables to start(), which runs the program to its end under
// Wine and returns a Run with the exit code and the log lines. The case then picks lines by their
// first field and compares the fields or their order. Runs share one Wine server and its registry,
// so the theme value set by one case is still there for the next, while each run gets a log file
// of its own.
struct Run {
    // Stays -1 when the run timed out or crashed, so it matches neither expected code, 0 or 1.
    int exitCode = -1;
    bool finished = false;
    QStringList log;

    // The bar is part of the match, so "arg" does not pick up "argc|4". Events logged as a bare
    // word, such as "redraw", have no bar and must be looked up in the log itself.
    QStringList lines(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : log)
            if (l.startsWith(prefix + QLatin1Char('|')))
                out << l;
        return out;
    }
    // Splits the first matching line only. Index 0 is the prefix itself, so the data starts at 1,
    // and empty fields keep their place. Without a match the list is empty, and value() on it
    // gives an empty string rather than failing on the index.
    QStringList fields(const QString &prefix) const
    {
        const QStringList l = lines(prefix);
        return l.isEmpty() ? QStringList() : l.first().split(QLatin1Char('|'));
    }
};

const QString kThemeKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");

} // namespace

class TestWindowsHost : public QObject {
    Q_OBJECT

    QTemporaryDir _logs;
    // Numbers the log files. The recorders append, so a reused name would mix the events of two
    // runs.
    int _runs = 0;

    // The override "n" allows only the native dwmapi.dll, with no fallback to the built-in one.
    // The empty setting for mscoree and mshtml disables both, which keeps Wine from asking to
    // install its .NET and HTML packages.
    QProcessEnvironment wineEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // Our recording dwmapi.dll beside the program instead of Wine's own.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("dwmapi=n;mscoree,mshtml="));
        return env;
    }

    // Returns false if the command did not start or ran longer than 60 seconds, and leaves the
    // caller's exit code as it was. A crash still returns true but reports -1, so callers have to
    // look at both results.
    static bool wine(const QStringList &args, const QProcessEnvironment &env, int *exitCode = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QStringLiteral(ORV_WINDOWS_BIN_DIR));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("wine"), args);
        if (!p.waitForFinished(60000)) {
            // The second wait reaps the killed process before its QProcess object is destroyed.
            p.kill();
            p.waitForFinished();
            return false;
        }
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return true;
    }

    // An empty value removes the setting, any other is written as a REG_DWORD. The result of the
    // removal is not checked, since the command also fails when the setting is already absent,
    // which is the state wanted.
    void setLightTheme(const QString &value)
    {
        int code = -1;
        if (value.isEmpty())
            wine({QStringLiteral("reg"), QStringLiteral("delete"), kThemeKey, QStringLiteral("/v"),
                  QStringLiteral("AppsUseLightTheme"), QStringLiteral("/f")},
                 wineEnvironment(), &code);
        else
            QVERIFY(wine({QStringLiteral("reg"), QStringLiteral("add"), kThemeKey, QStringLiteral("/v"),
                          QStringLiteral("AppsUseLightTheme"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
                          QStringLiteral("/d"), value, QStringLiteral("/f")},
                         wineEnvironment(), &code)
                     && code == 0);
    }

    Run start(const QStringList &arguments, const QMap<QString, QString> &testEnv)
    {
        // Wine maps drive Z: to the root of the Unix file system, so /tmp/x/run1.log here is
        // Z:/tmp/x/run1.log to the program.
        const QString logPath = _logs.filePath(QStringLiteral("run%1.log").arg(++_runs));
        QProcessEnvironment env = wineEnvironment();
        env.insert(QStringLiteral("ORV_TEST_LOG"), QStringLiteral("Z:") + logPath);
        env.insert(QStringLiteral("ORV_TEST_CLOSE_AFTER_FRAME"), QStringLiteral("1"));
        // Inserted last, so a case can replace the defaults set above.
        for (auto it = testEnv.begin(); it != testEnv.end(); ++it)
            env.insert(it.key(), it.value());
        Run run;
        run.finished = wine(QStringList{QStringLiteral("OrvantaApp.exe")} + arguments, env, &run.exitCode);
        QFile f(logPath);
        // A log that was never written gives an empty list, not an error; the cases notice it
        // through the lines they miss.
        if (f.open(QIODevice::ReadOnly))
            run.log = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_logs.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(ORV_WINDOWS_BIN_DIR "/OrvantaApp.exe")), "the Windows program is not built");
        // One server for all the runs: starting it costs more than a run.
        QProcess::startDetached(QStringLiteral("wineserver"), {QStringLiteral("-p")});
    }

    // The server was started to stay without clients, so it has to be ended explicitly.
    void cleanupTestCase()
    {
        QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    }

    // One ordinary start, read from every side.
    void startsHiddenRegistersAndClosesCleanly()
    {
        setLightTheme(QString());
        const Run run = start({QStringLiteral("one"), QString(), QStringLiteral("three"), QStringLiteral("Ορβάντα")},
                              {{QStringLiteral("ORV_TEST_DPI"), QStringLiteral("96")}});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);

        // The project: the three paths in "data", the default entry point.
        QCOMPARE(run.fields(QStringLiteral("project")),
                 (QStringList{QStringLiteral("project"), QStringLiteral("data\\assets"), QStringLiteral("data\\icudtl.dat"),
                              QStringLiteral("data\\app.so"), QString()}));
        // Every argument after the program, in order; the empty one keeps its place.
        QCOMPARE(run.fields(QStringLiteral("argc")).value(1), QStringLiteral("4"));
        // Arguments are logged as the hex of their UTF-8 bytes, which keeps Greek letters and bars
        // out of the line format: "one" becomes 6f6e65, and the empty argument leaves nothing
        // after the last bar.
        QCOMPARE(run.lines(QStringLiteral("arg")),
                 (QStringList{QStringLiteral("arg|0|") + QString::fromLatin1(QByteArray("one").toHex()),
                              QStringLiteral("arg|1|"),
                              QStringLiteral("arg|2|") + QString::fromLatin1(QByteArray("three").toHex()),
                              QStringLiteral("arg|3|") + QString::fromLatin1(QStringLiteral("Ορβάντα").toUtf8().toHex())}));

        // The eight registrations, in order, each plug-in with its own registrar.
        QStringList order;
        // Drops the first field, so "registrar|PrintingPlugin" leaves "PrintingPlugin".
        for (const QString &l : run.lines(QStringLiteral("registrar")))
            order << l.section(QLatin1Char('|'), 1);
        QCOMPARE(order, (QStringList{QStringLiteral("DeepLinksPlugin"), QStringLiteral("DesktopSignInPlugin"),
                                     QStringLiteral("FileSelectionPlugin"), QStringLiteral("FirebaseAuthPluginCApi"),
                                     QStringLiteral("FirebaseCorePluginCApi"), QStringLiteral("PermissionsPlugin"),
                                     QStringLiteral("PrintingPlugin"), QStringLiteral("UrlLauncherPlugin")}));
        // With the other events filtered out, a plug-in's channel line must directly follow its
        // own registrar line, because it claims the channel during its registration.
        const QStringList regAndChannels = run.log.filter(QRegularExpression(QStringLiteral("^(registrar|channel)\\|")));
        const int deep = regAndChannels.indexOf(QStringLiteral("registrar|DeepLinksPlugin"));
        QCOMPARE(regAndChannels.value(deep + 1), QStringLiteral("channel|DeepLinksPlugin|orvanta/deep_links"));
        const int url = regAndChannels.indexOf(QStringLiteral("registrar|UrlLauncherPlugin"));
        QCOMPARE(regAndChannels.value(url + 1), QStringLiteral("channel|UrlLauncherPlugin|orvanta/url_launcher"));
        // Eight registrations but six channels: two of the plug-ins claim none.
        QCOMPARE(run.lines(QStringLiteral("channel")).size(), 6);

        // Hidden until the engine's first frame, shown by it; the view is the child.
        const QStringList before = run.fields(QStringLiteral("frame-before"));
        // Fields of this line: 1 visible, 2 to 5 left, top, width and height, 6 title, 7 icon, 8
        // parent.
        QCOMPARE(before.value(1), QStringLiteral("0"));
        QCOMPARE(before.value(6), QStringLiteral("Orvanta App"));
        QCOMPARE(before.value(7), QStringLiteral("icon"));
        QCOMPARE(before.value(8), QStringLiteral("child"));
        QCOMPARE(run.fields(QStringLiteral("frame-after")).value(1), QStringLiteral("1"));
        // The plug-ins are in before the frame is asked for; the engine goes with the window.
        QVERIFY(run.log.indexOf(QStringLiteral("registrar|UrlLauncherPlugin")) < run.log.indexOf(QStringLiteral("redraw")));
        // "destroy" is a whole line and is found as text; the frame line carries a rectangle, so
        // it needs a pattern.
        QVERIFY(run.log.indexOf(QStringLiteral("destroy")) > run.log.indexOf(QRegularExpression(QStringLiteral("^frame-after"))));

        // The program's resources.
        QCOMPARE(run.fields(QStringLiteral("version")).mid(1, 2),
                 (QStringList{QStringLiteral("2.2.30+1"), QStringLiteral("2.2.30+1")}));
        QCOMPARE(run.fields(QStringLiteral("icon101")).value(1), QStringLiteral("1"));
        QCOMPARE(run.fields(QStringLiteral("manifest")),
                 (QStringList{QStringLiteral("manifest"), QStringLiteral("PerMonitorV2"), QStringLiteral("asInvoker")}));
    }

    void scalesToTheMonitorDpi_data()
    {
        QTest::addColumn<QString>("dpi");
        QTest::addColumn<QStringList>("rect");
        // Left, top, width and height are the values at 96 scaled by dpi / 96. At 120 the factor
        // is 1.25: 1280 gives 1600, 720 gives 900, and 10 gives 12.5, cut to 12.
        QTest::newRow("96") << "96" << QStringList{"10", "10", "1280", "720"};
        QTest::newRow("120 (12.5 truncated)") << "120" << QStringList{"12", "12", "1600", "900"};
        QTest::newRow("144") << "144" << QStringList{"15", "15", "1920", "1080"};
    }
    void scalesToTheMonitorDpi()
    {
        QFETCH(QString, dpi);
        QFETCH(QStringList, rect);
        const Run run = start({}, {{QStringLiteral("ORV_TEST_DPI"), dpi}});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // Shows that the host asked with a real monitor handle, not null.
        QCOMPARE(run.fields(QStringLiteral("dpi-query")).value(1), QStringLiteral("monitor"));
        QCOMPARE(run.fields(QStringLiteral("frame-before")).mid(2, 4), rect);
    }

    void followsTheLightOrDarkSetting_data()
    {
        QTest::addColumn<QString>("appsUseLightTheme");
        QTest::addColumn<QStringList>("attributes");
        // The fields are attribute, value and size in bytes. The value is the inverse of the
        // setting: 0 for the light theme turns the attribute to 1.
        QTest::newRow("0: dark") << "0" << QStringList{"dwm|20|1|4", "dwm|20|1|4"};
        QTest::newRow("1: light") << "1" << QStringList{"dwm|20|0|4", "dwm|20|0|4"};
        // The setting is deleted, and then no attribute may be set at all, neither at the start
        // nor on the colour change.
        QTest::newRow("absent: untouched") << QString() << QStringList{};
    }
    void followsTheLightOrDarkSetting()
    {
        QFETCH(QString, appsUseLightTheme);
        QFETCH(QStringList, attributes);
        setLightTheme(appsUseLightTheme);
        // The second attribute comes from the colour change sent after the frame.
        const Run run = start({}, {{QStringLiteral("ORV_TEST_SEND_SETTING_CHANGES"), QStringLiteral("1")}});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines(QStringLiteral("dwm")), attributes);
        // A font change reaches the engine too.
        QVERIFY(run.log.contains(QStringLiteral("reload-fonts")));
    }

    void followsMovesResizesAndActivation()
    {
        const Run run = start({}, {{QStringLiteral("ORV_TEST_SEND_SETTING_CHANGES"), QStringLiteral("1")}});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        // The rectangle Windows suggests on a DPI change is taken as it is.
        QCOMPARE(run.fields(QStringLiteral("after-dpichange")).mid(2, 4),
                 (QStringList{QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("1500"), QStringLiteral("800")}));
        // After a resize the view fills the client area exactly.
        const QStringList r = run.fields(QStringLiteral("after-resize"));
        // The event name, then the view's left, top, width and height, then the client area's
        // width and height.
        QCOMPARE(r.size(), 7);
        QCOMPARE(r.mid(1, 2), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
        QCOMPARE(r.value(3), r.value(5));
        QCOMPARE(r.value(4), r.value(6));
        // The window was made 900 wide outside, so its client area must be a little narrower. The
        // bounds also catch a window that kept its earlier width of 1500.
        QVERIFY(r.value(3).toInt() < 900 && r.value(3).toInt() > 800);
        QCOMPARE(run.fields(QStringLiteral("focus")).value(1), QStringLiteral("view"));
    }

    void exitsWithOneWhenTheEngineFails_data()
    {
        QTest::addColumn<QString>("failure");
        // "controller" makes creation return null; "view" returns a controller that has no view.
        // The host has to notice both.
        QTest::newRow("no engine") << "controller";
        QTest::newRow("no view") << "view";
    }
    void exitsWithOneWhenTheEngineFails()
    {
        QFETCH(QString, failure);
        const Run run = start({}, {{QStringLiteral("ORV_TEST_FAIL"), failure}});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        // The engine logs before it fails, so a log with lines proves that exit code 1 came after
        // the engine was reached and not from an earlier stop.
        QVERIFY(!run.log.isEmpty());
        QVERIFY(run.lines(QStringLiteral("registrar")).isEmpty());
        QVERIFY(run.lines(QStringLiteral("frame-before")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWindowsHost)
#include "tst_windows_host.moc"
