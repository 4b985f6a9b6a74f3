#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqml.h>

namespace korvantis {

// A stored picture reference as something an Image can show, or an empty URL for nothing (the
// caller shows its own placeholder). Local references ("file://", "/data/", "/storage/") are
// opened only when they name an existing file inside the program's own data or cache folders;
// web addresses ("http://", "https://") are passed on trimmed; anything else gives nothing.
QUrl safeImageProvider(const QVariant& reference);

// A local file as an image URL when it exists inside the program's own data or cache folders
// (after resolving ".." and links); an empty URL otherwise.
QUrl ownLocalImage(const QString& path);

// The picture of a saved account: its trimmed "profile_url", else its trimmed "avatar_url", else
// a null text.
QString getAccountAvatar(const QVariantMap& account);

// The two picture helpers for QML: answers are URL texts, "" for nothing.
class SafeImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString safeImageProvider(const QVariant& reference) const;
    Q_INVOKABLE QString getAccountAvatar(const QVariant& account) const;
    // A bundled picture named like "assets/3.png" (a row's card_asset) as its qrc URL text, ""
    // when the program has no such picture.
    Q_INVOKABLE QString assetImage(const QVariant& path) const;
};

} // namespace korvantis
