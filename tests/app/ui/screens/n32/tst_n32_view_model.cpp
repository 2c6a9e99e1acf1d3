/*
 * Drives N32ViewModel with Qt Test against a fixture server that answers with canned JSON, and
 * checks both what the wizard shows and what it sends. A test sets replies on an N32Backend,
 * builds a view model from it, acts through the text controllers or awaited calls, then compares
 * fields, step, busy flag and error with the requests the server recorded. A reply has to be set
 * before the action that fetches it, and a later reply for the same path replaces the earlier one.
 * Lookups started by typing are not awaited: those tests poll the busy flag, which is already up
 * when setText returns.
 */
#include "n32_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace {

using Reply = FixtureServer::Reply;

// Visit ids in list order. A stay listed without a visit gives an empty string, so a result of
// {""} means one row, not none.
QStringList erIds(const N32ViewModel &vm)
{
    QStringList ids;
    for (const TempER &t : vm.tempER())
        ids << t.er;
    return ids;
}

template <typename Named>
QStringList namesOf(const QList<Named> &items)
{
    QStringList out;
    for (const Named &i : items)
        out << i.name.value_or(QStringLiteral("<none>"));
    return out;
}

// Busy texts in the order the view model showed them.
struct BusyTexts {
    QStringList seen;
    // The connection holds this object's address and ends only with the view model, so the
    // recorder must stay where it was built, uncopied, for as long as the view model may emit
    // changed.
    explicit BusyTexts(N32ViewModel &vm)
    {
        // changed also fires for updates that leave the busy text as it was. Skipping empty texts
        // and repeats of the last one leaves one entry per text shown, which can be compared as an
        // exact sequence.
        QObject::connect(&vm, &N32ViewModel::changed, &vm, [this, &vm] {
            const QString text = vm.busyMessage().value_or(QString());
            if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
                seen << text;
        });
    }
};

} // namespace

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row; a
// slot without such a partner runs once. Each run builds its own backend and view model, so
// requests counted in one row do not reach the next.
class TestN32ViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void amkaKeystrokes_data();
    void amkaKeystrokes();
    void amkaFocusLoss_data();
    void amkaFocusLoss();
    void dateOfBirthFromAmka_data();
    void dateOfBirthFromAmka();
    void dateOfBirthOnlyFromARealDay_data();
    void dateOfBirthOnlyFromARealDay();
    void failedAmkaLookupKeepsTheFields();
    void referenceDataInOrder();
    void emptyEntryRules_data();
    void emptyEntryRules();
    void referenceFailureKeepsLaterLists();
    void admissionStepOpensWithoutReferenceData();
    void searchThreshold_data();
    void searchThreshold();
    void searchesSendNothingForEmptyText_data();
    void searchesSendNothingForEmptyText();
    void npsSearchStages_data();
    void npsSearchStages();
    void pendingLoadInOrder();
    void pendingLoadStageFailure_data();
    void pendingLoadStageFailure();
    void wizardFailuresReadAsWritten_data();
    void wizardFailuresReadAsWritten();
    void pendingLoadKeys_data();
    void pendingLoadKeys();
    void upgradeNotice_data();
    void upgradeNotice();
    void newEntryDuringLookupWritesNothing();
};

// Both rows are eleven digits long, so the leading 9 alone decides that no lookup is sent.
void TestN32ViewModel::amkaKeystrokes_data()
{
    QTest::addColumn<QString>("amka");
    QTest::addColumn<int>("lookups");
    QTest::newRow("eleven digits") << "01031212345" << 1;
    QTest::newRow("starts with 9") << "91031212345" << 0;
}

void TestN32ViewModel::amkaKeystrokes()
{
    QFETCH(QString, amka);
    QFETCH(int, lookups);
    N32Backend b;
    // The reply holds a row for whichever AMKA is typed, so in the row that starts with 9 the
    // missing lookup is the view model's choice and not the lack of an answer.
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array({N32Backend::patientRow(amka.toStdString())}))));
    auto vm = b.makeViewModel();
    QList<bool> busy;
    // Records each change of the flag, to catch a busy state that flickers on the first ten
    // keystrokes and is gone again before the final check.
    connect(vm->isBusy, &N32FlagNotifier::changed, vm.get(), [&busy](bool v) { busy << v; });
    for (int n = 1; n <= 11; ++n) {
        // The name is put back before each keystroke, so every prefix shorter than eleven has
        // something to clear. Without this only the first pass would test the clearing.
        vm->firstNameController->setText(QStringLiteral("Γιώργος"));
        vm->amkaController->setText(amka.left(n));
        // The eleventh digit is left out because it may start a lookup, whose result is checked
        // after the loop.
        if (n < 11) {
            QCOMPARE(vm->firstNameController->text(), QString());
            QCOMPARE(vm->patientData().firstName, QString());
            QVERIFY(vm->isNewPatient->value());
        }
    }
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(int(b.requestsTo("/patients/detail").size()), lookups);
    // One lookup raises and lowers the flag exactly once; without a lookup it never moves.
    QCOMPARE(busy, lookups ? (QList<bool>{true, false}) : (QList<bool>{}));
    QCOMPARE(vm->isNewPatient->value(), lookups == 0);
    if (lookups) {
        QCOMPARE(bodyJson(b.requestsTo("/patients/detail")[0])["Filter"]["AMKA"], amka.toStdString());
        // The last name was never typed, so it can only come from the reply. The first name in the
        // reply equals the typed one and would prove little alone.
        QCOMPARE(vm->lastNameController->text(), QStringLiteral("Παπαδόπουλος"));
        QCOMPARE(vm->firstNameController->text(), QStringLiteral("Γιώργος"));
    }
}

