/*
 * Resolves the parts of a screen entry that have defaults or depend on who is signed in: tabs,
 * texts and the identity for the filters. Nothing is cached here, so each call works from the
 * current state.
 */
#include "ui/screens/data_set_screen.h"

#include "auth/auth_service.h"

namespace legacy {

QList<DataSetTab> DataSetScreenEntry::shownTabs() const
{
    if (!tabs.isEmpty())
        return tabs;
    return {{"list", "Λίστα εγγραφών"}, {"filter_alt", "Με φίλτρο"}};
}

DatasetListTexts DataSetScreenEntry::texts() const
{
    if (ownTexts)
        return ownTexts();
    // A route the table does not hold gives default texts, not an error.
    return Screens::datasetList(QString::fromUtf8(route)).value_or(DatasetListTexts{});
}

// StaffName and AccountName give an empty string when there is no staff record or user.
QString DataSetScreenEntry::currentIdentity() const
{
    const auto &staff = StaffManager::instance().staff();
    switch (identity) {
    case ScreenIdentity::None:
        return {};
    case ScreenIdentity::StaffEmail:
        return StaffManager::instance().identity();
    case ScreenIdentity::StaffName:
        return staff ? staff->staffName : QString();
    case ScreenIdentity::AccountName: {
        const auto user = AuthService::instance().currentUser();
        return user ? user->displayName : QString();
    }
    }
    return {};
}

} // namespace legacy
