// One wizard session across admissions, on the shown page: what a failed
// load or look-up leaves on the form, and what each admission's save sends.

#include "n32_fixture.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"
#include "ui/screens/n32/widgets/n32_page.h"
#include "ui/screens/n32/widgets/screen_widgets/admission_screen.h"

#include "repositories/hosp_repository.h"
#include "repositories/note_pdf_repository.h"
#include "support/pdf_print_recorder.h"
#include "support/reply_gate.h"
#include "support/stepped_boot_clock.h"
#include "ui/screens/n32/view_model/n32_saved.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "utils/account_store.h"
#include "support/user_input.h"
#include "utils/bottom_sheet_service.h"

#include "../../core/kit_test_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <QRegularExpression>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace {

using Reply = FixtureServer::Reply;

const QString kSaved = QStringLiteral("Αποθηκεύτηκε");
// The patient as a save names them: a new one as fillAdmission types them,
// and the first pending admission's as it loads, the same name.
const QString kSavedPatient = QStringLiteral("Παπαδόπουλος Γιώργος");
const std::string kFirstLink = "https://docs.orvanta.test/mednote/7";
const std::string kSecondLink = "https://docs.orvanta.test/mednote/8";

// A pending admission as the backend holds it.
struct Pending {
    std::string er, nps, amka, hosp, patient, lastName, firstName, father, mother;
};
const Pending kFirst{"1201", "452000", "01031212345", "3051", "10005", "Παπαδόπουλος", "Γιώργος", "Νίκος", "Μαρία"};
const Pending kSecond{"1202", "452001", "02041312345", "3052", "10006", "Νικολάου", "Ελένη", "Πέτρος", "Άννα"};

Json patientOf(const Pending &p)
{
    Json row = N32Backend::patientRow(p.amka);
    row["Patient"] = p.patient;
    row["PatientName"] = p.lastName + " " + p.firstName + " " + p.father + " " + p.mother;
    row["FatherName"] = p.father;
    row["MotherName"] = p.mother;
    return row;
}

Json hospOf(const Pending &p, const std::string &link = "")
{
    Json row = N32Backend::hospRow(p.nps, p.er);
    row["Hosp"] = p.hosp;
    row["HospPatient"] = p.patient;
    row["MedNoteLink"] = link;
    return row;
}

// The requests a save sends, and nothing else does.
const QList<QByteArray> kWrites{"/patients", "/hosp/admissionAllowed", "/hosp", "/er",
                                "/mednote/n32/createMednoteLink", "/hosp/intialState", "/medImage"};

bool carries(const FixtureServer::Request &r, const std::string &key)
{
    const QByteArray k = QByteArray::fromStdString(key);
    return r.body.contains(k) || r.query.contains(k);
}

// What the backend holds of what the session's saves stored: the patients it
// knows, the note link each hospitalization's initial state stored, and the
// documents, so that a load after a save reads what that save stored.
struct Records {
    struct Doc {
        std::string id, nps, type, link;
        bool deleted = false;
    };
    std::mutex mutex;
    std::map<std::string, std::string> patients; // AMKA → patient id
    std::map<std::string, std::string> links;    // hospitalization → its note link
    std::vector<std::string> linksMade;
    std::vector<Doc> docs;
    int nextDoc = 9001;

    // The documents of a case and type that are not deleted.
    std::vector<Doc> live(const std::string &nps, const std::string &type)
    {
        const std::lock_guard lock(mutex);
        std::vector<Doc> out;
        for (const Doc &d : docs)
            if (!d.deleted && d.nps == nps && d.type == type)
                out.push_back(d);
        return out;
    }
    std::string lastDoc()
    {
        const std::lock_guard lock(mutex);
        return docs.empty() ? std::string() : docs.back().id;
    }
    std::string link(const std::string &hosp)
    {
        const std::lock_guard lock(mutex);
        return links.count(hosp) ? links[hosp] : std::string();
    }
    std::vector<std::string> made()
    {
        const std::lock_guard lock(mutex);
        return linksMade;
    }
};

const std::map<std::string, std::string> kDocTypes{
    {"50", "Αίτηση Εξετάσεων Τμήματος Παιδιατρικό"}, {"51", "Φύλλο Ασθενούς Τ.Ε.Π."}, {"52", "Παραπεμπτικό εισαγωγής"},
    {"53", "Εντυπο ασφαλιστικής - Σελίδα 1"},        {"54", "Εντυπο ασφαλιστικής - Σελίδα 2"},
    {"55", "Δήλωση συγκατάθεσης - Σελίδα 1"},       {"56", "Δήλωση συγκατάθεσης - Σελίδα 2"},
    {"57", "Φύλλο ιστορικού"},                      {"59", "Αντικειμενική εξέταση"},
    {"60", "Ιατρικές οδηγίες"}};

std::string textIn(const QByteArray &body, const char *key)
{
    const QRegularExpression re(QStringLiteral("\"%1\":\"([^\"]*)\"").arg(QLatin1String(key)));
    return re.match(QString::fromUtf8(body)).captured(1).toStdString();
}

// The wizard's backend answering both pending admissions by the key each
// query carries, and every save step with the ids it was sent.
struct Session {
    N32Backend b;
    TestWindow win{QSize(1100, 900)};
    std::shared_ptr<N32ViewModel> vm;
    N32 *page = nullptr;

