#pragma once

#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace korvantis {

// One outside host or key: its name (also the environment / .env key) and its default.
struct Setting
{
    const char* name;
    const char* defaultValue;
};

// Every outside host and key the client uses. Hosts default to the real services; keys are
// empty by default and must come from the environment or the .env file.
namespace settings {
inline constexpr Setting GiphyApiHost{"GIPHY_API_HOST", "https://api.giphy.com"};
inline constexpr Setting GiphyMediaHost{"GIPHY_MEDIA_HOST", "media.giphy.com"};
inline constexpr Setting GiphyApiKey{"GIPHY_API_KEY", ""};
inline constexpr Setting GiphyThoughtsApiKey{"GIPHY_THOUGHTS_API_KEY", ""};
inline constexpr Setting ItunesHost{"ITUNES_HOST", "https://itunes.apple.com"};
inline constexpr Setting GamesHost{"GAMES_HOST", "https://games.korvantis.com"};
inline constexpr Setting CommunitiesSiteHost{"COMMUNITIES_SITE_HOST", "communities.korvantis.com"};
inline constexpr Setting InviteSiteHost{"INVITE_SITE_HOST", "invite.korvantis.com"};
inline constexpr Setting CdnBaseUrl{"CDN_BASE_URL", "https://cdn.korvantis.com"};
inline constexpr Setting StoryUploadWorkerUrl{"STORY_UPLOAD_WORKER_URL",
                                              "https://stories.korvantis.com"};
inline constexpr Setting KycApiBaseUrl{"KYC_API_BASE_URL", "https://kyc.korvantis.com"};
// Where the identity SDK's checks run; empty: no SDK on this host, so a verification cannot start.
inline constexpr Setting KycSdkUrl{"KYC_SDK_URL", ""};
inline constexpr Setting MapTileHost{"MAP_TILE_HOST", "tile.openstreetmap.org"};
// The name the map gives in its tile requests' User-Agent.
inline constexpr Setting MapTileClientName{"MAP_TILE_CLIENT_NAME", "KorvantisTileMap"};
inline constexpr Setting MapsSearchHost{"MAPS_SEARCH_HOST", "https://www.google.com"};
inline constexpr Setting AppStoreHost{"APP_STORE_HOST", "https://play.google.com"};
inline constexpr Setting SupportEmail{"SUPPORT_EMAIL", "support@korvantis.com"};
inline constexpr Setting GoogleServerClientId{"GOOGLE_SERVER_CLIENT_ID", ""};
} // namespace settings

// Reads settings: the process environment first, then the .env file, then the default.
// The .env values are also kept whole for the backend start-up, which reads only that file.
class AppConfig
{
public:
    AppConfig(QProcessEnvironment environment, std::optional<QHash<QString, QString>> envAsset);

    QString value(const Setting& setting) const;
    const std::optional<QHash<QString, QString>>& envAsset() const { return m_envAsset; }

private:
    QProcessEnvironment m_environment;
    std::optional<QHash<QString, QString>> m_envAsset;
};

} // namespace korvantis
