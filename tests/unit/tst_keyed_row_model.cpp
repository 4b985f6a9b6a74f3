#include "utils/keyed_row_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

QVariantMap row(const QString& id, QVariantMap fields = {})
{
    fields.insert(u"id"_s, id);
    return fields;
}

QVariantList rowsOf(const QStringList& ids)
{
    QVariantList rows;
    rows.reserve(ids.size());
    for (const QString& id : ids)
        rows.append(row(id));
    return rows;
}

QStringList numbered(int count, const QString& prefix = u"r"_s)
{
    QStringList ids;
    ids.reserve(count);
    for (int i = 0; i < count; ++i)
        ids.append(prefix + QString::number(i));
    return ids;
}

// A persistent index per row before a change; after it, each must point at its own row again,
// or be invalid when its row went. Catches a move or insert reported at the wrong place.
class Followers
{
public:
    explicit Followers(const KeyedRowModel& model) : m_model(model)
    {
        const QStringList keys = model.keys();
        for (int i = 0; i < keys.size(); ++i)
            m_indexes.append({keys.at(i), QPersistentModelIndex(model.index(i))});
    }
    bool allFollow() const
    {
        const QStringList keys = m_model.keys();
        const QSet<QString> present(keys.cbegin(), keys.cend());
        for (const auto& [key, index] : m_indexes) {
            const bool kept = present.contains(key);
            if (kept != index.isValid() || (kept && keys.at(index.row()) != key)) {
                qWarning() << "row" << key << "at" << index.row();
                return false;
            }
        }
        return true;
    }

private:
    const KeyedRowModel& m_model;
    QList<std::pair<QString, QPersistentModelIndex>> m_indexes;
};

} // namespace

