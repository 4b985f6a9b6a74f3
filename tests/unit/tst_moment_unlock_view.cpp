/*
 * Checks the static functions of MomentUnlockController on hand-built values, so no controller,
 * window or network is needed. Two of the tests are data-driven: Qt Test runs the matching _data
 * slot first, then the test once per row, and QTEST compares a result with the column it names.
 * Their rows share lockedState, whose fixed id m1 lets a test tell a prior state's ids from those
 * of an entry. The other tests compare literal texts.
 */
#include "features/moments/moment_unlock_controller.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::moment;

// The test table stores its cells by metatype. This must stand at global scope and before the
// first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(std::optional<korvantis::MomentZapState>)

namespace {

// Writes `required` to both maxMonetizeCount and unlockRequiredCount, and does not check that the
// numbers agree, so rows can describe contradictory states such as locked with 0 remaining.
// Message, creator and viewer ids keep their defaults, which optimisticState() relies on.
MomentZapState lockedState(int count, int required, int remaining, bool locked = true)
{
    MomentZapState state;
    state.momentId = u"m1"_s;
    state.monetizeCount = count;
    state.maxMonetizeCount = required;
    state.unlockRequiredCount = required;
    state.unlockRemainingCount = remaining;
    state.isLocked = locked;
    return state;
}

} // namespace