// Ten characters are taken as an AMKA that lost its leading zero: "1031212345" becomes
// "01031212345" and is looked up. Ten that already start with 0 are left alone, since a second
// zero would not restore a missing digit, and nine are too short.
void TestN32ViewModel::amkaFocusLoss_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("lookups");
    QTest::newRow("9 characters") << "103121234" << "103121234" << 0;
    QTest::newRow("10 characters") << "1031212345" << "01031212345" << 1;
    QTest::newRow("10 with a leading 0") << "0103121234" << "0103121234" << 0;
    // Typing the eleventh character has already sent the lookup, so the count of 1 shows that
    // losing focus does not send it again.
    QTest::newRow("11 characters") << "01031212345" << "01031212345" << 1;
}

// Sends the focus event by hand, so no window has to be shown or activated.
void TestN32ViewModel::amkaFocusLoss()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, lookups);
    N32Backend b;
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
    auto vm = b.makeViewModel();
    vm->amkaController->setText(typed);
    QLineEdit edit;
    // The focus node works as an event filter. The line edit only has to receive the event: its
    // own text stays empty, and the AMKA is read from the controller.
    edit.installEventFilter(vm->amkaFocusNode);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&edit, &out);
    QCOMPARE(vm->amkaController->text(), after);
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(int(b.requestsTo("/patients/detail").size()), lookups);
}

// The first six digits of the AMKA are day, month and two-digit year: 010312 gives 01/03/2012. A
// date in the found row wins over the derived one and is turned from 2010-05-04 into 04/05/2010.
void TestN32ViewModel::dateOfBirthFromAmka_data()
{
    QTest::addColumn<QString>("foundDob");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none found") << "" << "01/03/2012";
    QTest::newRow("found one stays") << "2010-05-04" << "04/05/2010";
}

void TestN32ViewModel::dateOfBirthFromAmka()
{
    QFETCH(QString, foundDob);
    QFETCH(QString, shown);
    N32Backend b;
    b.server.on("POST", "/patients/detail",
                Reply::json(N32Backend::patientReply(Json::array({N32Backend::patientRow("01031212345", foundDob.toStdString())}))));
    auto vm = b.makeViewModel();
    vm->amkaController->setText(QStringLiteral("01031212345"));
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(vm->dobController->text(), shown);
    // The stored value has the same day-first form as the text shown, not the form of the reply.
    QCOMPARE(vm->patientData().dob, shown);
}

void TestN32ViewModel::dateOfBirthOnlyFromARealDay_data()
{
    QTest::addColumn<QString>("amka");
    QTest::addColumn<QString>("dob"); // empty: not derived, and the notice says so
    QTest::newRow("a real day") << "01031212345" << "01/03/2012";
    // The clock is pinned to 06/03/2024, so this is the last day accepted, and 070324 below is the
    // first one refused. That one is not moved back a century to 1924 either.
    QTest::newRow("today") << "06032412345" << "06/03/2024";
    QTest::newRow("29 February of a leap year") << "29022012345" << "29/02/2020";
    // 2021 is no leap year, so 290221 names no day. It must give no date at all, rather than roll
    // over to 1 March.
    QTest::newRow("29 February of another year") << "29022112345" << "";
    // Reads as day 12, month 34, year 56: the day and year could pass, the month cannot.
    QTest::newRow("month 34") << "12345678901" << "";
    QTest::newRow("day 00") << "00031212345" << "";
    QTest::newRow("after today") << "07032412345" << "";
}

void TestN32ViewModel::dateOfBirthOnlyFromARealDay()
{
    QFETCH(QString, amka);
    QFETCH(QString, dob);
    // One minute before midnight, so that the row for today is checked late in the day. Declared
    // first, the clock outlives the backend and the view model.
    N32PinnedClock clock(QDateTime(QDate(2024, 3, 6), QTime(23, 59)));
    N32Backend b;
    // No patient is found, so a date shown here can only be derived from the AMKA.
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
    auto vm = b.makeViewModel();
    vm->amkaController->setText(amka);
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(vm->dobController->text(), dob);
    QCOMPARE(vm->patientData().dob.value_or(QString()), dob);
    // The notice stands exactly when no date could be derived: a derived date must not leave one
    // behind.
    QCOMPARE(vm->dobNotice().has_value(), dob.isEmpty());
}

void TestN32ViewModel::failedAmkaLookupKeepsTheFields()
{
    N32Backend b;
    b.server.on("POST", "/patients/detail", Reply::withStatus(500));
    auto vm = b.makeViewModel();
    // Ten digits first, because a text shorter than eleven clears the patient fields. The last
    // name typed after it is then in place when the eleventh digit starts the failing lookup.
    vm->amkaController->setText(QStringLiteral("0103121234"));
    vm->lastNameController->setText(QStringLiteral("Νικολάου"));
    vm->amkaController->setText(QStringLiteral("01031212345"));
    QTRY_VERIFY(!vm->isBusy->value());
    QVERIFY(vm->lastError().has_value());
    QCOMPARE(vm->lastError()->status(), std::optional<int>(500));
    QCOMPARE(vm->lastNameController->text(), QStringLiteral("Νικολάου"));
    QCOMPARE(vm->amkaController->text(), QStringLiteral("01031212345"));
    // A status of 500 is reported through lastError and does not move the wizard to another step.
    QCOMPARE(vm->activeStep->value(), ActiveStep::search);
}

