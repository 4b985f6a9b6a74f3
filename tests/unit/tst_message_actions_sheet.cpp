#include "application.h"
#include "features/chat/screen/message_actions.h"
#include "features/chat/timeline/chat_timeline.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

// The sheet and the bulk chooser over a stand-in for the chat's state that carries real actions.
const QByteArray SheetScene = R"(
Rectangle {
    id: root
    property var actions: null
    property var chosen: []
    color: "#f7f7fb"
    QtObject {
        id: chat
        property string me: "me"
        property var senders: null
        property var reactions: null
        property var actions: root.actions
        signal snackRequested(string text, bool isError)
    }
    MessageActionsSheet {
        objectName: "sheet"
        chat: chat
        onReportRequested: row => root.chosen = root.chosen.concat(["report " + row.id])
        onReactRequested: (id, emoji) => root.chosen = root.chosen.concat(["react " + id])
    }
    BulkDeleteSheet { objectName: "bulk"; chat: chat }
})";

// The chat's list over a real timeline, with the same stand-in for the chat's state.
const QByteArray ListScene = R"(
Rectangle {
    id: root
    property var actions: null
    property var timeline: null
    color: "#f7f7fb"
    QtObject {
        id: chat
        property string me: "me"
        property string communityName: "Lounge"
        property string communityId: "c1"
        property var avatarUrl: null
        property var cardAsset: null
        property var senders: null
        property var permission: null
        property bool selectionMode: false
        property var actions: root.actions
        property var timeline: root.timeline
        property var messages: root.timeline ? root.timeline.model : null
    }
    MessageList { services: sceneServices; objectName: "messages"; anchors.fill: parent; chat: chat }
})";

QVariantMap message(const QString& id, const QString& sender, const QString& text)
{
    return {{u"id"_s, id},
            {u"sender_id"_s, sender},
            {u"message_text"_s, text},
            {u"message_type"_s, u"text"_s},
            {u"created_at"_s, u"2026-03-01T09:00:00Z"_s}};
}

bool shown(QQuickWindow& window, const QString& name)
{
    QQuickItem* item = test::findItem(window.contentItem(), name);
    return item && item->isVisible();
}

// Clicks a named item once the sheet's layout has placed it inside the window.
void clickWhenPlaced(test::QmlScene& scene, const QString& name)
{
    QQuickItem* item = nullptr;
    QTRY_VERIFY((item = test::findItem(scene.window().contentItem(), name)) &&
                scene.window().contentItem()->contains(scene.centre(item)));
    scene.click(item);
}

} // namespace

// The actions as drawn: the entries a message allows, an entry that closes the sheet and then
// runs, entries answered elsewhere leaving through signals, the bulk chooser, and a jump that
// brings its message into the list's view.
class TstMessageActionsSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }
    void cleanupTestCase() { m_app.reset(); }

    void entriesCloseTheSheetAndRun()
    {
        ChatTimeline timeline(u"c1"_s, {{}, nullptr, [] { return u"me"_s; }, {}});
        timeline.appendOrReplace(message(u"m1"_s, u"other"_s, u"hello"_s));
        MessageActions::Dependencies dependencies;
        dependencies.timeline = &timeline;
        dependencies.me = [] { return u"me"_s; };
        MessageActions actions(dependencies);
        test::QmlScene scene(SheetScene, {420, 1400});
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
        scene.root()->setProperty("actions", QVariant::fromValue(&actions));
        QObject* sheet = scene.find(u"sheet"_s);

        const QVariant idless = QVariantMap{{u"message_text"_s, u"x"_s}};
        const QVariant row = message(u"m1"_s, u"other"_s, u"hello"_s);
        QVariant opened;
        QMetaObject::invokeMethod(sheet, "openFor", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, idless));
        QCOMPARE(opened, QVariant(false));
        QMetaObject::invokeMethod(sheet, "openFor", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, row));
        QCOMPARE(opened, QVariant(true));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(shown(scene.window(), u"messageAction_report"_s));
        QVERIFY(shown(scene.window(), u"messageAction_copy"_s));
        QVERIFY(
            !test::findItem(scene.window().contentItem(), u"messageAction_deleteForEveryone"_s));

        clickWhenPlaced(scene, u"messageAction_select"_s);
        QTRY_VERIFY(actions.selectionMode());
        QCOMPARE(actions.selectedIds(), QStringList{u"m1"_s});
        QTRY_VERIFY(!sheet->property("visible").toBool());

        QMetaObject::invokeMethod(sheet, "openFor", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, row));
        QTRY_VERIFY(sheet->property("opened").toBool());
        clickWhenPlaced(scene, u"messageAction_report"_s);
        QTRY_COMPARE(scene.root()->property("chosen").toStringList(), QStringList{u"report m1"_s});

        // The bulk chooser offers only "Delete for me" for another member's message.
        QObject* bulk = scene.find(u"bulk"_s);
        QMetaObject::invokeMethod(bulk, "openForSelection");
        QTRY_VERIFY(bulk->property("opened").toBool());
        QVERIFY(shown(scene.window(), u"bulkDeleteForMe"_s));
        QVERIFY(!shown(scene.window(), u"bulkDeleteForEveryone"_s));
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

    // A jump to a loaded message far from the newest end brings it into the list's view and
    // draws it highlighted.
    void jumpBringsTheMessageIntoView()
    {
        ChatTimeline timeline(u"c1"_s, {{}, nullptr, [] { return u"me"_s; }, {}});
        const QDateTime start({2026, 3, 1}, {8, 0}, Qt::UTC);
        for (int i = 0; i < 120; ++i) {
            QVariantMap row = message(u"m%1"_s.arg(i), u"other"_s, u"line %1"_s.arg(i));
            row.insert(u"created_at"_s, start.addSecs(i * 60).toString(Qt::ISODate));
            timeline.appendOrReplace(row);
        }
        MessageActions::Dependencies dependencies;
        dependencies.timeline = &timeline;
        dependencies.me = [] { return u"me"_s; };
        MessageActions actions(dependencies);
        test::QmlScene scene(ListScene, {420, 800});
        scene.root()->setProperty("actions", QVariant::fromValue(&actions));
        scene.root()->setProperty("timeline", QVariant::fromValue(&timeline));
        auto* view = qobject_cast<QQuickItem*>(scene.find(u"messageList"_s));
        QVERIFY(view);
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
        QTRY_VERIFY(view->property("contentY").toReal() > 1000);

        QVERIFY(QCoro::waitFor(actions.jumpTask(u"m3"_s)));
        QCOMPARE(actions.highlightedId(), u"m3"_s);
        // The bubble of m3 is made and lies inside the list's view once the glide ends. The
        // bubble is looked up by its message rather than by the highlight, which fades after a
        // few seconds: a slow machine may take that long to glide there.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                auto* content = view->property("contentItem").value<QQuickItem*>();
                for (QQuickItem* item : content->childItems()) {
                    if (!item->isVisible() || item->property("messageId").toString() != u"m3"_s)
                        continue;
                    const QPointF centre = item->mapToItem(view, {0, item->height() / 2});
                    if (centre.y() >= 0 && centre.y() <= view->height())
                        return true;
                }
                return false;
            }(),
            30000);
        QVERIFY2(scene.warnings().isEmpty(), qPrintable(scene.warnings().join(u'\n')));
    }

private:
    std::unique_ptr<test::TestApplication> m_app;
};

QTEST_MAIN(TstMessageActionsSheet)
#include "tst_message_actions_sheet.moc"
