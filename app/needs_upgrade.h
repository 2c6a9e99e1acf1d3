#pragma once

#include <QWidget>

#include <functional>

class OVDateStrip;
class QLabel;
class QToolButton;

// The page of a client the backend finds too old: the notice, a link to the new
// version, and the way out (sign-out).
class NeedsUpgrade : public QWidget {
    Q_OBJECT
public:
    explicit NeedsUpgrade(std::function<void()> onLogout, QWidget *parent = nullptr);

    // The clinic's download host (a build setting) and the file's path.
    static QUrl downloadUrl();

    QToolButton *logoutButton() const { return _logout; }
    // The strip between the app bar and the content.
    OVDateStrip *strip() const { return _strip; }
    QLabel *dateLabel() const;
    QLabel *versionLabel() const;
    QLabel *downloadLink() const { return _link; }

private:
    std::function<void()> _onLogout;
    QToolButton *_logout = nullptr;
    OVDateStrip *_strip = nullptr;
    QLabel *_link = nullptr;
};
