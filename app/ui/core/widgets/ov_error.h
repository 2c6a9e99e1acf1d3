#pragma once

#include "utils/result.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QPropertyAnimation;

// The view a screen shows when a load failed. An outdated client (HTTP 412)
// sees only the two-line upgrade notice; anything else shows a network hint,
// an optional retry button and a closed "Τεχνικό σφάλμα" panel with the text.
// The panel's open state survives later setError/setMessage calls.
class OVError : public QWidget {
    Q_OBJECT
public:
    explicit OVError(const Error &error, std::function<void()> onRetry = {}, QWidget *parent = nullptr);
    explicit OVError(const QString &message, std::function<void()> onRetry = {}, QWidget *parent = nullptr);
    template <typename T>
    explicit OVError(const Result<T> &snapshot, std::function<void()> onRetry = {}, QWidget *parent = nullptr)
        : OVError(snapshot.isError() ? snapshot.error() : Error(), std::move(onRetry), parent) {}

    void setError(const Error &error);
    void setMessage(const QString &message);
    void setOnRetry(std::function<void()> onRetry);

    // The decision: an error with a status shows the notice only for 412; an
    // error without one, or a bare text, when the text holds "412".
    static bool isUpgradeRequired(const Error &error);
    static bool isUpgradeRequired(const QString &text);

    bool showsUpgradeNotice() const { return _upgrade; }
    bool isPanelOpen() const { return _open; }
    QString errorText() const { return _text; }
    QPushButton *retryButton() const { return _retry; }
    QToolButton *panelHeader() const { return _header; }
    QLabel *panelBody() const { return _body; }

    static const QString kUpgradeLine1;
    static const QString kUpgradeLine2;

private:
    void build();
    void present(const QString &text, bool upgrade);
    void setPanelOpen(bool open, bool animate);

    QString _text;
    bool _upgrade = false;
    bool _open = false;
    std::function<void()> _onRetry;
    QStackedLayout *_stack = nullptr;
    QLabel *_notice = nullptr;
    QPushButton *_retry = nullptr;
    QToolButton *_header = nullptr;
    QWidget *_bodyBox = nullptr;
    QLabel *_body = nullptr;
    QPropertyAnimation *_anim = nullptr;
};
