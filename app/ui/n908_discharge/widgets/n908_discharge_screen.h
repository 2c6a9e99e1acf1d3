#pragma once

#include "models/enums/enum.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "ui/core/widgets/ov_states.h"

#include <QColor>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class N908DischargeViewModel;
class N908Entry;
class N908SaveDialogViewModel;
class OVDisplayField;
class OVError;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

// The editor of one discharge note: one opening of it (N908Entry), made for
// an NPS code when the page is opened. It shows and stores only that entry's
// note: while it loads, or after a failed load, it shows the loading
// indicator or the error and offers neither save nor print.
class N908DischargeScreen : public QWidget {
    Q_OBJECT
public:
    explicit N908DischargeScreen(std::shared_ptr<N908Entry> entry, QWidget *parent = nullptr);
    ~N908DischargeScreen() override;

    // Opens the note of npsCode over from's page, unless the staff member may
    // not open the discharge screen: a new entry of the note is made, its load
    // leaves at once (whatever another page's load does) and the page follows
    // it. vm: the app-wide view model when none is given.
    static void open(QWidget *from, const QString &npsCode, std::shared_ptr<N908DischargeViewModel> vm = {});

    static inline const QStringList kTabTitles{
        QStringLiteral("Στοιχεία ασθενούς"), QStringLiteral("Στοιχεία νοσηλείας"), QStringLiteral("Έκβαση"),
        QStringLiteral("ICD-10"), QStringLiteral("Ιατρικές πράξεις"), QStringLiteral("Ιστορικό νοσηλείας"),
        QStringLiteral("Οδηγίες εξόδου"), QStringLiteral("Προγραμματισμένες επανεξετάσεις")};

    static bool canPrint(const QString &statusCode) { return n908::canPrint(statusCode); }
    static QString statusDescription(const QList<Enum> &statuses, const QString &statusCode);
    static QColor statusColor(const QString &statusCode);

    QString npsCode() const { return _npsCode; }
    const std::shared_ptr<N908Entry> &entry() const { return _entry; }
    QStackedWidget *body() const { return _body; }
    OVError *errorView() const { return _error; }
    QTabWidget *tabs() const { return _tabs; }
    QToolButton *saveButton() const { return _save; }
    QToolButton *printButton() const { return _printButton; }
    // An active note's action that stores its certificate (and prints it).
    QToolButton *storeCertificateButton() const { return _storeButton; }
    // Shown on an active note whose certificate the backend does not hold,
    // or whose latest store failed.
    QLabel *missingCertificateLine() const { return _missingLine; }
    OVDisplayField *statusField() const { return _status; }

    // The save button: the dialog, then the reload, then (active) the print.
    // A save started while one runs does nothing.
    QCoro::Task<> save();
    // Renders and prints the certificate again, without storing.
    void reprint();
    // Renders the note as stored, stores it as the certificate and prints it.
    void storeCertificate();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // F5: reads the note again as stored, once no save, print or load runs
    // and the user agreed to drop the edits.
    bool canReload() const;
    void reload();

private:
    void follow();
    // Asks the backend whether the active note shown has a certificate.
    void lookUpCertificate(bool loaded);
    void buildNote();
    // The lookup lists arrived after the note was built: updated in place.
    void showLists();
    void buildTabs();
    void rebuildDiagnoses();
    void updateActions();
    void setBusy(bool busy);
    std::shared_ptr<N908Entry> _entry;
    std::shared_ptr<N908DischargeViewModel> _vm;
    QString _npsCode;
    OVStates *_body;
    OVError *_error;
    QWidget *_note;
    QVBoxLayout *_noteLayout;
    QWidget *_header = nullptr;
    QTabWidget *_tabs = nullptr;
    QWidget *_diagnosesPage = nullptr;
    OVDisplayField *_status = nullptr;
    QToolButton *_save;
    QToolButton *_printButton = nullptr;
    QToolButton *_storeButton = nullptr;
    QLabel *_missingLine = nullptr;
    bool _wasRunning = false;
    bool _built = false;
    bool _busy = false; // a save or a print runs
    bool _saving = false; // a save runs, from its dialog on
    qsizetype _listsShown = -1;
};