void TestN32ViewModel::referenceDataInOrder()
{
    N32Backend b;
    auto vm = b.makeViewModel();
    // Before the first load each list holds its placeholder.
    QCOMPARE(namesOf(vm->clinics()), QStringList{"Ορβάντα"});
    // The clinic placeholder is a full entry with a key, so a clinic can be preselected before any
    // list has loaded.
    QCOMPARE(vm->clinics()[0].pk, std::optional<qint64>(1));
    QCOMPARE(namesOf(vm->staff()), QStringList{""});
    await(vm->loadRefData->execute());
    // Compares the whole list of paths, so a lookup that is added, dropped, repeated or moved
    // fails here. pendingLoadInOrder builds on the same order.
    QCOMPARE(b.paths(), N32Backend::kLookupPaths);
    QVERIFY(vm->loadRefData->result()->isOk());
    QCOMPARE(vm->typesOfReferrals().size(), 3);
    // Referral types get a blank first entry and image types do not, which is why the two sizes
    // are checked along with this text.
    QCOMPARE(vm->typesOfReferrals()[0].description, QString(""));
    QCOMPARE(vm->imageTypes().size(), 2); // no empty entry
    QCOMPARE(namesOf(vm->allStaff()), (QStringList{"", "Γεώργιος Παπαδόπουλος", "Δημήτρης Σταθόπουλος"}));
    QCOMPARE(namesOf(vm->insurers()), (QStringList{"", "ΕΟΠΥΥ"}));
}

// The three rules for the blank first entry of a dropdown: an empty reply stays empty, a reply
// that already starts with a blank is left as it is, and one that starts with a name gets a blank
// put before it.
void TestN32ViewModel::emptyEntryRules_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty stays empty") << QByteArray("[]") << QStringList{};
    QTest::newRow("leading empty kept once") << QByteArray(R"([{"pk":"","name":""},{"pk":"11","name":"Δρ. Α"}])")
                                             << QStringList{"", "Δρ. Α"};
    QTest::newRow("named first gets one") << QByteArray(R"([{"pk":"11","name":"Δρ. Α"}])") << QStringList{"", "Δρ. Α"};
}

void TestN32ViewModel::emptyEntryRules()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, names);
    N32Backend b;
    b.server.on("GET", "/doctor/for_dropdown", Reply::json(reply));
    auto vm = b.makeViewModel();
    await(vm->loadRefData->execute());
    QCOMPARE(namesOf(vm->doctors()), names);
}

// The first load fills every list. The second gets new enums, then fails at the clinics, and so
// shows which lists a load that stops half way has replaced.
void TestN32ViewModel::referenceFailureKeepsLaterLists()
{
    N32Backend b;
    auto vm = b.makeViewModel();
    await(vm->loadRefData->execute());
    b.server.on("GET", N32Backend::kEnumsPath,
                Reply::json(R"({"Attendance": [{"description": "ΕΚΑΒ", "value": "3"}], "MedImageType": []})"));
    b.server.on("GET", "/clinic/for_dropdown", Reply::withStatus(503));
    // Would turn the insurers into {"", "Ιδιώτης"} if the load went on past the failed clinics.
    b.server.on("GET", "/insurer/for_dropdown", Reply::json(R"([{"pk":"32","name":"Ιδιώτης"}])"));
    await(vm->loadRefData->execute());
    QVERIFY(vm->loadRefData->result()->isError());
    // The enums come before the clinics and are stored as soon as they arrive: the new ΕΚΑΒ plus
    // the blank entry makes 2, where the first load gave 3.
    QCOMPARE(vm->typesOfReferrals().size(), 2);
    QCOMPARE(vm->typesOfReferrals()[1].description, QString("ΕΚΑΒ"));
    // The new empty list replaces the old image types; an empty reply is not taken for a missing
    // one.
    QVERIFY(vm->imageTypes().isEmpty());
    // The list whose request failed keeps what the first load gave it and does not fall back to
    // the placeholder.
    QCOMPARE(namesOf(vm->clinics()), (QStringList{"", "Ορβάντα", "Β΄ Παιδιατρική"}));
    QCOMPARE(namesOf(vm->insurers()), (QStringList{"", "ΕΟΠΥΥ"}));
    QVERIFY(vm->lastError().has_value());
    // Still the one request of the first load: the second stopped before it reached the insurers.
    QCOMPARE(b.requestsTo("/insurer/for_dropdown").size(), size_t(1));
}

