/*
 * Fetches a form page's reference data and turns the parts of it into Qt containers. getReference
 * yields the JSON entity; each reader then takes that entity and a key, has formDataRequired find
 * the value, and checks its shape level by level before converting it. The first value of a wrong
 * shape ends the read, so a caller gets a whole container or a failure.
 */
#include "ui/screens/form_page/form_data.h"

#include "services/core/service_core.h"
#include "services/legacy/legacy_read.h"
#include "utils/shown_text.h"

namespace forms {

namespace {

// A key whose value is null fails like a missing one. The reference points into entity, so entity
// must outlive its use.
const Json &formDataRequired(const Json &entity, std::string_view key)
{
    const Json *v = json::find(entity, key);
    if (!v || v->is_null())
        json::formatFailure(QStringLiteral("The reply lacks \"%1\".").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return *v;
}

QString formDataKeyName(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

QStringList formDataTextArray(const Json &array, const QString &what)
{
    json::expectArray(array, what);
    QStringList out;
    out.reserve(qsizetype(array.size()));
    for (const Json &item : array) {
        // Checked before get_ref, which on another type would throw the JSON library's own error,
        // without the name of the list.
        if (!item.is_string())
            json::formatFailure(what + QStringLiteral(" holds an entry that is not a text."));
        out.append(json::qs(item.get_ref<const std::string &>()));
    }
    return out;
}

} // namespace

QCoro::Task<Json> getReference(QString encodedPathAndQuery)
{
    co_return co_await legacy::getLegacyData(service::address(encodedPathAndQuery));
}

EnumMap readEnumMap(const Json &entity, std::string_view key)
{
    const Json &obj = json::expectObject(formDataRequired(entity, key), formDataKeyName(key));
    EnumMap out;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const Json &items = json::expectArray(it.value(), json::qs(it.key()));
        QList<Enum> list;
        list.reserve(qsizetype(items.size()));
        for (const Json &item : items)
            list.append(Enum::fromJson(json::expectObject(item, json::qs(it.key()))));
        out.insert(json::qs(it.key()), std::move(list));
    }
    return out;
}

QHash<QString, QStringList> readRelations(const Json &entity, std::string_view key)
{
    const Json &obj = json::expectObject(formDataRequired(entity, key), formDataKeyName(key));
    QHash<QString, QStringList> out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.insert(json::qs(it.key()), formDataTextArray(it.value(), json::qs(it.key())));
    return out;
}

PatientList readPatients(const Json &entity, std::string_view key)
{
    const Json &obj = json::expectObject(formDataRequired(entity, key), formDataKeyName(key));
    // Pairs in a list keep the order in which the entity is walked; a hash would lose it.
    PatientList out;
    out.reserve(qsizetype(obj.size()));
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // The failure names the patient by the key, cut to its head, since the value cannot be
        // shown as a name.
        if (!it.value().is_string())
            json::formatFailure(QStringLiteral("The name of patient %1 is not a text.").arg(shownHead(QByteArrayView(it.key()))));
        out.append({json::qs(it.key()), json::qs(it.value().get_ref<const std::string &>())});
    }
    return out;
}

QStringList readTexts(const Json &entity, std::string_view key)
{
    return formDataTextArray(formDataRequired(entity, key), formDataKeyName(key));
}

} // namespace forms
