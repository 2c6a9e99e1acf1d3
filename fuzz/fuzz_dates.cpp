// The date reader, strict and lenient, over the patterns the client reads
// backend dates and typed dates with, and the conversions built on it.

#include "fuzz_support.h"

#include "utils/date_reader.h"
#include "utils/utils.h"

ORV_FUZZ_TARGET(dates)
{
    static const QStringList patterns{
        QStringLiteral("yyyy-MM-dd"),          QStringLiteral("dd/MM/yyyy"),
        QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm:ss"),
        QStringLiteral("dd/MM/yyyy HH:mm"),    QStringLiteral("dd/MM/yyyy HH"),
        QStringLiteral("dd MMM yyyy"),         QStringLiteral("dd MMM yyyy HH:mm:ss"),
    };
    const fuzz::Choice in = fuzz::choose(data, size);
    const QString text = QString::fromUtf8(in.rest);
    const QString &pattern = patterns.at((in.selector >> 1) % patterns.size());
    const bool strict = in.selector & 1;
    if (const auto read = DateReader::read(text, pattern, strict)) {
        fuzz::check(read->isValid(), "a date read is valid");
        // A date read strictly is written back in the same pattern as it was read.
        if (strict && !pattern.contains(QLatin1String("MMM")))
            fuzz::check(DateReader::read(read->toString(pattern), pattern, true) == read,
                        "a date written back reads the same");
    }
    Utils::toUIDate(text);
    fuzz::refusable([&] { Utils::formatStringDate(text); });
    Utils::parseDateForDB(text);
    fuzz::refusable([&] {
        const QDateTime born = Utils::dateStrToObj(text);
        if (born.isValid())
            Utils::getAge(born, QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    });
    return 0;
}
