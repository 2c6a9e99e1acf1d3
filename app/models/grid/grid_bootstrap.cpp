/*
 * Turns the bootstrap reply of each grid screen into typed lists for its drop-downs and filters.
 * Most readers go the same way: entityOf picks the object that holds the data, enumsOf picks the
 * enumerations inside it, and listOf reads one list per key. An absent list just comes out empty,
 * while a container of the wrong type is reported through json::formatFailure. W4Data is stricter
 * and checks its entity itself.
 */
#include "models/grid/grid_bootstrap.h"

#include "models/grid/grid_envelope.h"

// Neither key is required: {"pk": 7} gives pk "7" and an empty name. The braces fill the members
// in declaration order, so reordering them in the struct would swap the two.
GridLookup GridLookup::read(const Json &obj)
{
    return {grid::textOrEmpty(json::find(obj, "pk")), grid::textOrEmpty(json::find(obj, "name"))};
}

namespace {

// The entity object when "responseEntity" is absent or null: the reply itself
// (W12) or nothing (the others).
enum class WithoutEntity { Root, Empty };

// Returns a copy, so the result does not depend on how long the reply lives. With Root, a reply
// such as {"clinics": [...]} is read as if it were the entity.
Json entityOf(const Json &reply, WithoutEntity without)
{
    const Json *entity = json::find(reply, "responseEntity");
    if (!entity || entity->is_null())
        return without == WithoutEntity::Root ? reply : Json::object();
    if (!entity->is_object())
        json::formatFailure(QStringLiteral("\"responseEntity\" is not a JSON object."));
    return *entity;
}

// An absent "enums" becomes an empty object, so the lookups that follow find nothing and give
// empty lists.
Json enumsOf(const Json &entity)
{
    const Json *enums = json::find(entity, "enums");
    if (!enums || enums->is_null())
        return Json::object();
    if (!enums->is_object())
        json::formatFailure(QStringLiteral("\"enums\" is not a JSON object."));
    return *enums;
}

// The object items of a list read as T; anything but a list is empty.
template <typename T>
QList<T> objectItems(const Json *list)
{
    QList<T> out;
    if (!list || !list->is_array())
        return out;
    // Items that are not objects are skipped, not padded: [{...}, null, 3] gives one entry.
    // Positions in the result may therefore differ from those in the JSON list.
    for (const Json &item : *list)
        if (item.is_object())
            out.append(T::fromJson(item));
    return out;
}

// No argument carries T, so the caller has to name it, as in listOf<Enum>(enums, "YesNo").
template <typename T>
QList<T> listOf(const Json &obj, const char *key)
{
    return objectItems<T>(json::find(obj, key));
}

} // namespace

W12Data W12Data::fromJson(const Json &reply)
{
    const Json entity = entityOf(reply, WithoutEntity::Root);
    // The enumerations are nested under "enums", while the lookup lists sit directly in the
    // entity, hence the two sources below.
    const Json enums = enumsOf(entity);
    W12Data d;
    d.erOutcome = listOf<Enum>(enums, "EROutcome");
    d.erMatchStatus = listOf<Enum>(enums, "ERMatchStatus");
    d.yesNo = listOf<Enum>(enums, "YesNo");
    d.clinics = listOf<W12Lookup>(entity, "clinics");
    d.staff = listOf<W12Lookup>(entity, "staff");
    d.familyDoctors = listOf<W12Lookup>(entity, "familyDoctors");
    d.insurances = listOf<W12Lookup>(entity, "insurances");
    d.hosps = listOf<W12Lookup>(entity, "hosps");
    return d;
}

W4Data W4Data::fromJson(const Json &reply)
{
    const Json *entity = json::find(reply, "responseEntity");
    // A null entity fails here too, as null is not an object. The dereference below relies on
    // formatFailure not returning.
    if (!entity || !entity->is_object())
        json::formatFailure(QStringLiteral("W4 bootstrap missing responseEntity."));
    W4Data d;
    // Only the entity is mandatory; without "activeHospCases" the list is empty.
    d.activeHospCases = listOf<W4Lookup>(*entity, "activeHospCases");
    return d;
}

W57Data W57Data::fromJson(const Json &reply)
{
    const Json entity = entityOf(reply, WithoutEntity::Empty);
    const Json enums = enumsOf(entity);
    W57Data d;
    d.yesNo = listOf<Enum>(enums, "YesNo");
    d.mailerType = listOf<Enum>(enums, "MailerType");
    d.mailerSendSuccess = listOf<Enum>(enums, "MailerSendSuccess");
    d.staff = listOf<Staff>(entity, "staff");
    return d;
}

W11Data W11Data::fromJson(const Json &reply)
{
    const Json entity = entityOf(reply, WithoutEntity::Empty);
    const Json enums = enumsOf(entity);
    W11Data d;
    d.pricingStatus = listOf<Enum>(enums, "PricingStatus");
    d.yesNo = listOf<Enum>(enums, "YesNo");
    d.staff = listOf<PricingLookup>(entity, "staff");
    d.mailers = listOf<PricingLookup>(entity, "mailers");
    return d;
}

W111Data W111Data::fromJson(const Json &reply)
{
    const Json entity = entityOf(reply, WithoutEntity::Empty);
    const Json enums = enumsOf(entity);
    W111Data d;
    // Names are taken as they come, so a new enumeration needs no change here. A value that is not
    // a list still gets its entry, with no items. The loop refers into enums, which therefore has
    // to be a named local that outlives it.
    for (const auto &[name, items] : enums.items())
        d.enums.insert(json::qs(name), objectItems<Enum>(&items));
    d.clinics = listOf<PricingDetailLookup>(entity, "clinics");
    d.staff = listOf<PricingDetailLookup>(entity, "staff");
    d.doctors = listOf<PricingDetailLookup>(entity, "doctors");
    d.insurances = listOf<PricingDetailLookup>(entity, "insurances");
    d.mailers = listOf<PricingDetailLookup>(entity, "mailers");
    return d;
}
