#pragma once

#include "utils/clock.h"
#include "utils/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

class OVModal;
class QWidget;

// Shared helpers of the screens: dates, grid column widths, error texts, and
// the three openers that fetch a stored document or image from the backend
// and show it.
class Utils {
public:
    // ---- dates (all local time) ----
    static const QString &_uiDateFormat();  // "dd/MM/yyyy"
    static const QString &_sqlDateFormat(); // "yyyy-MM-dd"
    static inline const QString timestampFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

    static QString formatDateTime(const QDateTime &date, const QString &format = _uiDateFormat());
    // "yyyy-MM-dd" → "dd/MM/yyyy", read leniently (trailing text ignored, days
    // and months roll over); anything unreadable gives "".
    static QString toUIDate(const QString &sqlDate);
    // "dd/MM/yyyy" → "yyyy-MM-dd", read strictly. Throws OVFailure (Format).
    static QString formatStringDate(const QString &uiDate);
    // "dd MMM yyyy" with English month abbreviations, read strictly; a text
    // that does not fit gives the current date and time.
    static QDateTime parseDateForDB(const QString &text);
    // "d/M/yyyy" (numbers of any width) → that day at midnight, rolling over;
    // "" gives now. Throws OVFailure (Format) for fewer than three parts or a
    // part that is not a whole number.
    static QDateTime dateStrToObj(const QString &text);
    static QString currentTimestamp();
    // {"Years", "Months", "Days"} with years of 365 and months of 30 days.
    // A date of birth in the future gives all zeros.
    static QMap<QString, int> getAge(const QDateTime &dateOfBirth, const QDateTime &now = Clock::now());

    // ---- numbers ----
    // A real number as written for the user, whatever the locale: the shortest
    // decimal that reads back as the same number, with a point and at least one
    // decimal (2 → "2.0", 12.5 → "12.5", 1000000 → "1000000.0", 0.0001 →
    // "0.0001"); an exponent only from 1e21 up and under 1e-6 ("1e+21", "1e-07").
    static QString formatReal(double value);

    // ---- grids and errors ----
    // The title's width on one line at 14 px, weight 500, plus 100.
    static qreal calculateColumnWidth(const QString &title);
    static QString getError(const Error &error) { return error.toString(); }
    template <typename T>
    static QString getError(const Result<T> &result) { return result.errorText(); }

    // ---- links ----
    // Only http and https links open from records.
    static bool isWebLink(const QString &link);
    // Whether the link's parsed host is exactly host (no prefix tricks).
    static bool isLinkOnHost(const QString &link, const QString &host);
    static bool openLink(const QString &link);
    // Where a record's link opens: a document host needs https and its exact
    // host; other http(s) links go to the browser; anything else is refused.
    enum class LinkRoute { DocToPdf, StoredPdf, Browser, Refused };
    static LinkRoute linkRouteOf(const QString &link);
    // Opens a record's link by its route; a refused one only says so.
    static QCoro::Task<> openRecordLink(QWidget *page, QString link);
    static inline const QString kLinkRefusedText =
        QStringLiteral("Ο σύνδεσμος δεν μπορεί να ανοίξει από την εφαρμογή.");

    // ---- dialogs ----
    // "Σφάλμα" with the message and "Οκ"; a tap outside closes it too. A
    // detail (the failure's own text) waits in a closed "Τεχνικό σφάλμα" panel.
    static OVModal *_showErrorDialog(QWidget *page, const QString &message, const QString &detail = QString());
    // A progress ring that the user cannot close; the caller closes it.
    static OVModal *_showLoadingDialog(QWidget *page);
    // The image, fitted into the window, with pan and zoom and a close button.
    static OVModal *_showZoomableImage(QWidget *page, const QImage &image);

    // ---- openers ----
    // Each shows the loading dialog, POSTs {"driveLink": link} to the backend
    // and shows the result, or what failed in Greek with the technical text in
    // the dialog's panel; the loading dialog is always closed, nothing is
    // shown once the page is gone, and nothing is thrown. Documents are shown
    // from memory: no file is written.
    static QCoro::Task<> convertDocToPDFandOpen(QWidget *page, QString link);
    static QCoro::Task<> openPdf(QWidget *page, QString link);
    static QCoro::Task<> openImage(QWidget *page, QString link);

    static inline const QString kUpgradeText =
        QStringLiteral("Υπάρχει νέα έκδοση της εφαρμογής.\nΑπαιτείται αναβάθμιση.");

private:
    enum class Opener { DocToPdf, Pdf, Image };
    static QCoro::Task<> open(QPointer<QWidget> page, QString link, Opener kind);
};
