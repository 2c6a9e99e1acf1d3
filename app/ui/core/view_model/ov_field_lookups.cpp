/*
 * Guards form fields against late answers with a generation count per field name and a snapshot of
 * the text. start() raises the count and stores both in a Lookup; mayApply() compares them with
 * the present. Each start() also adds one to _running, which the Lookup's finish() takes back
 * once; the drop to zero emits allSettled and wakes settled().
 */
#include "ui/core/view_model/ov_field_lookups.h"

#include "ui/core/widgets/text_controller.h"
#include "utils/signal_latch.h"

OVFieldLookups::OVFieldLookups(QObject *parent) : QObject(parent) {}

OVFieldLookups::Field OVFieldLookups::field(const TextController *controller)
{
    // A controller destroyed meanwhile reads as "", so a lookup begun on other text no longer
    // applies.
    const QPointer<const TextController> held(controller);
    QString name = controller->objectName();
    if (name.isEmpty())
        name = QString::number(quintptr(controller), 16);
    return Field{name, [held] { return held ? held->text() : QString(); }};
}

OVFieldLookups::Lookup::Lookup(Lookup &&other) noexcept
    : _owner(std::exchange(other._owner, nullptr)), _fields(std::exchange(other._fields, {}))
{
}

OVFieldLookups::Lookup &OVFieldLookups::Lookup::operator=(Lookup &&other) noexcept
{
    if (this != &other) {
        // Ends the lookup held so far; otherwise its count would stay in _running and settled()
        // would go on waiting.
        finish();
        _owner = std::exchange(other._owner, nullptr);
        _fields = std::exchange(other._fields, {});
    }
    return *this;
}

OVFieldLookups::Lookup::~Lookup() { finish(); }

bool OVFieldLookups::Lookup::mayApply() const
{
    if (!_owner)
        return false;
    for (const Start &start : _fields) {
        // The first lookup of a field holds generation 1; a second start() makes it 2, so the
        // first fails here even if the text is unchanged.
        if (_owner->_generations.value(start.field.name) != start.generation)
            return false;
        if (start.field.read() != start.text)
            return false;
    }
    return true;
}

void OVFieldLookups::Lookup::finish()
{
    if (OVFieldLookups *owner = std::exchange(_owner, nullptr))
        owner->ended();
    _fields.clear();
}

OVFieldLookups::Lookup OVFieldLookups::start(const QList<Field> &fields)
{
    Lookup lookup;
    lookup._owner = this;
    for (const Field &f : fields)
        lookup._fields.append(Lookup::Start{f, f.read(), nextGeneration(f.name)});
    ++_running;
    return lookup;
}

OVFieldLookups::Lookup OVFieldLookups::start(const Field &field, const QString &forText)
{
    Lookup lookup;
    lookup._owner = this;
    lookup._fields.append(Lookup::Start{field, forText, nextGeneration(field.name)});
    ++_running;
    return lookup;
}

void OVFieldLookups::supersede(const QList<Field> &fields)
{
    for (const Field &f : fields)
        nextGeneration(f.name);
}

quint64 OVFieldLookups::nextGeneration(const QString &name)
{
    return ++_generations[name];
}

void OVFieldLookups::ended()
{
    if (--_running == 0)
        Q_EMIT allSettled();
}

QCoro::Task<> OVFieldLookups::settled()
{
    QPointer<OVFieldLookups> self(this);
    // Tested again after each wake, as another lookup may have started before this coroutine
    // resumes.
    while (self && self->running()) {
        OVSignalLatch latch;
        connect(self, &OVFieldLookups::allSettled, &latch, &OVSignalLatch::fire);
        connect(self, &QObject::destroyed, &latch, &OVSignalLatch::endAfterDestruction);
        co_await latch.ended();
    }
}

#include "moc_ov_field_lookups.cpp"