    Session()
    {
        N32Backend::signInDoctor();
        b.answerSave();
        answerPending("/er/detail", [](const Pending &p) {
            return Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow(p.er, p.nps, p.amka)})));
        }, [](const Pending &p) { return "\"" + p.er + "\""; });
        answerPending("/hosp/detail", [](const Pending &p) {
            return Reply::json(N32Backend::hospReply(Json::array({hospOf(p)})));
        }, [](const Pending &p) { return p.nps; });
        answerPatients();
        // Stores answer with the ids they were sent.
        install("/hosp", [](const FixtureServer::Request &r) {
            const Json body = Json::parse(r.body.toStdString());
            const std::string hosp = body["Hosp"].is_string() ? body["Hosp"].get<std::string>() : "4001";
            const std::string nps = body["HospNpsCode"].is_string() ? body["HospNpsCode"].get<std::string>() : "452999";
            return Reply::json(N32Backend::storeHospReply(hosp, nps));
        });
        install("/er", [](const FixtureServer::Request &r) {
            const Json body = Json::parse(r.body.toStdString());
            return Reply::json(N32Backend::storeERReply(body["ER"].is_string() ? body["ER"].get<std::string>() : "1400"));
        });
        auto links = std::make_shared<std::atomic<int>>(7);
        b.server.on("POST", "/mednote/n32/createMednoteLink", [links](const FixtureServer::Request &) {
            const QByteArray link = "https://docs.orvanta.test/mednote/" + QByteArray::number((*links)++);
            return Reply::text(link, "text/plain");
        });
        vm = b.makeViewModel();
        win.nav->push(new QWidget);
        page = new N32(vm);
        win.nav->push(page);
        win.window->show();
    }

    std::shared_ptr<Records> records = std::make_shared<Records>();
    std::map<QByteArray, FixtureServer::Handler> routes;
    // The sheets the saves showed, each as its lines.
    mutable QList<QList<ExecutionResultSheet::Line>> sheets;

    void install(const QByteArray &path, FixtureServer::Handler handler)
    {
        routes[path] = handler;
        b.server.on("POST", path, std::move(handler));
    }
    // The nth request to path answers only once the gate opens.
    void holdNth(ReplyGate &gate, const QByteArray &path, size_t nth = 1)
    {
        auto seen = std::make_shared<std::atomic<size_t>>(0);
        FixtureServer::Handler held = gate.holding(routes.at(path));
        b.server.on("POST", path, [seen, nth, held, plain = routes.at(path)](const FixtureServer::Request &r) {
            return ++*seen == nth ? held(r) : plain(r);
        });
    }
    // The first request to path fails with a 500; later ones are answered.
    void failFirst(const QByteArray &path)
    {
        auto seen = std::make_shared<std::atomic<size_t>>(0);
        b.server.on("POST", path, [seen, plain = routes.at(path)](const FixtureServer::Request &r) {
            return ++*seen == 1 ? Reply::withStatus(500) : plain(r);
        });
    }

    // The backend keeps what the saves store (see Records); `knownPatients`
    // are the patients it knows before any save.
    void keepRecords(std::initializer_list<Pending> knownPatients = {kFirst, kSecond})
    {
        auto rec = records;
        for (const Pending &p : knownPatients)
            rec->patients[p.amka] = p.patient;
        install("/patients/detail", [rec](const FixtureServer::Request &r) {
            const std::lock_guard lock(rec->mutex);
            for (const Pending &p : {kFirst, kSecond})
                if (carries(r, p.amka) && rec->patients.count(p.amka)) {
                    Json row = patientOf(p);
                    row["Patient"] = rec->patients[p.amka];
                    return Reply::json(N32Backend::patientReply(Json::array({row})));
                }
            return Reply::json(N32Backend::patientReply(Json::array()));
        });
        install("/patients", [rec](const FixtureServer::Request &r) {
            const Json body = bodyJson(r);
            const std::lock_guard lock(rec->mutex);
            rec->patients[body["Data"]["AMKA"].get<std::string>()] = "10077";
            return Reply::json(N32Backend::storePatientReply("1", "10077"));
        });
        install("/hosp/detail", [rec](const FixtureServer::Request &r) {
            for (const Pending &p : {kFirst, kSecond})
                if (carries(r, p.nps))
                    return Reply::json(N32Backend::hospReply(Json::array({hospOf(p, rec->link(p.hosp))})));
            return Reply::json(N32Backend::hospReply(Json::array(), true));
        });
        install("/mednote/n32/createMednoteLink", [rec](const FixtureServer::Request &) {
            const std::lock_guard lock(rec->mutex);
            rec->linksMade.push_back("https://docs.orvanta.test/mednote/" + std::to_string(rec->linksMade.size() + 2) + "/");
            return Reply::text(QByteArray::fromStdString(rec->linksMade.back()), "text/plain");
        });
        // Answered as the development backend answers it.
        install("/hosp/intialState", [rec](const FixtureServer::Request &r) {
            const Json body = bodyJson(r);
            const bool withNote = body["MedNoteLink"].is_string() && !body["MedNoteLink"].get<std::string>().empty();
            if (withNote) {
                const std::lock_guard lock(rec->mutex);
                rec->links[body["Hosp"].get<std::string>()] = body["MedNoteLink"].get<std::string>();
            }
            const Json info = Json::array({{{"StepName", "Αρχική κατάσταση"}, {"StepMessage", "Ορίστηκαν οι ιατροί της νοσηλείας."}},
                                           {{"StepName", "Ενημερωτικό έγγραφο"},
                                            {"StepMessage", withNote ? "Συνδέθηκε με τη νοσηλεία." : "Δεν δόθηκε σύνδεσμος εγγράφου."}}});
            return Reply::json(QByteArray::fromStdString(
                Json{{"Data", Json::object()}, {"Errors", Json::array()}, {"Info", info}}.dump()));
        });
        install("/medImage", [rec](const FixtureServer::Request &r) {
            const std::lock_guard lock(rec->mutex);
            Records::Doc d{std::to_string(rec->nextDoc++), textIn(r.body, "MedImageNPSOnCreation"), textIn(r.body, "MedImageType"), {}};
            d.link = "https://drive.test/" + d.id;
            rec->docs.push_back(d);
            return Reply::json(N32Backend::imageReply(d.id, d.link));
        });
        install("/medImage/detail", [rec](const FixtureServer::Request &r) {
            const std::string nps = bodyJson(r)["Filter"]["MedImageNPSOnCreation"].get<std::string>();
            const std::lock_guard lock(rec->mutex);
            Json rows = Json::array();
            for (const Records::Doc &d : rec->docs)
                if (!d.deleted && d.nps == nps)
                    rows.push_back({{"MedImage", d.id}, {"MedImageNPSOnCreation", d.nps}, {"MedImageLink", d.link},
                                    {"MedImageTypeDescription", kDocTypes.at(d.type)}});
            return Reply::json(QByteArray::fromStdString(
                Json{{"Ok", "1"}, {"Entity", "MedImage"}, {"Data", rows}, {"Warnings", ""}, {"Error", ""}}.dump()));
        });
        install("/medImage/delete", [rec](const FixtureServer::Request &r) {
            const std::string id = bodyJson(r)["MedImage"].get<std::string>();
            const std::lock_guard lock(rec->mutex);
            for (Records::Doc &d : rec->docs)
                if (d.id == id)
                    d.deleted = true;
            return Reply::json(N32Backend::imageReply(id, ""));
        });
        install("/acquireImage", [](const FixtureServer::Request &r) {
            const std::string link = bodyJson(r).at("driveLink").get<std::string>();
            return Reply::json(QByteArray::fromStdString(
                Json{{"base64Image", QByteArray::fromStdString("bytes of " + link).toBase64().toStdString()}}.dump()));
        });
    }
    // A document the backend holds for a case before any save.
    void storeDoc(const Pending &p, const std::string &type)
    {
        const std::lock_guard lock(records->mutex);
        const std::string id = std::to_string(records->nextDoc++);
        records->docs.push_back({id, p.nps, type, "https://drive.test/" + id});
    }

    // Replies to the first admission's and the second's queries; `failing`
    // answers the second's with a 500.
    void answerPending(const QByteArray &path, std::function<Reply(const Pending &)> reply,
                       std::function<std::string(const Pending &)> key, bool failing = false)
    {
        b.server.on("POST", path, [reply, key, failing](const FixtureServer::Request &r) {
            if (carries(r, key(kSecond)))
                return failing ? Reply::withStatus(500) : reply(kSecond);
            if (carries(r, key(kFirst)))
                return reply(kFirst);
            return Reply::json(N32Backend::erReply(Json::array(), true));
        });
    }

    void answerPatients()
    {
        answerPending("/patients/detail", [](const Pending &p) {
            return Reply::json(N32Backend::patientReply(Json::array({patientOf(p)})));
        }, [](const Pending &p) { return p.amka; });
    }
    AdmissionScreen *admission() const { return qobject_cast<AdmissionScreen *>(page->body()); }
    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
    // The required drop-downs a pending row leaves empty, chosen as a user does.
    void fillHospitalization() const
    {
        vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->referralDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->insuranceController->setText(QStringLiteral("Interamerican"));
        vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
    }
    void open(const Pending &p) const
    {
        vm->searchIncident();
        await(vm->goToTep(QString::fromStdString(p.er)));
        QTRY_VERIFY(admission());
    }
    // Save pressed; its result sheet read and closed, as the user does.
    void pressSave() const
    {
        // The fields take texts set from the view model on the next turn.
        QCoreApplication::processEvents();
        admission()->saveButton()->click();
        QTRY_VERIFY(!vm->isBusy->value());
        QVERIFY(networkSettled());
        closeSheets();
    }
    void closeSheets() const
    {
        for (OVModal *sheet : OVModal::shownIn(win.window.get())) {
            if (auto *shown = sheet->findChild<ExecutionResultSheet *>())
                sheets << shown->lines();
            sheet->close();
        }
    }
    // Saved, ←, and the wizard entered again from the menu while the save
    // waits on the gate: the same admission opened again, then the gate opens
    // and the first save ends.
    void reopenDuringSave(ReplyGate &gate, const QByteArray &heldPath, size_t nth, const std::function<void()> &meanwhile = {})
    {
        QCoreApplication::processEvents();
        admission()->saveButton()->click();
        QTRY_COMPARE(b.requestsTo(heldPath).size(), nth);
        page->scaffold()->backButton()->click();
        enterAgain();
        open(kFirst);
        if (meanwhile)
            meanwhile();
        win.host->messenger()->clearSnackBars();
        gate.release();
        QTRY_VERIFY(!snack().isEmpty());
        QVERIFY(networkSettled());
    }
    // The client started again on the same backend: a new view model and
    // page. The one before is handed back, still running what it ran.
    std::shared_ptr<N32ViewModel> restart()
    {
        std::shared_ptr<N32ViewModel> before = vm;
        vm = b.makeViewModel();
        page = new N32(vm);
        win.nav->push(page);
        return before;
    }
    // A button of a question shown over the window, or null.
    QPushButton *questionButton(const char *name) const
    {
        for (OVModal *modal : OVModal::shownIn(win.window.get()))
            if (auto *button = modal->findChild<QPushButton *>(QString::fromLatin1(name)))
                return button;
        return nullptr;
    }
    // A new admission, its patient new too, every required field filled.
    void startNew()
    {
        b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
        await(vm->goToTep());
        QTRY_VERIFY(admission());
        N32Backend::fillAdmission(*vm);
        QTRY_COMPARE(admission()->tepTab()->dateField()->text(), vm->dateController->text());
    }
    // The wizard opened again from the menu, as its route does: a new entry.
    void enterAgain()
    {
        vm = vm->wizard()->open();
        page = new N32(vm);
        win.nav->push(page);
    }
    n32::OVTextFormField *field(const QString &caption) const
    {
        for (auto *f : admission()->findChildren<n32::OVTextFormField *>())
            if (f->caption() == caption)
                return f;
        return nullptr;
    }
};