// The viewer's unlock rules on plain values: counts shown, overlay texts, the state shown at
// once after a reward and the message after it.
class TestMomentUnlockView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts_data()
    {
        QTest::addColumn<std::optional<MomentZapState>>("state");
        QTest::addColumn<int>("detailsRequired"); // -1: no details
        QTest::addColumn<int>("detailsRemaining");
        QTest::addColumn<int>("required");
        QTest::addColumn<int>("remaining");

        const std::optional<MomentZapState> none;
        QTest::newRow("nothing known") << none << -1 << 0 << 0 << 0;
        QTest::newRow("details only") << none << 3 << 2 << 3 << 2;
        // A locked state with 0 remaining is answered with the 3 it requires. The details' 4 and 4
        // lose, because the state itself requires more than 0.
        QTest::newRow("remaining 0, required 3")
            << std::optional(lockedState(0, 3, 0)) << 4 << 4 << 3 << 3;
        QTest::newRow("remaining 2, required 4")
            << std::optional(lockedState(2, 4, 2)) << -1 << 0 << 4 << 2;
        // Only the remaining count is capped at 5; the required count is passed on as 8.
        QTest::newRow("required 8 shows 5")
            << std::optional(lockedState(0, 8, 0)) << -1 << 0 << 8 << 5;
        QTest::newRow("remaining 7 shows 5")
            << std::optional(lockedState(0, 9, 7)) << -1 << 0 << 9 << 5;
        // The unlocked flag wins over the stored remaining count of 2.
        QTest::newRow("unlocked needs none")
            << std::optional(lockedState(3, 3, 2, false)) << -1 << 0 << 3 << 0;
        // The two functions differ here: the required count comes from the details (2), while the
        // remaining count is 0 and not the details' 1.
        QTest::newRow("state requiring 0 falls back to details")
            << std::optional(lockedState(0, 0, 0)) << 2 << 1 << 2 << 0;
    }

    void counts()
    {
        QFETCH(std::optional<MomentZapState>, state);
        QFETCH(int, detailsRequired);
        QFETCH(int, detailsRemaining);
        ResolvedMomentData details;
        details.unlockRequiredCount = detailsRequired;
        details.unlockRemainingCount = detailsRemaining;
        // A null pointer means no details, which differs from details that hold 0;
        // detailsRemaining is then ignored.
        const ResolvedMomentData* given = detailsRequired < 0 ? nullptr : &details;
        QTEST(MomentUnlockController::requiredCount(state, given), "required");
        QTEST(MomentUnlockController::remainingCount(state, given), "remaining");
    }

    void overlayTexts()
    {
        QCOMPARE(MomentUnlockController::promptText(1), u"Monetize 1 time to unlock this"_s);
        QCOMPARE(MomentUnlockController::promptText(4), u"Monetize 4 times to unlock this"_s);
        // With 0 the number is left out of the text altogether.
        QCOMPARE(MomentUnlockController::promptText(0), u"Monetize to unlock this drop"_s);

        // An empty name gives the letter S; otherwise leading blanks are skipped and the first
        // letter is upper-cased.
        QCOMPARE(MomentUnlockController::avatarLetter(QString()), u"S"_s);
        QCOMPARE(MomentUnlockController::avatarLetter(u" ana"_s), u"A"_s);

        // Pins the limit from both sides: 35 characters still fit, 36 do not.
        QVERIFY(!MomentUnlockController::titleNeedsMore(QString(35, u'x')));
        QVERIFY(MomentUnlockController::titleNeedsMore(QString(36, u'x')));
    }

    // The state shown at once: the prior state's cap, else the current required count,
    // clamped to 1..5, one more reward, locked until the count is reached.
    void optimisticState_data()
    {
        QTest::addColumn<std::optional<MomentZapState>>("prior");
        QTest::addColumn<int>("currentRequired");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("required");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("locked");

        const std::optional<MomentZapState> none;
        // The new reward makes 2 + 1 = 3, so 3 - 3 = 0 remain and the moment unlocks.
        QTest::newRow("3 with 2 counted unlocks")
            << std::optional(lockedState(2, 3, 1)) << 0 << 3 << 3 << 0 << false;
        QTest::newRow("3 with 0 counted")
            << std::optional(lockedState(0, 3, 3)) << 0 << 1 << 3 << 2 << true;
        QTest::newRow("no prior: current required") << none << 2 << 1 << 2 << 1 << true;
        // A required count of 0 is raised to 1, so this single reward already unlocks.
        QTest::newRow("no prior, nothing required: 1") << none << 0 << 1 << 1 << 0 << false;
        // The cap of 9 becomes 5, and one reward leaves 5 - 1 = 4.
        QTest::newRow("cap above 5 clamps")
            << std::optional(lockedState(0, 9, 9)) << 0 << 1 << 5 << 4 << true;
        QTest::newRow("count stays at the cap")
            << std::optional(lockedState(3, 3, 0, false)) << 0 << 3 << 3 << 0 << false;
    }

    void optimisticState()
    {
        QFETCH(std::optional<MomentZapState>, prior);
        QFETCH(int, currentRequired);
        MomentPlaybackEntry entry;
        entry.momentId = u"m2"_s;
        entry.messageId = u" msg "_s;
        entry.senderId = u"creator"_s;
        entry.source = u"chat"_s;
        const MomentZapState state =
            MomentUnlockController::optimisticState(prior, entry, currentRequired, u"viewer"_s);
        QTEST(state.monetizeCount, "count");
        QTEST(state.unlockRequiredCount, "required");
        QTEST(state.maxMonetizeCount, "required");
        QTEST(state.unlockRemainingCount, "remaining");
        QTEST(state.isLocked, "locked");
        // canMonetize has to follow the lock: once unlocked, no further reward is offered.
        QTEST(state.canMonetize, "locked");
        QCOMPARE(state.multiplierLabel, u"1x"_s);
        // Ids come from the prior state when there is one, else from the entry.
        QCOMPARE(state.momentId, prior ? u"m1"_s : u"m2"_s);
        // The entry's " msg " arrives trimmed. With a prior state the field stays empty, so the
        // entry does not fill gaps in that state.
        QCOMPARE(state.messageId, prior ? QString() : u"msg"_s);
        QCOMPARE(state.creatorId, prior ? QString() : u"creator"_s);
        QCOMPARE(state.viewerId, prior ? QString() : u"viewer"_s);
    }

    void outcomeText()
    {
        QCOMPARE(MomentUnlockController::outcomeText(std::nullopt), u"Reward counted"_s);
        QCOMPARE(MomentUnlockController::outcomeText(lockedState(3, 3, 0, false)),
                 u"Moment unlocked"_s);
        // Progress reads as counted rewards over required ones, here 1 of 3.
        QCOMPARE(MomentUnlockController::outcomeText(lockedState(1, 3, 2)),
                 u"Unlock progress 1/3"_s);
    }

    void errorTexts()
    {
        // Only the code and the message of the server's answer reach the text; details and hint
        // are left out.
        supabase::Error query = supabase::Error::fromHttp(
            400, R"({"code":"42501","message":"denied","details":"row","hint":"ask"})");
        QCOMPARE(MomentUnlockController::formatError(query), u"Database error 42501: denied"_s);
        const supabase::Error offline =
            supabase::Error::make(supabase::ErrorKind::Network, u"connection refused"_s);
        QVERIFY(MomentUnlockController::formatError(offline).startsWith(
            u"Could not update this moment: "_s));
    }
};

// No GUI application is created, so the test runs without a display.
QTEST_GUILESS_MAIN(TestMomentUnlockView)
#include "tst_moment_unlock_view.moc"
