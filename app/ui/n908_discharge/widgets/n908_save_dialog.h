#pragma once

#include "models/discharge/discharge.h"
#include "utils/session.h"

#include <QFrame>
#include <QPointer>
#include <qcorotask.h>

#include <memory>

class N908SaveDialogViewModel;
class OVDateTimePicker;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TextController;

namespace n908 {

inline const QString kSaveDialogTitle = QStringLiteral("Κατάσταση εξιτηρίου");
inline const QString kExitFieldLabel = QStringLiteral("Ημερομηνία & ώρα εξόδου");
inline const QString kAmkaRequiredText = QStringLiteral("Η ενεργοποίηση του εξιτηρίου δεν είναι δυνατή. Απαιτείται ΑΜΚΑ.");
inline const QString kSaveFailedText = QStringLiteral("Η αποθήκευση δεν ήταν επιτυχής. Δοκιμάστε πάλι.");
inline const QString kExitFormat = QStringLiteral("dd MMM yyyy HH:mm:ss");

// The exit time field's text read back with Greek month names, as the store
// body wants it ("yyyy-MM-dd HH:mm:ss"); empty when it does not read.
QString storedExitTime(const QString &fieldText);
// The copy that is stored: the target status's name and, for an active note
// with an exit time, that time; otherwise no exit time.
Discharge enrichDischarge(Discharge copy, const QString &toStatus, const QString &exitFieldText);

} // namespace n908

// The save dialog's card: the statuses the note may move to, the exit time for
// an active note, and the save button. It stores a copy of the note and ends
// with true only after a save that succeeded. It stores only in the session
// it was opened in: the note is that backend's, read under that account.
class SaveDialog : public QFrame {
    Q_OBJECT
public:
    SaveDialog(std::shared_ptr<N908SaveDialogViewModel> vm, const Discharge &discharge, QWidget *parent = nullptr);
    ~SaveDialog() override;

    // Shows the dialog centred over page's window and waits: true after a
    // save, false when it was closed by a tap outside it or Escape.
    static QCoro::Task<bool> open(QWidget *page, std::shared_ptr<N908SaveDialogViewModel> vm, Discharge discharge);

    QString fromStatus() const { return _fromStatus; }
    QString toStatus() const { return _toStatus; }
    QList<QRadioButton *> options() const { return _options; }
    OVDateTimePicker *exitField() const { return _exitField; }
    TextController *exitText() const { return _exitText; }
    QLabel *validationLine() const { return _validation; }
    QLabel *failureLine() const { return _failure; }
    QPushButton *saveButton() const { return _save; }
    QWidget *veil() const { return _veil; }
    void chooseTarget(const QString &status);
    QCoro::Task<> save();

Q_SIGNALS:
    void finished(bool saved);
    // The store started or ended: the dialog may not be closed meanwhile.
    void busyChanged(bool busy);
    // Rows came or went: the dialog's placement follows its new size.
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void redraw();
    void buildExitField();
    std::shared_ptr<N908SaveDialogViewModel> _vm;
    Discharge _discharge;
    const SessionScope _scope;
    bool _sessionRefused = false;
    QString _fromStatus, _toStatus;
    QList<QRadioButton *> _options;
    TextController *_exitText;
    QWidget *_exitSlot;
    QVBoxLayout *_exitBox;
    OVDateTimePicker *_exitField = nullptr;
    QLabel *_validation;
    QLabel *_failure;
    QPushButton *_save;
    QWidget *_veil;
};
