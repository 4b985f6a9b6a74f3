/*
 * Feeds settings maps, JSON values and member counts to the plain functions of the channel
 * controls and compares what comes back exactly. Most checks come in pairs: a slot ending in _data
 * fills a table, and the slot of the same name runs once per row and fetches the row's columns by
 * name. Settings travel as QVariantMap, so the type inside a QVariant matters as much as its
 * value. The class keeps no state, so the slots can run alone or in any order. They run without an
 * application object, so nothing here may rely on an event loop.
 */
#include "features/management/channel_controls_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis::management;

// The channel controls' rules: the settings key table and how values are read, patch merging
// and taking a failed patch back, the procedure's answer, the disappearing choices, the lock
// sheet's values and the monetisation card's texts.
class TestChannelControlsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each switch's key and what it shows for an absent, a boolean and a text
    // value: only a JSON boolean counts.
    void switchTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("fallback");
        // The expected switches are written out again instead of being read from
        // controlSwitches(), so a changed key or title fails its row. The title doubles as row
        // name and lookup handle and must stay unique.
        for (const auto& [key, title, fallback] : std::initializer_list<ControlSwitch>{
                 {QString(), u"Public community"_s, true},
                 {u"members_can_edit_settings"_s, u"Edit group settings for members"_s, false},
                 {u"only_admins_can_send"_s, u"Only admins can send messages"_s, false},
                 {u"members_can_send_drops"_s, u"Members can send drops"_s, true},
                 {u"members_can_add_members"_s, u"Add other members"_s, true},
                 {u"approve_new_members"_s, u"Approve new members"_s, false},
                 {u"members_can_edit_members"_s, u"Members can edit group members"_s, false},
                 {u"admins_can_edit_admins"_s, u"Edit group admins"_s, true}})
            QTest::newRow(qPrintable(title)) << key << title << fallback;
    }
    void switchTable()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(bool, fallback);
        const QList<ControlSwitch>& switches = controlSwitches();
        // The lookup by title would not notice an extra switch; the size check does.
        QCOMPARE(switches.size(), 8);
        // Searched by title because the first switch has an empty key.
        const auto found = std::find_if(switches.cbegin(), switches.cend(),
                                        [&](const ControlSwitch& s) { return s.title == title; });
        QVERIFY(found != switches.cend());
        QCOMPARE(found->key, key);
        // Without a key there is no stored value to read, so such a row ends after the key
        // comparison.
        if (key.isEmpty())
            return;
        QCOMPARE(settingFlag({}, key), fallback);
        // The stored boolean is the opposite of the fallback, so returning the fallback by mistake
        // cannot pass.
        QCOMPARE(settingFlag({{key, !fallback}}, key), !fallback);
        // The text also spells the opposite of the fallback. For a fallback of true the map holds
        // the text "false", which QVariant::toBool would turn into false; the expected result is
        // still true.
        QCOMPARE(settingFlag({{key, fallback ? u"false"_s : u"true"_s}}, key), fallback);
    }

    void switchOrder()
    {
        QStringList titles;
        for (const ControlSwitch& control : controlSwitches())
            titles.append(control.title);
        // Compared as one list, because the lookups in switchTable() ignore position.
        QCOMPARE(titles,
                 (QStringList{u"Public community"_s, u"Edit group settings for members"_s,
                              u"Only admins can send messages"_s, u"Members can send drops"_s,
                              u"Add other members"_s, u"Approve new members"_s,
                              u"Members can edit group members"_s, u"Edit group admins"_s}));
    }

    // Merging puts the patch over the copy; a failed patch takes back only its own keys, and
    // only where no later change of the same key came since.
    void mergeAndRevert()
    {
        const QVariantMap before{{u"community_lock"_s, true},
                                 {u"only_admins_can_send"_s, false},
                                 {u"community_lock_type"_s, u"number"_s}};
        // One key replaces an existing value, the other is absent from the earlier copy, so taking
        // the patch back needs both a restore and a removal.
        const QVariantMap patch{{u"only_admins_can_send"_s, true},
                                {u"approve_new_members"_s, true}};
        QVariantMap merged = mergedSettings(before, patch);
        QCOMPARE(merged.value(u"only_admins_can_send"_s), QVariant(true));
        QCOMPARE(merged.value(u"community_lock"_s), QVariant(true));
        QCOMPARE(merged.value(u"community_lock_type"_s), QVariant(u"number"_s));
        // Map equality covers the keys too: only_admins_can_send must return to false and
        // approve_new_members must be gone, not merely false.
        QCOMPARE(revertedSettings(merged, before, patch), before);

        // Another toggle of approve_new_members landed meanwhile: its value stays.
        merged.insert(u"approve_new_members"_s, false);
        // This key is not in the patch at all, so taking the patch back must leave it alone.
        merged.insert(u"members_can_send_drops"_s, false);
        const QVariantMap reverted = revertedSettings(merged, before, patch);
        // The merged value is still the patched true, so the earlier false comes back.
        QCOMPARE(reverted.value(u"only_admins_can_send"_s), QVariant(false));
        // The patch had set true and the map now holds false, so the key is left as it is. Had it
        // been removed, value() would give an invalid QVariant and the comparison would fail.
        QCOMPARE(reverted.value(u"approve_new_members"_s), QVariant(false));
        QCOMPARE(reverted.value(u"members_can_send_drops"_s), QVariant(false));
    }

    // The answer replaces the copy with its settings object; an object without one keeps the
    // merged copy; anything else changes nothing.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QVariantMap>("expected");
        // Must equal the map that answers() passes in as the merged copy, since two rows expect it
        // back unchanged.
        const QVariantMap merged{{u"only_admins_can_send"_s, true}};
        QTest::newRow("settings object")
            << QByteArray(R"({"settings": {"community_lock": true, "only_admins_can_send": true}})")
            << true << QVariantMap{{u"community_lock"_s, true}, {u"only_admins_can_send"_s, true}};
        // Settings that arrive as text are not unpacked here; they count like a missing object.
        QTest::newRow("settings as text") << QByteArray(R"({"settings": "{}"})") << true << merged;
        QTest::newRow("no settings") << QByteArray(R"({"ok": true})") << true << merged;
        // For refused answers the expected map only fills the column and is not compared.
        QTest::newRow("not an object") << QByteArray("[1]") << false << QVariantMap();
        QTest::newRow("null") << QByteArray("null") << false << QVariantMap();
    }
    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, applies);
        QFETCH(QVariantMap, expected);
        // QJsonDocument parses only a list or an object at the top level, so the answer is wrapped
        // in a list and taken out again. That way null arrives as a null value, and [1] as a list
        // inside the list.
        const QJsonValue value = QJsonDocument::fromJson("[" + answer + "]").array().at(0);
        const auto settings = settingsFromAnswer(value, {{u"only_admins_can_send"_s, true}});
        QCOMPARE(settings.has_value(), applies);
        // An empty optional must not be dereferenced.
        if (applies)
            QCOMPARE(*settings, expected);
    }

    // The fallback's read of the column: JSON text holding an object keeps its keys.
    void storedColumn_data()
    {
        QTest::addColumn<QVariant>("column");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap locked{{u"community_lock"_s, true}};
        QTest::newRow("object") << QVariant(locked) << locked;
        QTest::newRow("text of an object") << QVariant(u"{\"community_lock\": true}"_s) << locked;
        // Text that parses to something other than an object gives an empty map, the same as
        // broken text or null.
        QTest::newRow("text of a list") << QVariant(u"[1]"_s) << QVariantMap();
        QTest::newRow("broken text") << QVariant(u"{community_lock"_s) << QVariantMap();
        QTest::newRow("null") << QVariant() << QVariantMap();
    }
    void storedColumn()
    {
        QFETCH(QVariant, column);
        QTEST(storedSettingsObject(column), "expected");
    }

    void disappearing_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("marked");
        QTest::newRow("absent") << QVariant() << qint64(0) << u"Off"_s;
        QTest::newRow("whole day") << QVariant(86400) << qint64(86400) << u"24 hours"_s;
        QTest::newRow("real day") << QVariant(86400.0) << qint64(86400) << u"24 hours"_s;
        // The fraction is dropped, not rounded: 604800.9 becomes 604800, while 604801 would match
        // no choice.
        QTest::newRow("cut down") << QVariant(604800.9) << qint64(604800) << u"7 days"_s;
        // A number outside the choices is kept as it is, so no label is marked.
        QTest::newRow("an hour") << QVariant(3600) << qint64(3600) << QString();
        QTest::newRow("text") << QVariant(u"86400"_s) << qint64(0) << u"Off"_s;
    }
    void disappearing()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, seconds);
        QVariantMap settings;
        // An invalid variant stands for a missing key, so the key is left out instead of being
        // stored empty.
        if (stored.isValid())
            settings.insert(u"disappearing_seconds"_s, stored);
        QCOMPARE(disappearingSeconds(settings), seconds);
        QString marked;
        for (const DisappearingChoice& choice : disappearingChoices()) {
            if (choice.seconds == seconds)
                marked = choice.label;
        }
        QTEST(marked, "marked");
        QCOMPARE(disappearingChoices().size(), 4);
        // The last choice is 30 days: 30 × 86400 = 2592000 seconds.
        QCOMPARE(disappearingChoices().last().seconds, 2592000);
    }

    void lockValues_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("type");
        QTest::newRow("none") << QVariantMap() << false << u"text"_s;
        QTest::newRow("PIN") << QVariantMap{{u"community_lock"_s, true},
                                            {u"community_lock_type"_s, u"number"_s}}
                             << true << u"number"_s;
        // As with the switches, the text "true" does not count as a set flag; an empty type falls
        // back to "text".
        QTest::newRow("text flag, empty type")
            << QVariantMap{{u"community_lock"_s, u"true"_s}, {u"community_lock_type"_s, QString()}}
            << false << u"text"_s;
        // A type not otherwise used here is passed through unchanged, not replaced by the default.
        QTest::newRow("other type")
            << QVariantMap{{u"community_lock_type"_s, u"emoji"_s}} << false << u"emoji"_s;
    }
    void lockValues()
    {
        QFETCH(QVariantMap, settings);
        QTEST(isLocked(settings), "locked");
        QTEST(lockTypeOf(settings), "type");
    }

    // The card's line and whether the switch may turn it on.
    void monetization_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<QString>("line");
        QTest::newRow("not loaded")
            << false << 0 << false << u"Reach 500 members to unlock monetization (0/500)"_s;
        // 499 and 500 sit on both sides of the limit, which is itself enough to be eligible.
        QTest::newRow("499") << false << 499 << false
                             << u"Reach 500 members to unlock monetization (499/500)"_s;
        QTest::newRow("500") << false << 500 << true << u"Eligible to enable monetization."_s;
        // Once monetisation is on, 12 members do not make it ineligible, and the line no longer
        // mentions the count.
        QTest::newRow("on, few members")
            << true << 12 << true << u"Native In-Community Ads & Creator Earnings"_s;
    }
    void monetization()
    {
        QFETCH(bool, enabled);
        QFETCH(int, members);
        // The two functions take their arguments in opposite order. bool and int convert to each
        // other silently, so a swapped call would still compile.
        QTEST(monetizationEligible(members, enabled), "eligible");
        QTEST(monetizationLine(enabled, members), "line");
    }
};

// The Q_OBJECT class lives in this .cpp file, so its moc output has to be included after it.
QTEST_APPLESS_MAIN(TestChannelControlsRules)
#include "tst_channel_controls_rules.moc"
