#pragma once

#include "ui/screens/data_set_screen.h"
#include "ui/screens/detail_screen.h"

// N26 "Αρχείο παραπομπών σε ειδικούς ιατρούς": referrals to specialists that
// concern the signed-in user, around the current days.
namespace legacy {
const DataSetScreenEntry &n26Screen();
// The detail card of one referral, under the caller's title (the route's, or
// the case search's "Παραπομπή").
class N26Detail : public DetailScreen {
public:
    N26Detail(qint64 pk, const QString &title, QWidget *parent = nullptr);
};
} // namespace legacy
