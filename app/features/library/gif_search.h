#pragma once

#include "features/library/picker_search.h"
#include "utils/giphy_service.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace korvantis {

// One GIF or sticker search. Items as GiphyService gives them (id, url, preview_url, still_url,
// fixed_width_url, type); roles: url, previewUrl, stillUrl, fixedWidthUrl (the picture of a
// grid) and type.
class GifSearch : public korvantis::PickerSearch
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit GifSearch(QObject* parent = nullptr);

    // Empties the list and asks giphy for the trending list when the query is blank, else for a
    // search of the query as typed. A request still running is dropped.
    void search(const GiphyService& giphy, const QString& query, bool stickers);

    // Coroutine form, awaited by tests.
    QCoro::Task<void> _search(GiphyService giphy, QString query, bool stickers);
};

} // namespace korvantis
