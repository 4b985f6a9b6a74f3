/*
 * Checks how text in .env form becomes a key/value hash and how a setting is then resolved from
 * several sources. Strings go straight into the parser first, then through load, which reads a
 * path and gives back either values or an error. After that AppConfig is built from a hand-made
 * environment and an optional hash, so variables of the machine running the tests do not affect
 * the outcome. Files are written to temporary directories that vanish with the function that made
 * them.
 */
#include "platform/app_config.h"
#include "platform/env_asset.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using korvantis::AppConfig;
using korvantis::EnvAsset;
using Values = QHash<QString, QString>;

class TestEnvConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Values>("expected");

        QTest::newRow("plain pairs")
            << u"A=1\nB=two"_s << Values{{u"A"_s, u"1"_s}, {u"B"_s, u"two"_s}};
        QTest::newRow("comments and blank lines")
            << u"# head\n\n  # indented\nA=1\n"_s << Values{{u"A"_s, u"1"_s}};
        QTest::newRow("spaces around key and value")
            << u"  A  =  x y  "_s << Values{{u"A"_s, u"x y"_s}};
        QTest::newRow("windows line ends")
            << u"A=1\r\nB=2\r\n"_s << Values{{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}};
        // In the parsed text the quoted value holds a backslash followed by n, two characters that
        // become one real line break. The hash stays because it stands between quotes.
        QTest::newRow("double quotes with escapes")
            << u"A=\"a \\\"b\\\"\\nc # not a comment\""_s
            << Values{{u"A"_s, u"a \"b\"\nc # not a comment"_s}};
        QTest::newRow("single quotes are literal")
            << u"A='x\\ny'"_s << Values{{u"A"_s, u"x\\ny"_s}};
        QTest::newRow("trailing comment on unquoted value")
            << u"A=value # note"_s << Values{{u"A"_s, u"value"_s}};
        // With the row above this fixes the rule for a hash: after a space it starts a comment,
        // directly after a character it belongs to the value.
        QTest::newRow("hash inside unquoted value") << u"A=a#b"_s << Values{{u"A"_s, u"a#b"_s}};
        QTest::newRow("equals inside value")
            << u"URL=http://h/?a=b"_s << Values{{u"URL"_s, u"http://h/?a=b"_s}};
        QTest::newRow("empty value is kept") << u"A="_s << Values{{u"A"_s, QString()}};
        QTest::newRow("export prefix") << u"export A=1"_s << Values{{u"A"_s, u"1"_s}};
        // "junk" has no equals sign, "=1" has no key and "A B" has a space inside the key, so C
        // alone is left.
        QTest::newRow("lines without key or equals are skipped")
            << u"junk\n=1\nA B=2\nC=3"_s << Values{{u"C"_s, u"3"_s}};
        QTest::newRow("later line wins") << u"A=1\nA=2"_s << Values{{u"A"_s, u"2"_s}};
        QTest::newRow("lone quote is not stripped") << u"A=\""_s << Values{{u"A"_s, u"\""_s}};
    }
    void parse()
    {
        QFETCH(QString, text);
        // The alias is needed because QFETCH is a macro: the comma in QHash<QString, QString>
        // would split the type into two arguments.
        QFETCH(Values, expected);
        QCOMPARE(EnvAsset::parse(text), expected);
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::newRow("missing file") << QByteArray();
        // Empty but not null, so loadFailures does create a file, of zero bytes.
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("white space only") << QByteArray(" \n\n");
    }
    void loadFailures()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(u".env"_s);
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const EnvAsset::LoadResult result = EnvAsset::load(path);
        QVERIFY(!result.values);
        QVERIFY(!result.error.isEmpty());
    }

    void loadReadsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u".env"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SUPABASE_URL=http://127.0.0.1:1\n# only the URL\n");
        // Closed by hand because file is still in scope while load reads the path, and buffered
        // bytes might not be on disk yet.
        file.close();
        const EnvAsset::LoadResult result = EnvAsset::load(path);
        QVERIFY(result.values);
        QCOMPARE(*result.values, (Values{{u"SUPABASE_URL"_s, u"http://127.0.0.1:1"_s}}));
    }

    // The process environment beats the .env file, which beats the default.
    void settingOverrideOrder_data()
    {
        QTest::addColumn<bool>("inEnvironment");
        QTest::addColumn<bool>("inEnvFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << false << false << u"https://api.giphy.com"_s;
        QTest::newRow(".env file") << false << true << u"http://from-file"_s;
        QTest::newRow("environment") << true << false << u"http://from-environment"_s;
        QTest::newRow("environment over .env file") << true << true << u"http://from-environment"_s;
    }
    void settingOverrideOrder()
    {
        QFETCH(bool, inEnvironment);
        QFETCH(bool, inEnvFile);
        QFETCH(QString, expected);
        QProcessEnvironment environment;
        if (inEnvironment)
            environment.insert(u"GIPHY_API_HOST"_s, u"http://from-environment"_s);
        // OTHER keeps the hash present and filled, so the "default" row covers a missing key and
        // not a missing file.
        Values file{{u"OTHER"_s, u"x"_s}};
        if (inEnvFile)
            file.insert(u"GIPHY_API_HOST"_s, u"http://from-file"_s);
        const AppConfig config(environment, file);
        QCOMPARE(config.value(korvantis::settings::GiphyApiHost), expected);
    }

    void settingsWithoutEnvFile()
    {
        const AppConfig config(QProcessEnvironment(), std::nullopt);
        QVERIFY(!config.envAsset());
        QCOMPARE(config.value(korvantis::settings::ItunesHost), u"https://itunes.apple.com"_s);
        QCOMPARE(config.value(korvantis::settings::GiphyApiKey), QString());
    }

    // An empty value set on purpose overrides a default (e.g. to switch a key off).
    void emptyOverrideIsKept()
    {
        QProcessEnvironment environment;
        environment.insert(u"ITUNES_HOST"_s, QString());
        const AppConfig config(environment, std::nullopt);
        QCOMPARE(config.value(korvantis::settings::ItunesHost), QString());
    }
};

QTEST_GUILESS_MAIN(TestEnvConfig)
#include "tst_env_config.moc"
