#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace korvantis {

// The chat's text-font preference; only the default (nothing set) occurs.
struct ChatTextFontPreference
{
    std::optional<QString> fontFamily;
    std::optional<QString> fontStyle;
    bool enabled = false;

    friend bool operator==(const ChatTextFontPreference&, const ChatTextFontPreference&) = default;
};

// Stand-in for the font preference service: always the default preference.
class ChatTextFontService
{
public:
    static ChatTextFontService& instance();

    QCoro::Task<ChatTextFontPreference> loadPreference();

private:
    ChatTextFontService() = default;
};

} // namespace korvantis
