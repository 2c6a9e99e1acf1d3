#pragma once

#include "ui/core/ui/ov_veil.h"
#include "ui/core/view_model/ov_insert_lock.h"
#include "utils/json.h"
#include "utils/result.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class OVError;
class OVFieldLookups;
class OVModal;
class OVScaffold;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The frame of the form pages: the scaffold with code and title, a body that
// is the loading indicator, the error view or the scrolling form, floating
// buttons shown only with the form, and a busy veil over the whole page.
//
// A page subclasses it and starts its reference load in its constructor with
// loadReference, which hands the data over to fill formLayout() and then shows
// the form. After every co_await a page goes on only while
// Navigator::isMounted(this).
class FormPage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Error, Loaded, Working };

    FormPage(const QString &code, const QString &title, QWidget *parent = nullptr);
    ~FormPage() override;

    State state() const { return _state; }
    // Loading, Error and Loaded choose the body; Working keeps it under the veil.
    void setState(State state);
    // The error view with the failure's text (the upgrade notice for 412), and
    // an optional retry.
    void showError(const Error &error, std::function<void()> onRetry = {});
    // What every save asks first: the form is shown, nothing runs under the
    // veil, no field shows an error (validating marks the ones that do), and
    // no new record's insert has an unknown outcome (the failure dialog says
    // so again).
    bool readyToSave();

    // The busy veil (black at 0.8) and a loading indicator over the whole
    // page, bar included; nothing under it can be used.
    void setBusy(bool busy);
    bool isBusy() const { return _veil != nullptr; }
    QWidget *busyVeil() const;
    // What the page waits for, said on the veil under the indicator while it
    // lasts ("" says nothing); the veil's end takes it away.
    void setBusyText(const QString &text);

    // A floating button (save, clear, search…); small ones sit above the large.
    QToolButton *addFloatingButton(const QString &icon, const QString &tooltip, bool small);
    // The large "Αποθήκευση" button: save runs once per user action, through
    // the button's write guard, never while the page works under its veil.
    QToolButton *addSaveButton(std::function<void()> save);
    // Shows or hides one of them (the frame hides all of them without the form).
    void setFloatingButtonVisible(QToolButton *button, bool visible);
    // Keeps the floating buttons in every state, for a page whose button
    // retries a failed load (refresh).
    void keepFloatingButtonsWithoutForm(bool keep);

    // Where the page puts its fields, one under another.
    QVBoxLayout *formLayout() const { return _formLayout; }
    QWidget *formContent() const { return _formContent; }
    QScrollArea *formScroll() const { return _scroll; }
    OVScaffold *scaffold() const { return _scaffold; }
    OVError *errorView() const { return _error; }
    // The card's colour; nothing restores the frame's.
    void setCardTint(std::optional<QColor> color);

    // The submission failure dialog "Σφάλμα" (or title) with text and "Οκ".
    // The text can be selected and scrolls, so a long HTML body stays readable.
    static OVModal *showFailureDialog(QWidget *page, const QString &text, const QString &title = kFailureTitle);
    static const QString kFailureTitle;
    // A press refused while the page waits for a reload after a save of
    // unknown outcome: nothing went, and how to go on.
    static const QString kSendLockedText;
    // What a submission writes: a new record, or the record the page shows.
    enum class Write { Insert, Update };
    // A failure of a submission's request itself: ends the veil and shows the
    // dialog with the failure's text. The caller handles "no connection" first
    // where its page has a text of its own for it. A submission that left
    // without a complete reply may have been stored, and the text says so,
    // under a heading that is no failure's. After an insert the page then
    // sends nothing more until its reference has loaded again (a second one
    // would store the record twice): a press says that nothing went and how
    // to go on (kSendLockedText). An update locks nothing, as the next save
    // reads the record again.
    void showRequestFailure(const Error &error, Write write);
    bool isSendLocked() const { return _sendLock.isLocked(); }

    // The lookups that fill fields the page's save sends: a save waits for
    // them (settleLookups) and builds its body after.
    OVFieldLookups *lookups() const { return _lookups; }
    // Waits, under the busy veil, for the running lookups. False when the
    // page went meanwhile. A save that waited asks again what it asked at
    // the press: a lookup may have filled or emptied a field.
    QCoro::Task<bool> settleLookups();

protected:
    // Loads the page's reference data: GET <host><encodedPathAndQuery> by the
    // legacy read rule, hands its entity to show (which reads it and fills the
    // form; a reply it cannot read throws) and shows the form. A failure shows
    // the error view. Only the latest load is heard, and only while the page
    // is mounted.
    QCoro::Task<> loadReference(QString encodedPathAndQuery, std::function<void(const Json &)> show);

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyVisibility();
    void placeFloatingButtons();
    void leaveRoomForFloatingButtons();

    OVScaffold *_scaffold = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_loading = nullptr;
    OVError *_error = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_formContent = nullptr;
    QVBoxLayout *_formLayout = nullptr;
    QWidget *_fabColumn = nullptr;
    QVBoxLayout *_fabLayout = nullptr;
    QList<QPair<QToolButton *, bool>> _fabs; // button, wanted by the page
    State _state = State::Loading;
    bool _fabsWithoutForm = false;
    int _referenceLoad = 0;
    QPointer<OVBusyOpacity> _veil;
    QPointer<QLabel> _veilText;
    OVInsertLock _sendLock{kSendLockedText, kSendLockedText};
    OVFieldLookups *_lookups = nullptr;
};
