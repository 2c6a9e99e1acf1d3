/*
 * Converts dates and numbers to text and back, sorts a record's links into routes, and shows
 * documents and images fetched from the backend. A record's link goes through linkRouteOf, which
 * leads to an opener, the browser or a refusal notice. The three openers share one coroutine,
 * open: it puts up the loading dialog, posts the link, decodes the Base64 reply on a worker
 * thread, and ends in a viewer or an error dialog. After each wait it asks again whether the page
 * and the session still stand, since either can change while it is suspended.
 */
#include "utils/utils.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_dialog_card.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "ui/core/widgets/zoomable_image_view.h"
#include "utils/clock.h"
#include "utils/config.h"
#include "utils/date_reader.h"
#include "utils/http_client.h"
#include "utils/json.h"
#include "utils/picture_work.h"
#include "utils/session.h"
#include "utils/snackbar_service.h"
#include "utils/url_launcher.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <optional>

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

const QString &Utils::_uiDateFormat()
{
    static const QString f = QStringLiteral("dd/MM/yyyy");
    return f;
}

const QString &Utils::_sqlDateFormat()
{
    static const QString f = QStringLiteral("yyyy-MM-dd");
    return f;
}

QString Utils::formatDateTime(const QDateTime &date, const QString &format) { return date.toString(format); }

namespace {

// The number written by n ASCII digits from position from; -1 when one is not.
int utilsDigitsAt(QStringView text, qsizetype from, qsizetype n)
{
    // The caller must make sure that from + n lies within text; nothing here checks it.
    int value = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = text[i].unicode();
        // Compared with the ASCII bounds because QChar::isDigit also accepts digits of other
        // scripts, for which c - '0' would give a wrong value.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QString Utils::toUIDate(const QString &sqlDate)
{
    // A real day written in full ("yyyy-MM-dd", no digit after it) is
    // rearranged as it stands: the lenient reading goes through a local date
    // and time and the locale's formatting, which a register pays for every
    // date of every row. Anything else (days and months to roll over) takes it.
    const QStringView text(sqlDate);
    // The length is tested first, so the indexes 4, 7 and 10 stay in range. "2024-03-05T10:00"
    // passes, as a letter follows the day; "2024-03-051" goes to the lenient reading.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-' && (text.size() == 10 || !text[10].isDigit())) {
        const int year = utilsDigitsAt(text, 0, 4), month = utilsDigitsAt(text, 5, 2), day = utilsDigitsAt(text, 8, 2);
        // A -1 from utilsDigitsAt fails here too. "2024-02-30" has the right shape but is no real
        // day, so it falls through to the lenient reading.
        if (year >= 1 && QDate::isValid(year, month, day)) {
            QString out;
            out.reserve(10);
            out.append(text.mid(8, 2)).append(u'/').append(text.mid(5, 2)).append(u'/').append(text.left(4));
            return out;
        }
    }
    // The last argument chooses lenient reading; the two parsers below pass true for strict.
    const auto d = DateReader::read(sqlDate, _sqlDateFormat(), false);
    return d ? d->toString(_uiDateFormat()) : QString();
}

QString Utils::formatStringDate(const QString &uiDate)
{
    const auto d = DateReader::read(uiDate, _uiDateFormat(), true);
    // Both values go in through a single arg call, so a "%1" inside the text that was read is not
    // itself replaced.
    if (!d)
        throw OVFailure(FailureKind::Format, QStringLiteral("Trying to read %1 from %2").arg(_uiDateFormat(), uiDate));
    return d->toString(_sqlDateFormat());
}

QDateTime Utils::parseDateForDB(const QString &text)
{
    const auto d = DateReader::read(text, QStringLiteral("dd MMM yyyy"), true);
    return d ? *d : Clock::now();
}

QDateTime Utils::dateStrToObj(const QString &text)
{
    if (text.isEmpty())
        return Clock::now();
    const QStringList parts = text.split(QLatin1Char('/'));
    // Parts after the third are ignored: "5/3/2024/9" reads as 5/3/2024.
    if (parts.size() < 3)
        throw OVFailure(FailureKind::Format, QStringLiteral("Invalid date: %1").arg(text));
    int v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            throw OVFailure(FailureKind::Format, QStringLiteral("Invalid date: %1").arg(text));
    }
    // Counts on from 1 January, months first and then days, so that overflow rolls over instead of
    // being clamped. "31/2/2024" goes to 1 February, then 30 days on to 2 March 2024; "0/1/2024"
    // gives 31 December 2023.
    const QDate d = QDate(v[2], 1, 1).addMonths(v[1] - 1).addDays(v[0] - 1);
    // Rolling over accepts nearly any day and month, but not every year: QDate has no year 0, so
    // "1/1/0" ends here.
    if (!d.isValid())
        throw OVFailure(FailureKind::Format, QStringLiteral("Invalid date: %1").arg(text));
    return QDateTime(d, QTime(0, 0));
}

