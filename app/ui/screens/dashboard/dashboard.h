#pragma once

#include "ui/core/widgets/ov_date_strip.h"
#include "utils/picture_work.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;
class QVBoxLayout;

// The signed-in account's photo as a circle. It is fetched with a network
// manager of its own, so the identity headers never travel to the photo's
// host, and decoded off the window's thread. No address, or a picture that
// fails, leaves the circle empty.
class DashboardAvatar : public QLabel {
    Q_OBJECT
public:
    explicit DashboardAvatar(const QString &photoUrl, int diameter = 36, QWidget *parent = nullptr);
    bool hasPhoto() const { return _hasPhoto; }

Q_SIGNALS:
    void photoSettled();

private:
    void load(QUrl url);
    void setPhoto(const QImage &image);
    void setEmpty();

    int _diameter;
    bool _hasPhoto = false;
    PictureWait _decode;
};

// The page a signed-in member of staff works from: the menu of screens and
// three panels of figures in four tabs, with the account's photo, sign-out,
// today's date and the version above them.
class Dashboard : public QWidget {
    Q_OBJECT
public:
    explicit Dashboard(std::function<void()> onLogout, QWidget *parent = nullptr);

    int selectedIndex() const { return _selected; }
    // Selects a tab; the tab's content is made anew (selecting the shown tab
    // changes nothing).
    void _onItemTapped(int index);

    // The selected tab's content.
    QWidget *content() const { return _content; }
    QToolButton *tabButton(int index) const;
    QToolButton *logoutButton() const { return _logout; }
    QLabel *dateLabel() const { return _strip->dateLabel(); }
    QLabel *versionLabel() const { return _strip->versionLabel(); }
    DashboardAvatar *avatar() const { return _avatar; }

    // Today in the strip's pattern, "E dd MMM yyyy" in Greek.
    static QString stripDate(const QDate &day);

private:
    void rebuild();
    QWidget *makeContent(int index);

    std::function<void()> _onLogout;
    int _selected = 0;
    QVBoxLayout *_body = nullptr;
    QPointer<QWidget> _content;
    QButtonGroup *_tabs = nullptr;
    QToolButton *_logout = nullptr;
    OVDateStrip *_strip = nullptr;
    DashboardAvatar *_avatar = nullptr;
};
