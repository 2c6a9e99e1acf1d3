#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>

class TextController;

// The lookups of a form or card that fill fields its save sends: a price, a
// matched name, an insurance, a check. Two rules hold through it:
// - a save waits for them (settled()) and builds what it sends afterwards,
//   so it never sends a field a lookup is about to replace;
// - a lookup's answer is applied only while every field it fills reads as it
//   did when the lookup started, and no later lookup of those fields has
//   started since: what the user picked meanwhile, or a newer question,
//   outranks it.
//
//   OVFieldLookups::Lookup price = lookups->start({lookups->field(priceController)});
//   const QString answer = co_await fetchPrice(...);
//   if (price.mayApply())
//       priceController->setText(answer);
class OVFieldLookups : public QObject {
    Q_OBJECT
public:
    explicit OVFieldLookups(QObject *parent = nullptr);

    // A field a lookup fills: a name that tells lookups of it apart, and what
    // it reads now.
    struct Field {
        QString name;
        std::function<QString()> read;
    };
    // The field of a controller (its object name, else its address).
    static Field field(const TextController *controller);

    // One lookup from its start to its end (the lookup's scope): while it
    // lives a save waits. Moves, never copies.
    class Lookup {
    public:
        Lookup() = default;
        Lookup(Lookup &&other) noexcept;
        Lookup &operator=(Lookup &&other) noexcept;
        Lookup(const Lookup &) = delete;
        Lookup &operator=(const Lookup &) = delete;
        ~Lookup();

        // Whether its answer may be applied now.
        bool mayApply() const;
        // Ends it before its scope does (the answer has been applied).
        void finish();

    private:
        friend class OVFieldLookups;
        struct Start {
            Field field;
            QString text;
            quint64 generation;
        };
        QPointer<OVFieldLookups> _owner;
        QList<Start> _fields;
    };

    // Starts a lookup of these fields: any earlier one of them will not apply.
    [[nodiscard]] Lookup start(const QList<Field> &fields);
    // A lookup of one field that answers for the text given, which the field
    // may not hold yet: it applies only while the field holds that text.
    [[nodiscard]] Lookup start(const Field &field, const QString &forText);
    // No lookup of these fields is to apply any more (they were set by other
    // means, or emptied with what they depend on).
    void supersede(const QList<Field> &fields);

    bool running() const { return _running > 0; }
    int count() const { return _running; }
    // Returns once no lookup runs: at once when none does.
    QCoro::Task<> settled();

Q_SIGNALS:
    // The last running lookup ended.
    void allSettled();

private:
    quint64 nextGeneration(const QString &name);
    void ended();

    int _running = 0;
    QHash<QString, quint64> _generations;
};