QString Utils::currentTimestamp() { return Clock::now().toString(timestampFormat); }

QMap<QString, int> Utils::getAge(const QDateTime &dateOfBirth, const QDateTime &now)
{
    // Counts completed spans of 24 hours, not calendar days. 400 days give 1 year with 35 left
    // over, hence 1 month and 5 days. An invalid date makes msecsTo return 0, and so all zeros.
    const qint64 ms = dateOfBirth.msecsTo(now);
    const qint64 days = ms > 0 ? ms / 86400000 : 0;
    const int years = int(days / 365);
    const int rest = int(days - qint64(years) * 365);
    const int months = rest / 30;
    return {{QStringLiteral("Years"), years}, {QStringLiteral("Months"), months}, {QStringLiteral("Days"), rest - months * 30}};
}

QString Utils::formatReal(double value)
{
    // QString::number writes in the C locale: a point, never the user's comma.
    const double magnitude = std::abs(value);
    // Infinities and NaN leave here without a ".0" added. Zero is excluded from the small-number
    // test, otherwise it would come out as "0" instead of "0.0".
    if (!std::isfinite(value) || (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    QString out = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!out.contains(QLatin1Char('.')))
        out += QStringLiteral(".0");
    return out;
}

qreal Utils::calculateColumnWidth(const QString &title)
{
    // Starts from the application's font, so a QApplication must exist before this is called.
    QFont f = QApplication::font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    return QFontMetricsF(f).horizontalAdvance(title) + 100;
}

bool Utils::isWebLink(const QString &link)
{
    // Strict parsing makes a malformed link invalid instead of letting QUrl correct it. The host
    // test below also refuses a text such as "https:page", which has a scheme but no host.
    const QUrl u(link, QUrl::StrictMode);
    const QString s = u.scheme().toLower();
    return u.isValid() && (s == u"http" || s == u"https") && !u.host().isEmpty();
}

bool Utils::isLinkOnHost(const QString &link, const QString &host)
{
    // Only the host is compared; the port and the path play no part. The second, tolerant parse
    // sees only links that have already passed the strict one.
    return isWebLink(link) && QUrl(link).host().compare(host, Qt::CaseInsensitive) == 0;
}

// UrlLauncher would also take mailto and tel links; the isWebLink test keeps those out here.
bool Utils::openLink(const QString &link) { return isWebLink(link) && UrlLauncher::launch(QUrl(link)); }

namespace {

bool utilsOnDocumentHost(const QString &link, const QString &prefix)
{
    // Only the host of the configured prefix counts. A prefix without a host matches no link, so
    // routing moves on to the next test.
    const QString host = QUrl(prefix).host();
    return !host.isEmpty() && QUrl(link).scheme().toLower() == u"https" && Utils::isLinkOnHost(link, host);
}

} // namespace

Utils::LinkRoute Utils::linkRouteOf(const QString &link)
{
    if (!isWebLink(link))
        return LinkRoute::Refused;
    // This test comes first, so if both prefixes named the same host the link would go to
    // conversion. A plain http link to either host fails both tests and goes to the browser.
    if (utilsOnDocumentHost(link, Config::docsPrefix()))
        return LinkRoute::DocToPdf;
    if (utilsOnDocumentHost(link, Config::driveFilePrefix()))
        return LinkRoute::StoredPdf;
    return LinkRoute::Browser;
}

QCoro::Task<> Utils::openRecordLink(QWidget *page, QString link)
{
    // The raw page pointer is used only before the first suspension, since open keeps it as a
    // QPointer. The link is taken by value so that it lives in the coroutine's frame.
    const LinkRoute route = linkRouteOf(link);
    if (route == LinkRoute::DocToPdf) {
        co_await convertDocToPDFandOpen(page, link);
    } else if (route == LinkRoute::StoredPdf) {
        co_await openPdf(page, link);
    } else if (route == LinkRoute::Browser) {
        openLink(link);
    } else {
        SnackbarService::show(kLinkRefusedText);
    }
}

namespace {

// Plain "application/json", without a charset, as the document endpoints expect.
HttpHeaders jsonHeaders() { return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}}; }

