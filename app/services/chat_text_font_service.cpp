/*
 * Gives callers one shared font service whose coroutine answers at once with a default-constructed
 * preference.
 */
#include "chat_text_font_service.h"

namespace korvantis {

ChatTextFontService& ChatTextFontService::instance()
{
    static ChatTextFontService service;
    return service;
}

QCoro::Task<ChatTextFontPreference> ChatTextFontService::loadPreference()
{
    co_return ChatTextFontPreference{};
}

} // namespace korvantis
