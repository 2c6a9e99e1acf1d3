#pragma once

#include "models/enums/enum.h"
#include "ui/screens/form_page/form_page.h"
#include "utils/json.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

class OVSwipeRecognizer;
class QToolButton;
class TextController;
namespace widgets {
class OVSelect;
class OVText;
}

// One record of the communication log.
struct N905Communication {
    qint64 id = 0;
    QString communicationReason, npsCode, patientName, dateOfInstance, doUntilDate, completedDate, doctorName,
        doctorMobile, doctorPhone, doctorEmail, report, communicationDone, communicationDoneBy, communicationWay,
        docContactClimate;
    qint64 previousId = 0;
    qint64 nextId = 0;

    // Texts strict (missing or null: ""); the three ids required integers,
    // kept in 64 bits as the backend sends them.
    static N905Communication fromJson(const Json &obj);
};

// N905 "Επικοινωνία με ιατρό": one record of the log at a time; a horizontal
// drag moves to the previous (right) or next (left) record; a save appends a
// time-stamped line to the report as stored when it saves (read again first),
// and reads the record back: a line another window's report landed over goes
// again onto the newest report, a few times at most, or the user is told.
// A line whose save failed once it had left (no reply, a failure status, a
// read-back that failed or kept lacking it) is looked for in that report:
// found, it is not appended again. Saves of one record in the account's
// windows take turns, from the read of the report to the last read-back:
// one waits for another, saying so on the veil, and reads after it. A save
// goes to the backend, under the account, the record was read from, or not
// at all.
class CommunicationFormPage : public FormPage {
    Q_OBJECT
public:
    explicit CommunicationFormPage(QWidget *parent = nullptr);

    const std::optional<N905Communication> &communication() const { return _communication; }
    TextController *doneController() const { return _done; }
    TextController *doneByController() const { return _doneBy; }
    TextController *wayController() const { return _way; }
    TextController *climateController() const { return _climate; }
    TextController *lineController() const { return _line; }
    TextController *historyController() const { return _history; }
    QToolButton *saveButton() const { return _save; }
    OVSwipeRecognizer *swipe() const { return _swipe; }

    QCoro::Task<> save();
    // A finished drag: > 0 the previous record, < 0 the next, 0 nothing.
    void turnPage(qreal velocity);

    // The report after appending line at the time stamp.
    static QString appendedReport(const QString &report, const QString &timestamp, const QString &line);
    // "<time stamp>: <line>", as the report holds it.
    static QString reportEntry(const QString &timestamp, const QString &line);
    // The report after appending an entry.
    static QString withEntry(const QString &report, const QString &entry);

    static const QString kNoRecords;
    // A save finds the record gone when it reads its report again.
    static const QString kRecordGone;
    // A save could not read the record again; the reason follows.
    static const QString kNotReadAgain;
    // A line sent again was found stored, and nothing else had changed.
    static const QString kAlreadySaved;
    // Written again and again, and each time another's whole report landed over it.
    static const QString kNotKept;
    // Written, but the record could not be read back to see that the line stayed.
    static const QString kNotChecked;
    // Written, but the reads lagged: the line had not shown when they stopped.
    static const QString kNotConfirmed;
    // Said on the veil while another window's save of the record's report runs.
    static const QString kOntoReport;
    static const QString kWaitingTurn;
    // Follows a failure status: the backend may have stored the line all the same.
    static const QString kMayBeKept;

private:
    QCoro::Task<> start();
    QCoro::Task<> showRecord(qint64 id);
    static QCoro::Task<std::optional<N905Communication>> readCommunication(qint64 id);
    // The report of the record id under scope, the record kept in into; a
    // failure when it cannot be read or is gone.
    static QCoro::Task<Result<QString>> readReport(SessionScope scope, qint64 id,
                                                   std::shared_ptr<std::optional<N905Communication>> into);
    void onCommunicationLoaded(std::optional<N905Communication> record, const SessionScope &readIn);
    void buildRecord();

    QStringList _staff;
    EnumMap _enums;
    std::optional<N905Communication> _communication;
    // The session the shown record was read in.
    SessionScope _recordScope;
    // A line sent by a save whose outcome was left open: until the record is
    // shown again, a save that finds it in the report does not append it.
    struct UnsureLine {
        SessionKey session;
        qint64 id = 0;
        QString entry;
        QString line;
    };
    std::optional<UnsureLine> _unsure;
    TextController *_done, *_doneBy, *_way, *_climate, *_line, *_history;
    QWidget *_recordView = nullptr;
    QToolButton *_save = nullptr;
    OVSwipeRecognizer *_swipe = nullptr;
};
