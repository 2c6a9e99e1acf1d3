// The Linux host's command-line arguments on their way to the engine.
#include "utf8_arguments.h"

#include <QTest>

using Args = std::vector<std::string>;
// Checks how utf8Arguments turns a C argument vector into strings: the program's name is dropped,
// and an argument that is not valid UTF-8 becomes an empty string, so those after it keep their
// positions. The vector type is declared to Qt's meta-type system because whole argument lists are
// table columns.
Q_DECLARE_METATYPE(Args)

class TestHostArguments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void convertsEachArgumentKeepingItsPlace_data()
    {
        QTest::addColumn<Args>("argv");
        QTest::addColumn<Args>("expected");
        QTest::newRow("program only") << Args{"OrvantaApp"} << Args{};
        QTest::newRow("one, empty, three") << Args{"OrvantaApp", "one", "", "three"} << Args{"one", "", "three"};
        QTest::newRow("greek") << Args{"OrvantaApp", "Ορβάντα"} << Args{"Ορβάντα"};
        QTest::newRow("four-byte character") << Args{"p", "\xF0\x9F\x98\x80"} << Args{"\xF0\x9F\x98\x80"};
        QTest::newRow("latin-1 byte") << Args{"p", "a", "caf\xE9", "b"} << Args{"a", "", "b"};
        QTest::newRow("stray continuation byte") << Args{"p", "\x80x"} << Args{""};
        QTest::newRow("truncated sequence") << Args{"p", "\xCE"} << Args{""};
        // These two bytes would decode to "/", which fits in one; UTF-8 allows only the shortest
        // form.
        QTest::newRow("overlong slash") << Args{"p", "\xC0\xAF"} << Args{""};
        QTest::newRow("overlong three-byte") << Args{"p", "\xE0\x80\xAF"} << Args{""};
        QTest::newRow("encoded surrogate") << Args{"p", "\xED\xA0\x80"} << Args{""};
        // This would be U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << Args{"p", "\xF4\x90\x80\x80"} << Args{""};
        QTest::newRow("five-byte lead") << Args{"p", "\xF8\x88\x80\x80\x80"} << Args{""};
    }
    void convertsEachArgumentKeepingItsPlace()
    {
        QFETCH(Args, argv);
        QFETCH(Args, expected);
        std::vector<const char *> raw;
        for (const auto &a : argv)
            raw.push_back(a.c_str());
        // As in main, a null pointer ends the vector and is not counted in the size passed.
        raw.push_back(nullptr);
        QCOMPARE(orv::host::utf8Arguments(static_cast<int>(argv.size()), raw.data()), expected);
    }
};

QTEST_APPLESS_MAIN(TestHostArguments)
#include "tst_host_arguments.moc"
