#pragma once

#include "utils/result.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

class ERRepository;
class HospRepository;
class PatientsRepository;
class Registry;

// Whether an ER visit is the visit of a stay's child: asked before a stay is
// linked to a visit, from either side (the stay's «Κωδικός επειγόντων» in
// W300, the visit's «Hosp» in W12), so that a stay of one child is never left
// on another child's visit. What decides is the fact the backend keeps: a
// visit whose row names the stay's patient is that patient's, whatever its
// AMKA says (a typo on the visit or on the patient card). Only a row that
// names no patient, or another one, leaves the AMKA to tie them: the visit's
// against the patient card's. Each screen says the verdict in its own words.
class OVVisitOfStay {
public:
    OVVisitOfStay(std::shared_ptr<PatientsRepository> patients, std::shared_ptr<ERRepository> visits,
                  std::shared_ptr<HospRepository> stays);
    // One made with the registry's repositories.
    static OVVisitOfStay fromRegistry(Registry &registry);

    // What a visit's row says of its child: the patient it names, if any,
    // and the AMKA it carries ("" for none).
    struct Visit {
        std::optional<qint64> patient;
        QString amka;
    };
    enum class Kind {
        Ours,
        // The row names another patient, and the AMKAs do not tie the visit
        // to this one.
        AnotherPatient,
        // The row names no patient, and the AMKAs differ (or one is missing).
        AmkasDiffer,
    };
    struct Verdict {
        Kind kind = Kind::Ours;
        // The patient the row names, for AnotherPatient.
        std::optional<qint64> owner;
        // The two AMKAs compared ("" for none), for AmkasDiffer.
        QString visitAmka, patientAmka;
    };
    // What the backend says of a stay: the patient it names, if any.
    struct Stay {
        std::optional<qint64> patient;
    };

    // The record a code names: a whole number above 0 written in digits
    // alone, leading zeros read as the number they write ("07102" is 7102).
    // Nothing for any other text.
    static std::optional<qint64> codeNumber(const QString &code);

    // The ER row of visit number; nothing when the backend has no such
    // visit; a failure, whose text says why, when it could not say.
    QCoro::Task<Result<std::optional<Visit>>> visit(qint64 number);
    // The stay numbered so; nothing when the backend has none.
    QCoro::Task<Result<std::optional<Stay>>> stay(qint64 number);
    // The AMKA of the patient numbered so ("" when the backend keeps none),
    // nothing when the backend names no patient by it.
    QCoro::Task<Result<std::optional<QString>>> patientAmka(qint64 number);
    // Whether visit is patient's. The patient's AMKA (amka) is asked for
    // only when the row does not name the patient, and only when not given.
    QCoro::Task<Result<Verdict>> judge(qint64 patient, std::optional<QString> amka, Visit visit);

    // The two AMKAs of an AmkasDiffer verdict, for a message: "επίσκεψη: …,
    // ασθενής: …", "κενό" for a missing one.
    static QString amkasText(const Verdict &verdict);

private:
    std::shared_ptr<PatientsRepository> _patients;
    std::shared_ptr<ERRepository> _visits;
    std::shared_ptr<HospRepository> _stays;
};
