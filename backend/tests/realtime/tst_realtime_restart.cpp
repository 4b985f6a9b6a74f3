// No change event is lost across a PostgreSQL restart: rows committed while the realtime
// server is away from the database reach every subscriber once it is back. Runs a backend of
// its own (the restart would disturb the shared one) and a realtime server in process.
#include "realtime_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <libpq-fe.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace realtime_test;

namespace {

// Returns true only for a normal exit with code 0. A script that cannot start, crashes or outlasts
// the two minutes gives false, and `output` is filled either way so that the caller can print it.
bool runScript(const QStringList& arguments, QString* output)
{
    QProcess process;
    // Error text joins standard output, so the one string shown on failure holds both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"bash"_s,
                  QStringList{qEnvironmentVariable("KORVANTIS_LOCALBACKEND_SCRIPT")} + arguments);
    const bool finished = process.waitForFinished(120000);
    *output = QString::fromUtf8(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Inserts over its own connection, opening a new one whenever the last one broke.
class Inserter
{
public:
    explicit Inserter(QString connInfo) : m_connInfo(std::move(connInfo)) {}
    ~Inserter()
    {
        if (m_conn)
            PQfinish(m_conn);
    }
    // True means the server confirmed the row. False leaves its fate open, since a connection can
    // break after the commit but before the answer, so callers must not count such an id as
    // absent.
    bool insert(const QString& table, const QString& id)
    {
        // A lost connection usually shows only once a statement has failed on it: that call
        // returns false, and the next one reconnects.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            if (m_conn)
                PQfinish(m_conn);
            // Even a failed attempt returns an object that has to be freed, so it stays in
            // `m_conn` for the next call or the destructor.
            m_conn = PQconnectdb(m_connInfo.toUtf8().constData());
            if (PQstatus(m_conn) != CONNECTION_OK)
                return false;
        }
        // An identifier cannot be a bound parameter, so the table name is pasted in and must come
        // from the test itself.
        const QByteArray sql = u"INSERT INTO public.%1 (id) VALUES ($1)"_s.arg(table).toUtf8();
        // Named because `values` only points into it: the bytes must live until the query has run.
        const QByteArray value = id.toUtf8();
        const char* values[] = {value.constData()};
        PGresult* result =
            PQexecParams(m_conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }

private:
    QString m_connInfo;
    // Owned; null until the first insert.
    PGconn* m_conn = nullptr;
};

} // namespace

class RealtimeRestartTest : public QObject
{
    Q_OBJECT

private:
    QString m_dir;
    Backend m_backend;
    LocalRealtime m_realtime;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everySubscriberGetsEveryRowAcrossARestart();
};

void RealtimeRestartTest::initTestCase()
{
    m_dir = qEnvironmentVariable("KORVANTIS_RESTART_TEST_DIR");
    // On failure `m_dir` stays empty, which keeps cleanupTestCase from running the script without
    // a directory.
    QVERIFY(!m_dir.isEmpty());
    QString output;
    QVERIFY2(runScript({u"up"_s, m_dir, u"--reset"_s, u"--port"_s, u"0"_s}, &output),
             qPrintable(output));
    QString error;
    const auto backend = Backend::loadFrom(m_dir, &error);
    QVERIFY2(backend, qPrintable(error));
    m_backend = *backend;
    QVERIFY2(m_realtime.start(m_backend, 60000, &error), qPrintable(error));
}

void RealtimeRestartTest::cleanupTestCase()
{
    // The realtime server goes first, while its database is still up.
    m_realtime.stop();
    QString output;
    if (!m_dir.isEmpty() && !runScript({u"down"_s, m_dir}, &output))
        qWarning().noquote() << output;
}

void RealtimeRestartTest::everySubscriberGetsEveryRowAcrossARestart()
{
    Database db;
    QString error;
    QVERIFY2(db.open(m_backend.pgConnInfo, &error), qPrintable(error));
    const QString table = u"rt_restart"_s;
    QCOMPARE(db.exec(u"CREATE TABLE public.%1 (id text PRIMARY KEY)"_s.arg(table)), QString());
    // The subscribers join with the anon key, so that role needs to be able to read the rows.
    QCOMPARE(db.exec(u"GRANT SELECT ON public.%1 TO anon"_s.arg(table)), QString());
    QCOMPARE(db.exec(u"SELECT local_realtime.track_table('public.%1')"_s.arg(table)), QString());

    const QUrl url = m_realtime.socketUrl(u"apikey=%1&vsn=1.0.0"_s.arg(m_backend.anonKey));
    const QString topic = u"realtime:restart"_s;
    const QJsonObject config{
        {u"postgres_changes"_s,
         QJsonArray{QJsonObject{
             {u"event"_s, u"INSERT"_s}, {u"schema"_s, u"public"_s}, {u"table"_s, table}}}}};
    std::vector<std::unique_ptr<PhoenixSocket>> subscribers;
    for (int i = 0; i < 3; ++i) {
        auto socket = std::make_unique<PhoenixSocket>();
        QVERIFY(socket->open(url));
        QCOMPARE(socket->join(topic, config)[u"payload"_s][u"status"_s], u"ok"_s);
        // Waiting for this event before any insert keeps the first rows from being committed ahead
        // of the subscription.
        QVERIFY(socket->takeEvent(topic, u"system"_s));
        subscribers.push_back(std::move(socket));
    }

    QFile location(m_dir + u"/pg.location"_s);
    QVERIFY(location.open(QIODevice::ReadOnly));
    const QString pgBase = QString::fromUtf8(location.readAll()).trimmed();
    // Fast mode disconnects open sessions, such as `db` and the inserter's, instead of waiting for
    // them to leave. With -w, pg_ctl exits only after the server is up again, so its exit marks
    // the end of the restart.
    QStringList restart{u"/usr/lib/postgresql/15/bin/pg_ctl"_s,
                        u"-D"_s,
                        pgBase + u"/data"_s,
                        u"-l"_s,
                        pgBase + u"/postgres.log"_s,
                        u"-m"_s,
                        u"fast"_s,
                        u"-w"_s,
                        u"restart"_s};
    QString program = u"runuser"_s;
    // pg_ctl refuses to run as root, so root goes through runuser; anyone else runs pg_ctl itself,
    // taken off the front of the list.
    if (geteuid() == 0)
        restart = QStringList{u"-u"_s, u"postgres"_s, u"--"_s} + restart;
    else
        program = restart.takeFirst();
    QProcess pgCtl;
    pgCtl.setStandardOutputFile(QProcess::nullDevice());
    pgCtl.setStandardErrorFile(QProcess::nullDevice());

    // Rows go in before, during and right after the restart: the ones right after land
    // before the realtime server has reconnected.
    Inserter inserter(m_backend.pgConnInfo);
    // Holds confirmed rows only, the ones each subscriber must receive.
    QSet<QString> inserted;
    int next = 0;
    int afterRestart = 0;
    QDeadlineTimer deadline(60000);
    while (afterRestart < 40 && !deadline.hasExpired()) {
        // Rows 0 to 9 precede the restart, which starts just before row-10. `next` grows even when
        // an insert fails, so this is true once.
        if (next == 10)
            pgCtl.start(program, restart);
        const QString id = u"row-%1"_s.arg(next++);
        if (inserter.insert(table, id)) {
            inserted.insert(id);
            // The process is also not running before its start, hence the second condition: row-9
            // leaves `next` at 10 and is not counted, row-10 makes it 11.
            if (pgCtl.state() == QProcess::NotRunning && next > 10)
                ++afterRestart;
        }
        // Turning the event loop lets `pgCtl` notice that its process has exited.
        QTest::qWait(10);
    }
    // The loop may have ended on its deadline with the restart still under way.
    QVERIFY(pgCtl.state() == QProcess::NotRunning || pgCtl.waitForFinished(60000));
    QCOMPARE(pgCtl.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pgCtl.exitCode(), 0);
    QVERIFY(afterRestart == 40);

    for (const auto& subscriber : subscribers) {
        QSet<QString> received;
        QDeadlineTimer wait(20000);
        // A superset is enough: a row whose insert reported failure may still have been committed
        // and arrive, and repeated deliveries collapse in the set.
        while (!received.contains(inserted) && !wait.hasExpired()) {
            const auto change = subscriber->take(
                [](const QJsonObject& f) { return f[u"event"_s] == u"postgres_changes"_s; }, 200);
            if (change)
                received.insert(
                    (*change)[u"payload"_s][u"data"_s][u"record"_s][u"id"_s].toString());
        }
        // Names the lost rows in the failure message.
        const QSet<QString> missing = inserted - received;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(u' ')));
    }
}

QTEST_GUILESS_MAIN(RealtimeRestartTest)
#include "tst_realtime_restart.moc"
