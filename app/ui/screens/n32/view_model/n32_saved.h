#pragma once

#include "ui/screens/n32/view_model/n32_view_model.h"
#include "utils/session.h"
#include "utils/writer_mark.h"

#include <QSet>

#include <array>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

// What the saves of this run stored for one hospitalization, each with the
// outcome clock's reading when it was stored: an entry that shows the
// hospitalization takes what was stored after its load began, however it
// came to be open (the wizard left during the save, entered again, the
// admission opened again from the search).
struct N32SavedAdmission {
    template <typename T>
    struct Stamped {
        int at = 0;
        T value{};
    };
    Stamped<QString> patient;
    std::vector<std::pair<TextController *N32ViewModel::*, Stamped<QString>>> texts;
    std::array<Stamped<MedImage>, N32ViewModel::kSlotCount> images;
    // The note document of the hospitalization, made by a save or read with
    // it: a save makes one only when there is none.
    std::optional<QString> noteLink;
    // Replaced documents whose delete did not go through: the next save of
    // the admission, in the same session, deletes them, and a load does not
    // show them.
    QList<MedImage> notDeleted;

    void setText(TextController *N32ViewModel::*controller, Stamped<QString> text)
    {
        for (auto &[c, t] : texts)
            if (c == controller) {
                t = std::move(text);
                return;
            }
        texts.emplace_back(controller, std::move(text));
    }
};

struct N32SavedAdmissions {
    // By the backend and the account it was stored under, then by
    // hospitalization: the same id on another environment is another
    // admission, and another account's save is not this one's.
    using Key = std::tuple<QString, QString, QString>;
    std::map<Key, N32SavedAdmission> byHosp;
    // Raised by every part a save stores.
    int clock = 0;
    // This window's mark on what it writes into the client's record of its
    // saves, which other windows of the account share; known as running
    // while the wizard lives.
    const LiveWriter writer;
    // The record's admissions already told as unfinished in this window.
    QSet<QString> toldUnfinished;

    static Key key(const SessionKey &session, const QString &hosp) { return {session.host, session.account, hosp}; }
    N32SavedAdmission &at(const SessionKey &session, const QString &hosp) { return byHosp[key(session, hosp)]; }
    N32SavedAdmission *find(const SessionKey &session, const QString &hosp)
    {
        const auto it = byHosp.find(key(session, hosp));
        return it == byHosp.end() ? nullptr : &it->second;
    }

    // Once the entry on the form holds everything stored up to the clock,
    // no entry needs the stamped parts again: every later one loads after
    // them. What stays is a link and a list per hospitalization.
    void forgetStamped()
    {
        for (auto &[hosp, saved] : byHosp) {
            saved.patient = {};
            saved.texts.clear();
            saved.images = {};
        }
    }
};
