#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

Q_MOC_INCLUDE(<QProcess>)
Q_MOC_INCLUDE(<QWindow>)

class QProcess;
class QWindow;

namespace korvantis {

class ServicesContext;

// Starts korvantis-game-player, the program's game player, for one game of the catalogue.
// Qt WebEngine must have its OpenGL context before a QGuiApplication exists; in a process of
// its own it costs nothing to a session that never opens a game. One game plays at a time:
// opening another ends the one playing, and so does quitting the program.
class GamePlayerProcess : public QObject
{
    Q_OBJECT

public:
    // The player the games catalogue of this context uses; none for a detached context.
    static GamePlayerProcess* of(const ServicesContext& services);
    // The player beside this executable.
    static QString playerPath();
    // The player's arguments: the game map as JSON and the window it covers, if any.
    static QStringList arguments(const QVariantMap& game, const QWindow* over);

    // False (logged) when the player cannot be started.
    bool play(const QVariantMap& game, const QWindow* over);
    bool isPlaying() const;

    GamePlayerProcess();

private:
    void stop();

    QPointer<QProcess> m_process;
};

} // namespace korvantis