// The enums are the first lookup, so their failure leaves every list at its placeholder. The
// admission step must open on those, with the error kept for display.
void TestN32ViewModel::admissionStepOpensWithoutReferenceData()
{
    N32Backend b;
    b.server.on("GET", N32Backend::kEnumsPath, Reply::withStatus(503));
    auto vm = b.makeViewModel();
    await(vm->goToTep());
    // One path alone: after the failure no further lookup is tried.
    QCOMPARE(b.paths(), QList<QByteArray>{N32Backend::kEnumsPath});
    QCOMPARE(vm->activeStep->value(), ActiveStep::admission);
    QVERIFY(!vm->isBusy->value());
    QVERIFY(vm->lastError().has_value());
    QCOMPARE(namesOf(vm->clinics()), QStringList{"Ορβάντα"});
    QCOMPARE(namesOf(vm->doctors()), QStringList{""});
    QCOMPARE(vm->typesOfReferrals().size(), 1);
    // The new admission's clinic and admitting doctor are in place.
    QCOMPARE(vm->clinicController->text(), QStringLiteral("Ορβάντα"));
    QCOMPARE(vm->admissionDoctorController->text(), QStringLiteral("gpapadopoulos"));
}

void TestN32ViewModel::searchThreshold_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");
    // The highest code that still counts as pending; 452844 in the next row is the first one left
    // out.
    QTest::newRow("452843") << "452843" << true << "452843" << false;
    QTest::newRow("452844") << "452844" << false << "" << false;
    // Text that is no number counts as 0, which is below the limit, so the row is listed and shows
    // "0" in place of the letters.
    QTest::newRow("letters") << "Ν64-ΑΒ" << true << "0" << false;
    // A code is read whole in 64 bits; one past them is refused, never
    // counted as the 0 of a text that is no number.
    QTest::newRow("2^32 + 452843") << "4295420139" << false << "" << false;
    // Wrapped to 32 bits this would turn into 2147483647, above the limit, and the row would be
    // lost.
    QTest::newRow("below -2^31") << "-2147483649" << true << "-2147483649" << false;
    QTest::newRow("2^63 - 1") << "9223372036854775807" << false << "" << false;
    // Wrapped to 64 bits this would leave 452843 and be listed, so it has to be refused with an
    // error instead.
    QTest::newRow("2^64 + 452843") << "18446744073710004459" << false << "" << true;
    QTest::newRow("below -2^63") << "-9223372036854775809" << false << "" << true;
}

