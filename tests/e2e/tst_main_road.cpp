// The main road, end to end: the program starts in this process exactly as main() starts it
// (same entry, Application::start() with the desktop platform services, the root view
// VeltoApp) against the local backend, and a person's walk through it is replayed with real
// mouse and key events on the window. Every check is on what the window shows.
//
// With KORVANTIS_SCREENS_DIR set, each step also saves the window as <step>.png there
// (scripts/screens does this into build/screens/).

#include "application.h"
#include "control_names.h"
#include "control_overlaps.h"
#include "fake_http_server.h"
#include "features/creation/text_drop_editor_state.h"
#include "features/creation/text_drop_rules.h"
#include "features/library/game_web_engine.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <cmath>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace korvantis;

// Runs a checking helper and ends the test function when it failed.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

// The first shown item named `name` at or below `item`.
QQuickItem* shownItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownItem(child, name))
            return found;
    }
    return nullptr;
}

// The first shown item at or below `item` that `matches`; hidden branches are skipped.
QQuickItem* shownWhere(QQuickItem* item, const std::function<bool(QQuickItem*)>& matches)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (matches(item))
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownWhere(child, matches))
            return found;
    }
    return nullptr;
}

// The first shown item at or below `item` named `name` whose text is `text`.
QQuickItem* shownNamedText(QQuickItem* item, const QString& name, const QString& text)
{
    return shownWhere(item, [&](QQuickItem* candidate) {
        return candidate->objectName() == name && candidate->property("text").toString() == text;
    });
}

// The first shown item at or below `item` whose text is `text`.
QQuickItem* shownText(QQuickItem* item, const QString& text)
{
    return shownWhere(item, [&](QQuickItem* candidate) {
        return candidate->property("text").toString() == text && candidate->width() > 0;
    });
}

int colourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

class TestMainRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    QTemporaryDir m_home; // the user's data and configuration directories
    std::unique_ptr<Application> m_app;
    QString m_username;  // the account bound by the username sign-in
    QString m_profileId; // its profile
    QString m_communityId;
    QQuickItem* m_viewer = nullptr; // the moment viewer last opened
    QString m_newUsername;          // the account made by the e-mail sign-up
    QString m_newUserId;
    ulong m_wheelTime = 0; // wheel turns need rising time stamps
    QString m_greetingId;  // the text sent in the community

    QQuickWindow* window() const { return m_app ? m_app->rootWindow() : nullptr; }
    QQuickItem* routes() const
    {
        return window() ? window()->findChild<QQuickItem*>(u"routes"_s) : nullptr;
    }
    QQuickItem* page() const
    {
        return routes() ? qvariant_cast<QQuickItem*>(routes()->property("currentItem")) : nullptr;
    }
    QString pageName() const { return page() ? page()->objectName() : QString(); }
    // Anything shown in the window, popups included.
    QQuickItem* shown(const QString& name) const
    {
        return window() ? shownItem(window()->contentItem(), name) : nullptr;
    }

    // Starts the program as main() does, with the given .env file.
    bool start(const QString& envFile)
    {
        quit();
        m_app = std::make_unique<Application>(envFile, Platform::desktop());
        if (!m_app->start())
            return false;
        window()->resize(390, 844);
        return QTest::qWaitForWindowExposed(window());
    }

    void quit()
    {
        m_app.reset();
        QTest::qWait(0); // deferred deletions
    }

    // A click at the item's centre, as the mouse gives it.
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPoint at =
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QVERIFY2(QRect(QPoint(), window()->size()).contains(at),
                 qPrintable(item->objectName() + u" is outside the window"_s));
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
    }

    // The item is on screen, can be used and shows something apart from its background: among
    // its pixels at least a few differ clearly from the most common one. Why not, in *why.
    bool seen(QQuickItem* item, bool mustBeEnabled, QString* why)
    {
        const QString name = item->objectName() + u" "_s + item->property("text").toString();
        if (!item->isVisible() || (mustBeEnabled && !item->isEnabled())) {
            *why = name + u" is hidden or disabled"_s;
            return false;
        }
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QImage image = window()->grabWindow();
        const QRect box = scene.toAlignedRect().intersected(image.rect());
        if (box.width() <= 2 || box.height() <= 2) {
            *why = name + u" has no room on screen"_s;
            return false;
        }
        QHash<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb background = counts.constBegin().key();
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        int drawn = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (colourDistance(it.key(), background) > 90)
                drawn += it.value();
        *why = name + u" cannot be told from its background "_s + QColor(background).name();
        return drawn >= 4;
    }

    void checkSeen(QQuickItem* item, bool mustBeEnabled = true)
    {
        QVERIFY(item);
        QString why;
        QTRY_VERIFY2(seen(item, mustBeEnabled, &why), qPrintable(why));
    }

    // The page that has just become current is entering: it starts off its place as the route
    // says (x or y negative or positive, or transparent) and ends in place.
    void checkEntrance(const QString& name, const std::function<bool(QQuickItem*)>& offPlace)
    {
        QTRY_COMPARE_WITH_TIMEOUT(pageName(), name, 10000);
        QVERIFY(routes()->property("busy").toBool());
        QVERIFY2(offPlace(page()), qPrintable(u"%1 enters from %2,%3 at opacity %4"_s.arg(name)
                                                  .arg(page()->x())
                                                  .arg(page()->y())
                                                  .arg(page()->opacity())));
        STEP(waitForPage(name));
    }

    // The route stack shows the page and has finished its transition.
    void waitForPage(const QString& name)
    {
        QTRY_COMPARE_WITH_TIMEOUT(pageName(), name, 10000);
        QTRY_VERIFY(!routes()->property("busy").toBool());
        QCOMPARE(page()->opacity(), 1.0);
        QCOMPARE(page()->position(), QPointF(0, 0));
    }

    // A text a person reads, shown and legible.
    void checkText(QQuickItem* root, const QString& text)
    {
        QQuickItem* item = nullptr;
        QTRY_VERIFY2((item = shownText(root, text)), qPrintable(text));
        STEP(checkSeen(item, false));
    }

    // The page shown is alive: its QML context still evaluates.
    void checkAlive(QQuickItem* item)
    {
        QVERIFY(item);
        QQmlContext* context = qmlContext(item);
        QVERIFY(context && context->isValid());
    }

    // Key presses for each character, as a keyboard gives them.
    void typeKeys(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }

    void typeInto(QQuickItem* field, const QString& text)
    {
        // A field on a page still sliding in, or in a column not laid out again yet, is not
        // where the click lands. (A page that lays out on every frame never settles: then the
        // wait ends by its timeout and the click goes ahead.)
        STEP(waitStill(field));
        QQuickTest::qWaitForPolish(window());
        STEP(click(field));
        const auto placeOf = [](QQuickItem* item) {
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return u"%1 at %2,%3 %4x%5"_s.arg(item->objectName())
                .arg(box.x())
                .arg(box.y())
                .arg(box.width())
                .arg(box.height());
        };
        QTRY_VERIFY2(field->hasActiveFocus(),
                     qPrintable(placeOf(field) + u" has no focus; it is with "_s +
                                (window()->activeFocusItem() ? placeOf(window()->activeFocusItem())
                                                             : u"nothing"_s)));
        typeKeys(text);
        QTRY_COMPARE(field->property("text").toString(), text);
    }

    void shot(const QString& step)
    {
        const QString dir = qEnvironmentVariable("KORVANTIS_SCREENS_DIR");
        if (dir.isEmpty() || !window())
            return;
        QDir().mkpath(dir);
        const QString size = u"%1x%2"_s.arg(window()->width()).arg(window()->height());
        window()->grabWindow().save(QDir(dir).filePath(u"road-%1-%2.png"_s.arg(step, size)));
    }

    // Every control shown now has a role and a name a screen reader can say, and so has the page.
    void checkControlsNamed(const QString& where)
    {
        QStringList faults;
        const auto named = [&] {
            int controls = 0;
            faults = test::unnamedControls(window(), &controls);
            if (controls == 0)
                faults.append(u"no control was found at all"_s);
            if (test::accessibleNameOf(page()).isEmpty())
                faults.append(u"the page "_s + pageName() + u" has no name"_s);
            return faults.isEmpty();
        };
        QTRY_VERIFY2(named(), qPrintable(where + u":\n  "_s + faults.join(u"\n  "_s)));
    }

    // The login screen after the splash, alive: a tap on the expand control grows the sheet.
    void checkLoginScreenAnswers()
    {
        STEP(waitForPage(u"launcherLoginScreen"_s));
        checkAlive(page());
        QQuickItem* sheet = shownItem(page(), u"loginSheet"_s);
        QVERIFY(sheet);
        QQuickItem* expand = shownItem(page(), u"expandButton"_s);
        STEP(checkSeen(expand));
        QTRY_COMPARE(sheet->height(), page()->height() * 0.65); // settled at the window's size
        STEP(click(expand));
        QTRY_COMPARE(sheet->height(), page()->height() * 0.92);
    }

    // With no saved account the privacy sheet opens by itself; its accept button is shown.
    QObject* privacySheet() const { return page()->findChild<QObject*>(u"privacySheet"_s); }
    void waitForPrivacySheet()
    {
        QVERIFY(privacySheet());
        QTRY_VERIFY_WITH_TIMEOUT(privacySheet()->property("opened").toBool(), 5000);
    }

    QObject* homeState() const
    {
        const QList<QObject*> children = page()->findChildren<QObject*>();
        for (QObject* child : children) {
            if (QByteArray(child->metaObject()->className()).endsWith("HomeShellState"))
                return child;
        }
        return nullptr;
    }

    QString sql(const QString& statements) { return m_backend->sqlOrWarn(statements); }

    QPoint centre(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // A right click at the item's centre.
    void rightClick(QQuickItem* item)
    {
        QVERIFY(item);
        QTest::mouseClick(window(), Qt::RightButton, {}, centre(item));
    }

    // A press on the item held until `answered` says so, then released.
    void longPress(QQuickItem* item, const std::function<bool()>& answered)
    {
        QVERIFY(item);
        const QPoint at = centre(item);
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        const bool done = QTest::qWaitFor(answered, 5000);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
        QVERIFY2(done, "the long press was not answered");
    }

    // The open popup (sheet, drawer, dialog) named `name`, wherever it was declared.
    QObject* openPopup(const QString& name) const
    {
        if (!window())
            return nullptr;
        const QList<QObject*> found = window()->findChildren<QObject*>(name);
        for (QObject* popup : found) {
            if (popup->property("opened").toBool())
                return popup;
        }
        return nullptr;
    }

    // The shown item named `name` at or below `root` whose `property` is `value`.
    static QQuickItem* shownWith(QQuickItem* root, const QString& name, const char* property,
                                 const QVariant& value)
    {
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == name && root->property(property) == value)
            return root;
        const QList<QQuickItem*> children = root->childItems();
        for (QQuickItem* child : children) {
            if (QQuickItem* found = shownWith(child, name, property, value))
                return found;
        }
        return nullptr;
    }

    // The message list's rows as it shows them now. Rows it keeps aside for reuse stay visible
    // to isVisible() (the list only culls them), so messages are looked for here.
    QList<QQuickItem*> listRows() const
    {
        QList<QQuickItem*> rows;
        QQuickItem* list = page() ? shownItem(page(), u"messageList"_s) : nullptr;
        const int count = list ? list->property("count").toInt() : 0;
        for (int index = 0; index < count; ++index) {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                      Q_ARG(int, index));
            if (row)
                rows.append(row);
        }
        return rows;
    }
    // The shown message item (bubble text, reply chip, placeholder ...) named or reading `key`.
    QQuickItem* inList(const QString& key) const
    {
        const QList<QQuickItem*> rows = listRows();
        for (QQuickItem* row : rows) {
            if (QQuickItem* found = shownText(row, key))
                return found;
            if (QQuickItem* found = shownItem(row, key))
                return found;
        }
        return nullptr;
    }

    // The reaction pill of `emoji` under a shown message.
    QQuickItem* pillFor(const QString& emoji) const
    {
        const QList<QQuickItem*> rows = listRows();
        for (QQuickItem* row : rows) {
            if (QQuickItem* found = shownWith(row, u"reactionPill"_s, "emoji", emoji))
                return found;
        }
        return nullptr;
    }

    // The nearest item at or above `item` that has `property` (the message frame for
    // "isPending").
    static QQuickItem* holderOf(QQuickItem* item, const char* property)
    {
        while (item && !item->property(property).isValid())
            item = item->parentItem();
        return item;
    }

    // The opacity the item is drawn with: its own times its ancestors'.
    static qreal shownOpacity(const QQuickItem* item)
    {
        qreal opacity = 1.0;
        for (; item; item = item->parentItem())
            opacity *= item->opacity();
        return opacity;
    }

    // A fresh start of the program, signed in from the account list as `username`.
    void signInAs(const QString& username, const QString& profileId)
    {
        quit();
        QVERIFY(start(m_backend->appEnvFile()));
        STEP(waitForPage(u"launcherLoginScreen"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
        // The switcher's rows settle in after the page: the press goes where the row rests.
        QQuickItem* account = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((account = shownText(page(), u"@"_s + username)), 10000);
        STEP(waitStill(account));
        STEP(click(account));
        STEP(waitForPage(u"homeShell"_s));
        QTRY_COMPARE_WITH_TIMEOUT(homeState()->property("activeProfileId").toString(), profileId,
                                  10000);
    }

    // Signed in as `username` on the home page, restarting only when another page or account
    // is shown.
    void beHomeAs(const QString& username, const QString& profileId)
    {
        if (pageName() != u"homeShell"_s ||
            homeState()->property("activeProfileId").toString() != profileId)
            STEP(signInAs(username, profileId));
    }

    // The chat of the community, narrow, from the home list.
    void openChat()
    {
        QCOMPARE(pageName(), u"homeShell"_s);
        QQuickItem* card = nullptr;
        QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
        STEP(click(card));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        QTRY_VERIFY(shownItem(page(), u"messageList"_s));
    }

    // The chat's drop card titled `title`, scrolled to, shown in a screenshot and opened in the
    // moment viewer (m_viewer).
    void openDropCard(const QString& title, const QString& step)
    {
        const auto cardOf = [&]() -> QQuickItem* {
            for (QQuickItem* row : listRows()) {
                if (shownText(row, title))
                    return shownItem(row, u"momentCard"_s);
            }
            return nullptr;
        };
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = cardOf()), 10000);
        STEP(scrollTo(card));
        STEP(waitStill(card));
        shot(step);
        STEP(click(card));
        QTRY_VERIFY_WITH_TIMEOUT((m_viewer = shown(u"momentWatchScreen"_s)), 10000);
    }

    // Escape closes the moment viewer; the chat's back arrow returns to the home page.
    void leaveViewerAndChat()
    {
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // Right click on the message showing `text` opens the actions sheet; answers it.
    QObject* openActions(const QString& text)
    {
        QQuickItem* bubble = nullptr;
        [&] { QTRY_VERIFY2((bubble = inList(text)), qPrintable(text)); }();
        if (!bubble)
            return nullptr;
        rightClick(bubble);
        QObject* sheet = nullptr;
        [&] { QTRY_VERIFY((sheet = openPopup(u"messageActionsSheet"_s))); }();
        return sheet;
    }

    // Turns the mouse wheel over the flickable holding `item` until the item is in its view;
    // `across` is where the pointer sits from the view's left (0) to its right (1), away from
    // fields that take the wheel themselves.
    void scrollTo(QQuickItem* item, qreal across = 0.5)
    {
        QVERIFY(item);
        QQuickItem* view = item->parentItem();
        while (view && !view->inherits("QQuickFlickable"))
            view = view->parentItem();
        QVERIFY(view);
        const auto inView = [&] {
            const QRectF box =
                item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
            return box.top() >= 0 && box.bottom() <= view->height();
        };
        for (int turn = 0; turn < 60 && !inView(); ++turn) {
            const QPointF at =
                view->mapToScene(QPointF(view->width() * across, view->height() / 2));
            QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Turns sent with one time stamp count as one: the view moves for the first only.
            wheel.setTimestamp(++m_wheelTime * 1000);
            QGuiApplication::sendEvent(window(), &wheel);
            QTRY_VERIFY(!view->property("moving").toBool());
        }
        QVERIFY2(inView(), qPrintable(item->objectName() + u" cannot be scrolled into view"_s));
    }

    // Waits until the item stays where it is: a list still placing new rows moves it.
    void waitStill(QQuickItem* item)
    {
        QVERIFY(item);
        // Still: the same place and size in three looks in a row, each after a painted frame or
        // after 100 ms without one. Two looks on a timer alone can fall between two frames of a
        // busy machine and take a sliding item for a resting one.
        QSignalSpy frames(window(), &QQuickWindow::frameSwapped);
        QDeadlineTimer deadline(5000);
        QRectF last;
        for (int same = 0; same < 3;) {
            QVERIFY2(!deadline.hasExpired(), qPrintable(item->objectName() + u" keeps moving"_s));
            frames.clear();
            frames.wait(100);
            const QRectF now = item->mapRectToScene(item->boundingRect());
            same = now == last ? same + 1 : 0;
            last = now;
        }
    }

    // A file in the public bucket, kept as the storage service keeps it; its URL.
    QString storePublicFile(const QString& name, const QByteArray& bytes, const QString& type)
    {
        const QString id =
            sql(u"INSERT INTO local_backend.storage_objects (bucket_id, name, content_type, size) "
                "VALUES ('attachments', '%1', '%2', %3) RETURNING id"_s.arg(name, type)
                    .arg(bytes.size()));
        QFile file(qEnvironmentVariable("KORVANTIS_LOCALBACKEND_DIR") + u"/storage/"_s + id);
        if (id.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        QString base = m_backend->url().toString();
        while (base.endsWith(u'/'))
            base.chop(1);
        return base + u"/storage/v1/object/public/attachments/"_s + name;
    }

    static QByteArray jpegOf(QColor colour)
    {
        QImage image(120, 160, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

    // Posts a card of the drop `momentId` and opens the chat anew (the card is the newest, at
    // the bottom), then the drop from the card that reads `title`: the viewer is m_viewer.
    void openDrop(const QString& momentId, const QString& title)
    {
        const QString row =
            sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type, moment_id, attachment_metadata) SELECT '%1', m.user_id, "
                "m.external_title, 'moment', m.id, '{}'::jsonb FROM public.moments m "
                "WHERE m.id = '%2' RETURNING id"_s.arg(m_communityId, momentId));
        QVERIFY2(!row.isEmpty(), qPrintable(momentId));
        if (pageName() == u"communityMessagesScreen"_s) {
            STEP(click(shownItem(page(), u"chatBackButton"_s)));
            STEP(waitForPage(u"homeShell"_s));
        }
        STEP(openChat());
        // The drop card of the row that reads the title.
        const auto cardOf = [&]() -> QQuickItem* {
            const QList<QQuickItem*> rows = listRows();
            for (QQuickItem* row : rows) {
                if (shownText(row, title))
                    return shownItem(row, u"momentCard"_s);
            }
            return nullptr;
        };
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = cardOf()), 10000);
        STEP(scrollTo(card));
        STEP(click(card));
        QTRY_VERIFY_WITH_TIMEOUT((m_viewer = shown(u"momentWatchScreen"_s)), 5000);
        // The page has slid in.
        QQuickItem* sheet = nullptr;
        QTRY_VERIFY((sheet = shownItem(m_viewer, u"momentSheet"_s)));
        QTRY_COMPARE(sheet->opacity(), 1.0);
    }

    // The item `name` once it shows in the viewer.
    QQuickItem* waitShown(const QString& name)
    {
        QQuickItem* item = nullptr;
        [&] {
            QTRY_VERIFY2_WITH_TIMEOUT((item = shownItem(m_viewer, name)), qPrintable(name), 10000);
        }();
        return item;
    }

    // A mouse drag across `over` at 60 % of its height, from one fraction of its width to
    // another, in small steps as a hand moves.
    void swipe(QQuickItem* over, qreal from, qreal to)
    {
        QVERIFY(over);
        const auto at = [&](qreal fraction) {
            return over->mapToScene(QPointF(over->width() * fraction, over->height() * 0.6))
                .toPoint();
        };
        QTest::mousePress(window(), Qt::LeftButton, {}, at(from));
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(window(), at(from + (to - from) * step / 12.0), 16);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at(to), 16);
    }

    // From the open chat: the drop tab, "TEXT OR LINK" and the canvas `option`; the editor, past
    // its one-time introduction.
    QQuickItem* openTextDropEditor(int option)
    {
        QQuickItem* editor = nullptr;
        [&] {
            if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
                STEP(click(start));
                QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
            }
            QQuickItem* item = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((item = shownItem(page(), u"dropButton"_s)), 10000);
            // The tab stands partly out of the window: a press on its visible part.
            STEP(waitStill(item));
            QTest::mouseClick(window(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(16, item->height() / 2)).toPoint());
            QTRY_VERIFY((item = shown(u"dropTextOrLink"_s)));
            STEP(click(item));
            QTRY_VERIFY((item = shown(u"canvasOption"_s + QString::number(option))));
            STEP(click(item));
            QTRY_VERIFY_WITH_TIMEOUT((editor = shown(u"textDropEditorScreen"_s)), 10000);
            if ((item = shown(u"textDropIntroGotIt"_s))) {
                STEP(click(item));
                QTRY_VERIFY(!shown(u"textDropIntroGotIt"_s));
            }
        }();
        return QTest::currentTestFailed() ? nullptr : editor;
    }

    static TextDropEditorState* canvasOf(QQuickItem* editor)
    {
        return editor ? qobject_cast<TextDropEditorState*>(
                            editor->property("canvasState").value<QObject*>())
                      : nullptr;
    }

    // The add-text sheet, `words` typed and added on top of the canvas.
    void addTextLayer(QQuickItem* editor, const QString& words)
    {
        TextDropEditorState* canvas = canvasOf(editor);
        QVERIFY(canvas);
        const int before = canvas->layerCount();
        STEP(click(shown(u"textDropAddText"_s)));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shown(u"mainTextField"_s)));
        STEP(typeInto(field, words));
        STEP(click(shown(u"addButton"_s)));
        QTRY_COMPARE(canvas->layerCount(), before + 1);
        QTRY_VERIFY(!shown(u"mainTextField"_s));
    }

    // "Back" and "Yes, discard": the editor closes over the chat.
    void discardEditor()
    {
        STEP(click(shown(u"textDropBack"_s)));
        QQuickItem* yes = nullptr;
        QTRY_VERIFY((yes = shown(u"textDropDiscardYes"_s)));
        STEP(click(yes));
        QTRY_VERIFY(!shown(u"textDropEditorScreen"_s));
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    }

    // Clicks the actions sheet's entry `key`; the sheet closes.
    void runAction(QObject* sheet, const QString& key)
    {
        QVERIFY(sheet);
        QQuickItem* entry = nullptr;
        QTRY_VERIFY2((entry = shown(u"messageAction_"_s + key)), qPrintable(key));
        STEP(scrollTo(entry));
        STEP(checkSeen(entry));
        STEP(click(entry));
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        QVERIFY(m_home.isValid());
        // The desktop platform services keep their files under the user's directories; no
        // keyring answers here, so the secure store falls back to its file.
        qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
        qputenv("XDG_CACHE_HOME", m_home.filePath(u"cache"_s).toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The music catalogue is outside: the text-drop editor looks for a cover in it whenever
        // it opens. Only the tests that fake it reach one; elsewhere nothing answers.
        qputenv("ITUNES_HOST", "http://127.0.0.1:9");
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            shot(u"failed-"_s + QString::fromLatin1(QTest::currentTestFunction()));
    }

    void cleanupTestCase() { quit(); }

    // Without a .env file the program still reaches a working sign-in screen.
    void firstStartWithoutEnvFile()
    {
        QVERIFY(start(m_home.filePath(u"no-such.env"_s)));
        QCOMPARE(window()->title(), u"Korvantis Communities"_s);
        STEP(checkLoginScreenAnswers());
        STEP(checkControlsNamed(u"login"_s));
        STEP(waitForPrivacySheet());
        STEP(checkControlsNamed(u"privacy sheet"_s));
        QObject* sheet = privacySheet();
        shot(u"01-no-env"_s);
        QQuickItem* cancel = shown(u"cancelButton"_s);
        STEP(checkSeen(cancel));
        STEP(click(cancel));
        QTRY_VERIFY(!sheet->property("opened").toBool());
        quit();
    }

    // With the backend: the splash, then the sign-in screen with the privacy sheet, accepted.
    void firstStartAndPrivacySheet()
    {
        QVERIFY(start(m_backend->appEnvFile()));
        QCOMPARE(pageName(), u"splash"_s); // until the start-up and the maintenance read end
        STEP(checkLoginScreenAnswers());
        STEP(waitForPrivacySheet());
        QQuickItem* accept = shown(u"acceptButton"_s);
        STEP(checkSeen(accept));
        STEP(checkText(window()->contentItem(), u"Accept & Continue"_s));
        shot(u"02-privacy"_s);
        STEP(click(accept));
        QTRY_VERIFY(!shown(u"acceptButton"_s));
        QTRY_VERIFY(shown(u"tryAnotherWay"_s));
        STEP(checkSeen(shown(u"tryAnotherWay"_s)));
        STEP(checkControlsNamed(u"login, policy accepted"_s));
        QVERIFY(!shown(u"privacyGate"_s));
    }

    // "try another way", a username, approval in the mobile app (the SQL scripts/localbackend
    // approve runs), then the account list and the home shell.
    void usernameSignInAndAccountList()
    {
        QVERIFY(window());
        m_profileId = m_backend->createProfileOrWarn(&m_username);
        QVERIFY(!m_profileId.isEmpty());
        m_communityId =
            test::CommunitySeed(u"Road Runners"_s).owner(m_profileId).create(*m_backend);
        test::addMembers(*m_backend, m_communityId, {{m_profileId}});

        STEP(click(shown(u"tryAnotherWay"_s)));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shown(u"usernameField"_s)));
        STEP(checkText(page(), u"Enter your username"_s));
        STEP(typeInto(field, m_username));
        STEP(checkControlsNamed(u"username sign-in"_s));
        shot(u"03-username"_s);
        STEP(click(shown(u"next"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"notificationWait"_s), 5000);
        STEP(checkSeen(shown(u"notificationWait"_s)));
        STEP(checkControlsNamed(u"waiting for approval"_s));
        shot(u"04-waiting"_s);

        QCOMPARE(sql(u"SELECT public.local_approve_launcher_request(NULL, '%1')"_s.arg(m_username)),
                 m_profileId);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
        STEP(checkText(page(), u"Choose Account"_s));
        // A short name ends shown whole, whatever width the sheet rose through.
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = shown(u"accountDisplayName"_s)));
        // The sheet may still be rising on a loaded machine: give its layout time to settle.
        const auto nameBox = [name] {
            return u"'%1' %2 px of %3 in a row of %4"_s.arg(name->property("text").toString())
                .arg(name->width())
                .arg(name->property("contentWidth").toReal())
                .arg(name->parentItem() ? name->parentItem()->width() : -1);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(!name->property("truncated").toBool(), qPrintable(nameBox()),
                                  20000);
        STEP(checkText(page(), u"@"_s + m_username));
        STEP(checkControlsNamed(u"account list"_s));
        shot(u"05-accounts"_s);

        STEP(click(shownText(page(), u"@"_s + m_username)));
        // The shell slides in from the right.
        STEP(checkEntrance(u"homeShell"_s, [](QQuickItem* p) { return p->x() > 0; }));
        STEP(checkAlive(page()));
        QTRY_COMPARE(homeState()->property("activeProfileId").toString(), m_profileId);
    }

    // The home shell at a phone's and at a desktop's size.
    void homeShellNarrowAndWide()
    {
        QCOMPARE(pageName(), u"homeShell"_s);
        window()->resize(390, 844);
        QTRY_VERIFY(shown(u"narrowLayout"_s));
        QVERIFY(!shown(u"rightSide"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"navBar"_s), 5000);
        STEP(checkSeen(shown(u"navBar"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"communityCard_"_s + m_communityId), 10000);
        STEP(checkText(page(), u"Road Runners"_s));
        shot(u"06-home"_s);

        // The first home start shows what is coming next, two pages, closed by its button.
        QQuickItem* upcoming = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((upcoming = shown(u"upcomingButton"_s)), 5000);
        STEP(checkSeen(upcoming));
        STEP(checkControlsNamed(u"upcoming features"_s));
        shot(u"06-upcoming"_s);
        STEP(click(upcoming));
        QTRY_COMPARE(upcoming->property("text").toString(), u"Close"_s);
        STEP(click(upcoming));
        QTRY_VERIFY(!shown(u"upcomingButton"_s));
        STEP(checkControlsNamed(u"home, narrow"_s));

        window()->resize(1280, 800);
        QTRY_VERIFY(shown(u"rightSide"_s));
        QTRY_VERIFY(shown(u"desktopPlaceholder"_s));
        QVERIFY(shown(u"narrowLayout"_s)->width() < 1280);
        STEP(checkText(page(), u"Road Runners"_s));
        STEP(checkControlsNamed(u"home, wide"_s));
        // The earnings page beside the communities page in the pane is hidden: it draws
        // nothing over the tabs and is not reported as showing.
        QVERIFY(!shown(u"earningsFlick"_s));
        shot(u"07-home"_s);
        window()->resize(390, 844);
        QTRY_VERIFY(!shown(u"rightSide"_s));
    }

    // From the narrow home a person opens the inbox by the bell tab, goes back, unfolds the mini
    // chat strip and opens a mini chat by its card; every control of both is named for screen
    // readers.
    void homeInboxAndMiniChat()
    {
        QCOMPARE(pageName(), u"homeShell"_s);
        QString peerName;
        const QString peer = m_backend->createProfileOrWarn(&peerName);
        QVERIFY(!peer.isEmpty());
        sql(u"INSERT INTO public.mini_chats (participant_low, participant_high, last_message, "
            "last_message_type, last_message_at, last_sender_id) VALUES ('%1', '%2', 'See you "
            "at the meetup', 'text', now(), '%3')"_s.arg(std::min(m_profileId, peer),
                                                         std::max(m_profileId, peer), peer));

        QQuickItem* bell = nullptr;
        QTRY_VERIFY((bell = shown(u"handleTapArea"_s)));
        STEP(click(bell));
        STEP(waitForPage(u"inboxScreen"_s));
        QTRY_VERIFY(!shown(u"inboxLoading"_s));
        STEP(checkControlsNamed(u"inbox"_s));
        shot(u"09-inbox"_s);
        STEP(click(shownItem(page(), u"inboxBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));

        // The strip starts folded: its arrow opens it.
        STEP(click(shown(u"miniChatToggle"_s)));
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"miniChatCard"_s)), 10000);
        STEP(waitStill(card));
        STEP(checkText(page(), peerName));
        STEP(click(card));
        QPointer<QObject> drawer;
        QTRY_VERIFY_WITH_TIMEOUT((drawer = openPopup(u"miniChatDrawer"_s)), 15000);
        QTRY_VERIFY(shown(u"miniChatScreen"_s));
        QTRY_VERIFY(!shown(u"miniChatSpinner"_s));
        STEP(checkControlsNamed(u"mini chat"_s));
        shot(u"09-mini-chat"_s);
        STEP(click(shown(u"miniChatBack"_s)));
        QTRY_VERIFY(!drawer || !drawer->property("visible").toBool());
    }

    // A tap on a member community opens its conversation; back returns home.
    void openCommunity()
    {
        QQuickItem* card = nullptr;
        QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
        QTest::qWait(0);
        STEP(click(card));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        STEP(checkAlive(page()));
        STEP(checkText(page(), u"Road Runners"_s));
        // The first visit explains drops once; "Get started" puts it away.
        QQuickItem* start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
        STEP(checkControlsNamed(u"drop onboarding"_s));
        shot(u"08-community-drop-onboarding"_s);
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        STEP(checkControlsNamed(u"chat"_s));
        shot(u"08-community"_s);
        // One text from the composer: Enter sends it, it shows in the chat and is stored once.
        const QString greeting = u"Hello road"_s;
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shownItem(page(), u"composerField"_s)));
        STEP(typeInto(field, greeting));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(field->property("text").toString().isEmpty());
        STEP(checkText(page(), greeting));
        QTRY_COMPARE(sql(u"SELECT count(*) FROM public.community_messages WHERE community_id = "
                         "'%1' AND sender_id = '%2' AND message_text = '%3'"_s.arg(
                             m_communityId, m_profileId, greeting)),
                     u"1"_s);
        shot(u"08-community-sent"_s);
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));

        // Settings slide in from the left.
        STEP(click(shown(u"menuButton"_s)));
        STEP(checkEntrance(u"settingsScreen"_s, [](QQuickItem* p) { return p->x() < 0; }));
        STEP(checkText(page(), u"Private Account"_s));
        STEP(checkControlsNamed(u"settings"_s));
        STEP(click(shownItem(page(), u"settingsBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));

        // Wide, the community opens as a tab beside the list.
        window()->resize(1280, 800);
        QTRY_VERIFY(shown(u"rightSide"_s));
        QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
        STEP(click(card));
        QTRY_VERIFY(shown(u"tabScreenHost"_s));
        QTRY_VERIFY(!shown(u"desktopPlaceholder"_s));
        QCOMPARE(pageName(), u"homeShell"_s);
        STEP(checkText(shown(u"tabScreenHost"_s), u"Road Runners"_s));
        STEP(checkControlsNamed(u"chat tab, wide"_s));
        shot(u"08-community-tab"_s);
        window()->resize(390, 844);
        QTRY_VERIFY(!shown(u"rightSide"_s));
    }

    // In the chat: a long press on the greeting opens the actions sheet; a quick reaction from
    // its row puts a pill under the message and a row in the reactions table. A pill opens who
    // reacted (it does not toggle); the own line there takes the reaction back.
    void chatReactions()
    {
        STEP(openChat());
        m_greetingId = sql(u"SELECT id FROM public.community_messages WHERE community_id = '%1' "
                           "AND message_text = 'Hello road'"_s.arg(m_communityId));
        QVERIFY(!m_greetingId.isEmpty());
        const QString thumbsUp = u"\U0001F44D"_s;
        const QString stored =
            u"SELECT count(*) FROM public.community_message_reactions WHERE message_id = '%1' "
            "AND user_id = '%2' AND emoji = '%3'"_s.arg(m_greetingId, m_profileId, thumbsUp);

        QQuickItem* bubble = nullptr;
        QTRY_VERIFY((bubble = inList(u"Hello road"_s)));
        STEP(longPress(bubble, [&] { return openPopup(u"messageActionsSheet"_s) != nullptr; }));
        QObject* sheet = openPopup(u"messageActionsSheet"_s);
        QQuickItem* react = nullptr;
        QTRY_VERIFY(
            (react = shownWith(window()->contentItem(), u"quickReaction"_s, "text", thumbsUp)));
        STEP(checkSeen(react));
        STEP(checkControlsNamed(u"message actions"_s));
        shot(u"14-actions-sheet"_s);
        STEP(click(react));
        QTRY_VERIFY(!sheet->property("visible").toBool());

        QQuickItem* pill = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pill = pillFor(thumbsUp)), 10000);
        QCOMPARE(sql(stored), u"1"_s);
        QCOMPARE(pill->property("label").toString(), u"1"_s);
        QVERIFY(pill->property("mine").toBool());
        STEP(checkSeen(pill));
        shot(u"15-reaction-pill"_s);

        // Reopened, the sheet's quick row marks the emoji the user gave.
        sheet = openActions(u"Hello road"_s);
        QTRY_VERIFY(
            (react = shownWith(window()->contentItem(), u"quickReaction"_s, "text", thumbsUp)));
        QTRY_VERIFY(react->property("checked").toBool());
        QQuickItem* other =
            shownWith(window()->contentItem(), u"quickReaction"_s, "text", u"\U0001F525"_s);
        QVERIFY(other && !other->property("checked").toBool());
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(window()->width() / 2, 20));
        QTRY_VERIFY(!sheet->property("visible").toBool());

        STEP(click(pill));
        QObject* details = nullptr;
        QTRY_VERIFY((details = openPopup(u"reactionDetailsSheet"_s)));
        QQuickItem* own = nullptr;
        QTRY_VERIFY((own = shown(u"reactionUser"_s)));
        STEP(checkText(own, u"Tap to remove reaction"_s));
        STEP(checkControlsNamed(u"reaction details"_s));
        shot(u"16-reaction-details"_s);
        STEP(click(own));
        QTRY_VERIFY_WITH_TIMEOUT(!details->property("visible").toBool(), 10000);
        QTRY_VERIFY(!pillFor(thumbsUp));
        QCOMPARE(sql(stored), u"0"_s);
        QVERIFY(!inList(u"reactionBar"_s));
    }

    // The actions sheet's Copy, Reply and Delete for everyone, each on the way a person takes.
    void chatMessageActions()
    {
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
        QVERIFY(!m_greetingId.isEmpty());

        QGuiApplication::clipboard()->clear();
        QObject* sheet = openActions(u"Hello road"_s);
        STEP(runAction(sheet, u"copy"_s));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"Hello road"_s);

        // Reply: the preview stands over the composer, the reply is stored pointing back.
        sheet = openActions(u"Hello road"_s);
        STEP(runAction(sheet, u"reply"_s));
        QQuickItem* preview = nullptr;
        QTRY_VERIFY((preview = shownItem(page(), u"replyPreview"_s)));
        STEP(checkText(preview, u"Hello road"_s));
        QQuickItem* field = shownItem(page(), u"composerField"_s);
        QTRY_VERIFY(field->hasActiveFocus());
        const QString answer = u"Right back"_s;
        typeKeys(answer);
        QTRY_COMPARE(field->property("text").toString(), answer);
        STEP(checkControlsNamed(u"reply preview"_s));
        shot(u"17-reply-preview"_s);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!shownItem(page(), u"replyPreview"_s));
        QTRY_COMPARE(sql(u"SELECT reply_to_message_id FROM public.community_messages WHERE "
                         "community_id = '%1' AND sender_id = '%2' AND message_text = '%3'"_s.arg(
                             m_communityId, m_profileId, answer)),
                     m_greetingId);
        const QString answerId =
            sql(u"SELECT id FROM public.community_messages WHERE reply_to_message_id = '%1'"_s.arg(
                m_greetingId));
        QQuickItem* chip = nullptr;
        QTRY_VERIFY((chip = inList(u"replyChip"_s)));
        STEP(checkText(chip, u"Hello road"_s));

        // Delete for everyone: the bubble gives way to the placeholder, the row is marked. The
        // stored row has replaced the pending copy first (a copy has no row to delete yet).
        const auto answerStored = [&] {
            const QQuickItem* frame = holderOf(inList(answer), "isPending");
            return frame && !frame->property("isPending").toBool();
        };
        QTRY_VERIFY(answerStored());
        shot(u"18-reply-sent"_s);
        sheet = openActions(answer);
        STEP(runAction(sheet, u"deleteForEveryone"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!inList(answer), 10000);
        QQuickItem* placeholder = nullptr;
        QTRY_VERIFY((placeholder = inList(u"deletedPill"_s)));
        STEP(checkSeen(placeholder, false));
        QCOMPARE(sql(u"SELECT is_deleted_for_everyone FROM public.community_messages WHERE "
                     "id = '%1'"_s.arg(answerId)),
                 u"t"_s);
        shot(u"19-deleted"_s);
    }

    // One's own long message offers its whole text in the full-text viewer; "Edit Text" there
    // puts the stored text in the composer, focused, and the changed text is sent as a new
    // message beside the first, which stays as it was.
    void chatEditThroughTextViewer()
    {
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
        QString original = u"Route notes"_s;
        while (original.size() <= 300)
            original += u" lap"_s;
        QQuickItem* field = shownItem(page(), u"composerField"_s);
        QVERIFY(field);
        STEP(typeInto(field, original));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(field->property("text").toString().isEmpty());
        const QString storedCount =
            u"SELECT count(*) FROM public.community_messages WHERE community_id = '%1' AND "
            "sender_id = '%2' AND message_text = '%3'"_s;
        QTRY_COMPARE(sql(storedCount.arg(m_communityId, m_profileId, original)), u"1"_s);
        // The stored row has replaced the pending copy.
        const QString shownStart = original.left(280) + u"..."_s;
        QTRY_VERIFY([&] {
            const QQuickItem* frame = holderOf(inList(shownStart), "isPending");
            return frame && !frame->property("isPending").toBool();
        }());

        QQuickItem* chip = nullptr;
        QTRY_VERIFY((chip = inList(u"viewAllChip"_s)));
        STEP(scrollTo(chip));
        STEP(checkSeen(chip));
        STEP(click(chip));
        QQuickItem* edit = nullptr;
        QTRY_VERIFY((edit = shown(u"viewerEdit"_s)));
        QCOMPARE(shown(u"viewerText"_s)->property("text").toString(), original);
        STEP(checkSeen(edit));
        shot(u"19a-text-viewer"_s);
        STEP(click(edit));
        QTRY_VERIFY(!shown(u"viewerText"_s));

        QTRY_COMPARE(field->property("text").toString(), original);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("cursorPosition").toInt(), original.size());
        const QString changed = u"Fixed "_s + original;
        QTest::keyClick(window(), Qt::Key_Home, Qt::ControlModifier);
        typeKeys(u"Fixed "_s);
        QTRY_COMPARE(field->property("text").toString(), changed);
        shot(u"19b-edit-in-composer"_s);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(field->property("text").toString().isEmpty());
        QTRY_COMPARE(sql(storedCount.arg(m_communityId, m_profileId, changed)), u"1"_s);
        QCOMPARE(sql(storedCount.arg(m_communityId, m_profileId, original)), u"1"_s);
        QQuickItem* bubble = nullptr;
        QTRY_VERIFY((bubble = inList(changed.left(280) + u"..."_s)));
        STEP(checkSeen(bubble, false));
        shot(u"19c-edited-sent"_s);
    }

    // The composer's "Add to messages", "Browse item": the source drawer; "Files": the file
    // chooser (Qt Quick's own, as on a host without a native one), where a path typed in its
    // location field (Ctrl+L) picks a picture; the pre-send screen sends it with a caption, and
    // the bubble and the stored row carry its media URL.
    void chatAttachment()
    {
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
        const QString path = m_home.filePath(u"harbour.png"_s);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(0x2f, 0x6f, 0xed));
        QVERIFY(picture.save(path));

        QQuickItem* actions = nullptr;
        QTRY_VERIFY((actions = shownItem(page(), u"composerActions"_s)));
        STEP(click(actions));
        QTRY_VERIFY(openPopup(u"composerActionsSheet"_s));
        STEP(checkControlsNamed(u"add to message"_s));
        STEP(click(shown(u"composerAction_browse"_s)));
        QTRY_VERIFY(openPopup(u"attachmentSourceDrawer"_s));
        QQuickItem* files = shown(u"sourceFiles"_s);
        STEP(checkSeen(files));
        STEP(checkControlsNamed(u"attachment sources"_s));
        shot(u"20-source-drawer"_s);
        STEP(click(files));

        QTRY_VERIFY(shown(u"fileDialogListView"_s));
        QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
        QQuickItem* location = nullptr;
        QTRY_VERIFY((location = window()->activeFocusItem()) &&
                    location->inherits("QQuickTextInput"));
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(path);
        QTRY_COMPARE(location->property("text").toString(), path);
        shot(u"21-file-chooser"_s);
        QTest::keyClick(window(), Qt::Key_Return);

        QQuickItem* preSend = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preSend = shown(u"attachmentPreSendScreen"_s)), 5000);
        QVERIFY(!shown(u"fileDialogListView"_s));
        const QString caption = u"Harbour at noon"_s;
        STEP(typeInto(shownItem(preSend, u"preSendCaption"_s), caption));
        STEP(checkControlsNamed(u"before sending"_s));
        shot(u"22-pre-send"_s);
        STEP(click(shownItem(preSend, u"preSendSend"_s)));
        QTRY_VERIFY(!shown(u"attachmentPreSendScreen"_s));

        const QString stored =
            u"SELECT media_url FROM public.community_messages WHERE "
            "community_id = '%1' AND sender_id = '%2' AND message_text = '%3' "
            "AND message_type = 'image'"_s.arg(m_communityId, m_profileId, caption);
        QString url;
        QTRY_VERIFY_WITH_TIMEOUT(!(url = sql(stored)).isEmpty(), 10000);
        QVERIFY2(url.startsWith(u"http"_s) && url.endsWith(u".png"_s), qPrintable(url));
        // The bubble shows the stored row once it has replaced the pending copy.
        QQuickItem* bubble = nullptr;
        QTRY_VERIFY((bubble = inList(u"mediaBubble"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(bubble->property("mediaUrl").toString(), url, 10000);
        STEP(checkSeen(bubble, false));
        STEP(checkText(page(), caption));
        shot(u"23-picture-sent"_s);
    }

    // A file message (no text, only the attachment and its name) goes through the actions sheet's
    // Forward to another community; the copy there keeps the file's own name, not the locator's.
    void chatForwardFile()
    {
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
        const QString otherId =
            test::CommunitySeed(u"Pier Walkers"_s).owner(m_profileId).create(*m_backend);
        QVERIFY(!otherId.isEmpty());
        test::addMembers(*m_backend, otherId, {{m_profileId}});
        const QString fileName = u"Route plan.pdf"_s;
        const QString url = u"http://127.0.0.1:9/storage/v1/object/public/attachments/road/"
                            "8f3a2b91.pdf"_s;
        QVERIFY(!sql(u"INSERT INTO public.community_messages (community_id, sender_id, "
                     "message_type, media_url, file_url, media_size, attachment_metadata) VALUES "
                     "('%1', '%2', 'file', '%3', '%3', 2048, jsonb_build_object('filename', '%4', "
                     "'size', 2048)) RETURNING id"_s.arg(m_communityId, m_profileId, url, fileName))
                     .isEmpty());

        QQuickItem* card = nullptr;
        // The card's own name line (the row also shows the name as its text).
        const auto fileCard = [&] { return shownWith(page(), u"fileName"_s, "text", fileName); };
        QTRY_VERIFY_WITH_TIMEOUT((card = fileCard()), 10000);
        STEP(scrollTo(card));
        // A press that lands while the list still settles is not held by the bubble: press
        // again, as a person would.
        bool held = false;
        for (int attempt = 0; attempt < 3 && !held; ++attempt) {
            STEP(waitStill(card));
            const QPoint at = centre(card);
            QTest::mousePress(window(), Qt::LeftButton, {}, at);
            held = QTest::qWaitFor([&] { return openPopup(u"messageActionsSheet"_s) != nullptr; },
                                   5000);
            QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
        }
        QVERIFY2(held, "the long press was not answered");
        STEP(runAction(openPopup(u"messageActionsSheet"_s), u"forward"_s));
        STEP(waitForPage(u"messageForwardScreen"_s));

        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = shownText(page(), u"Pier Walkers"_s)), 10000);
        STEP(click(tile));
        QQuickItem* send = nullptr;
        QTRY_VERIFY((send = shownItem(page(), u"forwardButton"_s)));
        // The send bar slides up once a tile is chosen: it is looked at where it rests.
        STEP(waitStill(send));
        STEP(checkSeen(send));
        STEP(checkControlsNamed(u"forward a file"_s));
        shot(u"23b-forward-file"_s);
        STEP(click(send));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        QTRY_COMPARE_WITH_TIMEOUT(
            sql(u"SELECT attachment_metadata->>'filename' FROM public.community_messages WHERE "
                "community_id = '%1' AND sender_id = '%2' AND media_url = '%3'"_s.arg(
                    otherId, m_profileId, url)),
            fileName, 10000);

        // The other community's chat names the file as it was named.
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + otherId)), 10000);
        STEP(click(card));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        QQuickItem* start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        QTRY_VERIFY_WITH_TIMEOUT((card = fileCard()), 10000);
        STEP(waitStill(card));
        shot(u"23c-forwarded-file"_s);
        STEP(checkSeen(card, false));
        QVERIFY(!inList(u"8f3a2b91.pdf"_s));

        // Back in the first community, where the road goes on.
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        STEP(openChat());
    }

    // Wide, in the community's tab: a drop card opens the moment viewer on its drop; Escape
    // closes it back to the chat. A viewer left open across a narrow-and-wide resize goes with
    // its chat.
    void chatMomentViewerWide()
    {
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        const QString dropId = u"road-drop-"_s + test::uniqueSuffix();
        sql(u"INSERT INTO public.moments (id, user_id, drop_type, external_title, editor_metadata) "
            "VALUES ('%1', '%2', 'text', 'Pier notes', jsonb_build_object('canvas_bg_color', 3, "
            "'elements', jsonb_build_array(jsonb_build_object('id', 't1', 'type', 'text', 'x', "
            "0.5, 'y', 0.4, 'z', 1, 'data', jsonb_build_object('text', 'Meet at the pier', "
            "'size', 28, 'color', 'FFFFFF')))))"_s.arg(dropId, m_profileId));
        const QString cardId = sql(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type, moment_id, attachment_metadata) VALUES ('%1', '%2', 'Pier notes', "
            "'moment', '%3', '{}'::jsonb) RETURNING id"_s.arg(m_communityId, m_profileId, dropId));
        QVERIFY(!cardId.isEmpty());

        window()->resize(1280, 800);
        QTRY_VERIFY(shown(u"rightSide"_s));
        QQuickItem* card = nullptr;
        QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
        STEP(click(card));
        QQuickItem* tab = nullptr;
        QTRY_VERIFY((tab = shown(u"tabScreenHost"_s)));
        QQuickItem* drop = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((drop = shownItem(tab, u"momentCard"_s)), 10000);
        STEP(waitStill(drop));
        STEP(checkSeen(drop));
        shot(u"24-drop-card"_s);
        STEP(click(drop));

        QQuickItem* viewer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((viewer = shown(u"momentWatchScreen"_s)), 5000);
        STEP(checkText(viewer, u"Meet at the pier"_s));
        // The drop's page has faded in.
        QTRY_COMPARE(shownOpacity(shownText(viewer, u"Meet at the pier"_s)), 1.0);
        STEP(checkControlsNamed(u"moment viewer"_s));
        shot(u"25-moment-viewer"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
        QVERIFY(shown(u"tabScreenHost"_s));
        STEP(checkSeen(shownItem(tab, u"momentCard"_s)));
        shot(u"26-viewer-closed"_s);

        // A viewer open while the window goes narrow and wide again goes with the chat it was
        // opened from: nothing stale stays over the window, and the rebuilt chat opens it anew.
        STEP(click(shownItem(tab, u"momentCard"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"momentWatchScreen"_s), 5000);
        window()->resize(420, 800);
        QTRY_VERIFY(!shown(u"rightSide"_s));
        window()->resize(1280, 800);
        QTRY_VERIFY((tab = shown(u"tabScreenHost"_s)));
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
        QTRY_VERIFY_WITH_TIMEOUT((drop = shownItem(tab, u"momentCard"_s)), 10000);
        STEP(waitStill(drop));
        STEP(click(drop));
        QTRY_VERIFY_WITH_TIMEOUT((viewer = shown(u"momentWatchScreen"_s)), 5000);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

        window()->resize(390, 844);
        QTRY_VERIFY(!shown(u"rightSide"_s));
    }

    // Narrow, from the chat: the controls of a drop page answer the mouse. A file drop's "View"
    // shows the file in the file viewer and "Download" saves it; the audio card plays; a
    // multi-item drop moves by "Next item", and a tap on the right third still
    // advances (closing on the last drop); a locked drop closes with its sheet's close button.
    void chatMomentPageControls()
    {
        QCOMPARE(pageName(), u"homeShell"_s);
        const QString suffix = test::uniqueSuffix();
        const QString downloads = m_home.filePath(u"downloads"_s);
        QVERIFY(QDir().mkpath(downloads));
        {
            QFile dirs(m_home.filePath(u"config/user-dirs.dirs"_s));
            QVERIFY(QDir().mkpath(m_home.filePath(u"config"_s)));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOWNLOAD_DIR=\"" + downloads.toUtf8() + "\"\n");
        }
        // Two seconds of a 440 Hz tone as 8 kHz 16-bit mono PCM.
        const auto tone = [] {
            const quint32 samples = 16000;
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setByteOrder(QDataStream::LittleEndian);
            out.writeRawData("RIFF", 4);
            out << quint32(36 + samples * 2);
            out.writeRawData("WAVEfmt ", 8);
            out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000)
                << quint16(2) << quint16(16);
            out.writeRawData("data", 4);
            out << quint32(samples * 2);
            for (quint32 i = 0; i < samples; ++i)
                out << qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
            return bytes;
        };
        const QByteArray notes = "Tide at six, meet at the pier.";
        const QString notesName = u"road-notes-%1.txt"_s.arg(suffix);
        const QString notesUrl = storePublicFile(notesName, notes, u"text/plain"_s);
        const QString chimeUrl =
            storePublicFile(u"road-bell-%1.wav"_s.arg(suffix), tone(), u"audio/wav"_s);
        const QString duskUrl = storePublicFile(u"road-dusk-%1.jpg"_s.arg(suffix),
                                                jpegOf(QColor(0xe0, 0x7a, 0x3c)), u"image/jpeg"_s);
        const QString auroraUrl = storePublicFile(
            u"road-aurora-%1.jpg"_s.arg(suffix), jpegOf(QColor(0x2c, 0xb5, 0x8e)), u"image/jpeg"_s);
        QVERIFY(!notesUrl.isEmpty() && !chimeUrl.isEmpty() && !duskUrl.isEmpty() &&
                !auroraUrl.isEmpty());
        const QString creator = m_backend->createProfileOrWarn();
        QVERIFY(!creator.isEmpty());

        const QString id = u"road-%1-"_s + suffix;
        sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
            "downloads_allowed, monetize_to_watch_limit) VALUES "
            "('%1', '%5', '%2', NULL, 'Pier log', true, 0), "
            "('%3', '%5', '%4', 'audio', 'Harbour bell', true, 0)"_s.arg(
                id.arg(u"file"_s), notesUrl, id.arg(u"audio"_s), chimeUrl, m_profileId));
        sql(u"INSERT INTO public.moments (id, user_id, media_type, external_title, "
            "monetize_to_watch_limit) VALUES ('%1', '%2', 'image', 'Two views', 0)"_s.arg(
                id.arg(u"items"_s), m_profileId));
        sql(u"INSERT INTO public.moment_assets (id, moment_id, user_id, asset_type, r2_key, "
            "bucket, mime_type, layer_index, metadata) VALUES "
            "('%1-1', '%1', '%2', 'image', 'a', 'attachments', 'image/jpeg', 0, "
            "jsonb_build_object('url', '%3', 'filename', 'dusk.jpg')), "
            "('%1-2', '%1', '%2', 'image', 'b', 'attachments', 'image/jpeg', 1, "
            "jsonb_build_object('url', '%4', 'filename', 'aurora.jpg'))"_s.arg(
                id.arg(u"items"_s), m_profileId, duskUrl, auroraUrl));
        sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
            "monetize_to_watch_limit) VALUES ('%1', '%2', '%3', 'image', 'Sealed note', 2)"_s.arg(
                id.arg(u"locked"_s), creator, auroraUrl));
        sql(u"INSERT INTO public.moment_unlock_settings (moment_id, owner_id, required_count, "
            "max_required_count, unlock_mode) VALUES ('%1', '%2', 2, 2, 'monetize')"_s.arg(
                id.arg(u"locked"_s), creator));

        // The file drop: "View" opens the file viewer on the file, "Download" saves it.
        STEP(openDrop(id.arg(u"file"_s), u"Pier log"_s));
        QQuickItem* view = waitShown(u"momentFileView"_s);
        STEP(checkSeen(view));
        shot(u"27-file-drop"_s);
        STEP(click(view));
        QQuickItem* fileText = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((fileText = shown(u"fileViewerText"_s)), 10000);
        STEP(checkText(fileText, QString::fromUtf8(notes)));
        QTRY_COMPARE(shown(u"fileViewerTitle"_s)->property("text").toString(), notesName);
        shot(u"28-file-viewer"_s);
        STEP(click(shown(u"fileViewerBack"_s)));
        QTRY_VERIFY(!shown(u"fileViewerText"_s));
        QVERIFY(shown(u"momentWatchScreen"_s));

        QQuickItem* download = waitShown(u"momentFileDownload"_s);
        STEP(click(download));
        const QString saved = QDir(downloads).filePath(notesName);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() == notes.size(), 10000);
        // Found by its text: a snack bar of an earlier step may still be fading out.
        QQuickItem* snack = nullptr;
        QTRY_VERIFY((snack = shownNamedText(window()->contentItem(), u"snackBarText"_s,
                                            u"Saved to "_s + saved)));
        QQuickItem* snackRow = snack->parentItem();
        STEP(checkSeen(shownItem(snackRow, u"snackBarAction"_s)));
        // The file is saved: the button can be used again.
        QTRY_VERIFY(download->isEnabled());
        shot(u"29-file-downloaded"_s);
        STEP(click(shownItem(snackRow, u"snackBarDismiss"_s)));
        QTRY_VERIFY(
            !shownNamedText(window()->contentItem(), u"snackBarText"_s, u"Saved to "_s + saved));
        // The sheet's close button closes the viewer (it does not advance).
        STEP(click(shownItem(m_viewer, u"momentSheetClose"_s)));
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

        // The audio drop plays from its card.
        STEP(openDrop(id.arg(u"audio"_s), u"Harbour bell"_s));
        QQuickItem* play = waitShown(u"audioPlayButton"_s);
        STEP(checkSeen(play));
        QObject* audio =
            qvariant_cast<QObject*>(play->parentItem()->parentItem()->property("audioState"));
        QVERIFY(audio);
        STEP(click(play));
        QTRY_VERIFY_WITH_TIMEOUT(audio->property("playing").toBool(), 10000);
        QVERIFY(shown(u"momentWatchScreen"_s));
        shot(u"30-audio-drop"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

        // Two items: "Next item" moves to the second item, not to another drop.
        STEP(openDrop(id.arg(u"items"_s), u"Two views"_s));
        STEP(checkText(m_viewer, u"1 / 2"_s));
        STEP(click(waitShown(u"momentNextItem"_s)));
        STEP(checkText(m_viewer, u"2 / 2"_s));
        QVERIFY(shown(u"momentWatchScreen"_s));
        shot(u"31-items-drop"_s);
        // A tap on the right third advances; past the only drop the viewer closes.
        QQuickItem* player = waitShown(u"momentPlayer"_s);
        QTest::mouseClick(
            window(), Qt::LeftButton, {},
            player->mapToScene(QPointF(player->width() * 0.85, player->height() * 0.3)).toPoint());
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

        // The locked drop sits in its sheet: grab handle and close button, which closes.
        STEP(openDrop(id.arg(u"locked"_s), u"Sealed note"_s));
        QQuickItem* locked = waitShown(u"momentLockedOverlay"_s);
        STEP(checkText(locked, u"Monetize 2 times to unlock this"_s));
        STEP(checkSeen(waitShown(u"momentSheetHandle"_s), false));
        shot(u"32-locked-drop"_s);
        // Monetize finds no ad source on this host: the loading dialog comes and goes, the snack
        // bar says why, and the close button still closes the one viewer (the tap opens nothing
        // beneath it).
        STEP(click(waitShown(u"monetizeButton"_s)));
        QQuickItem* adSnack = waitShown(u"momentSnack"_s);
        QCOMPARE(adSnack->property("text").toString(), u"Ads not supported on this platform"_s);
        STEP(checkSeen(adSnack, false));
        QTRY_VERIFY(!shown(u"monetizingDialog"_s));
        STEP(checkText(locked, u"Monetize"_s));
        QQuickItem* close = waitShown(u"momentSheetClose"_s);
        STEP(checkSeen(close));
        STEP(click(close));
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // A video drop plays to its end and, with Play, once more from the start; a document drop
    // titled without an extension is saved under its file's name, and OPEN opens it.
    void chatVideoPlaysAgainAndDocumentKeepsExtension()
    {
        QCOMPARE(pageName(), u"homeShell"_s);
        const QString suffix = test::uniqueSuffix();
        const auto demoFile = [](const QString& name) {
            QFile file(QStringLiteral(KORVANTIS_DEMO_MOMENTS) + u'/' + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray clip = demoFile(u"waves.mp4"_s);
        const QByteArray guide = demoFile(u"field-guide.pdf"_s);
        QVERIFY(!clip.isEmpty() && !guide.isEmpty());
        const QString clipUrl =
            storePublicFile(u"road-tide-%1.mp4"_s.arg(suffix), clip, u"video/mp4"_s);
        const QString guideName = u"Guide-%1.pdf"_s.arg(suffix);
        const QString guideUrl = storePublicFile(guideName, guide, u"application/pdf"_s);
        QVERIFY(!clipUrl.isEmpty() && !guideUrl.isEmpty());
        const QString id = u"road-%1-"_s + suffix;
        sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
            "downloads_allowed, monetize_to_watch_limit) VALUES "
            "('%1', '%5', '%2', 'video', 'Tide clip', true, 0), "
            "('%3', '%5', '%4', 'file', 'Guide PDF', true, 0)"_s.arg(
                id.arg(u"video"_s), clipUrl, id.arg(u"guide"_s), guideUrl, m_profileId));

        STEP(openDrop(id.arg(u"video"_s), u"Tide clip"_s));
        QQuickItem* video = waitShown(u"momentVideo"_s);
        auto* player = qvariant_cast<QObject*>(video->property("playerState"));
        QVERIFY(player);
        const auto playsToItsEnd = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(player->property("playing").toBool(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(!player->property("playing").toBool() &&
                                         !player->property("buffering").toBool(),
                                     30000);
            QVERIFY2(!player->property("error").toBool(),
                     qPrintable(player->property("errorText").toString()));
        };
        STEP(playsToItsEnd());
        shot(u"30b-video-ended"_s);
        // A tap on the picture shows the controls; Play starts it again.
        STEP(click(video));
        QQuickItem* play = waitShown(u"videoPlayPause"_s);
        QTRY_VERIFY(play->isEnabled() && play->parentItem()->opacity() > 0.9);
        STEP(click(play));
        STEP(playsToItsEnd());
        QVERIFY(shown(u"momentWatchScreen"_s));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

        // The document drop: SAVE keeps the file's own name and extension.
        const QString downloads = m_home.filePath(u"downloads"_s);
        STEP(openDrop(id.arg(u"guide"_s), u"Guide PDF"_s));
        STEP(click(waitShown(u"fileSaveButton"_s)));
        const QString saved = QDir(downloads).filePath(guideName);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() == guide.size(), 10000);
        QQuickItem* snack = nullptr;
        QTRY_VERIFY((snack = shownNamedText(window()->contentItem(), u"snackBarText"_s,
                                            u"Saved: "_s + guideName)));
        shot(u"30c-document-saved"_s);
        // OPEN hands the PDF to the desktop (a stand-in for xdg-open notes what it was given);
        // it is no file that could run programs.
        const QString opened = m_home.filePath(u"opened.txt"_s);
        const QString bin = m_home.filePath(u"bin"_s);
        QVERIFY(QDir().mkpath(bin));
        {
            QFile opener(bin + u"/xdg-open"_s);
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.toUtf8() + "'\n");
            opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        STEP(click(shownItem(snack->parentItem(), u"snackBarAction"_s)));
        const auto openedFile = [&] {
            QFile file(opened);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                                  : QString();
        };
        // A platform that opens nothing (offscreen) gets the "no app" dialog instead.
        QTRY_VERIFY_WITH_TIMEOUT(!openedFile().isEmpty() || shown(u"noAppText"_s), 10000);
        QVERIFY(!shown(u"unsafeFileText"_s));
        if (!openedFile().isEmpty())
            QCOMPARE(QUrl(openedFile()).toLocalFile(), saved);
        if (QQuickItem* noApp = shown(u"noAppText"_s)) {
            QVERIFY(noApp->property("text").toString().contains(u" .pdf files"_s));
            STEP(click(shownText(noApp->parentItem(), u"Close"_s)));
            QTRY_VERIFY(!shown(u"noAppText"_s));
        }
        STEP(click(shownItem(m_viewer, u"momentSheetClose"_s)));
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // Narrow, from the chat: a horizontal mouse swipe moves a multi-item drop's item pager to
    // the next item and back; past the last item it bounces and the viewer stays. (The chat
    // opens one drop, so the page pager has no next drop here; the screen's own test swipes it.)
    void chatMomentSwipes()
    {
        QCOMPARE(pageName(), u"homeShell"_s);
        const QString suffix = test::uniqueSuffix();
        const QString sea = storePublicFile(u"swipe-sea-%1.jpg"_s.arg(suffix),
                                            jpegOf(QColor(0x1f, 0x6f, 0xb2)), u"image/jpeg"_s);
        const QString sky = storePublicFile(u"swipe-sky-%1.jpg"_s.arg(suffix),
                                            jpegOf(QColor(0xd9, 0x4f, 0x70)), u"image/jpeg"_s);
        QVERIFY(!sea.isEmpty() && !sky.isEmpty());
        const QString id = u"swipe-items-"_s + suffix;
        sql(u"INSERT INTO public.moments (id, user_id, media_type, external_title, "
            "monetize_to_watch_limit) VALUES ('%1', '%2', 'image', 'Sea and sky', 0)"_s.arg(
                id, m_profileId));
        sql(u"INSERT INTO public.moment_assets (id, moment_id, user_id, asset_type, r2_key, "
            "bucket, mime_type, layer_index, metadata) VALUES "
            "('%1-1', '%1', '%2', 'image', 'a', 'attachments', 'image/jpeg', 0, "
            "jsonb_build_object('url', '%3', 'filename', 'sea.jpg')), "
            "('%1-2', '%1', '%2', 'image', 'b', 'attachments', 'image/jpeg', 1, "
            "jsonb_build_object('url', '%4', 'filename', 'sky.jpg'))"_s.arg(id, m_profileId, sea,
                                                                            sky));
        STEP(openDrop(id, u"Sea and sky"_s));
        QQuickItem* items = waitShown(u"momentItemPager"_s);
        STEP(checkText(m_viewer, u"1 / 2"_s));
        const auto settled = [&](int index) {
            QTRY_VERIFY(!items->property("moving").toBool());
            QTRY_COMPARE(items->property("currentIndex").toInt(), index);
            QVERIFY(shown(u"momentWatchScreen"_s));
        };

        STEP(swipe(items, 0.8, 0.15));
        STEP(settled(1));
        STEP(checkText(m_viewer, u"2 / 2"_s));
        shot(u"33-items-swiped"_s);
        STEP(swipe(items, 0.8, 0.15));
        STEP(settled(1));
        STEP(swipe(items, 0.15, 0.8));
        STEP(settled(0));
        STEP(checkText(m_viewer, u"1 / 2"_s));

        STEP(leaveViewerAndChat());
    }

    // A restart lists the bound account; "Add another account", an e-mail code (read as
    // scripts/localbackend otp reads it), a username and no photo end in the new user's home.
    void emailSignUpLandsInOwnHome()
    {
        quit();
        QVERIFY(start(m_backend->appEnvFile()));
        STEP(waitForPage(u"launcherLoginScreen"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
        STEP(checkText(page(), u"@"_s + m_username));
        STEP(checkControlsNamed(u"account list after restart"_s));
        STEP(click(shown(u"addAnotherAccount"_s)));
        // The privacy policy is accepted again in each run of the sign-in screen.
        QTRY_VERIFY(shown(u"privacyGate"_s));
        STEP(checkSeen(shown(u"privacyGate"_s)));
        STEP(click(shown(u"privacyGate"_s)));
        STEP(waitForPrivacySheet());
        STEP(click(shown(u"acceptButton"_s)));
        QTRY_VERIFY(shown(u"emailField"_s));
        STEP(checkControlsNamed(u"e-mail sign-in"_s));

        const QString email = test::uniqueEmail();
        STEP(typeInto(shown(u"emailField"_s), email));
        STEP(click(shown(u"getOtpButton"_s)));
        STEP(waitForPage(u"otpVerificationScreen"_s));
        STEP(checkAlive(page()));
        STEP(checkText(page(), u"Check your email"_s));
        STEP(checkControlsNamed(u"e-mail code"_s));
        shot(u"09-otp"_s);
        const QString code =
            sql(u"SELECT code FROM auth.one_time_codes WHERE lower(email) = lower('%1') "
                "ORDER BY id DESC LIMIT 1"_s.arg(email));
        QCOMPARE(code.size(), 6);
        QQuickItem* codeField = shownItem(page(), u"codeField"_s);
        QVERIFY(codeField);
        QTRY_VERIFY(codeField->hasActiveFocus());
        typeKeys(code);

        STEP(waitForPage(u"chooseUsernameScreen"_s));
        STEP(checkAlive(page()));
        STEP(checkText(page(), u"Choose a username"_s));
        m_newUsername = test::uniqueUsername();
        STEP(typeInto(shownItem(page(), u"usernameField"_s), m_newUsername));
        STEP(checkControlsNamed(u"choose a username"_s));
        shot(u"10-choose-username"_s);
        STEP(click(shownItem(page(), u"continueButton"_s)));

        STEP(waitForPage(u"addProfilePhotoScreen"_s));
        STEP(checkAlive(page()));
        STEP(checkText(page(), u"Add Profile Photo"_s));
        STEP(checkSeen(shownItem(page(), u"skipButton"_s)));
        STEP(checkControlsNamed(u"profile photo"_s));
        shot(u"11-photo"_s);
        STEP(click(shownItem(page(), u"skipButton"_s)));

        // The new user's home slides in from the right.
        STEP(checkEntrance(u"homeShell"_s, [](QQuickItem* p) { return p->x() > 0; }));
        STEP(checkAlive(page()));
        m_newUserId = sql(u"SELECT id FROM profiles WHERE username = '%1'"_s.arg(m_newUsername));
        QVERIFY(!m_newUserId.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(homeState()->property("activeProfileId").toString(), m_newUserId,
                                  5000);
        // The finished sign-up pages are gone: home is the first page.
        QTRY_COMPARE(routes()->property("depth").toInt(), 1);
        QTest::qWait(700);
        shot(u"12-new-home"_s);
    }

    // After a restart both accounts are listed.
    void restartListsBothAccounts()
    {
        QVERIFY(!m_newUsername.isEmpty());
        quit();
        QVERIFY(start(m_backend->appEnvFile()));
        STEP(waitForPage(u"launcherLoginScreen"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
        STEP(checkText(page(), u"@"_s + m_username));
        STEP(checkText(page(), u"@"_s + m_newUsername));
        shot(u"13-restart"_s);
        STEP(click(shownText(page(), u"@"_s + m_newUsername)));
        STEP(waitForPage(u"homeShell"_s));
        QTRY_COMPARE(homeState()->property("activeProfileId").toString(), m_newUserId);
    }

    // --- Community preview and join ---

    // Narrow: the home search finds an open community; its preview shows what it is and the
    // join button; joining replaces the preview with the community's chat, and the new member
    // is stored once.
    void previewJoinThenChat()
    {
        QVERIFY(!m_newUserId.isEmpty());
        window()->resize(390, 844);
        QTRY_VERIFY(!shown(u"rightSide"_s));
        const QString token = test::uniqueSuffix().left(8);
        const QString name = u"Trail Finders "_s + token;
        const QString owner = m_backend->createProfileOrWarn();
        const QString community = test::CommunitySeed(name)
                                      .owner(owner)
                                      .slug(u"trail-"_s + token)
                                      .set(u"description"_s, u"Weekend hikes and maps."_s)
                                      .set(u"member_count"_s, 1499)
                                      .create(*m_backend);
        QVERIFY(!community.isEmpty());

        STEP(click(shown(u"searchBar"_s)));
        STEP(waitForPage(u"searchCommunitiesScreen"_s));
        STEP(typeInto(shownItem(page(), u"searchField"_s), token));
        QQuickItem* result = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (result = shownText(shownItem(page(), u"communityResults"_s), name)), 10000);
        STEP(click(result));
        STEP(waitForPage(u"communityPreviewScreen"_s));
        QQuickItem* join = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((join = shownItem(page(), u"joinButton"_s)), 10000);
        QTRY_COMPARE(join->property("text").toString(), u"Join Community"_s);
        STEP(checkSeen(join));
        STEP(checkText(page(), name));
        STEP(checkText(page(), u"1.5k Members"_s));
        STEP(checkText(page(), u"Weekend hikes and maps."_s));
        STEP(checkSeen(shownItem(page(), u"notNowButton"_s)));
        STEP(checkControlsNamed(u"community preview"_s));
        shot(u"14-preview"_s);

        STEP(click(join));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        STEP(checkAlive(page()));
        STEP(checkText(page(), name));
        QCOMPARE(sql(u"SELECT count(*) FROM public.community_members WHERE community_id = '%1' "
                     "AND user_id = '%2' AND status = 'active'"_s.arg(community, m_newUserId)),
                 u"1"_s);
        QCOMPARE(
            sql(u"SELECT member_count FROM public.communities WHERE id = '%1'"_s.arg(community)),
            u"1500"_s);
        // This account's first chat explains drops once.
        QQuickItem* start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        shot(u"14-joined-chat"_s);
        // The chat replaced the preview: back goes to the search.
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"searchCommunitiesScreen"_s));
        STEP(click(shownItem(page(), u"backButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        // The joined community is on the home page.
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"communityCard_"_s + community), 10000);
    }

    // Wide: a closed community's preview opens as a tab from the search tab; "Request to
    // Join" leaves a pending request, and "Cancel Request" withdraws it in the tab.
    void previewRequestAndCancelWide()
    {
        window()->resize(1280, 800);
        QTRY_VERIFY(shown(u"rightSide"_s));
        const QString token = test::uniqueSuffix().left(8);
        const QString name = u"Night Owls "_s + token;
        const QString owner = m_backend->createProfileOrWarn();
        const QString community = test::CommunitySeed(name)
                                      .owner(owner)
                                      .slug(u"owls-"_s + token)
                                      .closed()
                                      .create(*m_backend);
        QVERIFY(!community.isEmpty());

        STEP(click(shown(u"searchBar"_s)));
        QQuickItem* host = nullptr;
        QTRY_VERIFY((host = shown(u"tabScreenHost"_s)));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shownItem(host, u"searchField"_s)));
        STEP(typeInto(field, token));
        QQuickItem* result = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((result = shownText(shownItem(host, u"communityResults"_s), name)),
                                 10000);
        STEP(click(result));
        QQuickItem* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = shownItem(host, u"communityPreviewScreen"_s)), 10000);
        QQuickItem* join = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((join = shownItem(preview, u"joinButton"_s)), 10000);
        QTRY_COMPARE(join->property("text").toString(), u"Request to Join"_s);
        // A tab has no way to close itself.
        QVERIFY(!shownItem(preview, u"notNowButton"_s));
        QVERIFY(!shownItem(preview, u"backButton"_s));
        STEP(checkText(preview, u"Private"_s));
        STEP(click(join));

        QQuickItem* cancel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((cancel = shownItem(preview, u"cancelRequestButton"_s)), 10000);
        QQuickItem* pending = shownItem(preview, u"pendingApprovalButton"_s);
        QVERIFY(pending);
        QVERIFY(!pending->isEnabled());
        QCOMPARE(sql(u"SELECT string_agg(status, ',') FROM public.community_join_requests "
                     "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, m_newUserId)),
                 u"pending"_s);
        STEP(checkControlsNamed(u"pending request, wide"_s));
        shot(u"15-request-pending"_s);

        STEP(click(cancel));
        QTRY_VERIFY_WITH_TIMEOUT((join = shownItem(preview, u"joinButton"_s)), 10000);
        QTRY_COMPARE(join->property("text").toString(), u"Request to Join"_s);
        QCOMPARE(sql(u"SELECT string_agg(status, ',') FROM public.community_join_requests "
                     "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, m_newUserId)),
                 u"cancelled"_s);
        shot(u"15-request-cancelled"_s);
        window()->resize(390, 844);
        QTRY_VERIFY(!shown(u"rightSide"_s));
    }

    // --- Community members and leaving ---
    // A member opens the chat's settings, leaves from the page's last row, confirms and is back
    // on the app's first page; the membership is left with its rejoin time.
    void memberLeavesFromSettings()
    {
        QCOMPARE(pageName(), u"homeShell"_s);
        const QString owner = m_backend->createProfileOrWarn();
        const QString crew = test::CommunitySeed(u"Leavers"_s).owner(owner).create(*m_backend);
        test::addMembers(*m_backend, crew, {{m_newUserId}});
        sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text) "
            "VALUES ('%1', '%2', 'welcome'); SELECT 1"_s.arg(crew, owner));
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + crew)), 15000);
        // The list re-sorts as the membership arrives: click the card where it settled.
        STEP(waitStill(card));
        STEP(click(card));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        QQuickItem* start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        STEP(click(shownItem(page(), u"chatTitle"_s)));
        STEP(waitForPage(u"communitySettingsScreen"_s));
        // One's own row in the members list opens the member sheet, whose "Exit community" leaves.
        QQuickItem* own = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((own = shownWhere(page(),
                                                   [](QQuickItem* item) {
                                                       return item->objectName() ==
                                                                  "memberTile"_L1 &&
                                                              item->property("isYou").toBool();
                                                   })),
                                 10000);
        STEP(scrollTo(own, 0.02));
        STEP(checkSeen(own));
        STEP(checkControlsNamed(u"community settings as a member"_s));
        shot(u"30-member-settings"_s);
        STEP(click(own));
        QQuickItem* exit = nullptr;
        QTRY_VERIFY((exit = shown(u"memberAction_exit"_s)));
        STEP(checkSeen(exit));
        STEP(click(exit));
        QQuickItem* yes = nullptr;
        QTRY_VERIFY((yes = shown(u"confirmYes"_s)));
        QCOMPARE(yes->property("text").toString(), u"Exit"_s);
        STEP(checkSeen(yes));
        STEP(click(yes));
        STEP(waitForPage(u"homeShell"_s));
        QTRY_COMPARE(sql(u"SELECT status || ',' || extract(epoch FROM rejoin_after - left_at) "
                         "FROM public.community_members WHERE community_id = '%1' AND user_id = "
                         "'%2'"_s.arg(crew, m_newUserId)),
                     u"left,600.000000"_s);
        QTRY_VERIFY_WITH_TIMEOUT(
            shownNamedText(window()->contentItem(), u"snackBarText"_s,
                           u"You left the community. You can rejoin after 10 minutes."_s),
            5000);
        shot(u"30-left-community"_s);
        // The home page no longer lists it.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"communityCard_"_s + crew), 10000);
        // The snack bar times out before the next road starts: it lies over the bottom buttons
        // of a page opened meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"snackBarText"_s), 10000);
    }

    // --- Community creation ---------------------------------------------------------------------
    // The plus opens the wizard; intro, profile, details and invite, each step's controls named,
    // narrow and wide; "Create Community." with a chosen member ends in the new chat as its
    // owner, and the community is on the home page after going back.
    void createCommunityToChat()
    {
        STEP(waitForPage(u"homeShell"_s));
        const QString suffix = test::uniqueSuffix();
        const QString name = u"Trail Crew "_s + suffix;
        STEP(click(shown(u"plusButton"_s)));
        STEP(waitForPage(u"communityCreationScreen"_s));
        STEP(checkText(page(), u"Create a community and earn."_s));
        STEP(checkControlsNamed(u"creation intro"_s));
        shot(u"20-create-intro"_s);
        window()->resize(1280, 800);
        STEP(checkText(page(), u"Create a community and earn."_s));
        shot(u"20-create-intro"_s);
        window()->resize(390, 844);

        const auto next = [&](const QString& stepName) {
            STEP(click(shownItem(page(), u"creationMainButton"_s)));
            QQuickItem* step = shownItem(page(), stepName);
            QVERIFY(step);
            // The page slides until the step stands at the pager's left edge.
            QTRY_VERIFY(
                qAbs(step->mapToItem(shownItem(page(), u"creationPager"_s), QPointF()).x()) < 1);
        };
        STEP(next(u"creationProfileStep"_s));
        STEP(checkText(page(), u"Your Profile."_s));
        QQuickItem* nameField = shownItem(page(), u"nameField"_s);
        QVERIFY(nameField);
        QQuickItem* input = qvariant_cast<QQuickItem*>(nameField->property("input"));
        STEP(typeInto(input, name));
        QQuickItem* handleInput =
            qvariant_cast<QQuickItem*>(shownItem(page(), u"handleField"_s)->property("input"));
        QCOMPARE(handleInput->property("text").toString(), QString()); // the name leaves it be
        STEP(click(shownItem(page(), u"cardTile"_s)));
        QQuickItem* card = nullptr;
        QTRY_VERIFY((card = shown(u"cardChoice_1"_s)));
        STEP(checkControlsNamed(u"card sheet"_s));
        shot(u"21-create-cards"_s);
        STEP(click(card));
        QTRY_VERIFY(!shown(u"cardChoice_1"_s));
        STEP(checkControlsNamed(u"creation profile"_s));
        shot(u"21-create-profile"_s);

        STEP(next(u"creationDetailsStep"_s));
        STEP(checkText(page(), u"Community Details."_s));
        STEP(checkControlsNamed(u"creation details"_s));
        shot(u"22-create-details"_s);
        window()->resize(1280, 800);
        STEP(checkText(page(), u"Community Details."_s));
        shot(u"22-create-details"_s);
        window()->resize(390, 844);

        STEP(next(u"creationInviteStep"_s));
        STEP(checkText(page(), u"Invite Members."_s));
        const QString handle = u"trailcrew"_s + suffix.toLower();
        QTRY_VERIFY(shownItem(page(), u"inviteLinkText"_s)
                        ->property("text")
                        .toString()
                        .endsWith(u"/c/"_s + handle));
        QQuickItem* search = shownItem(page(), u"memberSearchField"_s);
        STEP(scrollTo(search));
        STEP(typeInto(search, m_username));
        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = shown(u"memberTile_"_s + m_profileId)), 10000);
        STEP(scrollTo(tile));
        STEP(click(tile));
        STEP(checkText(page(), u"1 selected"_s));
        STEP(checkControlsNamed(u"creation invite"_s));
        shot(u"23-create-invite"_s);
        window()->resize(1280, 800);
        STEP(checkText(page(), u"Invite Members."_s));
        shot(u"23-create-invite"_s);
        window()->resize(390, 844);

        QQuickItem* create = shownItem(page(), u"creationMainButton"_s);
        QCOMPARE(create->property("text").toString(), u"Create Community."_s);
        STEP(click(create));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        STEP(checkText(page(), name));
        const QString id =
            sql(u"SELECT id FROM public.communities WHERE slug = '%1'"_s.arg(handle));
        QVERIFY(!id.isEmpty());
        QCOMPARE(page()->property("profileId").toString(), m_newUserId);
        QCOMPARE(sql(u"SELECT string_agg(user_id || ' ' || role, ',' ORDER BY role DESC) FROM "
                     "public.community_members WHERE community_id = '%1'"_s.arg(id)),
                 u"%1 owner,%2 member"_s.arg(m_newUserId, m_profileId));
        // A new community's first visit explains drops once.
        QQuickItem* start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"composerField"_s), 10000);
        STEP(checkControlsNamed(u"created chat"_s));
        shot(u"24-created-chat"_s);
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"communityCard_"_s + id), 15000);
        shot(u"25-created-home"_s);
    }

    // Moment viewer, presses that must not reach the chat beneath.

    // A tap on the right third of a lone drop closes the viewer, and the same press opens
    // nothing in the chat under it: not the drop card it lies over, nor a second viewer.
    void chatLoneDropTapStaysInTheViewer()
    {
        // Back in the first account, whose community holds the drops.
        STEP(beHomeAs(m_username, m_profileId));
        // Wider than a phone, still narrow: the player leaves the chat's edges uncovered and its
        // right third lies over the own drop card.
        window()->resize(600, 844);
        const QString suffix = test::uniqueSuffix();
        const QString picture = storePublicFile(u"lone-%1.jpg"_s.arg(suffix),
                                                jpegOf(QColor(0x3c, 0x5a, 0xe0)), u"image/jpeg"_s);
        QVERIFY(!picture.isEmpty());
        const QString id = u"lone-drop-"_s + suffix;
        sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
            "monetize_to_watch_limit) VALUES ('%1', '%2', '%3', 'image', 'Lone gull', 0)"_s.arg(
                id, m_profileId, picture));
        STEP(openDrop(id, u"Lone gull"_s));
        STEP(checkSeen(waitShown(u"momentSheet"_s), false));

        // The viewers in the window, shown or not, that are not closing.
        const std::function<int(QQuickItem*)> openViewers = [&](QQuickItem* item) {
            int open = 0;
            if (item->objectName() == u"momentWatchScreen"_s) {
                auto* controller = qvariant_cast<QObject*>(item->property("controller"));
                open += controller && !controller->property("closing").toBool() ? 1 : 0;
            }
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                open += openViewers(child);
            return open;
        };
        QCOMPARE(openViewers(window()->contentItem()), 1);

        // A point in the right third of the player that lies over the drop card beneath.
        QQuickItem* card = nullptr;
        for (QQuickItem* row : listRows()) {
            if (shownText(row, u"Lone gull"_s))
                card = shownItem(row, u"momentCard"_s);
        }
        QVERIFY(card);
        QQuickItem* player = waitShown(u"momentPlayer"_s);
        const QRectF third = player->mapRectToScene(
            QRectF(player->width() * 0.7, 0, player->width() * 0.3, player->height()));
        const QRectF under =
            third.intersected(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())));
        const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QVERIFY2(!under.isEmpty(),
                 qPrintable(u"the drop card %1,%2 %3x%4 does not lie under the right third"_s
                                .arg(cardBox.x())
                                .arg(cardBox.y())
                                .arg(cardBox.width())
                                .arg(cardBox.height())));
        shot(u"34-lone-drop"_s);
        QTest::mouseClick(window(), Qt::LeftButton, {}, under.center().toPoint());
        QCOMPARE(openViewers(window()->contentItem()), 0);
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
        QCOMPARE(openViewers(window()->contentItem()), 0);
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
        STEP(checkSeen(card));
        shot(u"35-lone-drop-closed"_s);
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        window()->resize(390, 844);
    }

    // Community settings page
    // The chat's title opens the community's settings; the owner renames the community there,
    // narrow and wide, and is back in the chat under the new name.
    void settingsRenameCommunity()
    {
        QVERIFY(!m_username.isEmpty());
        STEP(signInAs(m_username, m_profileId));
        STEP(openChat());

        STEP(click(shownItem(page(), u"chatTitle"_s)));
        STEP(waitForPage(u"communitySettingsScreen"_s));
        QQuickItem* save = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((save = shownItem(page(), u"settingsSaveButton"_s)), 10000);
        STEP(checkText(page(), u"Road Runners"_s));
        // Below the channel controls and the monetisation card: scrolled to, then back up.
        QQuickItem* noRequests = nullptr;
        QTRY_VERIFY((noRequests = shownText(page(), u"No pending requests"_s)));
        STEP(scrollTo(noRequests));
        STEP(checkSeen(noRequests, false));
        QQuickItem* list = shownItem(page(), u"settingsList"_s);
        for (int turn = 0; turn < 30 && list->property("contentY").toReal() > 0; ++turn) {
            const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(++m_wheelTime * 1000);
            QGuiApplication::sendEvent(window(), &wheel);
            QTRY_VERIFY(!list->property("moving").toBool());
        }
        QCOMPARE(list->property("contentY").toReal(), 0.0);
        STEP(checkControlsNamed(u"community settings"_s));
        shot(u"30-community-settings"_s);
        window()->resize(1280, 800);
        QTRY_COMPARE(page()->width(), 1280.0);
        STEP(waitStill(save));
        STEP(checkSeen(save));
        STEP(checkControlsNamed(u"community settings, wide"_s));
        shot(u"30-community-settings-wide"_s);
        window()->resize(390, 844);
        QTRY_COMPARE(page()->width(), 390.0);

        const QString newName = u"Trail Runners"_s;
        QQuickItem* field = shownItem(page(), u"communityNameField"_s);
        STEP(waitStill(field));
        STEP(click(field));
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(newName);
        QTRY_COMPARE(field->property("text").toString(), newName);
        STEP(checkText(page(), newName)); // the title follows the field
        STEP(click(save));
        STEP(checkText(window()->contentItem(), u"Community updated successfully"_s));
        QTRY_COMPARE(
            sql(u"SELECT name FROM public.communities WHERE id = '%1'"_s.arg(m_communityId)),
            newName);
        shot(u"31-community-renamed"_s);

        STEP(click(shownItem(page(), u"settingsBackButton"_s)));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = shownItem(page(), u"chatName"_s)));
        QTRY_COMPARE(name->property("text").toString(), newName);
        STEP(checkSeen(name, false));
        shot(u"32-chat-renamed"_s);
        // Later steps know the community by its first name, and start on the home page.
        sql(u"UPDATE public.communities SET name = 'Road Runners' WHERE id = '%1'"_s.arg(
            m_communityId));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // Text-drop editor: chat -> TEXT OR LINK -> the editor -> a text layer -> "Next" reaches the
    // share screen with the canvas; back from it, the editor is discarded.
    void textDropEditorToShareScreen()
    {
        QVERIFY(!m_username.isEmpty());
        STEP(signInAs(m_username, m_profileId));
        STEP(openChat());
        QQuickItem* item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = shown(u"dropButton"_s)), 10000);
        // The tab stands partly out of the window (more while the list scrolls): a press on its
        // visible part.
        STEP(waitStill(item));
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(16, item->height() / 2)).toPoint());
        QTRY_VERIFY((item = shown(u"dropTextOrLink"_s)));
        STEP(click(item));
        QTRY_VERIFY((item = shown(u"canvasOption1"_s)));
        STEP(click(item));
        QQuickItem* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = shown(u"textDropEditorScreen"_s)), 10000);
        // The story-mode introduction, once per installation.
        QTRY_VERIFY((item = shown(u"textDropIntroGotIt"_s)));
        STEP(click(item));
        QTRY_VERIFY(!shown(u"textDropIntroGotIt"_s));
        STEP(checkControlsNamed(u"text drop editor"_s));
        shot(u"40-text-drop-editor"_s);

        STEP(click(shown(u"textDropAddText"_s)));
        QTRY_VERIFY((item = shown(u"mainTextField"_s)));
        STEP(typeInto(item, u"Road words"_s));
        STEP(click(shown(u"addButton"_s)));
        QObject* canvas = editor->property("canvasState").value<QObject*>();
        QTRY_COMPARE(canvas->property("layerCount").toInt(), 1);
        QCOMPARE(canvas->property("selectedIndex").toInt(), 0);
        shot(u"41-text-drop-layer"_s);

        STEP(click(shown(u"textDropNext"_s)));
        QQuickItem* share = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((share = shown(u"communityMomentShareScreen"_s)), 10000);
        const QVariantMap payload = share->property("editorPayload").toMap();
        QCOMPARE(payload.value(u"drop_type"_s).toString(), u"text"_s);
        const QVariantList elements = payload.value(u"elements"_s).toList();
        QCOMPARE(elements.size(), 1);
        QCOMPARE(elements.first().toMap().value(u"data"_s).toMap().value(u"text"_s).toString(),
                 u"Road words"_s);
        QCOMPARE(share->property("communityId").toString(), m_communityId);
        shot(u"42-text-drop-share"_s);

        // A page in motion takes no clicks.
        QTRY_VERIFY(!shown(u"textDropPages"_s)->property("busy").toBool());
        STEP(click(shown(u"momentShareClose"_s)));
        QTRY_VERIFY(!shown(u"communityMomentShareScreen"_s));
        QCOMPARE(canvas->property("layerCount").toInt(), 1);
        STEP(click(shown(u"textDropBack"_s)));
        QTRY_VERIFY((item = shown(u"textDropDiscardYes"_s)));
        STEP(click(item));
        QTRY_VERIFY(!shown(u"textDropEditorScreen"_s));
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // The editor's music pill opens the music picker over the canvas; Escape, and later a chosen
    // song, bring the canvas back with what was composed on it. The empty pill shows a trending
    // song's cover; the full-screen switch stands the editor inset and back. The music catalogue
    // is an outside service, faked here.
    void textDropMusicPill()
    {
        QVERIFY(!m_username.isEmpty());
        const QByteArray cover = jpegOf(QColor(0xE0, 0x40, 0x40));
        QString origin;
        test::FakeHttpServer songs([&](const test::FakeHttpServer::Request& request) {
            if (request.url.path() == u"/cover.jpg"_s)
                return test::FakeHttpServer::Reply{200, cover, 0, "image/jpeg"};
            if (request.url.path() != u"/search"_s)
                return test::FakeHttpServer::Reply{404, "{}"};
            return test::FakeHttpServer::Reply{
                200, R"({"resultCount":1,"results":[{"trackId":7002,"trackName":"Pier Song",)"
                     R"("artistName":"The Road Band","artworkUrl100":")" +
                         origin.toUtf8() + R"(/cover.jpg","previewUrl":""}]})"};
        });
        origin = songs.origin();
        const QByteArray noCatalogue = qgetenv("ITUNES_HOST");
        qputenv("ITUNES_HOST", origin.toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("ITUNES_HOST", noCatalogue); });
        STEP(signInAs(m_username, m_profileId));
        STEP(openChat());
        QQuickItem* editor = openTextDropEditor(1);
        QVERIFY(editor);
        STEP(addTextLayer(editor, u"Kept on the canvas"_s));
        QQuickItem* pill = shown(u"textDropMusicPill"_s);
        QVERIFY(pill);
        QQuickItem* picture = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picture = shownItem(pill, u"textDropMusicCover"_s)), 10000);
        QCOMPARE(picture->property("source").toUrl(), QUrl(origin + u"/cover.jpg"_s));
        // The cover shows in the pill.
        QTRY_VERIFY(colourDistance(window()->grabWindow().pixel(centre(picture)),
                                   qRgb(0xE0, 0x40, 0x40)) < 60);

        const auto openPicker = [&] {
            STEP(click(pill));
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"musicScreen"_s), 10000);
            QTRY_VERIFY(shownText(shown(u"musicScreen"_s), u"Pier Song"_s));
            QTRY_VERIFY(!shown(u"textDropPages"_s)->property("busy").toBool());
            QVERIFY(!shown(u"textDropCanvas"_s));
        };
        STEP(openPicker());
        STEP(checkControlsNamed(u"editor music picker"_s));
        shot(u"43-text-drop-music-picker"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"musicScreen"_s));
        QTRY_VERIFY(shown(u"textDropCanvas"_s));
        QCOMPARE(canvasOf(editor)->layerCount(), 1);

        STEP(openPicker());
        QQuickItem* select = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((select = shown(u"selectButton"_s)), 10000);
        STEP(waitStill(select));
        STEP(click(select));
        QTRY_VERIFY(!shown(u"musicScreen"_s));
        QTRY_VERIFY(shown(u"textDropCanvas"_s));
        QCOMPARE(canvasOf(editor)->layerCount(), 1);
        STEP(checkText(pill, u"Pier Song"_s));
        shot(u"44-text-drop-song-chosen"_s);

        // Windowed, the editor stands inset over the dimmed chat with a close button.
        STEP(click(shown(u"textDropFullScreen"_s)));
        QQuickItem* close = nullptr;
        QTRY_VERIFY((close = shown(u"textDropClose"_s)));
        STEP(checkSeen(close));
        QTRY_VERIFY(shown(u"textDropCanvas"_s)->width() < window()->width() - 20);
        shot(u"45-text-drop-windowed"_s);
        STEP(click(shown(u"textDropFullScreen"_s)));
        QTRY_VERIFY(shown(u"textDropBack"_s));
        STEP(discardEditor());
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // Narrow, a long horizontal stroke drawn over the chat's messages beneath the editor is one
    // whole line, and the chat under the editor takes nothing of it (no reply is started).
    void textDropNarrowStrokeIsWhole()
    {
        STEP(beHomeAs(m_username, m_profileId));
        window()->resize(390, 844);
        const QString text = u"Under the editor "_s + test::uniqueSuffix().left(4);
        QVERIFY(!sql(u"INSERT INTO public.community_messages (community_id, sender_id, "
                     "message_text, message_type) VALUES ('%1', '%2', '%3', 'text') "
                     "RETURNING id"_s.arg(m_communityId, m_profileId, text))
                     .isEmpty());
        STEP(openChat());
        // The message, at the bottom of the chat, which the editor will cover.
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = inList(text)), 10000);
        STEP(waitStill(row));
        const qreal rowY = row->mapToScene(QPointF(0, row->height() / 2)).y();
        QQuickItem* editor = openTextDropEditor(1);
        QVERIFY(editor);
        TextDropEditorState* canvas = canvasOf(editor);
        STEP(click(shown(u"textDropHintClose"_s)));
        STEP(click(shown(u"textDropBrush"_s)));
        QTRY_VERIFY(canvas->drawMode());
        QQuickItem* area = shown(u"textDropCanvas"_s);
        // The editor slides in: the stroke starts where the canvas rests.
        STEP(waitStill(area));
        // The canvas is drawn scaled to fit: its place in the window, not its own size, says
        // where the stroke may run (clear of the buttons along its bottom edge).
        const QRectF canvasRect = area->mapRectToScene(area->boundingRect());
        const qreal y = std::clamp(rowY, canvasRect.top() + 150, canvasRect.bottom() - 120);
        const QPoint from(int(canvasRect.left() + 30), int(y));
        const QPoint to(int(canvasRect.right() - 70), int(y));
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 30; ++step)
            QTest::mouseMove(window(), from + (to - from) * step / 30, 10);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to, 10);
        QTRY_COMPARE(canvas->strokeCount(), 1);
        const QList<QPointF> points = canvas->strokes().first().points;
        const QPointF start = area->mapFromScene(QPointF(from));
        const QPointF end = area->mapFromScene(QPointF(to));
        QVERIFY2(
            std::abs(points.first().x() - start.x()) < 2 &&
                std::abs(points.last().x() - end.x()) < 2,
            qPrintable(
                u"the stroke runs from %1 to %2"_s.arg(points.first().x()).arg(points.last().x())));
        shot(u"46-text-drop-narrow-stroke"_s);
        STEP(discardEditor());
        QVERIFY(!shownItem(page(), u"replyPreview"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // --- Options drawer and saved messages ---
    // The chat's bookmark opens the saved messages with the rows saved under the profile; the
    // Photos tab has none; a card's button removes one and the snack bar's "Undo" puts it back.
    void savedMessagesFromChat()
    {
        STEP(waitForPage(u"homeShell"_s));
        // Saved messages are read and written only with their owner's session: as the account
        // signed in by e-mail, a member of the chat.
        sql(u"INSERT INTO public.community_members (community_id, user_id, role, status) VALUES "
            "('%1', '%2', 'member', 'active') ON CONFLICT (community_id, user_id) DO UPDATE SET "
            "status = 'active', muted = false"_s.arg(m_communityId, m_newUserId));
        STEP(beHomeAs(m_newUsername, m_newUserId));
        const QString kept =
            sql(u"INSERT INTO public.saved_community_resources (user_id, community_id, message_id, "
                "message_type, message_text, sender_name, community_name) VALUES ('%1', '%2', "
                "gen_random_uuid()::text, 'text', 'Kept for later', 'Ann', 'Road Runners') "
                "RETURNING id"_s.arg(m_newUserId, m_communityId));
        QVERIFY(!kept.isEmpty());
        const auto count = [&] {
            return sql(
                u"SELECT count(*) FROM public.saved_community_resources WHERE id = '%1'"_s.arg(
                    kept));
        };
        STEP(openChat());
        if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
            STEP(click(start));
            QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        }
        STEP(click(shownItem(page(), u"savedMessagesButton"_s)));
        STEP(waitForPage(u"savedCommunityResourcesScreen"_s));
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = shownItem(page(), u"savedCard_"_s + kept)), 10000);
        STEP(checkText(page(), u"Kept for later"_s));
        STEP(checkControlsNamed(u"saved messages"_s));
        shot(u"40-saved-messages"_s);
        STEP(click(shownItem(page(), u"savedTab_image"_s)));
        STEP(checkText(page(), u"No image saved yet"_s));
        STEP(click(shownItem(page(), u"savedTab_all"_s)));
        QTRY_VERIFY((card = shownItem(page(), u"savedCard_"_s + kept)));
        STEP(waitStill(card));
        STEP(click(shownItem(card, u"unsaveButton"_s)));
        QTRY_VERIFY(!shownItem(page(), u"savedCard_"_s + kept));
        QTRY_COMPARE(count(), u"0"_s);
        QQuickItem* undo = nullptr;
        QTRY_VERIFY((undo = shown(u"snackBarAction"_s)));
        STEP(checkText(window()->contentItem(), u"Removed from saved"_s));
        shot(u"41-saved-removed"_s);
        STEP(click(undo));
        QTRY_COMPARE(count(), u"1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"savedCard_"_s + kept), 10000);
        STEP(click(shownItem(page(), u"savedBackButton"_s)));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        STEP(beHomeAs(m_username, m_profileId));
    }

    // The settings page's "Options" opens the drawer; "Add to favourites" stores the mark and
    // the drawer then offers to remove it; "Mute" mutes and says so.
    void optionsDrawerFavouriteAndMute()
    {
        const auto flags = [&] {
            return sql(u"SELECT is_favorite || ',' || muted FROM public.community_members WHERE "
                       "community_id = '%1' AND user_id = '%2'"_s.arg(m_communityId, m_profileId));
        };
        QCOMPARE(flags(), u"false,false"_s);
        STEP(openChat());
        STEP(click(shownItem(page(), u"chatTitle"_s)));
        STEP(waitForPage(u"communitySettingsScreen"_s));
        QQuickItem* options = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((options = shownItem(page(), u"optionsAction"_s)), 10000);
        STEP(waitStill(options));
        STEP(click(options));
        QTRY_VERIFY(openPopup(u"communityOptionsDrawer"_s));
        QQuickItem* favourite = nullptr;
        QTRY_VERIFY((favourite = shown(u"optionFavorite"_s)));
        STEP(waitStill(favourite));
        QCOMPARE(favourite->property("text").toString(), u"Add to favourites"_s);
        STEP(checkControlsNamed(u"community options"_s));
        shot(u"42-community-options"_s);
        STEP(click(favourite));
        QTRY_VERIFY(!openPopup(u"communityOptionsDrawer"_s));
        QTRY_COMPARE(flags(), u"true,false"_s);
        STEP(click(options));
        QTRY_VERIFY((favourite = shown(u"optionFavorite"_s)));
        QTRY_COMPARE(favourite->property("text").toString(), u"Remove from favourites"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!openPopup(u"communityOptionsDrawer"_s));

        QQuickItem* mute = shownItem(page(), u"muteAction"_s);
        STEP(click(mute));
        STEP(checkText(window()->contentItem(), u"Community muted"_s));
        QTRY_COMPARE(flags(), u"true,true"_s);
        QTRY_COMPARE(mute->property("text").toString(), u"Muted"_s);
        // Later steps start from an unmarked community on the home page.
        sql(u"UPDATE public.community_members SET is_favorite = false, muted = false, "
            "notification_level = NULL WHERE community_id = '%1' AND user_id = '%2'"_s.arg(
                m_communityId, m_profileId));
        STEP(click(shownItem(page(), u"settingsBackButton"_s)));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // --- Member search, message search and shared content ---
    // The settings page's "Search" opens the community search: one's own username finds one's
    // entry marked "(You)" and no message ("No results"); the entry opens the member sheet above
    // the search. A picture posted in the chat is on the page's Media tab and opens full screen.
    void settingsSearchAndSharedContent()
    {
        STEP(waitForPage(u"homeShell"_s));
        // Two colours, so that the cell shows more than its background.
        QImage striped(160, 160, QImage::Format_RGB32);
        striped.fill(QColor(0x3c, 0xb0, 0x7a));
        QPainter(&striped).fillRect(0, 80, 160, 80, QColor(0xf4, 0xe0, 0x5a));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        striped.save(&buffer, "JPG");
        const QString picture =
            storePublicFile(u"shared-%1.jpg"_s.arg(test::uniqueSuffix()), jpeg, u"image/jpeg"_s);
        QVERIFY(!picture.isEmpty());
        sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type, media_url) VALUES ('%1', '%2', 'Shared picture', 'image', '%3'); "
            "SELECT 1"_s.arg(m_communityId, m_profileId, picture));
        STEP(openChat());
        STEP(click(shownItem(page(), u"chatTitle"_s)));
        STEP(waitForPage(u"communitySettingsScreen"_s));

        QQuickItem* search = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((search = shownItem(page(), u"searchAction"_s)), 10000);
        STEP(waitStill(search));
        STEP(click(search));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shown(u"communitySearchField"_s)));
        QTRY_VERIFY(shownNamedText(window()->contentItem(), u"messageSearchEmpty"_s,
                                   u"Type at least 2 letters to search chat"_s));
        STEP(typeInto(field, m_username));
        QQuickItem* own = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((own = shownWhere(window()->contentItem(),
                                                   [&](QQuickItem* item) {
                                                       return item->objectName() ==
                                                                  "memberResult"_L1 &&
                                                              item->property("title").toString() ==
                                                                  m_username + u" (You)"_s;
                                                   })),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            shownNamedText(window()->contentItem(), u"messageSearchEmpty"_s, u"No results"_s),
            10000);
        STEP(checkSeen(own));
        STEP(checkControlsNamed(u"community search"_s));
        shot(u"40-community-search"_s);
        window()->resize(1280, 800);
        STEP(waitStill(own));
        STEP(checkSeen(own));
        shot(u"40-community-search"_s);
        window()->resize(390, 844);
        STEP(waitStill(own));
        STEP(click(own));
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = shown(u"memberSheetName"_s)));
        QCOMPARE(name->property("text").toString(), m_username + u" (You)"_s);
        QVERIFY(openPopup(u"communitySearchSheet"_s)); // still open under the member's sheet
        shot(u"41-search-member-sheet"_s);
        // A press above the sheets closes only the top one.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(window()->width() / 2, 20));
        QTRY_VERIFY(!openPopup(u"memberSheet"_s));
        QVERIFY(openPopup(u"communitySearchSheet"_s));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!openPopup(u"communitySearchSheet"_s));

        QQuickItem* cell = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (cell = shownWhere(page(),
                               [&](QQuickItem* item) {
                                   return item->objectName() == "sharedMediaCell"_L1 &&
                                          item->property("url").toString() == picture;
                               })),
            10000);
        STEP(scrollTo(cell, 0.02));
        STEP(waitStill(cell));
        STEP(checkSeen(cell));
        STEP(checkControlsNamed(u"shared content"_s));
        shot(u"42-shared-media"_s);
        window()->resize(1280, 800);
        QTRY_COMPARE(page()->width(), 1280.0);
        STEP(scrollTo(cell, 0.02));
        STEP(waitStill(cell));
        STEP(checkSeen(cell));
        shot(u"42-shared-media"_s);
        window()->resize(390, 844);
        QTRY_COMPARE(page()->width(), 390.0);
        STEP(scrollTo(cell, 0.02));
        STEP(waitStill(cell));
        STEP(click(cell));
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = shown(u"viewerTitle"_s)));
        QCOMPARE(title->property("text").toString(), u"Photo"_s);
        QQuickItem* full = nullptr;
        QTRY_VERIFY((full = shown(u"viewerPicture"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(full->property("status").toInt(), 1, 10000); // Image.Ready
        STEP(checkSeen(full, false));
        shot(u"43-shared-viewer"_s);
        STEP(click(shown(u"viewerBackButton"_s)));
        QTRY_VERIFY(!shown(u"viewerTitle"_s));
        STEP(click(shownItem(page(), u"settingsBackButton"_s)));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // --- Channel controls, lock and monetisation ---
    // The owner opens the channel controls from the settings page and switches "Only admins
    // can send messages" on; the second account, a member of the same community, then finds
    // its composer closed with the reason.
    void settingsOnlyAdminsClosesMembersComposer()
    {
        QVERIFY(!m_newUsername.isEmpty());
        STEP(beHomeAs(m_username, m_profileId));
        sql(u"INSERT INTO public.community_members (community_id, user_id, role, status) VALUES "
            "('%1', '%2', 'member', 'active') ON CONFLICT (community_id, user_id) DO UPDATE SET "
            "role = 'member', status = 'active'"_s.arg(m_communityId, m_newUserId));
        STEP(openChat());
        STEP(click(shownItem(page(), u"chatTitle"_s)));
        STEP(waitForPage(u"communitySettingsScreen"_s));
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = shownItem(page(), u"channelControlsRow"_s)), 10000);
        QTRY_VERIFY(row->isEnabled());
        STEP(scrollTo(row));
        STEP(checkSeen(shownItem(page(), u"monetizationCard"_s), false));
        QQuickItem* line = shownItem(page(), u"monetizationLine"_s);
        QVERIFY(line);
        // The page's own member count, below the 500 that monetisation needs.
        QTRY_COMPARE(line->property("text").toString(),
                     u"Reach 500 members to unlock monetization (%1/500)"_s.arg(
                         page()->property("memberCount").toInt()));
        QVERIFY(!shownItem(page(), u"monetizationSwitch"_s)->isEnabled());
        STEP(checkSeen(row));
        STEP(click(row));
        QQuickItem* onlyAdmins = nullptr;
        QTRY_VERIFY((onlyAdmins = shown(u"controlSwitch_only_admins_can_send"_s)));
        STEP(waitStill(onlyAdmins));
        QVERIFY(!onlyAdmins->property("checked").toBool());
        STEP(checkSeen(onlyAdmins));
        STEP(checkControlsNamed(u"channel controls"_s));
        shot(u"36-channel-controls"_s);
        STEP(click(onlyAdmins));
        QTRY_COMPARE(sql(u"SELECT settings->>'only_admins_can_send' FROM public.communities "
                         "WHERE id = '%1'"_s.arg(m_communityId)),
                     u"true"_s);
        QTRY_VERIFY(onlyAdmins->property("checked").toBool());
        shot(u"37-only-admins-on"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"controlSwitch_only_admins_can_send"_s));

        STEP(signInAs(m_newUsername, m_newUserId));
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + m_communityId)), 15000);
        STEP(click(card));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        // A first visit explains drops once.
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"dropOnboardingStart"_s) ||
                                     shownText(page(), u"Only admins can send messages"_s),
                                 10000);
        if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
            STEP(click(start));
            QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        }
        STEP(checkText(page(), u"Only admins can send messages"_s));
        STEP(checkText(page(), u"The community owner has restricted messaging to admins only."_s));
        QVERIFY(!shownItem(page(), u"composerField"_s));
        shot(u"38-member-composer-closed"_s);

        sql(u"UPDATE public.communities SET settings = settings - 'only_admins_can_send' WHERE "
            "id = '%1'"_s.arg(m_communityId));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // --- Drop publishing ---
    // The owner drops a picture from the chat's BROWSE: the share page's Drop button waits for a
    // file, the drop goes through the local upload worker, its card shows in the chat at once
    // (the drop drawer closed) and opens the drop in the viewer.
    void publishPictureDropFromChat()
    {
        // As the account signed in by e-mail: a drop is locked under the session's user.
        STEP(beHomeAs(m_newUsername, m_newUserId));
        const QString path = m_home.filePath(u"lighthouse.png"_s);
        QImage picture(96, 64, QImage::Format_RGB32);
        picture.fill(QColor(0xf0, 0x8a, 0x24));
        QVERIFY(picture.save(path));
        const QString title = u"Lighthouse at dusk "_s + test::uniqueSuffix().left(4);

        STEP(openChat());
        if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
            STEP(click(start));
            QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        }
        QQuickItem* tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = shownItem(page(), u"dropButton"_s)), 10000);
        // The tab stands partly out of the window: a press on its visible part.
        STEP(waitStill(tab));
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          tab->mapToScene(QPointF(16, tab->height() / 2)).toPoint());
        QQuickItem* browse = nullptr;
        QTRY_VERIFY((browse = shown(u"dropBrowse"_s)));
        STEP(click(browse));
        STEP(waitForPage(u"communityMomentShareScreen"_s));
        QQuickItem* drop = shownItem(page(), u"momentShareDrop"_s);
        QVERIFY(drop);
        QVERIFY(!drop->isEnabled());

        STEP(click(shownItem(page(), u"addMediaBox"_s)));
        QTRY_VERIFY(shown(u"fileDialogListView"_s));
        QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
        QQuickItem* location = nullptr;
        QTRY_VERIFY((location = window()->activeFocusItem()) &&
                    location->inherits("QQuickTextInput"));
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(path);
        QTRY_COMPARE(location->property("text").toString(), path);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!shown(u"fileDialogListView"_s));
        QTRY_VERIFY(drop->isEnabled());
        QCOMPARE(drop->property("text").toString(), u"Drop (1)"_s);

        STEP(click(shownItem(page(), u"externalTitleCard"_s)));
        QQuickItem* editor = nullptr;
        QTRY_VERIFY((editor = shown(u"externalTitleEditor"_s)));
        STEP(typeInto(editor, title));
        STEP(click(shown(u"externalTitleDone"_s)));
        QTRY_VERIFY(!shown(u"externalTitleEditor"_s));
        STEP(checkText(page(), title));
        STEP(checkControlsNamed(u"drop share"_s));
        shot(u"44-drop-share"_s);
        STEP(click(drop));

        STEP(waitForPage(u"communityMessagesScreen"_s));
        // The drop drawer the drop started from does not come back over the chat.
        QVERIFY(!shown(u"dropBrowse"_s));
        const QString stored =
            sql(u"SELECT m.drop_type || '|' || m.is_locked || '|' || "
                "a.asset_type FROM public.moments m JOIN public.moment_assets a "
                "ON a.moment_id = m.id WHERE m.external_title = '%1'"_s.arg(title));
        QCOMPARE(stored, u"browse|true|image"_s);
        // Screen readers name the card by its kind and its sender.
        QTRY_VERIFY_WITH_TIMEOUT(shownWhere(page(),
                                            [](QQuickItem* item) {
                                                return item->objectName() == "momentCard"_L1 &&
                                                       test::accessibleNameOf(item) ==
                                                           u"Picture drop from You"_s;
                                            }),
                                 10000);
        STEP(openDropCard(title, u"45-drop-in-chat"_s));
        QQuickItem* sheet = nullptr;
        QTRY_VERIFY((sheet = shownItem(m_viewer, u"momentSheet"_s)));
        QTRY_COMPARE(sheet->opacity(), 1.0);
        shot(u"46-published-drop-viewer"_s);
        STEP(leaveViewerAndChat());
    }

    // --- Other users' profiles (follow lists, follow and message) ---

    // A mention in the chat opens the mentioned member's profile; Follow stores the relation
    // under the signed-in account and turns into "Following"; Message opens the mini chat with
    // that member.
    void profileFromMentionFollowMessage()
    {
        // As the account signed in by e-mail: following needs the session's user.
        STEP(beHomeAs(m_newUsername, m_newUserId));
        const QString me = m_newUserId;
        QString peerName;
        const QString peer = m_backend->createProfileOrWarn(&peerName);
        QVERIFY(!peer.isEmpty());
        sql(u"UPDATE public.profiles SET bio = 'Runs at dawn', followers_count = 0 WHERE id = "
            "'%1'; INSERT INTO public.community_members (community_id, user_id, role, status) "
            "VALUES ('%2', '%1', 'member', 'active') ON CONFLICT (community_id, user_id) DO "
            "UPDATE SET status = 'active'; INSERT INTO public.community_messages (community_id, "
            "sender_id, message_text) VALUES ('%2', '%1', 'Ask @%3 about the route')"_s.arg(
                peer, m_communityId, peerName));

        STEP(openChat());
        QQuickItem* text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (text = shownWhere(page(),
                               [&](QQuickItem* item) {
                                   return item->objectName() == u"smartText"_s &&
                                          item->property("text").toString().contains(u"@"_s +
                                                                                     peerName);
                               })),
            15000);
        STEP(waitStill(text));
        // The mention's place in the laid-out text.
        QPoint at(-1, -1);
        for (qreal y = 2; y < text->height() && at.x() < 0; y += 4) {
            for (qreal x = 2; x < text->width(); x += 4) {
                QString link;
                QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link),
                                          Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (link.startsWith(u"span:"_s)) {
                    at = text->mapToScene(QPointF(x + 2, y)).toPoint();
                    break;
                }
            }
        }
        QVERIFY2(at.x() >= 0, "no mention link in the message");
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);

        STEP(waitForPage(u"otherUsersProfileScreen"_s));
        QQuickItem* follow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((follow = shownItem(page(), u"followButton"_s)), 15000);
        STEP(checkText(page(), u"Runs at dawn"_s));
        QCOMPARE(follow->property("text").toString(), u"Follow"_s);
        STEP(checkSeen(follow));
        STEP(checkControlsNamed(u"another user's profile"_s));
        shot(u"40-other-profile"_s);

        STEP(click(follow));
        QTRY_COMPARE_WITH_TIMEOUT(follow->property("text").toString(), u"Following"_s, 10000);
        QTRY_COMPARE(sql(u"SELECT status FROM public.followers WHERE following_id = '%1' AND "
                         "follower_id = '%2'"_s.arg(peer, me)),
                     u"accepted"_s);
        shot(u"41-following"_s);

        STEP(click(shownItem(page(), u"messageButton"_s)));
        QPointer<QObject> drawer;
        QTRY_VERIFY_WITH_TIMEOUT((drawer = openPopup(u"miniChatDrawer"_s)), 15000);
        QTRY_VERIFY(shown(u"miniChatScreen"_s));
        QCOMPARE(drawer->property("values").toMap().value(u"otherUserId"_s).toString(), peer);
        QCOMPARE(drawer->property("values").toMap().value(u"profileId"_s).toString(), me);
        shot(u"42-profile-mini-chat"_s);
        STEP(click(shown(u"miniChatBack"_s)));
        QTRY_VERIFY(!drawer || !drawer->property("visible").toBool());

        STEP(click(shownItem(page(), u"profileBackButton"_s)));
        STEP(waitForPage(u"communityMessagesScreen"_s));
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // --- Earnings and payouts ---
    // A verified creator with a wallet opens the earnings page, withdraws behind a new lock and
    // finds the request listed with the balance lowered.
    void earningsDashboardWithdrawalListed()
    {
        // As the account signed in by e-mail: verification needs its session.
        STEP(beHomeAs(m_newUsername, m_newUserId));
        sql(u"UPDATE public.profiles SET is_verified = true WHERE id = '%1';"
            "INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, lifetime_earnings)"
            " VALUES ('%1', 30, 30) ON CONFLICT (creator_id) DO UPDATE SET wallet_balance_usd = 30"_s
                .arg(m_newUserId));
        window()->resize(390, 844);
        QQuickItem* layout = nullptr;
        QTRY_VERIFY((layout = shown(u"narrowLayout"_s)));
        QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 1));
        QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
        // The first time the page is shown on this installation it offers monetisation once.
        QObject* prompt = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((prompt = openPopup(u"monetizationPromptDialog"_s)), 10000);
        QQuickItem* piggy = shown(u"piggyAnimation"_s);
        QVERIFY(piggy);
        // Plays while someone uses the program: the pointer moving over it says so.
        QTest::mouseMove(window(), centre(piggy));
        QTRY_VERIFY(piggy->property("playing").toBool());
        STEP(checkSeen(piggy, false));
        STEP(checkText(window()->contentItem(), u"Unlock Daily Earnings"_s));
        shot(u"40-monetization-prompt"_s);
        STEP(click(shown(u"startEarningButton"_s)));
        QTRY_VERIFY(!prompt->property("visible").toBool());
        QVERIFY(!piggy->property("playing").toBool());
        QQuickItem* action = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((action = shown(u"dashboardAction"_s)), 10000);
        // The page loaded before the wallet was arranged: its refresh button loads again.
        QQuickItem* refresh = nullptr;
        QTRY_VERIFY((refresh = shown(u"dashboardRefresh"_s)) && refresh->isEnabled());
        STEP(click(refresh));
        QTRY_COMPARE_WITH_TIMEOUT(action->property("text").toString(), u"Withdraw"_s, 10000);
        STEP(checkText(page(), u"$30.00"_s));
        STEP(checkText(page(), u"No withdrawals yet"_s));
        STEP(checkSeen(shown(u"verifiedMark"_s), false));
        STEP(checkControlsNamed(u"earnings page"_s));
        shot(u"40-earnings"_s);
        // To the end of the page, where the button stands clear of the navigation bar.
        QQuickItem* flick = shown(u"earningsFlick"_s);
        QVERIFY(flick);
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        STEP(waitStill(action));
        STEP(click(action));
        STEP(waitForPage(u"withdrawFlowScreen"_s));
        STEP(typeInto(shownItem(page(), u"lockNewPasswordInput"_s), u"payout1"_s));
        STEP(typeInto(shownItem(page(), u"lockConfirmPasswordInput"_s), u"payout1"_s));
        STEP(checkControlsNamed(u"withdrawal lock"_s));
        STEP(click(shownItem(page(), u"withdrawPrimary"_s)));
        QQuickItem* amount = nullptr;
        QTRY_VERIFY((amount = shownItem(page(), u"amountFieldInput"_s)));
        const QList<std::pair<QString, QString>> entries = {
            {u"amountFieldInput"_s, u"12.5"_s},     {u"holderFieldInput"_s, u"Ann Lee"_s},
            {u"bankNameFieldInput"_s, u"Harbor"_s}, {u"accountFieldInput"_s, u"12344821"_s},
            {u"identifierFieldInput"_s, u"HARB"_s}, {u"addressFieldInput"_s, u"1 Quay"_s}};
        for (const auto& [name, text] : entries) {
            QQuickItem* field = shownItem(page(), name);
            STEP(scrollTo(field));
            STEP(typeInto(field, text));
        }
        STEP(checkControlsNamed(u"payout details"_s));
        shot(u"41-payout-details"_s);
        QQuickItem* submit = shownItem(page(), u"withdrawPrimary"_s);
        STEP(scrollTo(submit));
        STEP(click(submit));
        QQuickItem* done = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((done = shown(u"withdrawDone"_s)), 10000);
        STEP(checkText(window()->contentItem(), u"Request submitted"_s));
        shot(u"42-withdrawal-done"_s);
        STEP(click(done));
        STEP(waitForPage(u"homeShell"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shownText(page(), u"12.50 USD"_s), 10000);
        STEP(checkText(page(), u"$17.50"_s));
        STEP(checkText(page(), u"PENDING"_s));
        QCOMPARE(sql(u"SELECT wallet_balance_usd FROM public.creator_wallets WHERE creator_id = "
                     "'%1'"_s.arg(m_newUserId)),
                 u"17.5"_s);
        shot(u"43-withdrawal-listed"_s);
        QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 0));
    }

    // --- Own profile settings ---

    // From the narrow home's menu a person opens settings, writes a new bio in the bio editor and
    // saves it; the header shows it, and after a restart the settings page shows it again.
    void settingsBioSurvivesRestart()
    {
        QVERIFY(!m_username.isEmpty());
        const auto openSettings = [&] {
            STEP(signInAs(m_username, m_profileId));
            window()->resize(390, 844);
            QQuickItem* menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
            STEP(click(menu));
            STEP(waitForPage(u"settingsScreen"_s));
        };
        const QString bio = u"Road bio #e2e "_s + test::uniqueSuffix();
        STEP(openSettings());
        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = shownItem(page(), u"addBioTile"_s)), 10000);
        STEP(scrollTo(tile));
        STEP(checkSeen(tile));
        STEP(checkControlsNamed(u"settings"_s));
        shot(u"40-settings"_s);
        STEP(click(tile));
        STEP(waitForPage(u"bioEditorScreen"_s));
        QQuickItem* field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = shownItem(page(), u"bioField"_s)), 10000);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keySequence(window(), QKeySequence::SelectAll);
        QTest::keyClick(window(), Qt::Key_Delete);
        typeKeys(bio);
        QTRY_COMPARE(field->property("text").toString(), bio);
        STEP(checkSeen(shownItem(page(), u"viewLinksButton"_s)));
        STEP(checkControlsNamed(u"bio editor"_s));
        shot(u"41-bio-editor"_s);
        STEP(click(shownItem(page(), u"bioSaveButton"_s)));
        STEP(waitForPage(u"settingsScreen"_s));
        QQuickItem* shownBio = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shownBio = shownItem(page(), u"settingsBio"_s)) &&
                                     shownBio->property("text").toString() == bio,
                                 10000);
        STEP(checkSeen(shownBio, false));
        QCOMPARE(sql(u"SELECT bio FROM public.profiles WHERE id = '%1'"_s.arg(m_profileId)), bio);

        STEP(openSettings());
        QTRY_VERIFY_WITH_TIMEOUT((shownBio = shownItem(page(), u"settingsBio"_s)) &&
                                     shownBio->property("text").toString() == bio,
                                 10000);
        STEP(checkSeen(shownBio, false));
        shot(u"42-settings-after-restart"_s);
        STEP(click(shownItem(page(), u"settingsBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // --- Thoughts strip ---
    // The account holding the backend session expands the strip, writes a thought in the
    // composer and shares it; its bubble leads the strip, the viewer shows it and deletes it.
    void thoughtsCreateNoteAndSeeIt()
    {
        // Notes are written under the session's user: another saved account has none of its own.
        STEP(beHomeAs(m_newUsername, m_newUserId));
        window()->resize(390, 844);
        QQuickItem* strip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((strip = shown(u"thoughtsManager"_s)), 10000);
        QObject* state = qvariant_cast<QObject*>(strip->property("state"));
        QVERIFY(state);
        QQuickItem* toggle = shownItem(strip, u"thoughtsToggle"_s);
        STEP(waitStill(toggle));
        STEP(checkSeen(toggle));
        if (!state->property("expanded").toBool())
            STEP(click(toggle));
        QTRY_VERIFY(state->property("expanded").toBool());
        QQuickItem* create = nullptr;
        QTRY_VERIFY((create = shownItem(strip, u"createNoteButton"_s)));
        // The row opens by growing its clipped height while the button already sits at its
        // place: until the whole button shows, its centre lies over the filter chips below.
        QTRY_VERIFY(create->mapRectToItem(strip, QRectF(0, 0, create->width(), create->height()))
                        .bottom() <= strip->height());
        STEP(waitStill(shown(u"pageBody"_s)));
        STEP(checkSeen(create));
        STEP(checkControlsNamed(u"thoughts strip"_s));
        shot(u"40-thoughts-strip"_s);
        STEP(click(create));

        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shown(u"noteTextField"_s)));
        STEP(waitStill(field));
        const QString thought = u"thinking out loud "_s + test::uniqueSuffix();
        STEP(typeInto(field, thought));
        QTRY_COMPARE(shown(u"composerPreviewText"_s)->property("text").toString(), thought);
        STEP(checkControlsNamed(u"note composer"_s));
        shot(u"41-note-composer"_s);
        QQuickItem* share = shown(u"shareNoteButton"_s);
        STEP(checkSeen(share));
        STEP(click(share));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"noteTextField"_s), 10000);
        QString noteId;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(noteId =
                  sql(u"SELECT id FROM public.notes WHERE user_id = '%1' AND content = '%2'"_s.arg(
                      m_newUserId, thought)))
                 .isEmpty(),
            10000);

        QQuickItem* bubble = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bubble = shownItem(strip, u"noteBubble_"_s + noteId)), 10000);
        QTRY_VERIFY(shownNamedText(bubble, u"noteBubbleText"_s, thought));
        QTRY_VERIFY(shownNamedText(bubble, u"noteBubbleLabel"_s, u"You"_s));
        QCOMPARE(test::accessibleNameOf(bubble), u"Thought of You: "_s + thought);
        STEP(waitStill(bubble));
        STEP(checkSeen(bubble));
        shot(u"42-thoughts-strip-with-note"_s);
        STEP(click(bubble));

        QQuickItem* text = nullptr;
        QTRY_VERIFY((text = shown(u"noteViewerText"_s)));
        QCOMPARE(text->property("text").toString(), thought);
        QQuickItem* remove = shown(u"deleteNoteButton"_s);
        STEP(waitStill(remove));
        STEP(checkSeen(remove));
        STEP(checkControlsNamed(u"note viewer"_s));
        shot(u"43-note-viewer"_s);
        STEP(click(remove));
        QTRY_VERIFY(!shown(u"noteViewerText"_s));
        QTRY_COMPARE_WITH_TIMEOUT(
            sql(u"SELECT count(*) FROM public.notes WHERE id = '%1'"_s.arg(noteId)), u"0"_s, 10000);
        QTRY_VERIFY(!shownItem(strip, u"noteBubble_"_s + noteId));
    }

    // --- Earnings: the partner hub's requests, the settlement reports, the dashboard's refresh ---
    // Each runs as the account holding the backend session (see the withdrawal slot above).

    // A partner opens the hub from the pill, sends a message to the developers, an airdrop
    // request and a priority ticket through their sheets, and finds the three listed.
    void partnerHubRequestsSent()
    {
        QVERIFY(!m_newUserId.isEmpty());
        sql(u"INSERT INTO public.creator_partner_programs (creator_id, is_active, "
            "monetization_unlocked, verified_badge, program_tier) VALUES ('%1', true, true, true, "
            "'partner') ON CONFLICT (creator_id) DO UPDATE SET is_active = true, "
            "program_tier = 'partner'"_s.arg(m_newUserId));
        // The pill follows the programme read at the start.
        STEP(signInAs(m_newUsername, m_newUserId));
        window()->resize(390, 844);
        QQuickItem* pill = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pill = shown(u"partnerPill"_s)), 10000);
        STEP(click(pill));
        STEP(waitForPage(u"partnerDashboardScreen"_s));
        STEP(checkControlsNamed(u"partner hub"_s));

        struct Request
        {
            QString card, sheet, item, message;
        };
        const QString suffix = test::uniqueSuffix();
        const QList<Request> requests = {
            {u"developerCard"_s, u"developerSheet"_s, {}, u"Hello devs "_s + suffix},
            {u"airdropCard"_s, u"airdropSheet"_s, u"Gold Crown"_s, u"For my lounge "_s + suffix},
            {u"supportCard"_s, u"supportSheet"_s, {}, u"Upload stalls "_s + suffix},
        };
        for (const Request& request : requests) {
            QQuickItem* card = shownItem(page(), request.card);
            STEP(scrollTo(card));
            STEP(click(card));
            QObject* sheet = nullptr;
            QTRY_VERIFY2((sheet = openPopup(request.sheet)), qPrintable(request.sheet));
            if (!request.item.isEmpty())
                STEP(typeInto(shown(u"requestItemField"_s), request.item));
            STEP(typeInto(shown(u"requestTextArea"_s), request.message));
            STEP(checkControlsNamed(request.sheet));
            shot(u"44-"_s + request.sheet);
            STEP(click(shown(u"requestSend"_s)));
            QTRY_VERIFY(!sheet->property("visible").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(shownText(page(), request.message), 10000);
            // Its row is read out as one entry, the message included.
            QVERIFY(shownWhere(page(), [&](QQuickItem* item) {
                return test::accessibleNameOf(item).endsWith(u": "_s + request.message);
            }));
        }
        STEP(checkText(page(), u"Get Special Airdrop (1/2 Used)"_s));
        QCOMPARE(sql(u"SELECT string_agg(request_type || ':' || coalesce(item_details, '-'), ',' "
                     "ORDER BY created_at) FROM public.creator_connect WHERE creator_id = '%1' "
                     "AND message LIKE '%% %2'"_s.arg(m_newUserId, suffix)),
                 u"developer_contact:-,special_airdrop:Gold Crown,priority_support:-"_s);
        shot(u"45-partner-hub-requests"_s);
        STEP(click(shownItem(page(), u"hubBack"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }

    // Wide, the hub is a tab; its reports card opens the settlement reports with their chart,
    // totals and daily runs.
    void settlementReportsWithChart()
    {
        QVERIFY(!m_newUserId.isEmpty());
        sql(u"INSERT INTO public.creator_daily_earnings (creator_id, date, earning, total_zaps) "
            "SELECT '%1', current_date - n, 1.5 * n, 10 * n FROM generate_series(1, 4) AS n "
            "ON CONFLICT (creator_id, date) DO NOTHING"_s.arg(m_newUserId));
        STEP(beHomeAs(m_newUsername, m_newUserId));
        window()->resize(1400, 900);
        QTRY_VERIFY(shown(u"rightSide"_s));
        QQuickItem* pill = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pill = shown(u"partnerPill"_s)), 10000);
        STEP(click(pill));
        QQuickItem* hub = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((hub = shown(u"partnerDashboardScreen"_s)), 10000);
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = shownItem(hub, u"reportsCard"_s)), 10000);
        STEP(click(card));
        QObject* sheet = nullptr;
        QTRY_VERIFY((sheet = openPopup(u"settlementReportsSheet"_s)));
        QQuickItem* chart = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chart = shown(u"settlementChart"_s)), 10000);
        STEP(checkSeen(chart, false));
        STEP(checkText(window()->contentItem(), u"4 Runs"_s));
        // 10 + 20 + 30 + 40 zaps settled; yesterday's run on top.
        STEP(checkText(shown(u"settledZapsCard"_s), u"100"_s));
        STEP(checkText(window()->contentItem(), u"+$1.5000"_s));
        STEP(checkControlsNamed(u"settlement reports"_s));
        shot(u"46-settlement-reports"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        window()->resize(390, 844);
        QTRY_VERIFY(!shown(u"rightSide"_s));
    }

    // Pulled down, the dashboard loads again and shows the wallet as the backend has it now.
    void dashboardPullToRefresh()
    {
        QVERIFY(!m_newUserId.isEmpty());
        STEP(beHomeAs(m_newUsername, m_newUserId));
        window()->resize(390, 844);
        QQuickItem* layout = nullptr;
        QTRY_VERIFY((layout = shown(u"narrowLayout"_s)));
        QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 1));
        QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
        QQuickItem* balance = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((balance = shown(u"balanceValue"_s)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownText(page(), u"Updating"_s), 10000);
        sql(u"UPDATE public.creator_wallets SET wallet_balance_usd = 21.25 WHERE creator_id = "
            "'%1'"_s.arg(m_newUserId));
        QVERIFY(balance->property("text").toString() != u"$21.25"_s);

        QQuickItem* flick = shown(u"earningsFlick"_s);
        QVERIFY(flick);
        flick->setProperty("contentY", 0);
        QQuickItem* score = shown(u"scoreValue"_s);
        STEP(waitStill(score));
        const QPoint from = centre(score);
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(window(), from + QPoint(0, step * 12), 16);
        const qreal threshold = shown(u"zapScoreContent"_s)->property("pullThreshold").toReal();
        QTRY_VERIFY(flick->property("verticalOvershoot").toReal() < -threshold);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, from + QPoint(0, 240), 16);
        QTRY_COMPARE_WITH_TIMEOUT(balance->property("text").toString(), u"$21.25"_s, 10000);
        STEP(checkSeen(balance, false));
        shot(u"47-dashboard-refreshed"_s);
        QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 0));
    }

    // --- Own profile: song, photo, banner and name (profiles slice) ---

    // The song picker's search is an outside service (faked here); the chosen song is stored
    // and the settings page still shows it after a restart.
    void settingsProfileSongSurvivesRestart()
    {
        QVERIFY(!m_username.isEmpty());
        const QByteArray answer =
            R"({"resultCount":1,"results":[{"trackId":7001,"trackName":"Harbour Lights",)"
            R"("artistName":"The Road Band","artworkUrl100":"","previewUrl":""}]})";
        test::FakeHttpServer songs([&](const test::FakeHttpServer::Request& request) {
            if (request.url.path() == u"/search"_s)
                return test::FakeHttpServer::Reply{200, answer};
            return test::FakeHttpServer::Reply{404, "{}"};
        });
        // Settings read the process environment before the .env file.
        const QByteArray noCatalogue = qgetenv("ITUNES_HOST");
        qputenv("ITUNES_HOST", songs.origin().toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("ITUNES_HOST", noCatalogue); });
        sql(u"DELETE FROM public.profile_music WHERE user_id = '%1'"_s.arg(m_profileId));
        const auto openSettings = [&] {
            STEP(signInAs(m_username, m_profileId));
            window()->resize(390, 844);
            QQuickItem* menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
            STEP(click(menu));
            STEP(waitForPage(u"settingsScreen"_s));
        };
        STEP(openSettings());
        QVERIFY(!shownItem(page(), u"songPill"_s));
        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = shownItem(page(), u"addMusicTile"_s)), 10000);
        STEP(scrollTo(tile));
        STEP(click(tile));
        QQuickItem* select = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((select = shown(u"selectButton"_s)), 10000);
        QTRY_VERIFY(shownText(shown(u"musicScreen"_s), u"Harbour Lights"_s));
        STEP(waitStill(select));
        STEP(checkControlsNamed(u"music picker"_s));
        shot(u"50-profile-music-picker"_s);
        STEP(click(select));
        QTRY_VERIFY(!shown(u"musicScreen"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shownNamedText(page(), u"songTitle"_s, u"Harbour Lights"_s),
                                 10000);
        STEP(checkText(window()->contentItem(), u"Profile music updated"_s));
        QCOMPARE(sql(u"SELECT apple_music_id || '|' || song_artist FROM public.profile_music "
                     "WHERE user_id = '%1' AND is_active"_s.arg(m_profileId)),
                 u"7001|The Road Band"_s);

        STEP(openSettings());
        QQuickItem* title = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (title = shownNamedText(page(), u"songTitle"_s, u"Harbour Lights"_s)), 10000);
        STEP(checkSeen(title, false));
        shot(u"51-profile-song-after-restart"_s);
    }

    // The photo sheet's "Change Profile Picture" and the banner button each pick a picture
    // through the file dialog; both pictures show again after a restart.
    void settingsPhotoAndBannerSurviveRestart()
    {
        QVERIFY(!m_username.isEmpty());
        const auto pictureFile = [&](const QString& name, const QColor& colour) {
            QImage picture(160, 120, QImage::Format_RGB32);
            picture.fill(colour);
            const QString path = m_home.filePath(name);
            return picture.save(path) ? path : QString();
        };
        const QColor photoColour(0x2e, 0xb8, 0x5c);
        const QColor bannerColour(0xd9, 0x3a, 0x8f);
        const QString photoPath = pictureFile(u"road-photo.png"_s, photoColour);
        const QString bannerPath = pictureFile(u"road-banner.jpg"_s, bannerColour);
        QVERIFY(!photoPath.isEmpty() && !bannerPath.isEmpty());
        const auto openSettings = [&] {
            STEP(signInAs(m_username, m_profileId));
            window()->resize(390, 844);
            QQuickItem* menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
            STEP(click(menu));
            STEP(waitForPage(u"settingsScreen"_s));
        };
        const auto pick = [&](const QString& path) {
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"fileDialogListView"_s), 10000);
            QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
            QQuickItem* location = nullptr;
            QTRY_VERIFY((location = window()->activeFocusItem()) &&
                        location->inherits("QQuickTextInput"));
            QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
            typeKeys(path);
            QTRY_COMPARE(location->property("text").toString(), path);
            QTest::keyClick(window(), Qt::Key_Return);
            QTRY_VERIFY(!shown(u"fileDialogListView"_s));
        };
        // The middle of the item shows the picture's colour.
        const auto shows = [&](QQuickItem* item, const QColor& colour) {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const QRgb pixel = window()->grabWindow().pixel(centre.toPoint());
            return colourDistance(pixel, colour.rgb()) < 60;
        };

        STEP(openSettings());
        QQuickItem* photo = shownItem(page(), u"settingsPhoto"_s);
        STEP(click(photo));
        QQuickItem* change = nullptr;
        QTRY_VERIFY((change = shown(u"changePhoto"_s)));
        // The sheet slides up from below the window: wait until its last row is in and still.
        QTRY_VERIFY(
            change->mapRectToScene(QRectF(0, 0, change->width(), change->height())).bottom() <=
            window()->height());
        STEP(waitStill(change));
        QVERIFY(shown(u"viewPhoto"_s) && shown(u"addThought"_s));
        STEP(checkControlsNamed(u"photo sheet"_s));
        shot(u"52-photo-sheet"_s);
        STEP(click(change));
        STEP(pick(photoPath));
        QTRY_VERIFY_WITH_TIMEOUT(shows(photo, photoColour), 20000);

        QQuickItem* bannerButton = shownItem(page(), u"changeBannerButton"_s);
        STEP(checkSeen(bannerButton));
        STEP(click(bannerButton));
        STEP(pick(bannerPath));
        QQuickItem* banner = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (banner = shownItem(page(), u"bannerImage"_s)) && shows(banner, bannerColour), 20000);
        shot(u"53-photo-and-banner"_s);
        const QString stored = sql(u"SELECT avatar_url || '|' || banner_url FROM public.profiles "
                                   "WHERE id = '%1'"_s.arg(m_profileId));
        QVERIFY2(stored.contains(u"/avatars/"_s + m_profileId + u"/profile.png"_s),
                 qPrintable(stored));
        QVERIFY2(stored.contains(u"/banners/"_s + m_profileId + u'_'), qPrintable(stored));

        STEP(openSettings());
        photo = shownItem(page(), u"settingsPhoto"_s);
        QVERIFY(photo);
        QTRY_VERIFY_WITH_TIMEOUT(shows(photo, photoColour), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (banner = shownItem(page(), u"bannerImage"_s)) && shows(banner, bannerColour), 20000);
        shot(u"54-photo-and-banner-after-restart"_s);
    }

    // The rename field starts from the name the profile holds, not the one the shell's account
    // remembered; a saved name is stored, and a stored name shows after a restart.
    void settingsRenameStartsFromStoredName()
    {
        QVERIFY(!m_username.isEmpty());
        const QString stored = u"road_"_s + test::uniqueSuffix().left(6);
        const QString renamed = stored + u"_x"_s;
        sql(u"UPDATE public.profiles SET username = '%1' WHERE id = '%2'"_s.arg(stored,
                                                                                m_profileId));
        const auto restore = qScopeGuard([&] {
            sql(u"UPDATE public.profiles SET username = '%1' WHERE id = '%2'"_s.arg(m_username,
                                                                                    m_profileId));
        });
        const auto openRename = [&](const QString& listed, const QString& expected) {
            STEP(signInAs(listed, m_profileId));
            window()->resize(390, 844);
            QQuickItem* menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
            STEP(click(menu));
            STEP(waitForPage(u"settingsScreen"_s));
            STEP(click(shownItem(page(), u"renameButton"_s)));
            QQuickItem* field = nullptr;
            QTRY_VERIFY((field = shown(u"renameField"_s)));
            QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), expected, 10000);
        };
        STEP(openRename(stored, stored));
        QQuickItem* field = shown(u"renameField"_s);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_End);
        typeKeys(u"_x"_s);
        QTRY_COMPARE(field->property("text").toString(), renamed);
        STEP(checkControlsNamed(u"rename dialog"_s));
        shot(u"55-rename-dialog"_s);
        STEP(click(shown(u"renameSave"_s)));
        QTRY_VERIFY(!shown(u"renameDialog"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shownNamedText(page(), u"settingsUsername"_s, u"@"_s + renamed),
                                 10000);
        QCOMPARE(sql(u"SELECT username FROM public.profiles WHERE id = '%1'"_s.arg(m_profileId)),
                 renamed);

        // The shell's account still holds the name it signed in with; the page reopened from it
        // gives the field the stored one, here changed meanwhile on another device.
        const QString elsewhere = stored + u"_y"_s;
        sql(u"UPDATE public.profiles SET username = '%1' WHERE id = '%2'"_s.arg(elsewhere,
                                                                                m_profileId));
        STEP(click(shownItem(page(), u"settingsBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
        STEP(click(shown(u"menuButton"_s)));
        STEP(waitForPage(u"settingsScreen"_s));
        STEP(click(shownItem(page(), u"renameButton"_s)));
        QTRY_VERIFY((field = shown(u"renameField"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), elsewhere, 10000);
        STEP(click(shown(u"renameCancel"_s)));
        QTRY_VERIFY(!shown(u"renameDialog"_s));

        STEP(openRename(elsewhere, elsewhere));
        STEP(click(shown(u"renameCancel"_s)));
        QTRY_VERIFY(!shown(u"renameDialog"_s));
    }

    // --- Drop publishing: text drops ---
    // A text drop from the chat: TEXT OR LINK, a canvas, two texts and a sticker laid over one
    // another in the editor, "Next" to the share page, its title and lock switch, Drop; the
    // editor closes, the chat shows the card (and no drop drawer), and the viewer draws the
    // layers in the order the editor showed them. The sticker catalogue is an outside service,
    // faked here.
    void publishTextDropFromChat()
    {
        QVERIFY(!m_username.isEmpty());
        const QString suffix = test::uniqueSuffix().left(4);
        const QString words = u"Tide tables "_s + suffix;
        const QString second = u"Low water "_s + suffix;
        const QString title = u"Harbour notes "_s + suffix;
        const QByteArray sticker = jpegOf(QColor(0x30, 0xA0, 0x60));
        QString origin;
        test::FakeHttpServer giphy([&](const test::FakeHttpServer::Request& request) {
            if (request.url.path() == u"/sticker.jpg"_s)
                return test::FakeHttpServer::Reply{200, sticker, 0, "image/jpeg"};
            const QString url = origin + u"/sticker.jpg"_s;
            return test::FakeHttpServer::Reply{
                200, R"({"data":[{"type":"gif","id":"s1","images":{"fixed_width":{"url":")" +
                         url.toUtf8() + R"("},"original":{"url":")" + url.toUtf8() + R"("}}}]})"};
        });
        origin = giphy.origin();
        // Settings read the process environment before the .env file.
        qputenv("GIPHY_API_HOST", origin.toUtf8());
        qputenv("GIPHY_API_KEY", "RoadTestKey0123456789abcdefABCDEF");
        const auto unset = qScopeGuard([] {
            qunsetenv("GIPHY_API_HOST");
            qunsetenv("GIPHY_API_KEY");
        });
        STEP(signInAs(m_username, m_profileId));
        STEP(openChat());
        QQuickItem* editor = openTextDropEditor(3);
        QVERIFY(editor);
        TextDropEditorState* canvas = canvasOf(editor);
        STEP(addTextLayer(editor, words));
        STEP(addTextLayer(editor, second));
        QVERIFY(shown(u"textDropSheetHandle"_s));
        STEP(click(shown(u"textDropMedia"_s)));
        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = shown(u"stickerTile"_s)), 10000);
        STEP(waitStill(tile));
        STEP(click(tile));
        QTRY_COMPARE(canvas->layerCount(), 3);
        QObject* sheet = window()->findChild<QObject*>(u"stickerSheet"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(canvas->layers().at(0).isSticker());

        // All three lie over the canvas's centre; a click there takes the one drawn on top.
        const QList<int> order = creation::stackingOrder(canvas->layers());
        const auto layerName = [&](int index) {
            const creation::EditorLayer& layer = canvas->layers().at(index);
            return layer.isSticker() ? u"sticker"_s : layer.text;
        };
        QStringList drawn;
        for (int index : order)
            drawn << layerName(index);
        QCOMPARE(drawn, (QStringList{u"sticker"_s, second, words}));
        QQuickItem* area = shown(u"textDropCanvas"_s);
        STEP(click(area));
        QTRY_COMPARE(canvas->selectedIndex(), order.last());
        shot(u"49-text-drop-overlapping-layers"_s);

        STEP(click(shown(u"textDropNext"_s)));
        QQuickItem* share = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((share = shown(u"communityMomentShareScreen"_s)), 10000);
        QTRY_VERIFY(!shown(u"textDropPages"_s)->property("busy").toBool());
        // The sheet's handle steps aside for the page's title; the back arrow stands out.
        QVERIFY(!shown(u"textDropSheetHandle"_s));
        STEP(checkSeen(shownItem(share, u"momentShareClose"_s)));
        // An editor drop needs no file: Drop is ready at once and counts none.
        QQuickItem* drop = shownItem(share, u"momentShareDrop"_s);
        QVERIFY(drop);
        QVERIFY(drop->isEnabled());
        QCOMPARE(drop->property("text").toString(), u"Drop "_s);

        STEP(click(shownItem(share, u"externalTitleCard"_s)));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shown(u"externalTitleEditor"_s)));
        STEP(typeInto(field, title));
        STEP(click(shown(u"externalTitleDone"_s)));
        QTRY_VERIFY(!shown(u"externalTitleEditor"_s));
        STEP(checkText(share, title));
        // Unlocked, so that its creator sees it play without paying for it.
        QQuickItem* monetize = shownItem(share, u"monetizeSwitch"_s);
        STEP(scrollTo(monetize));
        STEP(click(monetize));
        QTRY_VERIFY(!monetize->property("checked").toBool());
        QTRY_VERIFY(!shownItem(share, u"unlockChoice1"_s));
        STEP(checkControlsNamed(u"text drop share"_s));
        shot(u"50-text-drop-share"_s);
        STEP(click(drop));

        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"textDropEditorScreen"_s), 15000);
        QCOMPARE(pageName(), u"communityMessagesScreen"_s);
        const QString momentId =
            sql(u"SELECT id FROM public.moments WHERE external_title = '%1'"_s.arg(title));
        QVERIFY2(!momentId.isEmpty(), qPrintable(title));
        QCOMPARE(sql(u"SELECT m.drop_type || '|' || m.media_url || '|' || m.is_locked || '|' || "
                     "m.bg_style || '|' || a.r2_key || '|' || a.is_link || '|' || c.media_url FROM "
                     "public.moments m JOIN public.moment_assets a ON a.moment_id = m.id JOIN "
                     "public.community_messages c ON c.moment_id = m.id WHERE m.id = '%1'"_s.arg(
                         momentId)),
                 u"text|inline://text-drop|false|3|text-drop:%1|false|inline://text-drop/%1"_s.arg(
                     momentId));
        // Publishing leaves the chat as it was: the drop drawer stays closed.
        QTest::qWait(500);
        QVERIFY(!shown(u"dropTextOrLink"_s));

        STEP(openDropCard(title, u"51-text-drop-in-chat"_s));
        QQuickItem* stage = waitShown(u"momentStage"_s);
        QVERIFY(stage);
        QQuickItem* text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((text = shownText(stage, words)), 10000);
        QTRY_COMPARE(stage->opacity(), 1.0);
        STEP(checkSeen(text, false));
        QVERIFY(!shownItem(m_viewer, u"momentLockedOverlay"_s));
        // The viewer's elements from the bottom up, as the editor drew them.
        const auto viewerOrder = [&] {
            QList<std::pair<qreal, QString>> elements;
            const QList<QQuickItem*> children = stage->childItems();
            for (QQuickItem* child : children) {
                const QVariantMap element = child->property("modelData").toMap();
                if (element.isEmpty())
                    continue;
                const QString type = element.value(u"type"_s).toString();
                elements.append({child->z(), type == u"sticker"_s
                                                 ? type
                                                 : element.value(u"text"_s).toString()});
            }
            std::stable_sort(elements.begin(), elements.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            QStringList names;
            for (const auto& element : std::as_const(elements))
                names << element.second;
            return names;
        };
        QTRY_COMPARE(viewerOrder(), drawn);
        shot(u"52-text-drop-viewer"_s);
        STEP(leaveViewerAndChat());
    }

    // --- Pages of a wide tab ---
    // Wide, the settings page is a tab whose own pages start empty: the bio editor opened there
    // closes with its back arrow and after Save, showing the settings again.
    void settingsTabEditorCloses()
    {
        STEP(beHomeAs(m_username, m_profileId));
        window()->resize(1400, 900);
        QTRY_VERIFY(shown(u"rightSide"_s));
        QQuickItem* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
        STEP(click(menu));
        const auto openEditor = [&] {
            QQuickItem* tile = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((tile = shown(u"addBioTile"_s)), 10000);
            STEP(scrollTo(tile));
            STEP(click(tile));
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"bioEditorScreen"_s), 10000);
            QTRY_VERIFY(shown(u"bioField"_s) && shown(u"bioField"_s)->hasActiveFocus());
        };
        STEP(openEditor());
        STEP(click(shown(u"bioEditorBack"_s)));
        QTRY_VERIFY(!shown(u"bioEditorScreen"_s));
        QTRY_VERIFY(shown(u"addBioTile"_s));

        STEP(openEditor());
        const QString bio = u"Wide tab bio "_s + test::uniqueSuffix();
        QTest::keySequence(window(), QKeySequence::SelectAll);
        QTest::keyClick(window(), Qt::Key_Delete);
        typeKeys(bio);
        QQuickItem* save = shown(u"bioSaveButton"_s);
        STEP(checkSeen(save));
        shot(u"60-wide-bio-editor"_s);
        STEP(click(save));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"bioEditorScreen"_s), 10000);
        QCOMPARE(sql(u"SELECT bio FROM public.profiles WHERE id = '%1'"_s.arg(m_profileId)), bio);
        shot(u"61-wide-settings-after-save"_s);
        window()->resize(390, 844);
    }

    // --- Changes made elsewhere reach the open chat ---
    // A member's open chat follows the admins' writes as they land: a mute closes the composer,
    // unmuted while only admins may send it says that, and a removal closes the chat to the
    // home page with a message.
    void openChatFollowsMuteRulesAndRemoval()
    {
        STEP(beHomeAs(m_newUsername, m_newUserId));
        const QString membership =
            u"community_id = '%1' AND user_id = '%2'"_s.arg(m_communityId, m_newUserId);
        const auto rejoin = [&] {
            sql(u"INSERT INTO public.community_members (community_id, user_id, role, status) "
                "VALUES ('%1', '%2', 'member', 'active') ON CONFLICT (community_id, user_id) DO "
                "UPDATE SET role = 'member', status = 'active', muted = false"_s.arg(m_communityId,
                                                                                     m_newUserId));
        };
        rejoin();
        STEP(openChat());
        if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
            STEP(click(start));
            QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        }
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"composerField"_s), 10000);

        sql(u"UPDATE public.community_members SET muted = true WHERE "_s + membership);
        QTRY_VERIFY_WITH_TIMEOUT(!shownItem(page(), u"composerField"_s), 5000);
        STEP(checkText(page(), u"Muted by admin"_s));
        shot(u"62-muted-while-open"_s);

        sql(u"UPDATE public.communities SET settings = coalesce(settings, '{}'::jsonb) || "
            "'{\"only_admins_can_send\": true}' WHERE id = '%1'; UPDATE "
            "public.community_members SET muted = false WHERE %2"_s.arg(m_communityId, membership));
        QTRY_VERIFY_WITH_TIMEOUT(shownText(page(), u"Only admins can send messages"_s), 5000);
        QVERIFY(!shownText(page(), u"Muted by admin"_s));
        QVERIFY(!shownItem(page(), u"composerField"_s));
        shot(u"63-only-admins-while-open"_s);

        sql(u"UPDATE public.communities SET settings = settings - 'only_admins_can_send' WHERE "
            "id = '%1'"_s.arg(m_communityId));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"composerField"_s), 5000);

        sql(u"DELETE FROM public.community_members WHERE "_s + membership);
        STEP(waitForPage(u"homeShell"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shownNamedText(window()->contentItem(), u"snackBarText"_s,
                                                u"You were removed from this community."_s),
                                 5000);
        shot(u"64-removed-while-open"_s);
        rejoin();

        // Wide, the chat is a tab: removed, the tab closes and the notice shows in its pane.
        const QString removed = u"You were removed from this community."_s;
        QTRY_VERIFY_WITH_TIMEOUT(
            !shownNamedText(window()->contentItem(), u"snackBarText"_s, removed), 10000);
        window()->resize(1400, 900);
        QTRY_VERIFY(shown(u"rightSide"_s));
        QQuickItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + m_communityId)), 10000);
        STEP(waitStill(card));
        STEP(click(card));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"tabScreenHost"_s) &&
                                     shownItem(shown(u"tabScreenHost"_s), u"composerField"_s),
                                 10000);
        sql(u"DELETE FROM public.community_members WHERE "_s + membership);
        QQuickItem* notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (notice = shownNamedText(window()->contentItem(), u"snackBarText"_s, removed)), 5000);
        QQuickItem* pane = shown(u"rightSide"_s);
        const QRectF paneBox = pane->mapRectToScene(pane->boundingRect());
        const QRectF noticeBox = notice->mapRectToScene(notice->boundingRect());
        QVERIFY2(
            paneBox.contains(noticeBox),
            qPrintable(u"the notice at %1,%2 lies outside the pane from %3"_s.arg(noticeBox.x())
                           .arg(noticeBox.y())
                           .arg(paneBox.x())));
        shot(u"64-removed-while-open-wide"_s);
        rejoin();
        window()->resize(390, 844);
    }

    // Wide: a profile opened as a tab from the search opens its follower list inside the tab,
    // and the list's back arrow returns to the profile.
    void wideProfileTabOpensFollowList()
    {
        STEP(beHomeAs(m_username, m_profileId));
        QString peerName;
        const QString peer = m_backend->createProfileOrWarn(&peerName);
        QVERIFY(!peer.isEmpty());
        sql(u"INSERT INTO public.followers (follower_id, following_id, status) VALUES ('%1', "
            "'%2', 'accepted')"_s.arg(m_newUserId, peer));
        window()->resize(1400, 900);
        QTRY_VERIFY(shown(u"rightSide"_s));
        STEP(click(shown(u"searchBar"_s)));
        QQuickItem* host = nullptr;
        QTRY_VERIFY((host = shown(u"tabScreenHost"_s)));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shownItem(host, u"searchField"_s)));
        STEP(click(shownItem(host, u"section_1"_s)));
        STEP(typeInto(field, peerName));
        QQuickItem* result = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (result = shownText(shownItem(host, u"accountResults"_s), peerName)), 10000);
        STEP(click(result));
        QQuickItem* profile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((profile = shownItem(host, u"otherUsersProfileScreen"_s)), 10000);
        QQuickItem* followers = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((followers = shownItem(profile, u"followersStat"_s)), 15000);
        STEP(waitStill(followers));
        STEP(click(followers));
        QQuickItem* list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = shownItem(host, u"followListScreen"_s)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shownText(list, m_newUsername), 10000);
        shot(u"65-wide-profile-tab-followers"_s);
        STEP(click(shownItem(list, u"followListBackButton"_s)));
        QTRY_VERIFY(!shownItem(host, u"followListScreen"_s));
        QTRY_VERIFY(shownItem(host, u"followersStat"_s));
        window()->resize(390, 844);
    }

    // --- No control covers another ---

    // Narrow and wide, on the screens where controls were found on top of each other: the
    // earnings page under the partner pill and the notification handle, the chat while the
    // composer holds several lines, a video drop in the viewer with its Reply pill, and the
    // community's settings with the members list. Each list is looked at scrolled to its end,
    // where nothing can move out from under what floats over it.
    void noControlCoversAnother_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("width");
        for (const char* screen : {"earnings", "chat composer", "video drop", "members list"}) {
            for (const int width : {420, 1400})
                QTest::addRow("%s at %d px", screen, width) << QString::fromLatin1(screen) << width;
        }
    }
    void noControlCoversAnother()
    {
        QFETCH(QString, screen);
        QFETCH(int, width);
        const bool wide = width >= 768;
        const auto restore = qScopeGuard([&] {
            if (window())
                window()->resize(390, 844);
        });
        const QString step = screen + u'-' + QString::number(width);
        // Where the screen shows: the tab in a wide window, the page in a narrow one.
        const auto host = [&]() -> QQuickItem* {
            return wide ? shown(u"tabScreenHost"_s) : page();
        };
        // The community's chat, opened from the home list.
        const auto openChatHere = [&] {
            STEP(beHomeAs(m_username, m_profileId));
            window()->resize(width, wide ? 900 : 844);
            QQuickItem* card = nullptr;
            if (!wide) {
                QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
                STEP(waitStill(card));
                STEP(openChat());
                return;
            }
            QTRY_VERIFY(shown(u"rightSide"_s));
            QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
            STEP(waitStill(card));
            STEP(click(card));
            QTRY_VERIFY_WITH_TIMEOUT(host() && shownItem(host(), u"messageList"_s), 10000);
        };
        // Every list shown at its end.
        const auto scrollListsToTheirEnd = [&] {
            const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
                if (!item->isVisible())
                    return;
                if (item->inherits("QQuickFlickable") &&
                    item->property("contentHeight").toReal() > item->height() + 1)
                    item->setProperty("contentY", item->property("contentHeight").toReal() +
                                                      item->property("originY").toReal() -
                                                      item->height() +
                                                      item->property("bottomMargin").toReal());
                const QList<QQuickItem*> children = item->childItems();
                for (QQuickItem* child : children)
                    visit(child);
            };
            visit(window()->contentItem());
        };

        if (screen == u"earnings"_s) {
            sql(u"INSERT INTO public.creator_partner_programs (creator_id, is_active, "
                "monetization_unlocked, verified_badge, program_tier) VALUES ('%1', true, true, "
                "true, 'partner') ON CONFLICT (creator_id) DO UPDATE SET is_active = true, "
                "program_tier = 'partner'"_s.arg(m_newUserId));
            STEP(signInAs(m_newUsername, m_newUserId));
            window()->resize(width, wide ? 900 : 844);
            QQuickItem* layout = nullptr;
            QTRY_VERIFY((layout = shown(u"narrowLayout"_s)));
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"partnerPill"_s), 10000);
            QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 1));
            QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"withdrawalsRefresh"_s), 10000);
            // The once-per-installation offer (seen here when the earnings walk did not run
            // first) would leave only itself to look at.
            if (QObject* prompt = openPopup(u"monetizationPromptDialog"_s)) {
                STEP(click(shown(u"startEarningButton"_s)));
                QTRY_VERIFY(!prompt->property("visible").toBool());
            }
            // Wide, the pages slide within their pane: nothing of them is left on the pane
            // beside, which looks the same after a slide away and back.
            if (wide) {
                QQuickItem* beside = nullptr;
                QTRY_VERIFY((beside = shown(u"rightSide"_s)));
                const auto besideNow = [&] {
                    return window()->grabWindow().copy(
                        beside->mapRectToScene(beside->boundingRect()).toAlignedRect());
                };
                QImage before;
                QTRY_VERIFY([&] { // at rest: the offer's shade has gone
                    const QImage last = std::exchange(before, besideNow());
                    return before == last;
                }());
                for (const int to : {0, 1}) {
                    QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, to));
                    QTRY_COMPARE(layout->property("pagePosition").toReal(), qreal(to));
                }
                QVERIFY2(besideNow() == before, "the pages' slide left marks on the pane beside");
            }
        } else if (screen == u"chat composer"_s) {
            STEP(openChatHere());
            QQuickItem* field = shownItem(host(), u"composerField"_s);
            // The wide tab may still be sliding in: the field is clicked where it rests.
            QVERIFY(field);
            STEP(waitStill(field));
            QQuickTest::qWaitForPolish(window());
            STEP(click(field));
            QTRY_VERIFY(field->hasActiveFocus());
            for (const QString& line : {u"Tide"_s, u"at"_s, u"six"_s}) {
                typeKeys(line);
                QTest::keyClick(window(), Qt::Key_Return, Qt::ShiftModifier);
            }
            typeKeys(u"pier"_s);
            QTRY_COMPARE(field->property("lineCount").toInt(), 4);
        } else if (screen == u"video drop"_s) {
            const QString suffix = test::uniqueSuffix();
            QFile clip(QStringLiteral(KORVANTIS_DEMO_MOMENTS) + u"/waves.mp4"_s);
            QVERIFY(clip.open(QIODevice::ReadOnly));
            const QString url =
                storePublicFile(u"cover-%1.mp4"_s.arg(suffix), clip.readAll(), u"video/mp4"_s);
            const QString id = u"cover-video-"_s + suffix;
            const QString title = u"Harbour clip "_s + suffix.left(6);
            sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
                "in_drop_title, monetize_to_watch_limit) VALUES ('%1', '%2', '%3', 'video', "
                "'%4', 'Low tide', 0); INSERT INTO public.community_messages (community_id, "
                "sender_id, message_text, message_type, moment_id, attachment_metadata) VALUES "
                "('%5', '%2', '%4', 'moment', '%1', '{}'::jsonb); SELECT 1"_s.arg(
                    id, m_profileId, url, title, m_communityId));
            STEP(openChatHere());
            QQuickItem* card = nullptr;
            // The card nearest the row's text that reads the title.
            const auto cardOfTitle = [&]() -> QQuickItem* {
                for (QQuickItem* up = shownText(host(), title); up; up = up->parentItem())
                    if (QQuickItem* found = shownItem(up, u"momentCard"_s))
                        return found;
                return nullptr;
            };
            QTRY_VERIFY_WITH_TIMEOUT((card = cardOfTitle()), 10000);
            STEP(waitStill(card));
            STEP(click(card));
            QTRY_VERIFY_WITH_TIMEOUT((m_viewer = shown(u"momentWatchScreen"_s)), 10000);
            QQuickItem* video = waitShown(u"momentVideo"_s);
            // The video's own controls show after a tap on the picture.
            QVERIFY(waitShown(u"momentReplyPill"_s));
            STEP(click(video));
            QQuickItem* controls = waitShown(u"videoControls"_s);
            QVERIFY(controls);
            QTRY_VERIFY(controls->isEnabled() && controls->opacity() > 0.9);
        } else {
            STEP(openChatHere());
            STEP(click(shownItem(host(), u"chatTitle"_s)));
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"communitySettingsScreen"_s), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(shown(u"memberTile"_s), 10000);
            // A name with room beside it shows whole (it was cut, wide, a few letters short).
            // The owner's tile, wherever the list puts it.
            const auto ownerName = [&](QQuickItem* candidate) {
                if (candidate->property("text").toString() != m_username || candidate->width() <= 0)
                    return false;
                for (QQuickItem* up = candidate; up; up = up->parentItem()) {
                    if (up->objectName() == u"memberTile"_s)
                        return true;
                }
                return false;
            };
            QQuickItem* name = nullptr;
            QTRY_VERIFY((name = shownWhere(window()->contentItem(), ownerName)));
            QTRY_VERIFY2(
                !name->property("truncated").toBool(),
                qPrintable(u"%1 px of %2"_s.arg(name->width()).arg(name->implicitWidth())));
        }
        QTest::qWait(300); // animations settle
        scrollListsToTheirEnd();
        QTest::qWait(300);
        shot(u"cover-"_s + step);
        QStringList faults;
        QTRY_VERIFY2((faults = test::overlappingControls(window())).isEmpty(),
                     qPrintable(step + u":\n  "_s + faults.join(u"\n  "_s)));

        // Back to a plain home page for the next row.
        if (m_viewer && shown(u"momentWatchScreen"_s)) {
            QTest::keyClick(window(), Qt::Key_Escape);
            QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
        }
        m_viewer = nullptr;
        quit();
    }
};

// As main(): the web engine is readied before the application object exists.
int main(int argc, char* argv[])
{
    prepareGameWebEngine();
    QGuiApplication app(argc, argv);
    Application::prepareUiRuntime();
    TestMainRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_road.moc"
