#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace korvantis {

// GIFs and stickers from the GIPHY API (v1). Never fails: every problem gives an empty list.
class GiphyService
{
public:
    // apiHost: scheme and host of the API (the GIPHY_API_HOST setting); empty: its default.
    explicit GiphyService(QString apiKey, QString apiHost = {});

    // The fixed-width image URLs of the trending list (query exactly "trending") or of a search.
    QCoro::Task<QStringList> fetch(QString query = QStringLiteral("trending"),
                                   bool stickers = false) const;

    // The image URLs of a GIPHY answer body, in its order.
    static QStringList parseImageUrls(const QByteArray& body);

private:
    QString m_apiKey;
    QString m_apiHost;
};

} // namespace korvantis
