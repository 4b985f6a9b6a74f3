/*
 * Checks the rules behind the list of saved messages as plain functions: the tab filter, the texts
 * on a card, the time text, and taking a row out and putting it back. Rows are QVariantMaps built
 * by row, and ids turns a result back into a list of ids, so expected contents and order can be
 * read straight from the data tables. takeById and putBack work on the same list in place and are
 * linked by the Removed value that the first returns and the second consumes. No window is
 * involved, so a main without GUI is enough.
 */
#include "features/management/saved_resources_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::saved;

namespace {

// Adds the type key only for a valid variant. row("a") thus has no message_type at all, while
// row("e", "") has one that is present but empty, and the filter must tell the two apart: the
// first counts as text, the second does not.
QVariantMap row(const QString& id, const QVariant& type = {})
{
    QVariantMap saved{{u"id"_s, id}};
    if (type.isValid())
        saved.insert(u"message_type"_s, type);
    return saved;
}

QStringList ids(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows)
        out.append(idOf(r.toMap()));
    return out;
}

} // namespace

class TestSavedResourcesRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row without a type is text; other types ("sticker", "") appear under "All" only.
    void tabFilter_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all keeps the order")
            << u"all"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
        QTest::newRow("text takes the untyped") << u"text"_s << QStringList{u"a"_s, u"c"_s};
        QTest::newRow("photos") << u"image"_s << QStringList{u"b"_s};
        QTest::newRow("voice") << u"voice"_s << QStringList{u"f"_s};
        QTest::newRow("nothing for gif") << u"gif"_s << QStringList{};
    }
    void tabFilter()
    {
        QFETCH(QString, key);
        // One row for each case: a has no type, b, c and f have a type with its own tab, d has a
        // type without a tab, and e has an empty one. No row is a gif, so that tab must come out
        // empty.
        const QVariantList items{row(u"a"_s),
                                 row(u"b"_s, u"image"_s),
                                 row(u"c"_s, u"text"_s),
                                 row(u"d"_s, u"sticker"_s),
                                 row(u"e"_s, u""_s),
                                 row(u"f"_s, u"voice"_s)};
        QTEST(ids(filtered(items, key)), "shown");
        // These two checks do not depend on the data row. They pin the number of tabs and their
        // order, since the label is looked up by position.
        QCOMPARE(tabs().size(), 6);
        QCOMPARE(tabs().at(2).label, u"Photos"_s);
    }

    void cardTexts_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        // One character over the limit, with a different last one, so that a cut in the wrong
        // place shows: the y must be gone and the ellipsis must follow the 200th x.
        const QString long201 = QString(200, u'x') + u"y"_s;
        QTest::newRow("name wins")
            << QVariantMap{{u"community_name"_s, u"Club"_s}, {u"community_slug"_s, u"abc"_s}}
            << u"Club"_s << u""_s << u"text"_s;
        // A type without a style of its own, such as sticker, falls back to the text style, while
        // gif in the next row keeps its own.
        QTest::newRow("slug") << QVariantMap{{u"community_slug"_s, u"abc"_s},
                                             {u"message_type"_s, u"sticker"_s}}
                              << u"@abc"_s << u""_s << u"text"_s;
        // The name key is present but null and must count as missing, which leads past the absent
        // slug to the general label.
        QTest::newRow("neither") << QVariantMap{{u"community_name"_s, QVariant()},
                                                {u"message_type"_s, QVariant(u"gif"_s)}}
                                 << u"Community"_s << u""_s << u"gif"_s;
        QTest::newRow("201 characters cut")
            << QVariantMap{{u"message_text"_s, long201}} << u"Community"_s
            << QString(QString(200, u'x') + u"…"_s) << u"text"_s;
        // Trimming comes before measuring: the raw text has 203 characters, but 200 remain after
        // the trim, so nothing is cut and no ellipsis is added.
        QTest::newRow("200 whole, trimmed")
            << QVariantMap{{u"message_text"_s, QString(u"  "_s + QString(200, u'z') + u"\n"_s)}}
            << u"Community"_s << QString(200, u'z') << u"text"_s;
    }
    void cardTexts()
    {
        QFETCH(QVariantMap, item);
        QTEST(communityLabel(item), "community");
        QTEST(shownText(item), "text");
        QTEST(styleOf(typeOf(item)), "style");
    }

    void timesAndEmptyLines()
    {
        QCOMPARE(savedTimeText(u"not a time"_s), QString());
        QCOMPARE(savedTimeText(QVariant()), QString());
        // Built in local time and handed over as UTC text, so the expected 3:07 PM holds in
        // whichever time zone the test runs.
        const QDateTime local(QDate(2026, 3, 4), QTime(15, 7));
        QCOMPARE(savedTimeText(local.toUTC().toString(Qt::ISODateWithMs)), u"Mar 4, 3:07 PM"_s);
        QCOMPARE(emptyLine(u"all"_s), u"No saved messages saved yet"_s);
        // The line is made with the tab's key, image, and not with its label, Photos.
        QCOMPARE(emptyLine(u"image"_s), u"No image saved yet"_s);
    }

    // Removing takes the first row with the id; putting back restores its place, or the end
    // when other removals have made the list shorter meanwhile.
    void unsaveBookkeeping_data()
    {
        QTest::addColumn<QString>("take");
        QTest::addColumn<QStringList>("alsoTaken");
        QTest::addColumn<QStringList>("afterTake");
        QTest::addColumn<QStringList>("afterPutBack");
        QTest::newRow("middle") << u"b"_s << QStringList{} << QStringList{u"a"_s, u"c"_s, u"d"_s}
                                << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("last") << u"d"_s << QStringList{} << QStringList{u"a"_s, u"b"_s, u"c"_s}
                              << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        // d is taken from index 3, then a and b go too. Only c is left, index 3 lies past the end,
        // and d is appended.
        QTest::newRow("past the end after other removals")
            << u"d"_s << QStringList{u"a"_s, u"b"_s} << QStringList{u"c"_s}
            << QStringList{u"c"_s, u"d"_s};
        // c is taken from index 2. With a gone as well, index 2 is the end of b, d, so c lands
        // after d: the stored place is not adjusted for rows removed before it.
        QTest::newRow("earlier rows gone")
            << u"c"_s << QStringList{u"a"_s} << QStringList{u"b"_s, u"d"_s}
            << QStringList{u"b"_s, u"d"_s, u"c"_s};
        QTest::newRow("unknown id")
            << u"zz"_s << QStringList{} << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}
            << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    }
    void unsaveBookkeeping()
    {
        QFETCH(QString, take);
        QFETCH(QStringList, alsoTaken);
        QVariantList items{row(u"a"_s), row(u"b"_s), row(u"c"_s), row(u"d"_s)};
        // Removes the row from items itself. An unknown id gives an empty optional and leaves the
        // list as it was.
        const std::optional<Removed> taken = takeById(items, take);
        // The values returned here are dropped, so these rows stay out when the first one is put
        // back.
        for (const QString& other : alsoTaken)
            QVERIFY(takeById(items, other));
        QTEST(ids(items), "afterTake");
        // Nothing can be put back for the unknown id, so its two expected lists are both the
        // untouched original.
        if (taken) {
            QCOMPARE(idOf(taken->row), take);
            putBack(items, *taken);
        }
        QTEST(ids(items), "afterPutBack");
    }
};

QTEST_GUILESS_MAIN(TestSavedResourcesRules)
#include "tst_saved_resources_rules.moc"
