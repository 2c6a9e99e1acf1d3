#pragma once

#include <QObject>
#include <QString>

// The text holder of the controller-bound fields: the page creates it, hands it
// to one field and reads the value back. Setting the text from outside
// replaces it whole and drops any selection.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QObject *parent = nullptr) : QObject(parent) {}
    explicit TextController(const QString &text, QObject *parent = nullptr) : QObject(parent), _text(text) {}

    QString text() const { return _text; }
    void setText(const QString &text)
    {
        if (text == _text)
            return;
        _text = text;
        Q_EMIT textChanged(_text);
    }
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString _text;
};