// A stage of the second admission that fails: where, and what the page then
// shows and the saves send.
struct SecondAdmissionRow {
    const char *name;
    std::function<void(Session &)> breakIt;
    // Said in the snack bar once the load ended; empty: nothing said.
    QString loadSnack;
    // The second admission's patient on the form after the load.
    bool patientShown;
    // What the save says; empty: it is refused until the patient is entered.
    QString saveSnack;
    // The note link the second initial state carries (empty: null); none: not sent.
    std::optional<std::string> noteLink;
};

QString loadFailed(const char *what) { return QString::fromUtf8(what) + QLatin1Char('\n') + OVError::kServerFailureText; }

const QList<SecondAdmissionRow> &secondAdmissionRows()
{
    const auto failingQuery = [](const QByteArray &path) {
        return [path](Session &s) {
            if (path == "/er/detail")
                s.answerPending(path, [](const Pending &) { return Reply::withStatus(500); },
                                [](const Pending &p) { return "\"" + p.er + "\""; }, true);
            else if (path == "/hosp/detail")
                s.answerPending(path, [](const Pending &p) { return Reply::json(N32Backend::hospReply(Json::array({hospOf(p)}))); },
                                [](const Pending &p) { return p.nps; }, true);
            else if (path == "/patients/detail")
                s.answerPending(path, [](const Pending &p) {
                    return Reply::json(N32Backend::patientReply(Json::array({patientOf(p)})));
                }, [](const Pending &p) { return p.amka; }, true);
            else
                s.b.server.on("POST", path, Reply::withStatus(500));
        };
    };
    const auto failingStore = [](const QByteArray &method, const QByteArray &path) {
        return [method, path](Session &s) { s.b.server.on(method, path, Reply::withStatus(500)); };
    };
    const QString server = OVError::kServerFailureText;
    static const QList<SecondAdmissionRow> rows{
        {"ER query", failingQuery("/er/detail"), loadFailed("Δεν φορτώθηκαν τα στοιχεία Τ.Ε.Π."), false, {}, kSecondLink},
        {"hospitalization query", failingQuery("/hosp/detail"), loadFailed("Δεν φορτώθηκαν τα στοιχεία εισαγωγής."), false, {},
         kSecondLink},
        {"patient query", failingQuery("/patients/detail"), loadFailed("Δεν φορτώθηκαν τα στοιχεία ασθενή."), false, {},
         kSecondLink},
        {"documents query", failingQuery("/medImage/detail"), loadFailed("Δεν φορτώθηκαν τα έγγραφα."), true, kSaved,
         kSecondLink},
        // Asked of every save: without its answer nothing is stored.
        {"admission check", failingStore("GET", "/hosp/admissionAllowed"), {}, true, server, {}},
        {"hospitalization store", failingStore("POST", "/hosp"), {}, true, server, {}},
        {"ER store", failingStore("POST", "/er"), {}, true,
         server + QStringLiteral("\nΑποθηκεύτηκε: εισαγωγή. Απέτυχε: Τ.Ε.Π. Δεν στάλθηκαν: σύνδεση εισαγωγής με Τ.Ε.Π., "
                                 "ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής."),
         {}},
        {"note link", failingStore("POST", "/mednote/n32/createMednoteLink"), {}, true,
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου"), std::string()},
        {"initial state", failingStore("POST", "/hosp/intialState"), {}, true,
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Αρχικοποίηση στοιχείων εισαγωγής"), kSecondLink},
    };
    return rows;
}

// One write of the save: its request (the link is the second to /hosp), its
// reply when it goes well, what the save says when it fails with a 500,
// whether that ends the save, and what a second press says once its reply
// never came (empty: an update, which may go again).
struct SaveWrite {
    const char *name;
    QByteArray path;
    size_t nth;
    std::function<Reply()> stored;
    QString failed;
    bool stops;
    QString refusal;
    // For a write that stops the save: what was stored before it, its store
    // as the stop names it, and the stores it leaves unsent.
    QString before = {};
    QString step = {};
    QString after = {};
    // For a write that does not stop the save and is said apart when no
    // reply came (a document): what the save says then, before the
    // outcome's own line.
    QString unanswered = {};

    // How far the admission got when this write stopped the save.
    QString progress(bool unknown) const
    {
        QStringList said;
        if (!before.isEmpty())
            said << before;
        QString line = (unknown ? QStringLiteral("Δεν είναι γνωστό αν αποθηκεύτηκε: ") : QStringLiteral("Απέτυχε: ")) + step;
        if (!line.endsWith(QLatin1Char('.')))
            line += QLatin1Char('.');
        said << line << QStringLiteral("Δεν στάλθηκαν: ") + after;
        return said.join(QLatin1Char(' '));
    }
    // What the save says when this write failed.
    QString failedText() const { return stops && !before.isEmpty() ? failed + QLatin1Char('\n') + progress(false) : failed; }
    // What the save says when no reply came for this write.
    QString unknown() const
    {
        return stops ? OVError::kOutcomeUnknownText + QLatin1Char('\n') + progress(true)
                     : (unanswered.isEmpty() ? failed : unanswered) + QLatin1Char('\n') + OVError::kOutcomeUnknownText;
    }
};

// The stores after the ER visit, the picked document last.
const QString kAfterER = QStringLiteral("σύνδεση εισαγωγής με Τ.Ε.Π., ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής, "
                                        "Παραπεμπτικό εισαγωγής.");

const QList<SaveWrite> &saveWrites()
{
    const QString server = OVError::kServerFailureText;
    const QString patientStored = N32ViewModel::kPatientMayBeStoredText;
    const QString admissionStored = N32ViewModel::kAdmissionMayBeStoredText;
    const auto hosp = [] { return Reply::json(N32Backend::storeHospReply("4001", "452999")); };
    static const QList<SaveWrite> writes{
        {"patient insert", "/patients", 1, [] { return Reply::json(N32Backend::storePatientReply("1", "10077")); }, server,
         true, patientStored, {}, QStringLiteral("ασθενής"), QStringLiteral("εισαγωγή, Τ.Ε.Π., ") + kAfterER},
        {"hospitalization insert", "/hosp", 1, hosp, server, true, admissionStored, QStringLiteral("Αποθηκεύτηκε: ασθενής."),
         QStringLiteral("εισαγωγή"), QStringLiteral("Τ.Ε.Π., ") + kAfterER},
        {"ER visit insert", "/er", 1, [] { return Reply::json(N32Backend::storeERReply("1400")); }, server, true,
         admissionStored, QStringLiteral("Αποθηκεύτηκαν: ασθενής, εισαγωγή."), QStringLiteral("Τ.Ε.Π."), kAfterER},
        {"link update", "/hosp", 2, hosp, server, true, {}, QStringLiteral("Αποθηκεύτηκαν: ασθενής, εισαγωγή, Τ.Ε.Π."),
         QStringLiteral("σύνδεση εισαγωγής με Τ.Ε.Π."),
         QStringLiteral("ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής, Παραπεμπτικό εισαγωγής.")},
        {"note document", "/mednote/n32/createMednoteLink", 1,
         [] { return Reply::text(QByteArray::fromStdString(kFirstLink), "text/plain"); },
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου"), false, admissionStored},
        {"initial state update", "/hosp/intialState", 1, [] { return Reply::json(N32Backend::initialStateReply(false)); },
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Αρχικοποίηση στοιχείων εισαγωγής"), false, {}},
        {"document upload", "/medImage", 1,
         [] { return Reply::json(N32Backend::imageReply("9001", "https://drive.test/9001")); },
         QStringLiteral("Κάποια έγγραφα δεν αποθηκεύτηκαν\n[Παραπεμπτικό εισαγωγής]"), false, admissionStored, {}, {}, {},
         // Not known, not failed: said as such, never as both, and first: the
         // save is not told as done.
         N32ViewModel::kSlotsUnknownText.arg(QStringLiteral("Παραπεμπτικό εισαγωγής")) + QLatin1Char(' ') +
             N32ViewModel::kRestStoredText},
    };
    return writes;
}

// Answers the write's own request with `reply`, every other request to its
// path as it goes well.
void scriptWrite(FixtureServer &server, const SaveWrite &w, Reply reply)
{
    auto seen = std::make_shared<std::atomic<size_t>>(0);
    server.on("POST", w.path, [seen, nth = w.nth, stored = w.stored, reply](const FixtureServer::Request &) {
        return ++*seen == nth ? reply : stored();
    });
}

// How an admission is saved a second time after its first save: what the
// first save waits on while the admission is opened again, what fails in it,
// and whether the wizard was left and the admission opened again.
struct NoteSequence {
    const char *name;
    QByteArray held;    // empty: nothing is opened during the first save
    QByteArray failing; // fails with a 500 in the first save; empty: nothing
    bool reopened;      // ← after the first save, and the admission opened again
    bool picked;        // a document picked for the first save
};

const QList<NoteSequence> &noteSequences()
{
    static const QList<NoteSequence> rows{
        {"saved again in place", {}, {}, false, false},
        {"left, opened again after the save", {}, {}, true, false},
        {"opened again while the initial state is stored", "/hosp/intialState", {}, true, false},
        {"opened again while the note document is made", "/mednote/n32/createMednoteLink", {}, true, false},
        {"opened again while a document is uploaded", "/medImage", {}, true, true},
        {"note document failed, opened again", {}, "/mednote/n32/createMednoteLink", true, false},
        {"initial state failed, opened again", {}, "/hosp/intialState", true, false},
        {"initial state failed, saved again in place", {}, "/hosp/intialState", false, false},
    };
    return rows;
}

bool showsNoteExisted(const QList<ExecutionResultSheet::Line> &lines)
{
    for (const auto &l : lines)
        if (!l.isError && l.name == QStringLiteral("Ενημερωτικό έγγραφο") &&
            l.message == QStringLiteral("Υπήρχε ήδη για τη νοσηλεία· δεν δημιουργήθηκε νέο."))
            return true;
    return false;
}

// What the first save of the admission stores while the admission is open
// again in a new entry, and what that entry then shows and its save sends.
struct ReopenedRow {
    const char *name;
    QByteArray held;
    size_t nth;
    bool patientKnown;
    bool documentBefore; // the backend holds a document of the slot before the first save
    std::function<void(Session &)> first;     // the user, in the first entry, before Save
    std::function<void(Session &)> meanwhile; // the user, in the new entry, during the first save
    std::function<void(Session &)> after;     // checks once the first save ended; the user's next steps
    std::function<void(Session &)> second;    // checks of the second save
};

const QByteArray kFirstScan = "first scan";
const QByteArray kSecondScan = "second scan";

const QList<ReopenedRow> &reopenedRows()
{
    const auto pickFirst = [](Session &s) { s.vm->onUpdateAdmissionImage1(N32PickedFile{kFirstScan, QStringLiteral("a.png")}); };
    const auto slotNamesTheUpload = [](Session &s) {
        const auto live = s.records->live(kFirst.nps, "52");
        QCOMPARE(live.size(), size_t(1));
        QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QString::fromStdString(live.front().id)));
        s.vm->onUpdateAdmissionImage1(N32PickedFile{kSecondScan, QStringLiteral("b.png")});
    };
    // Only the second save's upload stays: the first save's went, it was not left beside it.
    const auto oneDocumentLeft = [](Session &s) {
        const auto live = s.records->live(kFirst.nps, "52");
        QCOMPARE(live.size(), size_t(1));
        QCOMPARE(live.front().id, s.records->lastDoc());
        QVERIFY(s.b.requestsTo("/medImage").back().body.contains(kSecondScan));
    };
    static const QList<ReopenedRow> rows{
        {"patient stored", "/patients", 1, false, false,
         [](Session &s) {
             s.vm->lastNameController->setText(QStringLiteral("Παπαδόπουλος"));
             s.vm->firstNameController->setText(QStringLiteral("Γιώργος"));
         },
         {},
         [](Session &s) {
             QCOMPARE(s.vm->patientData().patient, std::optional(QStringLiteral("10077")));
             QVERIFY(!s.vm->isNewPatient->value());
             QTRY_COMPARE(s.field(QStringLiteral("Επίθετο"))->text(), QStringLiteral("Παπαδόπουλος"));
             QTRY_COMPARE(s.field(QStringLiteral("Όνομα"))->text(), QStringLiteral("Γιώργος"));
         },
         [](Session &s) {
             QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));
             // Each save asks whether the patient may be admitted, the second
             // for the patient the first stored.
             const auto checks = s.b.requestsTo("/hosp/admissionAllowed");
             QCOMPARE(checks.size(), size_t(2));
             QCOMPARE(checks.back().query, QByteArray("patient=10077"));
         }},
        {"hospitalization stored", "/hosp", 1, true, false,
         [](Session &s) { s.vm->commentsController->setText(QStringLiteral("Πρώτη σημείωση")); },
         [](Session &s) { s.vm->realReferralController->setText(QStringLiteral("Δρ. Νικολάου")); },
         [](Session &s) {
             // What the user typed meanwhile stays; the rest is what was stored.
             QCOMPARE(s.vm->commentsController->text(), QStringLiteral("Πρώτη σημείωση"));
             QCOMPARE(s.vm->realReferralController->text(), QStringLiteral("Δρ. Νικολάου"));
         },
         [](Session &s) {
             const Json store = bodyJson(s.b.requestsTo("/hosp")[2]);
             QCOMPARE(store["HospComments"], Json("Πρώτη σημείωση"));
             QCOMPARE(store["HospRealRefferal"], Json("Δρ. Νικολάου"));
         }},
        {"ER visit stored", "/er", 1, true, false,
         [](Session &s) { s.vm->dateController->setText(QStringLiteral("04/03/2024 09:00:00")); }, {},
         [](Session &s) { QCOMPARE(s.vm->dateController->text(), QStringLiteral("04/03/2024 09:00:00")); },
         [](Session &s) { QCOMPARE(bodyJson(s.b.requestsTo("/er").back())["ERDate"], Json("2024/03/04 09:00:00")); }},
        {"initial state stored", "/hosp/intialState", 1, true, false,
         [](Session &s) { s.vm->coAttendingDoctorController->setText(QStringLiteral("Δημήτρης Σταθόπουλος")); }, {},
         [](Session &s) { QCOMPARE(s.vm->coAttendingDoctorController->text(), QStringLiteral("Δημήτρης Σταθόπουλος")); },
         [](Session &s) { QCOMPARE(bodyJson(s.b.requestsTo("/hosp/intialState").back())["HospCoAttendingDoctor"], Json("105")); }},
        {"document uploaded", "/medImage", 1, true, false, pickFirst, {}, slotNamesTheUpload, oneDocumentLeft},
        {"document replaced", "/medImage", 1, true, true,
         [pickFirst](Session &s) {
             QVERIFY(s.vm->admissionData().admissionImage1.medImage);
             pickFirst(s);
         },
         {}, slotNamesTheUpload, oneDocumentLeft},
    };
    return rows;
}

