#include "game_player_process.h"

#include "services_context.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// How long a player that was asked to end may take before it is killed.
constexpr int StopTimeoutMs = 2000;
} // namespace

GamePlayerProcess* GamePlayerProcess::of(const ServicesContext& services)
{
    return services.shared<GamePlayerProcess>([] { return std::make_unique<GamePlayerProcess>(); });
}

GamePlayerProcess::GamePlayerProcess()
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &GamePlayerProcess::stop);
}

QString GamePlayerProcess::playerPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"korvantis-game-player"_s);
}

QStringList GamePlayerProcess::arguments(const QVariantMap& game, const QWindow* over)
{
    QStringList args;
    if (over) {
        const QRect g = over->geometry();
        args << u"--geometry"_s
             << u"%1,%2,%3,%4"_s.arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    args << QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(game)).toJson(QJsonDocument::Compact));
    return args;
}

bool GamePlayerProcess::play(const QVariantMap& game, const QWindow* over)
{
    stop();
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCWarning(lcGames).noquote() << "cannot start the game player" << process->program()
                                         << ":" << process->errorString();
            process->deleteLater();
        }
    });
    process->start(playerPath(), arguments(game, over));
    m_process = process;
    return process->waitForStarted();
}

bool GamePlayerProcess::isPlaying() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void GamePlayerProcess::stop()
{
    if (!isPlaying())
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(StopTimeoutMs)) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

} // namespace korvantis
