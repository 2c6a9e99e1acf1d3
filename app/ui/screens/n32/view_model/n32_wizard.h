#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class ClinicRepository;
class DoctorRepository;
class EnumsRepository;
class ERRepository;
class HospRepository;
class ImageRepository;
class InsuranceRepository;
class InsurerRepository;
class MedImageRepository;
class MednoteRepository;
class PatientsRepository;
class StaffRepository;
class N32ViewModel;
class Registry;
struct N32SaveRun;
struct N32SavedAdmissions;

// What an entry of the admission wizard reads and writes through.
struct N32Repositories {
    std::shared_ptr<ClinicRepository> clinics;
    std::shared_ptr<DoctorRepository> doctors;
    std::shared_ptr<EnumsRepository> enums;
    std::shared_ptr<ERRepository> er;
    std::shared_ptr<HospRepository> hosp;
    std::shared_ptr<ImageRepository> images;
    std::shared_ptr<InsuranceRepository> insurances;
    std::shared_ptr<InsurerRepository> insurers;
    std::shared_ptr<MedImageRepository> medImages;
    std::shared_ptr<MednoteRepository> mednotes;
    std::shared_ptr<PatientsRepository> patients;
    std::shared_ptr<StaffRepository> staff;

    static N32Repositories fromRegistry(Registry &registry);
};

// The admission wizard, app-wide. Each opening of its page is an entry of
// its own (an N32ViewModel: the admission shown, its texts, flags, lists and
// commands), so a run of an entry the user left neither holds up nor writes
// into the next one. What outlives entries is kept here: what the saves
// stored, the saves still running (a save goes on after its page is left),
// and which entry is the one on the form. Entries hold the wizard; it holds
// none of them, so an entry ends with its page and its last run.
class N32Wizard : public QObject, public std::enable_shared_from_this<N32Wizard> {
public:
    explicit N32Wizard(N32Repositories repositories);
    ~N32Wizard() override;

    // A new entry, begun (onInit): the one on the form from now on.
    std::shared_ptr<N32ViewModel> open();
    // The entry opened last, while its page or a run of it holds it.
    std::shared_ptr<N32ViewModel> current() const { return _current.lock(); }
    bool isCurrent(const N32ViewModel *entry) const;
    const N32Repositories &repositories() const { return _repositories; }

    // What the saves of this run stored, by backend, account and stay.
    N32SavedAdmissions &saved() { return *_saved; }
    // Saves of any entry not ended yet, one waiting for a lookup included:
    // a second one would write the same admission twice.
    int savesRunning = 0;
    // The saves of any entry that are sending.
    QList<std::shared_ptr<const N32SaveRun>> runs;
    // A number for each start of an entry (an opening, or a new start after
    // a session ended), apart from every other entry's.
    int nextEntry() { return ++_entries; }
    // Replaced documents the saves could not delete, handed back (and no
    // longer deleted by a later save): their descriptions.
    QStringList takeNotDeleted();

private:
    void _sessionEnded();

    N32Repositories _repositories;
    std::unique_ptr<N32SavedAdmissions> _saved;
    std::weak_ptr<N32ViewModel> _current;
    int _entries = 0;
};