// How the first save's note document ended without a reply that says so,
// who completes the admission, what the backend shows meanwhile, and what
// the user answers when asked (empty: nothing is asked).
struct NoteLookRow {
    const char *name;
    // clientGone: the first client goes while its create is on its way;
    // stillMaking: it is still there, its create on its way.
    enum How { gateway, connectionLost, clientGone, stillMaking } how;
    bool restarted;
    bool linkedMeanwhile;
    const char *answer;
};

const std::string kElsewhereLink = "https://docs.orvanta.test/mednote/elsewhere";

const QList<NoteLookRow> &noteLookRows()
{
    static const QList<NoteLookRow> rows{
        {"504, a new client, linked meanwhile", NoteLookRow::gateway, true, true, ""},
        {"504, a new client, none made again", NoteLookRow::gateway, true, false, "ovConfirmNo"},
        {"504, a new client, another made", NoteLookRow::gateway, true, false, "ovConfirmYes"},
        {"connection lost, the same client, none made again", NoteLookRow::connectionLost, false, false, "ovConfirmNo"},
        {"connection lost, the same client, linked meanwhile", NoteLookRow::connectionLost, false, true, ""},
        {"client gone while it was made, a new client, none made again", NoteLookRow::clientGone, true, false, "ovConfirmNo"},
        {"client still making it, a new client, left to it", NoteLookRow::stillMaking, true, false, ""},
    };
    return rows;
}

} // namespace

class TestN32Session : public QObject {
    Q_OBJECT
    PinnedClock _clock;
private Q_SLOTS:
    void secondAdmission_data();
    void secondAdmission();
    void failedLookupLeavesNoPatient_data();
    void failedLookupLeavesNoPatient();
    void leavingDuringTheSave_data();
    void leavingDuringTheSave();
    void reopenedAdmissionKeepsItsNote();
    void noSecondSaveWhileOneRuns();
    void doubleClickOnSave_data();
    void doubleClickOnSave();
    void unknownOutcome_data();
    void unknownOutcome();
    void oneNoteDocumentPerAdmission_data();
    void oneNoteDocumentPerAdmission();
    void firstSaveReachesTheReopenedEntry_data();
    void firstSaveReachesTheReopenedEntry();
    void unknownInsertLocksItsOwnAdmission_data();
    void unknownInsertLocksItsOwnAdmission();
    void unknownNoteDocumentIsLookedFor_data();
    void unknownNoteDocumentIsLookedFor();
    void aSaveWaitingForAnAnswerStillRuns();
    void aRefusedNoteTextIsUnconfirmedAndAskedAtEverySave();
    void aRecordThatCannotBeWrittenLetsEachStoreGoOnce();
};