void TestN32ViewModel::searchThreshold()
{
    QFETCH(QString, code);
    QFETCH(bool, listed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    N32Backend b;
    b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", code.toStdString())}))));
    auto vm = b.makeViewModel();
    vm->amkaSearchController->setText(QStringLiteral("01031212345"));
    await(vm->onSearchForPendingAdmissions());
    QCOMPARE(vm->tempER().size(), listed ? 1 : 0);
    // A code over the limit is left out silently; only one that does not fit 64 bits raises an
    // error.
    QCOMPARE(vm->lastError().has_value(), refused);
    if (listed) {
        QCOMPARE(vm->tempER()[0].npsCode, shown);
        QCOMPARE(vm->tempER()[0].erDate, QStringLiteral("05/03/2024 08:09:10"));
    }
    const Json body = bodyJson(b.requestsTo("/er/detail")[0]);
    QCOMPARE(body["ERAMKA"], "01031212345");
    // A search by AMKA leaves the visit id null, so the backend filters by patient alone.
    QVERIFY(body["ER"].is_null());

    // "NO_RESULTS" beside the same rows empties the list.
    b.server.on("POST", "/er/detail",
                Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", code.toStdString())}), true)));
    // For the listed codes the first search left a row behind, so an empty list now shows that the
    // old result was cleared as well as the new rows ignored.
    await(vm->onSearchForPendingAdmissions());
    QVERIFY(vm->tempER().isEmpty());
    QVERIFY(!vm->isBusy->value());
}

void TestN32ViewModel::searchesSendNothingForEmptyText_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("amka") << 0;
    QTest::newRow("nps") << 1;
    QTest::newRow("date") << 2;
}

// The search boxes are left untouched, so each kind of search starts from empty text. It must end
// without a request, since one without a key would filter by nothing.
void TestN32ViewModel::searchesSendNothingForEmptyText()
{
    QFETCH(int, which);
    N32Backend b;
    auto vm = b.makeViewModel();
    if (which == 0)
        await(vm->onSearchForPendingAdmissions());
    else if (which == 1)
        await(vm->onSearchForPendingAdmissionsByNps());
    else
        await(vm->onSearchForPendingAdmissionsByDate());
    QVERIFY(b.server.requests().empty());
    QVERIFY(vm->tempER().isEmpty());
    QVERIFY(!vm->isBusy->value());
}

// What the client's own record of its saves says of the stay found.
enum class N32Recorded { nothing, stopped, otherAccount, whole };

// The search runs in two stages: the stay is fetched by its code, then the visit that the stay
// names. A visit whose code is within the pending limit is listed; above it, as with 471100, the
// stay is offered only if this client's record shows a save of it that stopped part way.
void TestN32ViewModel::npsSearchStages_data()
{
    QTest::addColumn<QByteArray>("hospReply");
    QTest::addColumn<QByteArray>("erReply");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("erQueries");
    // What a card loads by: its visit, and the code of a hospitalization whose
    // ER step is still owed.
    QTest::addColumn<QStringList>("loadsBy");
    QTest::addColumn<QString>("typed");
    const auto hosp = [](const std::string &nps, const std::string &er, const Json &more = Json::object()) {
        Json row = N32Backend::hospRow(nps, er);
        row["HospPatient"] = "10005";
        // Applied last, so a row can override the patient set just above as well as add fields
        // such as a discharge date.
        row.update(more);
        return N32Backend::hospReply(Json::array({row}));
    };
    const auto visit = [](const std::string &hospNps) {
        return N32Backend::erReply(Json::array({N32Backend::erRow("1201", hospNps)}));
    };
    // 452000 lies below the pending limit of 452843 and 471100 above it, so a visit carrying the
    // second reads as finished.
    const QString code = QStringLiteral("452000"), real = QStringLiteral("471100");
    const QStringList none;
    const int nothing = int(N32Recorded::nothing), stopped = int(N32Recorded::stopped);
    QTest::newRow("its visit") << hosp("452000", "1201") << visit("452000") << nothing << QStringList{"1201"} << 1
                               << QStringList{"1201/-"} << code;
    // The visit reply would be listed if it were asked for, so the zero queries show that the
    // search stops at the first stage.
    QTest::newRow("no results") << N32Backend::hospReply(Json::array({N32Backend::hospRow("452000", "1201")}), true)
                                << visit("452000") << nothing << none << 0 << none << code;
    // The backend answers with a stay of code 999 to a query for 452000. The row is compared with
    // the code typed and dropped before its visit is fetched.
    QTest::newRow("row of another code") << hosp("999", "1201") << visit("999") << nothing << none << 0 << none << code;
    QTest::newRow("no row") << N32Backend::hospReply(Json::array()) << visit("452000") << nothing << none << 0 << none << code;
    QTest::newRow("a finished admission") << hosp("471100", "1201") << visit("471100") << nothing << none << 1 << none << real;
    // A stay without a visit may be complete, made elsewhere: only the
    // client's own record says that a save of it stopped part way.
    QTest::newRow("stored without a visit, elsewhere") << hosp("471100", "") << visit("471100") << nothing << none << 0
                                                       << none << real;
    // There is no visit to query, so the card has an empty id and loads by the code alone, written
    // "/471100" here.
    QTest::newRow("stored without a visit, by a save of this client that stopped")
        << hosp("471100", "") << visit("471100") << stopped << QStringList{""} << 0 << QStringList{"/471100"} << real;
    QTest::newRow("stored without a visit, by a save of another account")
        << hosp("471100", "") << visit("471100") << int(N32Recorded::otherAccount) << none << 0 << none << real;
    QTest::newRow("stored without a visit, by a save of this client that ended whole")
        << hosp("471100", "") << visit("471100") << int(N32Recorded::whole) << none << 0 << none << real;
    // A visit that does not name its stay reads as code 0: a pending one.
    QTest::newRow("stored from a visit that does not name it, elsewhere")
        << hosp("471100", "1201") << visit("") << nothing << QStringList{"1201"} << 1 << QStringList{"1201/-"} << real;
    // The same replies as the row before, but the record adds the code to what the card loads by,
    // so that the missing ER step can be taken up again.
    QTest::newRow("stored from a visit that does not name it, by a save of this client that stopped")
        << hosp("471100", "1201") << visit("") << stopped << QStringList{"1201"} << 1 << QStringList{"1201/471100"} << real;
    QTest::newRow("linked both ways, by a save of this client that stopped before its note")
        << hosp("471100", "1201") << visit("471100") << stopped << QStringList{"1201"} << 1 << QStringList{"1201/471100"}
        << real;
    // The row shows its visit and note, but cannot show the initial staff
    // the record still owes: it is offered, as the wizard's advice says.
    QTest::newRow("linked both ways with its note, the initial staff still owed")
        << hosp("471100", "1201", {{"MedNoteLink", "https://docs.orvanta.test/mednote/3"}}) << visit("471100") << stopped
        << QStringList{"1201"} << 1 << QStringList{"1201/471100"} << real;
    // The recorded stay's id, given by a restored backend to another
    // patient's stay: not this client's half-done one.
    QTest::newRow("its id, another patient's stay")
        << hosp("471100", "", {{"HospPatient", "20009"}}) << visit("471100") << stopped << none << 0 << none << real;
    // The record says stopped here and in the next row too, yet a stay that was discharged or
    // deleted is not offered again.
    QTest::newRow("discharged without a visit") << hosp("471100", "", {{"HospDischargeDate", "01/03/2024"}}) << visit("")
                                                << stopped << none << 0 << none << real;
    QTest::newRow("deleted without a visit") << hosp("471100", "", {{"Deleted", "ΝΑΙ"}}) << visit("") << stopped << none << 0
                                             << none << real;
}

// Writes the client's record of an earlier save, if the row asks for one, then searches by code
// and checks both the queries sent and what each card would load by.
void TestN32ViewModel::npsSearchStages()
{
    QFETCH(QByteArray, hospReply);
    QFETCH(QByteArray, erReply);
    QFETCH(int, recorded);
    QFETCH(QStringList, listed);
    QFETCH(int, erQueries);
    QFETCH(QStringList, loadsBy);
    QFETCH(QString, typed);
    N32Backend b;
    b.server.on("POST", "/hosp/detail", Reply::json(hospReply));
    b.server.on("POST", "/er/detail", Reply::json(erReply));
    if (recorded != int(N32Recorded::nothing)) {
        // The stay (3051) as a save of this client left it in its record.
        N32RecordedSave save;
        save.id = QStringLiteral("a-save");
        save.patient = QStringLiteral("10005");
        save.hosp = QStringLiteral("3051");
        save.nps = typed;
        // This is a save that stopped part way: every step starts as not sent, then the patient is
        // marked as kept and the stay as stored. For the whole case all steps become stored.
        save.steps.fill(N32StepOutcome::notSent);
        save.steps[kN32StepPatient] = N32StepOutcome::kept;
        save.steps[kN32StepHosp] = N32StepOutcome::stored;
        if (recorded == int(N32Recorded::whole))
            save.steps.fill(N32StepOutcome::stored);
        SessionKey key = Session::key();
        // Apart from the account this is the same half-done save, so the account in the key is the
        // only thing that keeps the stay off the list.
        if (recorded == int(N32Recorded::otherAccount))
            key.account = QStringLiteral("someone.else@orvanta.test");
        N32SaveRecord::put(key, save);
    }
    auto vm = b.makeViewModel();
    vm->npsSearchController->setText(typed);
    await(vm->onSearchForPendingAdmissionsByNps());
    QVERIFY(!vm->lastError());
    QCOMPARE(bodyJson(b.requestsTo("/hosp/detail")[0])["HospNpsCode"], typed.toStdString());
    QCOMPARE(int(b.requestsTo("/er/detail").size()), erQueries);
    // The visit is asked for by the id found in the stay's row, not by the code typed.
    if (erQueries)
        QCOMPARE(bodyJson(b.requestsTo("/er/detail")[0])["ER"], "1201");
    QCOMPARE(erIds(*vm), listed);
    QStringList by;
    // Writes each card as visit/code, with "-" where no code is set. "1201/-" loads by its visit
    // alone, "1201/471100" by both.
    for (const TempER &t : vm->tempER())
        by << t.er + QLatin1Char('/') + t.hospNps.value_or(QStringLiteral("-"));
    QCOMPARE(by, loadsBy);
}

void TestN32ViewModel::pendingLoadInOrder()
{
    N32Backend b;
    b.answerPending("1201", "452000");
    auto vm = b.makeViewModel();
    // Taken before the load, which rebuilds the image slots, and compared at the end to show that
    // the description came from the loaded types.
    const QString firstDescription = vm->admissionData().admissionImage1.typeDescription.value_or(QString());
    BusyTexts busy(*vm);
    await(vm->goToTep(QStringLiteral("1201")));
    // Reference data comes first, since the admission slots are built over the image types; then
    // the visit, the stay, the patient and the documents.
    QList<QByteArray> expected = N32Backend::kLookupPaths;
    expected << "/er/detail" << "/hosp/detail" << "/patients/detail" << "/medImage/detail";
    QCOMPARE(b.paths(), expected);
    QStringList texts{"Αναζήτηση στοιχείων Τ.Ε.Π. ...", "Αναζήτηση στοιχείων εισαγωγής ...",
                      "Αναζήτηση στοιχείων ασθενή ...", "Φορτώνει έγγραφα ..."};
    // The count starts at 0/10 and ends at 9/10, so 10/10 is never shown. The reference lookups
    // show no text of their own, which is why the list begins with the visit.
    for (int i = 0; i < 10; ++i)
        texts << QStringLiteral("Φορτώνει έγγραφα ... %1/10").arg(i);
    QCOMPARE(busy.seen, texts);
    const Json patientQuery = bodyJson(b.requestsTo("/patients/detail")[0]);
    QCOMPARE(patientQuery["Top"], "1");
    QCOMPARE(patientQuery["Filter"]["AMKA"], "01031212345");
    QCOMPARE(vm->activeStep->value(), ActiveStep::admission);
    QVERIFY(!vm->isBusy->value());
    QVERIFY(vm->isHospStored->value());
    QVERIFY(!vm->isNewPatient->value());
    QCOMPARE(vm->dateController->text(), QStringLiteral("05/03/2024 08:09:10"));
    QCOMPARE(vm->npsController->text(), QStringLiteral("452000"));
    QCOMPARE(vm->clinicController->text(), QStringLiteral("Ορβάντα"));
    QCOMPARE(vm->lastNameController->text(), QStringLiteral("Παπαδόπουλος"));
    QCOMPARE(vm->dobController->text(), QStringLiteral("01/03/2012"));
    // The admission slots were rebuilt over the image types just loaded.
    QCOMPARE(firstDescription, QString());
    QCOMPARE(vm->admissionData().admissionImage1.typeDescription, QStringLiteral("Παραπεμπτικό εισαγωγής"));
    // The last text has to be taken down along with the busy flag.
    QVERIFY(!vm->busyMessage().has_value());
}

void TestN32ViewModel::wizardFailuresReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("erReply");
    QTest::addColumn<QString>("text");
    QTest::newRow("no such visit") << N32Backend::erReply(Json::array(), true) << "Δεν βρέθηκε η επίσκεψη Τ.Ε.Π. 1201";
    // The date is quoted in the message just as the backend sent it, so the user can see what
    // could not be read.
    QTest::newRow("unreadable visit date")
        << N32Backend::erReply(Json::array({N32Backend::erRow("1201", "452000", "01031212345", "χθες")}))
        << "Μη αναγνώσιμη ημερομηνία Τ.Ε.Π. χθες";
}