QByteArray driveLinkBody(const QString &link)
{
    // The double braces make an object with one member; a single pair of braces would make an
    // array of two strings.
    const Json body = {{"driveLink", json::str(link)}};
    return QByteArray::fromStdString(body.dump());
}

// Without a page there is no window, and the three dialog functions below then return null instead
// of showing anything.
QWidget *windowOf(QWidget *page) { return page ? page->window() : nullptr; }

QFrame *dialogCard(QWidget *parent = nullptr)
{
    auto *card = new QFrame(parent);
    // The style sheet selects by this name, so the white background and round corners stay on the
    // card and do not spread to its children.
    card->setObjectName(QStringLiteral("ovDialog"));
    card->setStyleSheet(QStringLiteral("#ovDialog { background: white; border-radius: 28px; }"));
    return card;
}

} // namespace

OVModal *Utils::_showErrorDialog(QWidget *page, const QString &message, const QString &detail)
{
    QWidget *window = windowOf(page);
    if (!window)
        return nullptr;
    QFrame *card = ovDialogCard(QStringLiteral("Σφάλμα"), message);
    // The cast is unchecked: it relies on ovDialogCard giving its card a QVBoxLayout.
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    OVErrorDetails *details = nullptr;
    // The panel exists only when there is a detail. Opening or closing it changes the card's size,
    // which is why its toggled signal is tied to the modal's updatePlacement below.
    if (!detail.isEmpty()) {
        details = new OVErrorDetails(card);
        details->setAnimated(false);
        details->setText(detail);
        col->addWidget(details);
    }
    auto *ok = new QPushButton(QStringLiteral("Οκ"), card);
    ok->setFlat(true);
    col->addWidget(ok, 0, Qt::AlignRight);
    auto *modal = new OVModal(window, card, OVModal::Placement::Center, true);
    QObject::connect(ok, &QPushButton::clicked, modal, &OVModal::close);
    if (details)
        QObject::connect(details, &OVErrorDetails::toggled, modal, &OVModal::updatePlacement);
    ok->setFocus();
    return modal;
}

OVModal *Utils::_showLoadingDialog(QWidget *page)
{
    QWidget *window = windowOf(page);
    if (!window)
        return nullptr;
    auto *card = dialogCard();
    card->setProperty("ovLoading", true);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(24, 24, 24, 24);
    auto *box = new QWidget(card);
    box->setFixedHeight(80);
    auto *bl = new QVBoxLayout(box);
    bl->addWidget(new OVLoadingIndicator(box), 0, Qt::AlignCenter);
    col->addWidget(box);
    // The final false is what keeps the user from dismissing it, where the error dialog passes
    // true.
    return new OVModal(window, card, OVModal::Placement::Center, false);
}

OVModal *Utils::_showZoomableImage(QWidget *page, const QImage &image)
{
    QWidget *window = windowOf(page);
    if (!window)
        return nullptr;
    auto *content = new QWidget;
    // A plain child widget paints no background of its own; this fills it with the palette's
    // window colour, set to white below.
    content->setAutoFillBackground(true);
    QPalette p = content->palette();
    p.setColor(QPalette::Window, Qt::white);
    content->setPalette(p);
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *view = new ZoomableImageView(image, content);
    lay->addWidget(view);
    auto *modal = new OVModal(window, content, OVModal::Placement::Fill, true, 0.0);
    // Child of content but in no layout, so it floats over the image and has to be positioned by
    // hand.
    auto *close = new QPushButton(content);
    close->setObjectName(QStringLiteral("ovImageClose"));
    close->setFlat(true);
    close->setIcon(OVIcons::icon(QStringLiteral("close"), Qt::black, 30));
    close->setIconSize(QSize(30, 30));
    close->setFixedSize(44, 44);
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QPushButton::clicked, modal, &OVModal::close);
    // 40 from the top and 20 from the right, kept there as the window changes.
    auto place = [close, content] { close->move(content->width() - 20 - close->width(), 40); close->raise(); };
    close->show();
    // In a content 1000 wide the button lands at x = 1000 - 20 - 44 = 936. This call sets the
    // first position; the view's resize callback repeats it.
    place();
    view->onResized = place;
    return modal;
}