void TestN32Session::secondAdmission_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < secondAdmissionRows().size(); ++i)
        QTest::newRow(secondAdmissionRows()[i].name) << i;
}

void TestN32Session::secondAdmission()
{
    QFETCH(int, row);
    const SecondAdmissionRow &r = secondAdmissionRows()[row];
    Session s;
    // The first admission, loaded and saved.
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
    QCOMPARE(bodyJson(s.b.requestsTo("/hosp/intialState").back())["MedNoteLink"], Json(kFirstLink));
    const size_t before = s.b.server.requests().size();
    s.win.host->messenger()->clearSnackBars();

    // Back to the search, and the second one, with its failing stage.
    r.breakIt(s);
    s.open(kSecond);
    PatientTab *patient = s.admission()->patientTab();
    const QString amka = r.patientShown ? QString::fromStdString(kSecond.amka) : QString();
    // A field shows its controller's text once the events queued with the
    // change have run: the busy flag can drop before that.
    QTRY_COMPARE(patient->amkaField()->text(), amka);
    QTRY_COMPARE(s.field(QStringLiteral("Επίθετο"))->text(), r.patientShown ? QStringLiteral("Νικολάου") : QString());
    QTRY_COMPARE(s.field(QStringLiteral("Όνομα"))->text(), r.patientShown ? QStringLiteral("Ελένη") : QString());
    // A patient the load did not bring is the user's to enter.
    QCOMPARE(s.field(QStringLiteral("Επίθετο"))->isEnabled(), !r.patientShown);
    QCOMPARE(patient->amkaField()->isEnabled(), !r.patientShown);
    QCOMPARE(s.snack(), r.loadSnack);

    s.fillHospitalization();
    s.pressSave();
    if (r.saveSnack.isEmpty()) {
        // Refused on the page, and by the wizard itself.
        await(s.vm->saveTepDetails());
        QCOMPARE(s.snack(), N32ViewModel::kPatientUnknownText);
        QVERIFY(networkSettled());
        const auto sent = s.b.server.requests();
        for (size_t i = before; i < sent.size(); ++i)
            QVERIFY2(!kWrites.contains(sent[i].path), sent[i].path.constData());
        // The patient entered and found, the save goes: with this patient.
        s.answerPatients();
        QVERIFY(patient->amkaField()->isEnabled());
        patient->amkaField()->lineEdit()->setFocus();
        QTest::keyClicks(patient->amkaField()->lineEdit(), QString::fromStdString(kSecond.amka));
        QTRY_VERIFY(!s.vm->isBusy->value());
        QTRY_COMPARE(s.field(QStringLiteral("Επίθετο"))->text(), QStringLiteral("Νικολάου"));
        if (s.vm->dateController->text().isEmpty())
            s.vm->dateController->setText(QStringLiteral("05/03/2024 10:20"));
        QTRY_COMPARE(s.admission()->tepTab()->dateField()->text(), s.vm->dateController->text());
        s.pressSave();
        QCOMPARE(s.snack(), kSaved);
    } else {
        QCOMPARE(s.snack(), r.saveSnack);
    }
    // Nothing of the first admission goes with the second.
    const auto sent = s.b.server.requests();
    for (size_t i = before; i < sent.size(); ++i)
        for (const std::string &key : {kFirst.er, kFirst.amka, kFirst.hosp, kFirst.patient, kFirst.nps, kFirstLink})
            QVERIFY2(!carries(sent[i], key), qPrintable(QString::fromUtf8(sent[i].path + " carries ") + QString::fromStdString(key)));
    for (size_t i = before; i < sent.size(); ++i)
        if (sent[i].path == "/hosp/admissionAllowed")
            QCOMPARE(sent[i].query, QByteArray("patient=") + kSecond.patient.c_str());
    const auto initial = s.b.requestsTo("/hosp/intialState");
    QCOMPARE(initial.size(), size_t(r.noteLink ? 2 : 1));
    if (r.noteLink)
        QCOMPARE(bodyJson(initial.back())["MedNoteLink"], r.noteLink->empty() ? Json(nullptr) : Json(*r.noteLink));
}

void TestN32Session::failedLookupLeavesNoPatient_data()
{
    QTest::addColumn<bool>("foundFirst");
    QTest::newRow("after a found patient") << true;
    QTest::newRow("after a typed patient") << false;
}

// A failed AMKA look-up: a patient an earlier look-up loaded goes, what the
// user typed stays, and the save waits for a look-up that answers.
void TestN32Session::failedLookupLeavesNoPatient()
{
    QFETCH(bool, foundFirst);
    Session s;
    await(s.vm->goToTep());
    QTRY_VERIFY(s.admission());
    if (foundFirst) {
        s.vm->amkaController->setText(QString::fromStdString(kFirst.amka));
        QTRY_VERIFY(!s.vm->isBusy->value());
        QTRY_COMPARE(s.field(QStringLiteral("Επίθετο"))->text(), QStringLiteral("Παπαδόπουλος"));
        QVERIFY(!s.field(QStringLiteral("Επίθετο"))->isEnabled());
    } else {
        s.vm->amkaController->setText(QStringLiteral("0204131234"));
        s.vm->lastNameController->setText(QStringLiteral("Νικολάου"));
        s.vm->firstNameController->setText(QStringLiteral("Ελένη"));
    }
    s.b.server.on("POST", "/patients/detail", Reply::withStatus(500));
    s.vm->amkaController->setText(QString::fromStdString(kSecond.amka));
    QTRY_VERIFY(!s.vm->isBusy->value());
    QCOMPARE(s.snack(), OVError::kServerFailureText);
    QCOMPARE(s.vm->amkaController->text(), QString::fromStdString(kSecond.amka));
    // Shown once the events queued with the change have run.
    QTRY_COMPARE(s.field(QStringLiteral("Επίθετο"))->text(), foundFirst ? QString() : QStringLiteral("Νικολάου"));
    QVERIFY(s.field(QStringLiteral("Επίθετο"))->isEnabled());
    QVERIFY(s.vm->isNewPatient->value());

    s.vm->lastNameController->setText(QStringLiteral("Νικολάου"));
    s.vm->firstNameController->setText(QStringLiteral("Ελένη"));
    s.vm->dateController->setText(QStringLiteral("05/03/2024 10:20"));
    s.fillHospitalization();
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), N32ViewModel::kPatientUnknownText);
    QVERIFY(networkSettled());
    QVERIFY(s.b.savePaths().isEmpty());
}

void TestN32Session::leavingDuringTheSave_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("comesBack");
    for (int i = 0; i < saveWrites().size(); ++i)
        for (bool fails : {false, true})
            for (bool comesBack : {false, true})
                QTest::addRow("%s %s, %s", saveWrites()[i].name, fails ? "fails" : "stored",
                              comesBack ? "left and opened again" : "left")
                    << i << fails << comesBack;
}

// Save, then ← while one write's reply is still on its way (and the wizard
// opened again meanwhile): the save goes on once, and its outcome is told on
// whatever page is shown when it ends.
void TestN32Session::leavingDuringTheSave()
{
    QFETCH(int, step);
    QFETCH(bool, fails);
    QFETCH(bool, comesBack);
    const SaveWrite &w = saveWrites()[step];
    Session s;
    s.startNew();
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("png-bytes"), QStringLiteral("scan.png")});
    Reply late = fails ? Reply::withStatus(500) : w.stored();
    late.delayMs = 400;
    scriptWrite(s.b.server, w, late);
    QWidget *below = s.win.nav->stack()->widget(0);

    s.admission()->saveButton()->click();
    QTRY_COMPARE(s.b.requestsTo(w.path).size(), w.nth);
    s.page->scaffold()->backButton()->click();
    QTRY_COMPARE(s.win.nav->current(), below);
    if (comesBack) {
        s.enterAgain();
        QVERIFY(!s.vm->isBusy->value());
        QCOMPARE(s.vm->amkaController->text(), QString());
    }
    QVERIFY(networkSettled());
    // Told away from its entry, the outcome names its case; its code once
    // the hospitalization is stored.
    const bool hospStored = !fails || step > 1;
    QTRY_COMPARE(s.snack(), n32Late(kSavedPatient, hospStored ? QStringLiteral("452999") : QString(),
                                    fails ? w.failedText() : kSaved));
    // Each write went once.
    for (const QByteArray &path : {QByteArray("/patients"), QByteArray("/er"), QByteArray("/mednote/n32/createMednoteLink"),
                                   QByteArray("/hosp/intialState"), QByteArray("/medImage")})
        QVERIFY2(s.b.requestsTo(path).size() <= 1, path.constData());
    QVERIFY(s.b.requestsTo("/hosp").size() <= 2);
    QCOMPARE(s.win.nav->current(), comesBack ? static_cast<QWidget *>(s.page) : below);
}