// The wizard's own failures are the user's words, with no programmer's prefix.
void TestN32ViewModel::wizardFailuresReadAsWritten()
{
    QFETCH(QByteArray, erReply);
    QFETCH(QString, text);
    N32Backend b;
    b.server.on("POST", "/er/detail", Reply::json(erReply));
    auto vm = b.makeViewModel();
    await(vm->goToTep(QStringLiteral("1201")));
    QVERIFY(vm->lastError());
    QCOMPARE(vm->lastError()->toString(), text);
}

// Each row fails one stage and lists what the stages before it had already filled in. The last
// name comes from the patient stage, so it is empty in all three.
void TestN32ViewModel::pendingLoadStageFailure_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("nps");
    QTest::addColumn<QString>("lastName");
    QTest::newRow("ER") << QByteArray("/er/detail") << "" << "" << "";
    // The ER visit's code is in the record before the hospitalization query.
    QTest::newRow("hospitalization") << QByteArray("/hosp/detail") << "05/03/2024 08:09:10" << "452000" << "";
    QTest::newRow("patient") << QByteArray("/patients/detail") << "05/03/2024 08:09:10" << "452000" << "";
}

void TestN32ViewModel::pendingLoadStageFailure()
{
    QFETCH(QByteArray, failing);
    QFETCH(QString, date);
    QFETCH(QString, nps);
    QFETCH(QString, lastName);
    N32Backend b;
    b.answerPending("1201", "452000");
    // Has to follow answerPending, which sets a good reply for this path: the later reply is the
    // one served.
    b.server.on("POST", failing, Reply::withStatus(500));
    auto vm = b.makeViewModel();
    await(vm->goToTep(QStringLiteral("1201")));
    QVERIFY(vm->lastError().has_value());
    QCOMPARE(vm->lastError()->status(), std::optional<int>(500));
    // A failed stage still opens the admission step, with whatever had been loaded by then.
    QCOMPARE(vm->activeStep->value(), ActiveStep::admission);
    QVERIFY(!vm->isBusy->value());
    QCOMPARE(vm->dateController->text(), date);
    QCOMPARE(vm->npsController->text(), nps);
    QCOMPARE(vm->lastNameController->text(), lastName);
    QVERIFY(!vm->busyMessage().has_value());
}

