#include "utils/media_players.h"

#include "platform/media_player_retirement.h"

#include <QMediaPlayer>
#include <QQmlEngine>
#include <memory>

namespace korvantis {

void MediaPlayers::retire(QObject* player)
{
    auto* media = qobject_cast<QMediaPlayer*>(player);
    if (!media)
        return;
    // From here C++ owns it: the collector must not take it from the application either.
    QQmlEngine::setObjectOwnership(media, QQmlEngine::CppOwnership);
    retireMediaPlayer(std::unique_ptr<QMediaPlayer>(media));
}

} // namespace korvantis
