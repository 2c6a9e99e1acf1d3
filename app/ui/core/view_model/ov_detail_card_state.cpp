#include "ui/core/view_model/ov_detail_card_state.h"

OVDetailCardState::OVDetailCardState(QString recordLead, QString notLoaded)
    : _recordLead(std::move(recordLead)), _notLoaded(std::move(notLoaded))
{
}

void OVDetailCardState::newForm()
{
    ++_form;
    _asStored = Json::object();
    _loadError.reset();
    _recordShown = false;
    _insertLock.release();
}

void OVDetailCardState::loadStarted()
{
    _loadError.reset();
    _lead = kListsNotLoadedText;
    // Until the load has read it, the record on the form is not known to be the stored one.
    _recordShown = false;
}

void OVDetailCardState::recordShown()
{
    _recordShown = true;
    _insertLock.release();
}

std::optional<QString> OVDetailCardState::saveRefusal(bool holdsRecord) const
{
    if (_insertLock.isLocked())
        return _insertLock.refusal();
    if (holdsRecord && !_recordShown)
        return _notLoaded;
    return std::nullopt;
}