// The visit supplies the keys for the two queries that follow. An empty key sends no query, and a
// returned row counts only if it carries the key asked for: a stay of 452111 does not answer for
// 452000.
void TestN32ViewModel::pendingLoadKeys_data()
{
    QTest::addColumn<QString>("erNps");
    QTest::addColumn<QString>("erAmka");
    QTest::addColumn<QString>("rowNps");
    QTest::addColumn<QString>("rowAmka");
    QTest::addColumn<int>("hospQueries");
    QTest::addColumn<int>("patientQueries");
    QTest::addColumn<QString>("attending");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<bool>("newPatient");
    QTest::newRow("both found") << "452000" << "01031212345" << "452000" << "01031212345" << 1 << 1
                                << "Γεώργιος Παπαδόπουλος" << "Παπαδόπουλος" << false;
    QTest::newRow("empty code sends no hospitalization query") << "" << "01031212345" << "452000" << "01031212345" << 0 << 1
                                                               << "" << "Παπαδόπουλος" << false;
    QTest::newRow("empty AMKA sends no patient query") << "452000" << "" << "452000" << "01031212345" << 1 << 0
                                                       << "Γεώργιος Παπαδόπουλος" << "" << true;
    QTest::newRow("rows for other keys are ignored") << "452000" << "01031212345" << "452111" << "22222222222" << 1 << 1
                                                     << "" << "" << true;
}

void TestN32ViewModel::pendingLoadKeys()
{
    QFETCH(QString, erNps);
    QFETCH(QString, erAmka);
    QFETCH(QString, rowNps);
    QFETCH(QString, rowAmka);
    QFETCH(int, hospQueries);
    QFETCH(int, patientQueries);
    QFETCH(QString, attending);
    QFETCH(QString, lastName);
    QFETCH(bool, newPatient);
    N32Backend b;
    b.server.on("POST", "/er/detail",
                Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", erNps.toStdString(), erAmka.toStdString())}))));
    b.server.on("POST", "/hosp/detail",
                Reply::json(N32Backend::hospReply(Json::array({N32Backend::hospRow(rowNps.toStdString(), "1201")}))));
    b.server.on("POST", "/patients/detail",
                Reply::json(N32Backend::patientReply(Json::array({N32Backend::patientRow(rowAmka.toStdString())}))));
    auto vm = b.makeViewModel();
    await(vm->goToTep(QStringLiteral("1201")));
    QVERIFY(!vm->lastError().has_value());
    QCOMPARE(int(b.requestsTo("/hosp/detail").size()), hospQueries);
    // Loading also fills the AMKA box with eleven digits, which would start a lookup if typed, yet
    // one patient query in total is expected.
    QCOMPARE(int(b.requestsTo("/patients/detail").size()), patientQueries);
    QCOMPARE(vm->attendingDoctorController->text(), attending);
    QCOMPARE(vm->lastNameController->text(), lastName);
    QCOMPARE(vm->isNewPatient->value(), newPatient);
    // The AMKA comes from the visit and stays even when the patient row belongs to someone else,
    // as with 22222222222.
    QCOMPARE(vm->amkaController->text(), erAmka);
    // Holds in every row, including those where no matching stay was found: opening by a visit id
    // is enough to set it.
    QVERIFY(vm->isHospStored->value());
}

// Status 412 sends the wizard to its error step, from a search and from a reference lookup alike;
// 500 is an ordinary failure and does not.
void TestN32ViewModel::upgradeNotice_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status"); // 200: the ER query finds no row
    QTest::addColumn<QString>("er"); // the pending admission opened; "" searches by AMKA
    QTest::addColumn<bool>("errorStep");
    QTest::newRow("search 412") << QByteArray("/er/detail") << 412 << "" << true;
    QTest::newRow("reference data 412") << QByteArray("/clinic/for_dropdown") << 412 << "" << true;
    QTest::newRow("search 500") << QByteArray("/er/detail") << 500 << "" << false;
    // The wizard's own text names the visit: "412" in an id is no status.
    QTest::newRow("ER visit 14120 with no matching row") << QByteArray("/er/detail") << 200 << "14120" << false;
}

