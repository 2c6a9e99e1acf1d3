/*
 * Keeps a list's server order as two text entries in the view model's filter map, so that map, not
 * this object, holds the order. Reading falls back to the default map's text when an entry is
 * empty; apply writes both entries and only then goes to the first page.
 */
#include "ui/core/view_model/ov_server_sort.h"

#include "ui/core/view_model/list_view_model.h"

QString OVServerSort::orderBy() const
{
    const QString text = json::textFormOf(*_vm->filter(), "orderBy");
    return text.isEmpty() ? _vm->defaultText("orderBy", _defaultOrderBy) : text;
}

QString OVServerSort::orderDir() const
{
    const QString text = json::textFormOf(*_vm->filter(), "orderDir");
    return text.isEmpty() ? _vm->defaultText("orderDir", "DESC") : text;
}

void OVServerSort::apply(const QString &sortField, SortMark mark)
{
    _active = mark != SortMark::None;
    QString by = sortField;
    QString dir = mark == SortMark::Ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    if (mark == SortMark::None) {
        by = _vm->defaultText("orderBy", _defaultOrderBy);
        dir = _vm->defaultText("orderDir", "DESC");
    }
    _vm->replaceFilter([&](Json &map) {
        map["orderBy"] = json::str(by);
        map["orderDir"] = json::str(dir);
    });
    _vm->firstPage();
}

bool OVServerSort::isSortedBy(const QString &sortField, SortMark mark) const
{
    // After a clear the filter still holds the default column, so _active is what keeps that
    // column's header unmarked.
    if (!_active || mark == SortMark::None || orderBy() != sortField)
        return false;
    return orderDir().toUpper() == (mark == SortMark::Ascending ? u"ASC" : u"DESC");
}
