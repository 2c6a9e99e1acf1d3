#pragma once

#include "models/legacy/staff.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

enum class TargetPlatform { android, iOS, windows };

// One entry of the menu: the route key it opens and what its card shows.
struct Screen {
    QString id;
    QString code;
    QString title;
    // A Material icon by its standard name.
    QString icon;
    // The platforms the entry is offered on; nothing means every platform.
    std::optional<QList<TargetPlatform>> platforms;
    std::optional<double> minimumWidth;

    // Offered on this client: no platforms, or windows among them (whatever
    // the platform the program actually runs on).
    bool offeredOnWindows() const;
};

// The texts a dataset list page is made with.
struct DatasetListTexts {
    QString detailKey; // empty for a list without detail pages
    QString searchColumn;
    QString searchCaption;
    QString code;
    QString title;
};

// The catalogue of menu entries and the one way every page is opened.
//
// A module wires the keys it owns where it is built, with one line in its own
// source file:
//
//   static const ScreenRoute w500Route(QStringLiteral("w500"), [](std::optional<qint64>) -> QWidget * {
//       auto vm = registry().get<W500PatientsViewModel>();
//       startDetached(vm->loadList);
//       return new W500PatientsList(vm);
//   });
//
// A key nobody has wired yet opens the "has not been implemented" page.
class Screens {
public:
    struct Group {
        QString header;
        const QList<Screen> *entries;
    };

    static const QList<Screen> &outpatientClinic();
    static const QList<Screen> &personnel();
    static const QList<Screen> &hospitalization();
    static const QList<Screen> &partners();
    static const QList<Screen> &insurers();
    static const QList<Screen> &basicTables();
    static const QList<Screen> &medicalFolder();
    static const QList<Screen> &tools();
    // The eight groups in menu order, with their headers.
    static const QList<Group> &groups();

    // Whether the menu offers the entry to this staff member.
    static bool isVisible(const Screen &screen, const std::optional<legacy::Staff> &staff);

    // Every key navigateToScreen knows: the menu keys, then the detail keys.
    static const QStringList &routeKeys();
    static bool isRouteKey(const QString &key);
    static bool isDetailKey(const QString &key);
    // The texts of a dataset list page made from the common table, or nothing.
    static std::optional<DatasetListTexts> datasetList(const QString &key);
    // The title of a detail key's page, or nothing.
    static std::optional<QString> detailTitle(const QString &key);

    // The page that refuses key to the signed-in staff member, or null when
    // the key is open to them: the one access rule of every opener. With no
    // staff record every key is refused but the sign-in's own (signInKeys).
    static QWidget *accessRefusal(const QString &key);
    // The keys the sign-in offers before a staff record is held: the
    // environment choice of its failure page.
    static const QStringList &signInKeys();
    // Every screen of a route key that is not opened through navigateToScreen
    // (an action, a card's button, a detail opened from another screen)
    // opens through here. make builds the page and starts its first step; it
    // runs only when key is open to the staff member, and the page goes over
    // context's page. A refused key gets the refusal page instead, before
    // anything is loaded: the backend trusts the identity header alone, so
    // this is the only gate. Returns the page make built and pushed, or null
    // (refused, no navigator, or make built nothing).
    static QWidget *openScreen(QWidget *context, const QString &key, const std::function<QWidget *()> &make);
    // Builds the page of key (id: the record of a detail key, a 64-bit key as
    // the backend sent it) and pushes it on the navigator of context. Keys are
    // compared exactly.
    static void navigateToScreen(QWidget *context, const QString &key, std::optional<qint64> id = std::nullopt);
    // The page navigateToScreen would push, including the first step of the
    // key (a load started, a wizard reset); nothing for a detail key without
    // its record.
    static QWidget *buildPage(const QString &key, std::optional<qint64> id = std::nullopt);

    // Makes the page of a route key. Detail keys get their record id.
    using PageFactory = std::function<QWidget *(std::optional<qint64> id)>;
    // Wires key to its page and returns the factory it replaces. Wiring a key
    // that is not a route key is a programming fault (std::logic_error).
    static PageFactory wire(const QString &key, PageFactory factory);
    static bool isWired(const QString &key);

    // A page that only says text (Escape or its back arrow closes it), for a
    // route that cannot show its screen.
    static QWidget *messagePage(const QString &objectName, const QString &text);

    // The fallback text for a key without a page.
    static QString notImplementedText(const QString &key);
    static const QString kAccessDeniedText;
    // The refusal with no staff record held.
    static const QString kNoStaffText;
};

// Wires one route key at load time; see Screens.
struct ScreenRoute {
    ScreenRoute(const QString &key, Screens::PageFactory factory) { Screens::wire(key, std::move(factory)); }
};
