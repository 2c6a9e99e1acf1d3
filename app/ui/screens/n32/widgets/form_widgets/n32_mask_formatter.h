#pragma once

#include <QValidator>

// Our own masked input for "##/##/####" and "##/##/#### ##:##:##": it keeps
// digits only, puts the mask's separators in as the digits reach them, and
// leaves an empty text when no digit is typed (an input mask of Qt keeps its
// separators in an empty field, which a required check would take for text).
class N32MaskFormatter : public QValidator {
    Q_OBJECT
public:
    explicit N32MaskFormatter(const QString &mask, QObject *parent = nullptr) : QValidator(parent), _mask(mask) {}

    // The digits of text laid into mask ("#" is one digit); digits beyond the
    // mask are dropped.
    static QString apply(const QString &text, const QString &mask);

    State validate(QString &input, int &pos) const override;
    const QString &mask() const { return _mask; }

    static inline const QString kDateMask = QStringLiteral("##/##/####");
    static inline const QString kDateTimeMask = QStringLiteral("##/##/#### ##:##:##");

private:
    QString _mask;
};
