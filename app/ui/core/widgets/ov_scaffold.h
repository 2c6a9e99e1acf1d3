#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QFrame;

// The frame of every page: a top bar (a back button when the page was pushed
// over another, the title at 22 — or the code at 16 with the title centred
// under the bar —, actions at the end), an optional header, a card that holds
// the body, and optional floating button and bottom bar. Bar and page share
// the kit's light background.
class OVScaffold : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        QString code;
        QList<QWidget *> actions;
        QWidget *header = nullptr;
        std::optional<QColor> cardColor;
        QWidget *floatingActionButton = nullptr;
        QWidget *bottomNavigationBar = nullptr;
    };

    OVScaffold(const QString &title, QWidget *body, Parts parts, QWidget *parent = nullptr);
    OVScaffold(const QString &title, QWidget *body, QWidget *parent = nullptr);

    QLabel *barTitle() const { return _barTitle; }
    // The title line under the bar (shown only with a code).
    QLabel *titleLine() const { return _titleLine; }
    QToolButton *backButton() const { return _back; }
    QFrame *card() const { return _card; }

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void build(const QString &title, QWidget *body, const Parts &parts);
    void placeFab();
    void updateBack();

    QLabel *_barTitle = nullptr;
    QLabel *_titleLine = nullptr;
    QToolButton *_back = nullptr;
    QFrame *_card = nullptr;
    QWidget *_fab = nullptr;
    QWidget *_bottom = nullptr;
};

// The bar's sign-out button of the start and upgrade pages: a click calls
// onLogout, when there is one, as long as context lives.
QToolButton *ovLogoutButton(std::function<void()> onLogout, QObject *context);