// An admission saved, left and opened again from the search keeps the note
// document its hospitalization has: saving it again, and again, makes none.
void TestN32Session::reopenedAdmissionKeepsItsNote()
{
    Session s;
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QCOMPARE(s.b.requestsTo("/mednote/n32/createMednoteLink").size(), size_t(1));
    // The backend now holds the link with the hospitalization.
    s.answerPending("/hosp/detail", [](const Pending &p) {
        return Reply::json(N32Backend::hospReply(Json::array({hospOf(p, p.er == kFirst.er ? kFirstLink : "")})));
    }, [](const Pending &p) { return p.nps; });

    s.page->scaffold()->backButton()->click();
    s.enterAgain();
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
    QCOMPARE(s.b.requestsTo("/mednote/n32/createMednoteLink").size(), size_t(1));
    const auto initial = s.b.requestsTo("/hosp/intialState");
    QCOMPARE(initial.size(), size_t(3));
    for (const auto &sent : initial)
        QCOMPARE(bodyJson(sent)["MedNoteLink"], Json(kFirstLink));
}

// Left during a save and opened again: a save of the new entry waits for the
// first one to answer rather than write beside it.
void TestN32Session::noSecondSaveWhileOneRuns()
{
    Session s;
    s.startNew();
    Reply slow = Reply::json(N32Backend::storeHospReply("4001", "452999"));
    slow.delayMs = 2000;
    s.b.server.onSequence("POST", "/hosp", {slow, Reply::json(N32Backend::storeHospReply("4001", "452999"))});
    s.admission()->saveButton()->click();
    QTRY_COMPARE(s.b.requestsTo("/hosp").size(), size_t(1));
    s.page->scaffold()->backButton()->click();
    s.enterAgain();
    s.startNew();
    // The first save still waits for its hospitalization.
    QCOMPARE(s.b.requestsTo("/hosp").size(), size_t(1));
    QVERIFY(s.b.requestsTo("/hosp/intialState").empty());
    s.admission()->saveButton()->click();
    QCOMPARE(s.snack(), N32ViewModel::kSaveRunningText);
    QVERIFY(!s.vm->isBusy->value());
    QVERIFY(networkSettled());
    QTRY_COMPARE(s.snack(), n32Late(kSavedPatient, QStringLiteral("452999"), kSaved));
    QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));
    QCOMPARE(s.b.requestsTo("/hosp").size(), size_t(2));
    QCOMPARE(s.b.requestsTo("/hosp/intialState").size(), size_t(1));
}

void TestN32Session::doubleClickOnSave_data()
{
    QTest::addColumn<QByteArray>("failing"); // empty: every step answers
    QTest::addColumn<QString>("snack");
    QTest::newRow("stored") << QByteArray() << kSaved;
    const QString unsent = QStringLiteral("σύνδεση εισαγωγής με Τ.Ε.Π., ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής.");
    QTest::newRow("hospitalization store fails")
        << QByteArray("/hosp")
        << OVError::kServerFailureText + QStringLiteral("\nΑποθηκεύτηκε: ασθενής. Απέτυχε: εισαγωγή. Δεν στάλθηκαν: Τ.Ε.Π., ") + unsent;
    QTest::newRow("ER store fails")
        << QByteArray("/er")
        << OVError::kServerFailureText + QStringLiteral("\nΑποθηκεύτηκαν: ασθενής, εισαγωγή. Απέτυχε: Τ.Ε.Π. Δεν στάλθηκαν: ") + unsent;
}

// A user's double-click on Save, the backend answering the whole save before
// the second click: one save's writes, and its outcome shown.
void TestN32Session::doubleClickOnSave()
{
    QFETCH(QByteArray, failing);
    QFETCH(QString, snack);
    Session s;
    s.startNew();
    if (!failing.isEmpty())
        s.b.server.on("POST", failing, Reply::withStatus(500));
    QPushButton *save = s.admission()->saveButton();
    // A tall window: the button stands clear of the snack bar the save shows.
    s.win.window->resize(1100, 1600);
    QCoreApplication::processEvents();
    userDoubleClick(save, [&s] {
        QTRY_VERIFY(!s.vm->isBusy->value());
        QVERIFY(networkSettled());
    });
    QVERIFY(networkSettled());
    QTRY_VERIFY(!s.vm->isBusy->value());
    QCOMPARE(s.snack(), snack);
    int writes = 0;
    for (const auto &r : s.b.server.requests())
        writes += r.method == "POST" && kWrites.contains(r.path) ? 1 : 0;
    qInfo("writes after one double-click: %d, the page said: %s", writes, qPrintable(s.snack()));
    QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));
    QVERIFY(s.b.requestsTo("/er").size() <= 1);
    QVERIFY(s.b.requestsTo("/hosp/intialState").size() <= 1);
    QCOMPARE(s.b.requestsTo("/hosp/admissionAllowed").size(), size_t(1));
}

void TestN32Session::unknownOutcome_data()
{
    QTest::addColumn<int>("step");
    for (int i = 0; i < saveWrites().size(); ++i)
        QTest::newRow(saveWrites()[i].name) << i;
}

// The backend takes one write of the save and never answers it: the user
// reads that it may have been stored, the typed values stay, and an insert
// is not sent again until a load the user asks for.
void TestN32Session::unknownOutcome()
{
    QFETCH(int, step);
    const SaveWrite &w = saveWrites()[step];
    Session s;
    s.startNew();
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("png-bytes"), QStringLiteral("scan.png")});
    Reply withheld;
    withheld.drop = true;
    scriptWrite(s.b.server, w, withheld);
    s.pressSave();
    QCOMPARE(s.snack(), w.unknown());
    QCOMPARE(s.vm->lastNameController->text(), QStringLiteral("Παπαδόπουλος"));
    QCOMPARE(s.vm->dateController->text(), QStringLiteral("05/03/2024 10:20"));
    QCOMPARE(s.b.requestsTo(w.path).size(), w.nth);

    s.win.host->messenger()->clearSnackBars();
    const size_t initialBefore = s.b.requestsTo("/hosp/intialState").size();
    s.pressSave();
    if (w.refusal.isEmpty()) {
        // An update goes again, once the one without a reply can no longer
        // land: until then it is not sent, and the user reads until when.
        const QString landing = N32ViewModel::kMayLandText.left(N32ViewModel::kMayLandText.indexOf(QStringLiteral("%1")));
        QVERIFY2(s.snack().contains(landing), qPrintable(s.snack()));
        // Stopped there: the stay's own update went, nothing after it.
        QCOMPARE(s.b.requestsTo("/hosp/intialState").size(), initialBefore);
        SteppedBootClock boot;
        boot.pastLanding();
        s.win.host->messenger()->clearSnackBars();
        s.pressSave();
        QCOMPARE(s.snack(), kSaved);
        return;
    }
    QCOMPARE(s.snack(), w.refusal);
    QCOMPARE(s.b.requestsTo(w.path).size(), w.nth);
    QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));

    // A load the user asks for lets a save go again: the patient's look-up,
    // or the admission opened from the search.
    if (w.path == "/patients") {
        s.vm->amkaController->setText(QStringLiteral("0103121234"));
        s.vm->amkaController->setText(QStringLiteral("01031212345"));
        QTRY_VERIFY(!s.vm->isBusy->value());
        s.vm->lastNameController->setText(QStringLiteral("Παπαδόπουλος"));
        s.vm->firstNameController->setText(QStringLiteral("Γιώργος"));
    } else {
        s.answerPatients();
        s.open(kFirst);
        s.fillHospitalization();
    }
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
}

void TestN32Session::oneNoteDocumentPerAdmission_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < noteSequences().size(); ++i)
        QTest::newRow(noteSequences()[i].name) << i;
}