void TestN32ViewModel::upgradeNotice()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QString, er);
    QFETCH(bool, errorStep);
    N32Backend b;
    // The visit search is a POST and the dropdown lookup a GET, so the method follows from the
    // path.
    b.server.on(path == "/er/detail" ? "POST" : "GET", path,
                status == 200 ? Reply::json(N32Backend::erReply(Json::array())) : Reply::withStatus(status));
    auto vm = b.makeViewModel();
    vm->amkaSearchController->setText(QStringLiteral("01031212345"));
    if (!er.isEmpty())
        await(vm->goToTep(er));
    else if (path == "/er/detail")
        await(vm->onSearchForPendingAdmissions());
    else
        await(vm->goToTep());
    QCOMPARE(vm->activeStep->value() == ActiveStep::error, errorStep);
    // The visit id holds the digits 412, so a check that looked for them in the message text would
    // open the error step by mistake.
    if (!er.isEmpty()) {
        // The failure is told, and the wizard stays usable.
        QVERIFY(vm->lastError());
        QCOMPARE(vm->lastError()->toString(), QStringLiteral("Δεν βρέθηκε η επίσκεψη Τ.Ε.Π. ") + er);
        QCOMPARE(vm->activeStep->value(), ActiveStep::admission);
    }
    if (!errorStep)
        return;
    // Only a new entry leaves the error step.
    vm->searchIncident();
    QCOMPARE(vm->activeStep->value(), ActiveStep::search);
    // Put back by hand, because searchIncident has just left the step and the second way out,
    // onInit, is still to be tested.
    vm->activeStep->setValue(ActiveStep::error);
    // The backend now answers without an error, so the step that follows shows that even a search
    // that succeeds does not leave the error step.
    b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array())));
    await(vm->onSearchForPendingAdmissions());
    QCOMPARE(vm->activeStep->value(), ActiveStep::error);
    vm->onInit();
    QCOMPARE(vm->activeStep->value(), ActiveStep::search);
    QVERIFY(!vm->lastError().has_value());
}

// Starts a search and a patient lookup, begins a new entry while both are waiting, and checks that
// neither late reply writes into it.
void TestN32ViewModel::newEntryDuringLookupWritesNothing()
{
    N32Backend b;
    Reply slow = Reply::json(N32Backend::patientReply(Json::array({N32Backend::patientRow("01031212345")})));
    // Long enough for onInit to run while the reply is still held back.
    slow.delayMs = 300;
    b.server.on("POST", "/patients/detail", slow);
    // Code 1 is well within the pending limit, so the row would show up in the list if the late
    // reply were used.
    Reply slowEr = Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", "1")})));
    slowEr.delayMs = 300;
    b.server.on("POST", "/er/detail", slowEr);
    auto vm = b.makeViewModel();
    vm->amkaSearchController->setText(QStringLiteral("01031212345"));
    // Held and not awaited, so that the test can go on while the search is under way.
    auto search = vm->onSearchForPendingAdmissions();
    vm->amkaController->setText(QStringLiteral("01031212345"));
    QVERIFY(vm->isBusy->value());
    vm->onInit();
    // Both requests must have reached the server; otherwise the empty fields below would prove
    // nothing about late replies.
    QTRY_COMPARE(int(b.server.requests().size()), 2);
    // Waits until the delayed replies are done with, since checking sooner would miss a late
    // write.
    QVERIFY(networkSettled());
    QVERIFY(!vm->searchPatient->running());
    // The abandoned lookup must not leave the new entry marked as busy.
    QVERIFY(!vm->isBusy->value());
    QVERIFY(vm->isNewPatient->value());
    QCOMPARE(vm->lastNameController->text(), QString());
    QCOMPARE(vm->amkaController->text(), QString());
    QVERIFY(vm->tempER().isEmpty());
    QVERIFY(!vm->lastError().has_value());
}

// amkaFocusLoss creates a QLineEdit, which needs a QApplication. QTEST_MAIN provides one when Qt
// Widgets is part of the build; the guiless variant would not.
QTEST_MAIN(TestN32ViewModel)
#include "tst_n32_view_model.moc"
