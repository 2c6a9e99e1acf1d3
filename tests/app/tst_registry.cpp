/*
 * Checks the order in which a Registry constructs objects and their dependencies. Each Part
 * appends its letter to one shared log as it is constructed. Each data row pairs a callback that
 * does lookups with the log it should leave behind, and the test runs that callback on a freshly
 * filled Registry.
 */
#include "registry.h"

#include <QStringList>
#include <QTest>

#include <functional>

namespace {

// The order in which registered objects were constructed.
QStringList &made()
{
    static QStringList log;
    return log;
}

// A registered type named by one letter, made from the registered types D...
template <char Name, typename... D>
struct Part {
    explicit Part(std::shared_ptr<D>... deps)
    {
        // Every dependency is complete before this constructor runs.
        const bool all = ((deps != nullptr) && ... && true);
        // With no dependencies the fold yields true, so the letter is logged. A null dependency
        // logs "missing" instead, which no row expects.
        made() << (all ? QString(QLatin1Char(Name)) : QStringLiteral("missing"));
    }
};

using A = Part<'A'>;
using B = Part<'B'>;
using C = Part<'C'>;
using D = Part<'D', C>; // made from C
using AB = Part<'P', A, B>;
using BA = Part<'Q', B, A>;
using ABC = Part<'R', A, B, C>;
using AD = Part<'S', A, D>;
using CBA = Part<'T', C, B, A>;

void registerParts(Registry &r)
{
    // The rows expect only looked-up types and their dependencies in the log, so registering must
    // construct nothing.
    r.add<A>();
    r.add<B>();
    r.add<C>();
    r.addWith<D, C>();
    r.addWith<AB, A, B>();
    r.addWith<BA, B, A>();
    r.addWith<ABC, A, B, C>();
    r.addWith<AD, A, D>();
    r.addWith<CBA, C, B, A>();
}

// Looks up what a case needs, in that case's order.
using Lookups = std::function<void(Registry &)>;

} // namespace

// Lets QVariant hold a Lookups, which the data column and QFETCH rely on.
Q_DECLARE_METATYPE(Lookups)

class TestRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dependenciesAreMadeInTheListedOrder_data();
    void dependenciesAreMadeInTheListedOrder();
};

void TestRegistry::dependenciesAreMadeInTheListedOrder_data()
{
    QTest::addColumn<Lookups>("lookups");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("two") << Lookups([](Registry &r) { r.get<AB>(); }) << QStringList{"A", "B", "P"};
    QTest::newRow("two listed the other way") << Lookups([](Registry &r) { r.get<BA>(); })
                                              << QStringList{"B", "A", "Q"};
    QTest::newRow("three") << Lookups([](Registry &r) { r.get<ABC>(); }) << QStringList{"A", "B", "C", "R"};
    QTest::newRow("three reversed") << Lookups([](Registry &r) { r.get<CBA>(); })
                                    << QStringList{"C", "B", "A", "T"};
    // A comes first, then D needs C, giving C, D, and S last.
    QTest::newRow("a dependency's own dependencies come at its place")
        << Lookups([](Registry &r) { r.get<AD>(); }) << QStringList{"A", "C", "D", "S"};
    QTest::newRow("one made earlier is not made again") << Lookups([](Registry &r) {
        r.get<B>();
        r.get<ABC>();
    }) << QStringList{"B", "A", "C", "R"};
    // BA logs B, A, Q; AB then reuses both and adds only P.
    QTest::newRow("shared by two") << Lookups([](Registry &r) {
        r.get<BA>();
        r.get<AB>();
    }) << QStringList{"B", "A", "Q", "P"};
}

void TestRegistry::dependenciesAreMadeInTheListedOrder()
{
    QFETCH(Lookups, lookups);
    QFETCH(QStringList, order);
    // The log is static and outlives a row, so earlier letters would otherwise remain.
    made().clear();
    Registry r;
    registerParts(r);
    lookups(r);
    QCOMPARE(made(), order);
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