// These three are not coroutines: each hands back the task of open, differing only in the Opener
// value. The page becomes a QPointer at the call, so its deletion during a wait can be noticed.
QCoro::Task<> Utils::convertDocToPDFandOpen(QWidget *page, QString link) { return open(page, std::move(link), Opener::DocToPdf); }
QCoro::Task<> Utils::openPdf(QWidget *page, QString link) { return open(page, std::move(link), Opener::Pdf); }
QCoro::Task<> Utils::openImage(QWidget *page, QString link) { return open(page, std::move(link), Opener::Image); }

namespace {

// What an opener tells the user, for a file or for an image.
struct OpenerTexts {
    QString noData;      // a 200 without the document
    QString notUploaded; // another status, for an empty link
    QString notLoaded;   // another status
    QString notShown;    // a failure that is neither the network's nor the reply's
};

const OpenerTexts &openerTexts(bool image)
{
    // Static because open holds the returned reference across its waits.
    static const OpenerTexts file{QStringLiteral("Ο server δεν έστειλε το αρχείο."),
                                  QStringLiteral("Δεν έχει ανέβει ακόμη αρχείο."),
                                  QStringLiteral("Το αρχείο δεν φορτώθηκε."),
                                  QStringLiteral("Το αρχείο δεν ήταν δυνατό να εμφανιστεί.")};
    static const OpenerTexts picture{QStringLiteral("Ο server δεν έστειλε την εικόνα."),
                                     QStringLiteral("Δεν έχει ανέβει ακόμη εικόνα."),
                                     QStringLiteral("Η εικόνα δεν φορτώθηκε."),
                                     QStringLiteral("Η εικόνα δεν ήταν δυνατό να εμφανιστεί.")};
    return image ? picture : file;
}

// What an opener's reply holds under key, read off the window's thread (a
// document's reply runs to tens of megabytes of Base64): its bytes; nothing
// when it holds none. What the reading throws is kept, to be thrown again
// where the reply is awaited.
struct OpenerRead {
    std::optional<QByteArray> bytes;
    std::exception_ptr failure;
};

OpenerRead readOpenerReply(const QByteArray &body, const char *key)
{
    OpenerRead read;
    try {
        const Json doc = json::parse(body);
        if (!doc.is_object())
            throw OVFailure(FailureKind::Format, QString::fromUtf8("The reply is not a JSON object."));
        const Json *value = json::find(doc, key);
        // Returns with neither bytes nor a failure, which open reports as a document not sent
        // rather than an unreadable reply. The string test must precede get_ref, which throws on
        // any other type.
        if (!value || value->is_null() || (value->is_string() && value->get_ref<const std::string &>().empty()))
            return read;
        if (!value->is_string())
            throw OVFailure(FailureKind::Format, QString::fromUtf8("\"%1\" is not a text.").arg(QLatin1String(key)));
        // Without the abort option, invalid characters would be skipped and a damaged document
        // would pass as decoded.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(value->get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw OVFailure(FailureKind::Format, QString::fromUtf8("The data is not valid Base64."));
        read.bytes = *decoded;
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

} // namespace

QCoro::Task<> Utils::open(QPointer<QWidget> page, QString link, Opener kind)
{
    const bool image = kind == Opener::Image;
    // Stored PDFs and images share one endpoint and one reply key, so a PDF also arrives under
    // "base64Image". Only the conversion has its own pair.
    const QString path = kind == Opener::DocToPdf ? QString::fromUtf8("/docToPDF") : QString::fromUtf8("/acquireImage");
    const char *key = kind == Opener::DocToPdf ? "base64Document" : "base64Image";
    const OpenerTexts &texts = openerTexts(image);

    // A QPointer because the dialog may be destroyed during a wait. closeLoading also clears it,
    // so calling it again on a later path does nothing.
    QPointer<OVModal> loading = _showLoadingDialog(page);
    auto closeLoading = [&loading] {
        if (loading)
            loading->close();
        loading = nullptr;
    };
    // A document asked for under one account is never shown to the next.
    const SessionScope session;
    const auto mounted = [&page, &session] { return Navigator::isMounted(page) && session.isCurrent(); };

    QString message; // the error dialog's text, when one is due
    QString detail;  // and the technical text under it
    try {
        const QUrl url(Config::host() + path);
        const HttpResponse reply = co_await httpClient().postQuery(url, jsonHeaders(), driveLinkBody(link));
        // The dialog stays while the reply is read and its picture decoded.
        if (reply.statusCode != 200 || !mounted())
            closeLoading();
        if (!mounted())
            co_return;

        if (reply.statusCode == 200) {
            // The worker gets its own handle on the body, so the bytes stay alive until it
            // finishes; key points to a string literal and needs no such care.
            QFuture<OpenerRead> reading = QtConcurrent::run([body = reply.body, key] { return readOpenerReply(body, key); });
            const OpenerRead read = co_await reading;
            // The dialog is still open on this path, so it has to be closed before leaving.
            if (!mounted()) {
                closeLoading();
                co_return;
            }
            // Thrown again here so that the catch below turns it into the error dialog like any
            // other failure.
            if (read.failure)
                std::rethrow_exception(read.failure);
            if (!read.bytes) {
                message = texts.noData;
                detail = QString::fromUtf8("\"%1\" is missing, null or empty.").arg(QLatin1String(key));
            } else {
                const QByteArray &bytes = *read.bytes;
                if (image) {
                    // Decoded off the window's thread; the page left meanwhile
                    // stops it and shows nothing.
                    const auto wanted = std::make_shared<std::atomic_bool>(true);
                    // The flag is shared by this lambda and the decoding, so it outlives whichever
                    // ends first. The connection has no receiver object and is cut by hand after
                    // the decoding; otherwise each image opened would leave one on the page.
                    const QMetaObject::Connection left =
                        QObject::connect(page, &QObject::destroyed, [wanted] { wanted->store(false); });
                    QFuture<picture_work::Shown> decoding =
                        picture_work::decodeShown(bytes, ZoomableImageView::decodeBound(page), Qt::KeepAspectRatio, wanted);
                    const picture_work::Shown shown = co_await decoding;
                    QObject::disconnect(left);
                    // Closed before the check, so that leaving early does not leave the dialog
                    // behind.
                    closeLoading();
                    if (!mounted())
                        co_return;
                    // A NotAPicture refusal without a text passes this test and is left to the
                    // null-image test, which throws a Format failure instead of a Plain one.
                    const PictureRefusal &refusal = shown.refusal;
                    // A picture refused for what it is says so, with its size.
                    if (refusal && (refusal.why != PictureRefusal::Why::NotAPicture || !refusal.text.isEmpty()))
                        throw OVFailure(FailureKind::Plain, refusal.text);
                    if (shown.image.isNull())
                        throw OVFailure(FailureKind::Format, QStringLiteral("Η εικόνα δεν είναι αναγνώσιμη."));
                    _showZoomableImage(page, shown.image);
                } else {
                    closeLoading();
                    QString why;
                    if (!PdfViewerScreen::isReadablePdf(bytes, &why))
                        throw OVFailure(FailureKind::Format, why);
                    // The viewer takes the bytes themselves. It is pushed on the page's Navigator
                    // if there is one, otherwise shown as a window of its own.
                    auto *viewer = new PdfViewerScreen(bytes);
                    if (Navigator *nav = Navigator::of(page))
                        nav->push(viewer);
                    else
                        viewer->show();
                }
                co_return;
            }
        } else if (reply.statusCode == 412) {
            message = kUpgradeText;
        } else {
            // The condition groups as (not a conversion and an empty link). A conversion gets the
            // general text even when its link is empty.
            message = kind != Opener::DocToPdf && link.isEmpty() ? texts.notUploaded : texts.notLoaded;
            detail = QString::fromUtf8("%1: HTTP %2").arg(path).arg(reply.statusCode);
        }
    } catch (...) {
        closeLoading();
        if (!mounted())
            co_return;
        // Must run inside the handler, since it reads the exception being handled. The failure's
        // kind then decides which fallback text userText receives.
        const Error error = Error::fromCurrentException();
        message = OVError::userText(error, error.kind() == FailureKind::Format ? OVError::kUnreadableReplyText : texts.notShown);
        detail = error.toString();
    }
    // For a 200 without a document this is the call that closes the loading dialog; after other
    // failures it has nothing left to do.
    closeLoading();
    if (mounted() && !message.isEmpty())
        _showErrorDialog(page, message, detail);
}