// However the admission comes to be saved again (in place, after leaving,
// opened again while its first save still runs, after a step of that save
// failed), its hospitalization gets one note document, and the stored link
// stays that one. The sheet of each save says what that save did.
void TestN32Session::oneNoteDocumentPerAdmission()
{
    QFETCH(int, row);
    const NoteSequence &r = noteSequences()[row];
    Session s;
    s.keepRecords();
    ReplyGate gate;
    s.open(kFirst);
    s.fillHospitalization();
    if (r.picked)
        s.vm->onUpdateAdmissionImage1(N32PickedFile{kFirstScan, QStringLiteral("a.png")});
    if (!r.failing.isEmpty())
        s.failFirst(r.failing);
    if (!r.held.isEmpty()) {
        s.holdNth(gate, r.held);
        s.reopenDuringSave(gate, r.held, 1);
    } else {
        s.pressSave();
        if (r.reopened) {
            s.page->scaffold()->backButton()->click();
            s.enterAgain();
            s.open(kFirst);
        }
    }
    const bool linkBefore = !s.records->made().empty();
    s.fillHospitalization();
    s.win.host->messenger()->clearSnackBars();
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);

    const auto made = s.records->made();
    QCOMPARE(made.size(), size_t(1));
    QCOMPARE(s.records->link(kFirst.hosp), made.front());
    QCOMPARE(s.vm->mednoteLink(), std::optional(QString::fromStdString(made.front())));
    for (const auto &sent : s.b.requestsTo("/hosp/intialState"))
        QVERIFY(bodyJson(sent)["MedNoteLink"].is_null() || bodyJson(sent)["MedNoteLink"] == Json(made.front()));
    QCOMPARE(bodyJson(s.b.requestsTo("/hosp/intialState").back())["MedNoteLink"], Json(made.front()));
    QVERIFY(!s.sheets.isEmpty());
    QCOMPARE(showsNoteExisted(s.sheets.last()), linkBefore);
    if (s.sheets.size() > 1)
        QVERIFY(!showsNoteExisted(s.sheets.first()));
}

void TestN32Session::firstSaveReachesTheReopenedEntry_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < reopenedRows().size(); ++i)
        QTest::newRow(reopenedRows()[i].name) << i;
}

// Saved, ← and the same admission opened again while one write of the save
// waits for its reply: once the save ends, what it stored is in the new
// entry (fields the user has not touched there, ids, the documents), so the
// new entry's save builds on it instead of storing it again or undoing it.
void TestN32Session::firstSaveReachesTheReopenedEntry()
{
    QFETCH(int, row);
    const ReopenedRow &r = reopenedRows()[row];
    Session s;
    if (r.patientKnown)
        s.keepRecords();
    else
        s.keepRecords({kSecond});
    if (r.documentBefore)
        s.storeDoc(kFirst, "52");
    ReplyGate gate;
    s.open(kFirst);
    s.fillHospitalization();
    r.first(s);
    s.holdNth(gate, r.held, r.nth);
    s.reopenDuringSave(gate, r.held, r.nth, [&] {
        if (r.meanwhile)
            r.meanwhile(s);
    });
    QCOMPARE(s.snack(), n32Late(kSavedPatient, QString::fromStdString(kFirst.nps), kSaved));
    r.after(s);
    if (QTest::currentTestFailed())
        return;
    s.fillHospitalization();
    s.win.host->messenger()->clearSnackBars();
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
    r.second(s);
    QCOMPARE(s.records->made().size(), size_t(1));
}

void TestN32Session::unknownInsertLocksItsOwnAdmission_data()
{
    QTest::addColumn<QString>("opened"); // what the user opens while the save waits
    QTest::addColumn<QString>("snack");  // what a save of it then says
    QTest::newRow("the same admission") << "first" << N32ViewModel::kAdmissionMayBeStoredText;
    QTest::newRow("another admission") << "second" << kSaved;
    QTest::newRow("a new admission") << "new" << kSaved;
}

// A save whose document upload never gets its reply, the wizard left and
// entered again while it waits: only an entry that shows that admission is
// kept from saving until it is loaded again.
void TestN32Session::unknownInsertLocksItsOwnAdmission()
{
    QFETCH(QString, opened);
    QFETCH(QString, snack);
    Session s;
    s.open(kFirst);
    s.fillHospitalization();
    s.vm->onUpdateAdmissionImage1(N32PickedFile{kFirstScan, QStringLiteral("a.png")});
    ReplyGate gate;
    Reply lost;
    lost.drop = true;
    gate.hold(s.b.server, "POST", "/medImage", lost);
    QCoreApplication::processEvents();
    s.admission()->saveButton()->click();
    QTRY_COMPARE(s.b.requestsTo("/medImage").size(), size_t(1));
    s.b.server.on("POST", "/medImage", Reply::json(N32Backend::imageReply("9002", "https://drive.test/9002")));
    s.page->scaffold()->backButton()->click();
    s.enterAgain();
    if (opened == QLatin1String("new")) {
        s.startNew();
    } else {
        s.open(opened == QLatin1String("first") ? kFirst : kSecond);
        s.fillHospitalization();
    }
    s.win.host->messenger()->clearSnackBars();
    gate.release();
    QTRY_VERIFY2(s.snack().contains(OVError::kOutcomeUnknownText), qPrintable(s.snack()));
    QVERIFY(networkSettled());
    s.win.host->messenger()->clearSnackBars();
    s.pressSave();
    QCOMPARE(s.snack(), snack);
}

void TestN32Session::unknownNoteDocumentIsLookedFor_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < noteLookRows().size(); ++i)
        QTest::newRow(noteLookRows()[i].name) << i;
}

// The first save's note document is made by the backend, but no reply says
// so. The admission completed later (in the same client, or in a new one
// after the first went away) looks for it first; not found, it waits while
// that create may still land, and then makes another only when the user
// wants one, told that the first may exist.
void TestN32Session::unknownNoteDocumentIsLookedFor()
{
    QFETCH(int, row);
    const NoteLookRow &r = noteLookRows()[row];
    Session s;
    s.keepRecords();
    s.open(kFirst);
    s.fillHospitalization();
    const QByteArray notePath = "/mednote/n32/createMednoteLink";
    const FixtureServer::Handler made = s.routes.at(notePath);
    auto seen = std::make_shared<std::atomic<size_t>>(0);
    ReplyGate gate;
    if (r.how == NoteLookRow::clientGone || r.how == NoteLookRow::stillMaking) {
        s.b.server.on("POST", notePath, [seen, made, held = gate.holding(made)](const FixtureServer::Request &request) {
            return ++*seen == 1 ? held(request) : made(request);
        });
        QCoreApplication::processEvents();
        s.admission()->saveButton()->click();
        QTRY_COMPARE(s.b.requestsTo(notePath).size(), size_t(1));
    } else {
        Reply lost = Reply::withStatus(504);
        lost.drop = r.how == NoteLookRow::connectionLost;
        s.b.server.on("POST", notePath, [seen, made, lost](const FixtureServer::Request &request) {
            const Reply reply = made(request);
            return ++*seen == 1 ? lost : reply;
        });
        s.pressSave();
        QVERIFY2(s.snack().contains(OVError::kOutcomeUnknownText), qPrintable(s.snack()));
    }
    QCOMPARE(s.b.requestsTo(notePath).size(), size_t(1));
    std::shared_ptr<N32ViewModel> before;
    if (r.restarted)
        before = s.restart();
    // Gone: its window's mark on the record no longer stands for a writer.
    if (r.how == NoteLookRow::clientGone)
        WriterMarks::leave(before->wizard()->saved().writer.id);
    s.open(kFirst);
    s.fillHospitalization();
    if (r.linkedMeanwhile) {
        const std::lock_guard lock(s.records->mutex);
        s.records->links[kFirst.hosp] = kElsewhereLink;
    }
    s.win.host->messenger()->clearSnackBars();
    QCoreApplication::processEvents();
    SteppedBootClock boot;
    if (*r.answer) {
        // Not found while the first create may still land: nothing is asked
        // or made until it can no longer, whoever sent it; the user reads
        // until when.
        s.admission()->saveButton()->click();
        QTRY_VERIFY(!s.vm->isBusy->value());
        QVERIFY(!s.questionButton(r.answer));
        const QString landing = N32ViewModel::kMayLandText.arg(QStringLiteral("ενημερωτικό έγγραφο"), QString());
        QVERIFY2(s.snack().contains(landing.left(landing.indexOf(QStringLiteral("μετά τις")))), qPrintable(s.snack()));
        QCOMPARE(s.b.requestsTo(notePath).size(), size_t(1));
        s.closeSheets();
        boot.pastLanding();
        s.open(kFirst);
        s.fillHospitalization();
        QCoreApplication::processEvents();
    }
    s.admission()->saveButton()->click();
    if (*r.answer) {
        QTRY_VERIFY(s.questionButton(r.answer));
        QVERIFY(s.vm->isBusy->value());
        const OVModal *question = OVModal::shownIn(s.win.window.get()).last();
        QCOMPARE(question->findChild<QLabel *>("ovDialogText")->text(), N32ViewModel::kNoteMayExistText);
        s.questionButton(r.answer)->click();
    }
    QTRY_VERIFY(!s.vm->isBusy->value());
    QVERIFY(!s.questionButton("ovConfirmYes"));
    QTRY_VERIFY(!s.snack().isEmpty());
    if (r.how == NoteLookRow::stillMaking) {
        // Left to the client making it: nothing asked, nothing made or linked
        // from here, and said.
        QVERIFY2(s.snack().contains(N32ViewModel::kHeldElsewhereText.arg(QStringLiteral("ενημερωτικό έγγραφο"))),
                 qPrintable(s.snack()));
        QCOMPARE(s.b.requestsTo(notePath).size(), size_t(1));
        QVERIFY(s.b.requestsTo("/hosp/intialState").empty());
        gate.release();
        QVERIFY(networkSettled());
        s.closeSheets();
        QCOMPARE(s.records->made().size(), size_t(1));
        QCOMPARE(s.b.requestsTo("/hosp/intialState").size(), size_t(1));
        return;
    }
    const bool another = r.answer == std::string("ovConfirmYes");
    QCOMPARE(s.b.requestsTo(notePath).size(), size_t(another ? 2 : 1));
    const Json link = bodyJson(s.b.requestsTo("/hosp/intialState").back())["MedNoteLink"];
    if (r.linkedMeanwhile)
        QCOMPARE(link, Json(kElsewhereLink));
    else if (another)
        QCOMPARE(link, Json(s.records->made().back()));
    else
        QVERIFY(link.is_null());
    QCOMPARE(s.snack().contains(N32ViewModel::kNoteWithheldText), !r.linkedMeanwhile && !another);
    QVERIFY2(s.snack().startsWith(kSaved), qPrintable(s.snack()));
    // The first one is there, made once.
    gate.release();
    QVERIFY(networkSettled());
    s.closeSheets();
    QCOMPARE(s.records->made().size(), size_t(another ? 2 : 1));
}