// The keyed list model: turning one list into another moves, inserts and removes rows (never a
// reset), moves only rows out of order, and names the roles that changed.
class TestKeyedRowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reorders_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("moves"); // rowsMoved signals expected

        const QStringList abcd{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("same") << abcd << abcd << 0;
        QTest::newRow("last to front") << abcd << QStringList{u"d"_s, u"a"_s, u"b"_s, u"c"_s} << 1;
        QTest::newRow("first to back") << abcd << QStringList{u"b"_s, u"c"_s, u"d"_s, u"a"_s} << 1;
        QTest::newRow("swap ends") << abcd << QStringList{u"d"_s, u"b"_s, u"c"_s, u"a"_s} << 2;
        QTest::newRow("reversed") << abcd << QStringList{u"d"_s, u"c"_s, u"b"_s, u"a"_s} << 3;
        QTest::newRow("insert, remove and move")
            << abcd << QStringList{u"x"_s, u"c"_s, u"a"_s, u"y"_s, u"z"_s, u"d"_s} << 1;
        QTest::newRow("all new") << abcd << QStringList{u"x"_s, u"y"_s} << 0;
        QTest::newRow("from empty") << QStringList{} << abcd << 0;
        QTest::newRow("to empty") << abcd << QStringList{} << 0;
    }
    void reorders()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, moves);

        KeyedRowModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));
        const Followers followers(model);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &KeyedRowModel::countChanged);

        model.setRows(rowsOf(after));
        QCOMPARE(model.keys(), after);
        QVERIFY(followers.allFollow());
        QCOMPARE(moved.size(), moves);
        QCOMPARE(changed.size(), 0); // the rows themselves are the same
        QCOMPARE(reset.size(), 0);
        QCOMPARE(count.size(), before.size() == after.size() ? 0 : 1);
    }

    // Random re-orders with inserts and removes, against what the list must become.
    void randomReorders()
    {
        QRandomGenerator random(14);
        KeyedRowModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList ids = numbered(30);
        int next = ids.size();
        for (int round = 0; round < 300; ++round) {
            const Followers followers(model);
            for (int n = random.bounded(4); n > 0 && !ids.isEmpty(); --n)
                ids.removeAt(random.bounded(ids.size()));
            for (int n = random.bounded(4); n > 0; --n)
                ids.insert(random.bounded(ids.size() + 1), u"r"_s + QString::number(next++));
            for (int n = random.bounded(round % 5 == 0 ? 30 : 3); n > 0 && ids.size() > 1; --n)
                ids.move(random.bounded(ids.size()), random.bounded(ids.size()));
            model.setRows(rowsOf(ids));
            QCOMPARE(model.keys(), ids);
            QVERIFY(followers.allFollow());
        }
    }

    // A long list re-ordered by one move, with a few rows in and out: one move signal, no
    // dataChanged for the rows that stayed, every delegate's index follows its row.
    void longListReorder()
    {
        KeyedRowModel model({{"name", [](const QVariantMap& r) { return r.value(u"name"_s); }}});
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList ids = numbered(10000);
        model.setRows(rowsOf(ids));
        QCOMPARE(model.count(), 10000);

        const Followers followers(model);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        ids.move(7000, 3); // a row that gains a message jumps up
        ids.removeAt(9000);
        ids.removeAt(42);
        ids.insert(0, u"new0"_s);
        ids.insert(5000, u"new1"_s);
        ids.insert(5001, u"new2"_s);
        model.setRows(rowsOf(ids));

        QCOMPARE(model.keys(), ids);
        QVERIFY(followers.allFollow());
        QCOMPARE(moved.size(), 1);
        QCOMPARE(inserted.size(), 2); // the two neighbours go in together
        QCOMPARE(removed.size(), 2);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(reset.size(), 0);
    }

    // dataChanged names the roles whose values changed, for a row and for a recompute.
    void changedRoles()
    {
        QString suffix;
        KeyedRowModel model({
            {"name", [](const QVariantMap& r) { return r.value(u"name"_s); }},
            {"label",
             [&suffix](const QVariantMap& r) {
                 return QVariant(r.value(u"name"_s).toString() + suffix);
             }},
            {"pinned",
             [](const QVariantMap& r) { return QVariant(r.value(u"pinned"_s).toBool()); }},
        });
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QHash<int, QByteArray> names = model.roleNames();
        const int name = names.key("name");
        const int label = names.key("label");
        const int rowRole = names.key("row");
        model.setRows({row(u"a"_s, {{u"name"_s, u"A"_s}}), row(u"b"_s)});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto rolesAt = [&](int i) {
            QList<int> roles = changed.at(i).at(2).value<QList<int>>();
            std::sort(roles.begin(), roles.end());
            return roles;
        };

        // A renamed row that also moves: its computed fields and the row change, not "pinned".
        model.setRows({row(u"b"_s), row(u"a"_s, {{u"name"_s, u"Z"_s}})});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<QModelIndex>().row(), 1);
        QCOMPARE(rolesAt(0), (QList<int>{rowRole, name, label}));
        QCOMPARE(model.data(model.index(1), label), u"Z"_s);

        // A column no field reads changes the row only.
        model.setRows({row(u"b"_s, {{u"seen"_s, 1}}), row(u"a"_s, {{u"name"_s, u"Z"_s}})});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(rolesAt(1), QList<int>{rowRole});

        // State beyond the rows changes one field of each row.
        suffix = u"!"_s;
        model.recompute();
        QCOMPARE(changed.size(), 4);
        QCOMPARE(rolesAt(2), QList<int>{label});
        QCOMPARE(rolesAt(3), QList<int>{label});
        model.recompute();
        QCOMPARE(changed.size(), 4);
    }

    // One row at a time by key: an insert, an update naming its changed roles, a removal; a
    // repeated or missing id gets a key of its own; unknown keys change nothing.
    void singleRowEdits()
    {
        KeyedRowModel model({{"name", [](const QVariantMap& r) { return r.value(u"name"_s); }}});
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf({u"a"_s, u"c"_s}));
        Followers followers(model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counted(&model, &KeyedRowModel::countChanged);

        model.insertKeyedRow(1, row(u"b"_s));
        model.insertKeyedRow(99, row(u"a"_s)); // clamped to the end, a key of its own
        model.insertKeyedRow(0, QVariantMap{{u"name"_s, u"no id"_s}});
        QCOMPARE(inserted.size(), 3);
        QCOMPARE(counted.size(), 3);
        QVERIFY(followers.allFollow());
        const QStringList keys = model.keys();
        QCOMPARE(keys.mid(1, 3), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 5);
        QCOMPARE(model.indexOf(u"b"_s), 2);
        QCOMPARE(model.value(0, "name").toString(), u"no id"_s);
        QVERIFY(!model.value(0, "nothing").isValid());

        QVERIFY(model.updateKeyedRow(u"b"_s, row(u"b"_s, {{u"name"_s, u"B"_s}})));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(model.value(2, "name").toString(), u"B"_s);
        QVERIFY(model.updateKeyedRow(u"b"_s, row(u"b"_s, {{u"name"_s, u"B"_s}})));
        QCOMPARE(changed.size(), 1); // the same row again: nothing to report

        QVERIFY(model.removeKeyedRow(u"b"_s));
        QVERIFY(!model.removeKeyedRow(u"b"_s));
        QVERIFY(!model.updateKeyedRow(u"zz"_s, row(u"zz"_s)));
        QCOMPARE(model.count(), 4);
        QCOMPARE(model.indexOf(u"b"_s), -1);
    }

    // Rows without an id and repeated ids still get distinct keys, in list order.
    void keysWithoutIds()
    {
        KeyedRowModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({row(u"x"_s), row(u"x"_s), QVariantMap{{u"name"_s, u"n"_s}}});
        QCOMPARE(model.count(), 3);
        const QStringList keys = model.keys();
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 3);
        QCOMPARE(model.get(2).value(u"name"_s), u"n"_s);
        QCOMPARE(model.get(3), QVariantMap());
        model.setRows({});
        QCOMPARE(model.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestKeyedRowModel)
#include "tst_keyed_row_model.moc"
