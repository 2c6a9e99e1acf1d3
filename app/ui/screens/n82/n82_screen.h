#pragma once

#include "ui/screens/data_set_screen.h"
#include "ui/screens/detail_screen.h"

// Ν82 "Αρχείο ενημερωτικών": the information notes; a card opens the note's online document.
namespace legacy {
const DataSetScreenEntry &n82Screen();
// The card's title line: the patient and the NPS code in brackets.
QString n82Title(const DataSetRow &row);
// The detail card of one information note, under the caller's title (the
// route's, or the case search's "Ενημερωτικό").
class N82Detail : public DetailScreen {
public:
    N82Detail(qint64 pk, const QString &title, QWidget *parent = nullptr);
};
} // namespace legacy
