#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace korvantis {

// The privacy policy built into the program: its header lines and its sections in order.
class PrivacyPolicy : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString lastUpdated READ lastUpdated CONSTANT)
    // Maps with "title" and "body"; bullet lines begin with "• ", paragraphs part at an empty line.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)

public:
    struct Section
    {
        QString title;
        QString body;
    };

    using QObject::QObject;

    static QString title();
    static QString lastUpdated();
    static const QList<Section>& sectionList();
    QVariantList sections() const;
};

} // namespace korvantis