// The first save's note document got a 504: the next save of the admission
// asks whether to make another, and the user takes longer to answer than a
// request may take. The save is still running all that time: another window
// of the account makes no debit note for the stay, and a wizard opened
// meanwhile does not call the save unfinished.
void TestN32Session::aSaveWaitingForAnAnswerStillRuns()
{
    Session s;
    s.keepRecords();
    const QByteArray notePath = "/mednote/n32/createMednoteLink";
    const FixtureServer::Handler made = s.routes.at(notePath);
    auto seen = std::make_shared<std::atomic<size_t>>(0);
    s.b.server.on("POST", notePath, [seen, made](const FixtureServer::Request &request) {
        const Reply reply = made(request);
        return ++*seen == 1 ? Reply::withStatus(504) : reply;
    });
    s.b.server.on("GET", "/notePdf/numberOfNotePdfs/3051", Reply::text("0", "text/plain"));
    s.b.server.on("POST", "/notePdf/createNotePdf", Reply::text(makePdf(1), "application/pdf"));
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QVERIFY2(s.snack().contains(OVError::kOutcomeUnknownText), qPrintable(s.snack()));
    s.closeSheets();

    // Asked once that create can no longer land.
    SteppedBootClock boot;
    boot.pastLanding();
    s.open(kFirst);
    s.fillHospitalization();
    QCoreApplication::processEvents();
    s.admission()->saveButton()->click();
    QTRY_VERIFY(s.questionButton("ovConfirmNo"));
    // The app's session, not this test's fixture of the same name.
    const SessionKey key = ::Session::key();
    const auto saving = [&key] {
        const auto recorded = N32SaveRecord::findStay(key, QString::fromStdString(kFirst.hosp),
                                                      QString::fromStdString(kFirst.patient), std::nullopt);
        return recorded ? recorded->saving : WriterMark{};
    };
    QVERIFY(saving().live());
    // The user thinks it over, longer than a request may take.
    for (int i = 0; i < 4; ++i) {
        boot.step(WriterMark::lifeMs() / 3);
        // Made young again by the save, as it waits.
        const auto young = [&saving] { return saving().at >= BootClock::now().ms - N32SaveRecord::refreshMs(); };
        QTRY_VERIFY(young());
    }
    QVERIFY(saving().live());
    s.win.host->messenger()->clearSnackBars();
    PdfPrintRecorder printer;
    auto note = std::make_shared<XreostikaViewModel>(std::make_shared<HospRepository>(std::make_shared<HospService>()),
                                                     std::make_shared<NotePdfRepository>(std::make_shared<NotePdfService>()));
    await(note->createNewXreostiko(QString::fromStdString(kFirst.nps)));
    QCOMPARE(s.snack(), XreostikaViewModel::kAdmissionSavingText);
    QVERIFY(s.b.requestsTo("/notePdf/createNotePdf").empty());
    QVERIFY(printer.jobs.isEmpty());
    s.win.host->messenger()->clearSnackBars();
    auto elsewhere = N32Backend::makeViewModel();
    QVERIFY(networkSettled());
    QTRY_COMPARE(AccountStore::pending(), 0);
    QCoreApplication::processEvents();
    QVERIFY2(!s.snack().contains(N32ViewModel::kUnfinishedText), qPrintable(s.snack()));

    s.questionButton("ovConfirmNo")->click();
    QTRY_VERIFY(!s.vm->isBusy->value());
    QVERIFY(networkSettled());
    QVERIFY2(s.snack().startsWith(kSaved), qPrintable(s.snack()));
}

// The note document's reply is a page, not a link: the save says that the
// server answered without confirming it, not that no reply came. Every later
// save, once that create can no longer land, asks whether to make another,
// and makes none without a "yes": a "no" holds for that save only, and a
// create again unconfirmed is asked about again.
void TestN32Session::aRefusedNoteTextIsUnconfirmedAndAskedAtEverySave()
{
    Session s;
    s.keepRecords();
    const QByteArray notePath = "/mednote/n32/createMednoteLink";
    s.b.server.on("POST", notePath, Reply::text("<!DOCTYPE html><html><body><p>Ενημερωτικό</p></body></html>", "text/html"));
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QVERIFY2(s.snack().contains(OVError::kOutcomeUnconfirmedText), qPrintable(s.snack()));
    QVERIFY2(!s.snack().contains(OVError::kOutcomeUnknownText), qPrintable(s.snack()));
    s.closeSheets();

    // Each question comes once the create before it can no longer land.
    SteppedBootClock boot;
    const auto saveAndAnswer = [&s, &boot](const char *answer) {
        boot.pastLanding();
        s.open(kFirst);
        s.fillHospitalization();
        QCoreApplication::processEvents();
        s.admission()->saveButton()->click();
        QTRY_VERIFY(s.questionButton(answer));
        QCOMPARE(OVModal::shownIn(s.win.window.get()).last()->findChild<QLabel *>("ovDialogText")->text(),
                 N32ViewModel::kNoteMayExistText);
        s.questionButton(answer)->click();
        QTRY_VERIFY(!s.vm->isBusy->value());
        QVERIFY(networkSettled());
    };
    saveAndAnswer("ovConfirmYes");
    QVERIFY2(s.snack().contains(OVError::kOutcomeUnconfirmedText), qPrintable(s.snack()));
    QCOMPARE(s.b.requestsTo(notePath).size(), size_t(2));
    s.closeSheets();

    // Unconfirmed again: asked again, and "no" makes none.
    saveAndAnswer("ovConfirmNo");
    QVERIFY2(s.snack().contains(N32ViewModel::kNoteWithheldText), qPrintable(s.snack()));
    QCOMPARE(s.b.requestsTo(notePath).size(), size_t(2));
    s.closeSheets();

    // A "no" was for that save: the next one asks again, and only a "yes"
    // makes another.
    saveAndAnswer("ovConfirmNo");
    QCOMPARE(s.b.requestsTo(notePath).size(), size_t(2));
    s.closeSheets();
    saveAndAnswer("ovConfirmYes");
    QCOMPARE(s.b.requestsTo(notePath).size(), size_t(3));
}

// The account's folder cannot be written at all (a file stands where it
// should be): no window can be kept apart from this one's save, which goes
// on without its record, each store once, and says so, naming the folder;
// nothing is said as unread.
void TestN32Session::aRecordThatCannotBeWrittenLetsEachStoreGoOnce()
{
    Session s;
    const QString notAFolder = s.b.stateFolder.path() + QStringLiteral("/kept-here");
    {
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString before = AccountStore::setFolder(notAFolder);
    const auto back = qScopeGuard([&before] { AccountStore::setFolder(before); });
    s.startNew();
    s.pressSave();
    const QString said = s.snack();
    QVERIFY2(said.startsWith(kSaved), qPrintable(said));
    QVERIFY2(said.contains(AccountStore::unguardedText(QStringLiteral("η αποθήκευση της εισαγωγής"))), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("δεν διαβάστηκε")), qPrintable(said));
    QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));
    QCOMPARE(s.b.requestsTo("/er").size(), size_t(1));
    QCOMPARE(s.b.requestsTo("/hosp").size(), size_t(2));
    QCOMPARE(s.b.requestsTo("/mednote/n32/createMednoteLink").size(), size_t(1));
    QCOMPARE(s.b.requestsTo("/hosp/intialState").size(), size_t(1));
}

QTEST_MAIN(TestN32Session)
#include "tst_n32_session.moc"
